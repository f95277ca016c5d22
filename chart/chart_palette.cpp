#include "chart/chart_palette.h"

#include <algorithm>
#include <limits>
#include <new>

const char* const kPaletteTags[kPaletteSlotCount] = {"RGB", "DAY", "DSK", "NGT",
                                                     "NGR", "GRY", "PRC", "PRG"};

ChartPalette::ChartPalette() {
    rgb_table = new (std::nothrow) uint32_t[1]();
    bgr_table = new (std::nothrow) uint32_t[1]();
    if (rgb_table && bgr_table) {
        rgb_count = 1;
        bgr_count = 1;
    }
}

ChartPalette::~ChartPalette() {
    delete[] rgb_table;
    delete[] bgr_table;
}

static bool Resize(uint32_t*& table, int old_count, int new_count) {
    uint32_t* grown = new (std::nothrow) uint32_t[static_cast<size_t>(new_count)]();
    if (!grown) return false;
    if (table) std::copy(table, table + old_count, grown);
    delete[] table;
    table = grown;
    return true;
}

bool ChartPalette::GrowTo(int index) {
    if (index < 0 || index == std::numeric_limits<int>::max()) return false;
    const int wanted = index + 1;
    if (wanted <= rgb_count && wanted <= bgr_count) return true;
    const int new_rgb = std::max(wanted, rgb_count);
    const int new_bgr = std::max(wanted, bgr_count);
    uint32_t* rgb = rgb_table;
    uint32_t* bgr = bgr_table;
    // Grow into fresh arrays first so a failed allocation leaves both intact.
    uint32_t* rgb_new = nullptr;
    uint32_t* bgr_new = nullptr;
    if (!Resize(rgb_new, 0, new_rgb) || !Resize(bgr_new, 0, new_bgr)) {
        delete[] rgb_new;
        delete[] bgr_new;
        return false;
    }
    if (rgb) std::copy(rgb, rgb + rgb_count, rgb_new);
    if (bgr) std::copy(bgr, bgr + bgr_count, bgr_new);
    delete[] rgb_table;
    delete[] bgr_table;
    rgb_table = rgb_new;
    bgr_table = bgr_new;
    rgb_count = new_rgb;
    bgr_count = new_bgr;
    return true;
}

bool ChartPalette::Grow() { return GrowTo(std::max(rgb_count, bgr_count)); }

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
