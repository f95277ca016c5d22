#include "raster/chart_palettes.h"

#include <algorithm>
#include <limits>
#include <new>


const char* const kPaletteTags[kPaletteSlotCount] = {"RGB", "DAY", "DSK", "NGT",
                                                     "NGR", "GRY", "PRC", "PRG"};

bool ChartPalette::GrowTo(int index) {
    if (index < 0 || index == std::numeric_limits<int>::max()) return false;
    const size_t wanted = static_cast<size_t>(index) + 1;
    if (wanted <= rgb_table.size() && wanted <= bgr_table.size()) return true;
    // Both tables or neither: the room is found first, then both grow. The
    // room grows geometrically, as a palette grows one entry a record.
    // The first growth makes room for a usual palette at once.
    constexpr size_t kFirstRoom = 32;
    const auto make_room = [wanted](std::vector<uint32_t>& table) {
        if (table.capacity() < wanted) table.reserve(std::max({wanted, 2 * table.capacity(), kFirstRoom}));
    };
    try {
        make_room(rgb_table);
        make_room(bgr_table);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Within the room made above: no allocation, so no failure.
    while (rgb_table.size() < wanted) rgb_table.push_back(0u);
    while (bgr_table.size() < wanted) bgr_table.push_back(0u);
    return true;
}

void ChartPalettes::AddEntry(int slot, const int* values) {
    if (slot < 0 || slot >= kPaletteSlotCount) return;
    std::optional<ChartPalette>& palette = m_slots[static_cast<size_t>(slot)];
    if (!palette) {
        try {
            palette.emplace();
        } catch (const std::bad_alloc&) {
            return;
        }
    }

    const int index = values ? values[0] : 0;
    // A pixel names at most 256 colours: a larger index needs no entry.
    const bool addressable = values && index >= 0 && index < kPaletteIndexLimit;

    // Every record adds one entry, and the tables reach the index it names,
    // so that the order of the records never loses a colour.
    const int count = static_cast<int>(std::max(palette->rgb_table.size(), palette->bgr_table.size()));
    if (!palette->GrowTo(addressable ? std::max(count, index) : count)) return;
    if (!addressable) return;
    // Channels outside 0..255 would bleed into their neighbours.
    const uint32_t red = static_cast<uint32_t>(std::clamp(values[1], 0, 255));
    const uint32_t green = static_cast<uint32_t>(std::clamp(values[2], 0, 255));
    const uint32_t blue = static_cast<uint32_t>(std::clamp(values[3], 0, 255));
    palette->rgb_table[static_cast<size_t>(index)] = red + green * 256 + blue * 65536;
    palette->bgr_table[static_cast<size_t>(index)] = blue + green * 256 + red * 65536;
}

const ChartPalette* ChartPalettes::Slot(int slot) const {
    if (slot < 0 || slot >= kPaletteSlotCount) return nullptr;
    const std::optional<ChartPalette>& palette = m_slots[static_cast<size_t>(slot)];
    return palette ? &*palette : nullptr;
}

bool ChartPalettes::FillEmptySlots() {
    if (!m_slots[0]) return false;
    try {
        for (std::optional<ChartPalette>& palette : m_slots) {
            if (!palette) palette = m_slots[0];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ChartPalettes::SelectScheme(int scheme) { m_slot = (scheme >= 0 && scheme <= 3) ? scheme : 1; }

const std::vector<uint32_t>* ChartPalettes::SelectedTable() const {
    const ChartPalette* palette = Slot(m_slot);
    if (!palette) return nullptr;
    return m_bgr_order ? &palette->bgr_table : &palette->rgb_table;
}

const uint32_t* ChartPalettes::Table() const {
    const std::vector<uint32_t>* table = SelectedTable();
    return table ? table->data() : nullptr;
}

int ChartPalettes::TableCount() const {
    const std::vector<uint32_t>* table = SelectedTable();
    return table ? static_cast<int>(table->size()) : 0;
}
