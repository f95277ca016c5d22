#include "chart/chart_palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

const char* const kPaletteTags[kPaletteSlotCount] = {"RGB", "DAY", "DSK", "NGT",
                                                     "NGR", "GRY", "PRC", "PRG"};

// The tables are malloc'ed so that they grow with realloc: a palette grows
// by one entry per record, and realloc mostly does that in place.
ChartPalette::ChartPalette() {
    rgb_table = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    bgr_table = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    if (rgb_table && bgr_table) {
        rgb_count = 1;
        bgr_count = 1;
    }
}

ChartPalette::~ChartPalette() {
    std::free(rgb_table);
    std::free(bgr_table);
}

namespace {

// Grows table from old_count to new_count entries, the new ones black.
// False, with the table unchanged, when it cannot grow.
bool Resize(uint32_t*& table, int old_count, int new_count) {
    void* grown = std::realloc(table, sizeof(uint32_t) * static_cast<size_t>(new_count));
    if (!grown) return false;
    table = static_cast<uint32_t*>(grown);
    std::fill(table + old_count, table + new_count, 0u);
    return true;
}

}  // namespace

bool ChartPalette::GrowTo(int index) {
    if (index < 0 || index == std::numeric_limits<int>::max()) return false;
    const int wanted = index + 1;
    if (wanted <= rgb_count && wanted <= bgr_count) return true;
    const int new_rgb = std::max(wanted, rgb_count);
    const int new_bgr = std::max(wanted, bgr_count);
    // Both tables or neither: a failed second growth shrinks nothing back,
    // but the counts stay as they were, so no entry past them is used.
    if (!Resize(rgb_table, rgb_count, new_rgb) || !Resize(bgr_table, bgr_count, new_bgr)) return false;
    rgb_count = new_rgb;
    bgr_count = new_bgr;
    return true;
}

ChartPalette* ChartPalette::Clone() const {
    ChartPalette* copy = new (std::nothrow) ChartPalette();
    if (!copy) return nullptr;
    if (!copy->GrowTo(std::max(rgb_count, bgr_count) - 1)) {
        delete copy;
        return nullptr;
    }
    std::copy(rgb_table, rgb_table + rgb_count, copy->rgb_table);
    std::copy(bgr_table, bgr_table + bgr_count, copy->bgr_table);
    copy->rgb_count = rgb_count;
    copy->bgr_count = bgr_count;
    return copy;
}
