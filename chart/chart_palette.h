// One palette slot: the colours of one palette record tag, packed twice so
// that a decoded pixel is written with the bytes in the order its consumer
// wants (R,G,B for our own images, B,G,R for raw pixels handed to the host).
#pragma once

#include <cstdint>

struct ChartPalette {
    uint32_t* rgb_table = nullptr;  // red + green*256 + blue*65536
    uint32_t* bgr_table = nullptr;  // blue + green*256 + red*65536
    int rgb_count = 0;
    int bgr_count = 0;

    ChartPalette();
    ~ChartPalette();
    ChartPalette(const ChartPalette&) = delete;
    ChartPalette& operator=(const ChartPalette&) = delete;

    // Grows both tables to hold index, filling new entries with black. False
    // when the tables cannot grow; the counts are then unchanged.
    bool GrowTo(int index);
    // An independent copy of both tables; null when it cannot be allocated.
    ChartPalette* Clone() const;
};

// Number of palette slots and their record tags, in slot order.
constexpr int kPaletteSlotCount = 8;
// Palette indices a decoded pixel can hold.
constexpr int kPaletteIndexLimit = 256;
extern const char* const kPaletteTags[kPaletteSlotCount];
