// The chart's colours: the eight palette slots that the header's palette
// records fill, the slot that the colour scheme selects, and the byte order
// in which a decoded pixel is written (R,G,B for our own images, B,G,R for
// raw pixels handed to the host).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Number of palette slots and their record tags, in slot order.
constexpr int kPaletteSlotCount = 8;
// Palette indices a decoded pixel can hold.
constexpr int kPaletteIndexLimit = 256;
extern const char* const kPaletteTags[kPaletteSlotCount];

// One palette slot: its colours packed twice, once for each byte order.
struct ChartPalette {
    std::vector<uint32_t> rgb_table = {0};  // red + green*256 + blue*65536
    std::vector<uint32_t> bgr_table = {0};  // blue + green*256 + red*65536

    // Grows both tables to hold index, filling the added entries with black. False
    // when the tables cannot grow; both are then unchanged.
    bool GrowTo(int index);
};

class ChartPalettes {
public:
    // One palette record for slot: values are its index, red, green and
    // blue, or null when the record does not hold four numbers (it still
    // adds an entry). A slot outside the eight is ignored.
    void AddEntry(int slot, const int* values);
    // The palette of slot, or null when no record named it.
    const ChartPalette* Slot(int slot) const;
    // Every slot without a record gets a copy of the "RGB" palette. False
    // when there is none, or a copy cannot be made.
    bool FillEmptySlots();

    // Scheme 0 to 3 selects its own slot, any other the day slot.
    void SelectScheme(int scheme);
    int SelectedSlot() const { return m_slot; }
    void SetBgrOrder(bool bgr) { m_bgr_order = bgr; }
    bool BgrOrder() const { return m_bgr_order; }

    // The colour table of the selected slot in the current byte order, and
    // its entries; null and 0 when the slot is empty.
    const uint32_t* Table() const;
    int TableCount() const;

private:
    const std::vector<uint32_t>* SelectedTable() const;

    std::array<std::optional<ChartPalette>, kPaletteSlotCount> m_slots;
    int m_slot = 0;
    bool m_bgr_order = false;
};
