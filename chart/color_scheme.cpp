// Palette records and the selection of the colour table for a scheme.
#include <algorithm>
#include <new>

#include "chart/chart_orvik.h"
#include "chart/number_scan.h"

void ChartOrvik::AddPaletteEntry(const char* line, int slot) {
    if (slot < 0 || slot >= kPaletteSlotCount) return;
    if (!m_palettes[slot]) {
        m_palettes[slot] = new (std::nothrow) ChartPalette();
        if (!m_palettes[slot]) return;
    }
    ChartPalette* palette = m_palettes[slot];

    int values[4] = {0, 0, 0, 0};
    const char* fields = line;
    for (int i = 0; i < 4 && *fields; i++) fields++;
    const bool parsed = ScanPositional(fields, "dddd", values, nullptr) == 4;
    const int index = values[0];
    // A pixel names at most 256 colours: a larger index needs no entry.
    const bool addressable = parsed && index >= 0 && index < kPaletteIndexLimit;

    // Every record adds one entry, and the tables reach the index it names,
    // so that the order of the records never loses a colour.
    const int count = std::max(palette->rgb_count, palette->bgr_count);
    if (!palette->GrowTo(addressable ? std::max(count, index) : count)) return;
    if (!addressable) return;
    // Channels outside 0..255 would bleed into their neighbours.
    const uint32_t red = static_cast<uint32_t>(std::clamp(values[1], 0, 255));
    const uint32_t green = static_cast<uint32_t>(std::clamp(values[2], 0, 255));
    const uint32_t blue = static_cast<uint32_t>(std::clamp(values[3], 0, 255));
    palette->rgb_table[index] = red + green * 256 + blue * 65536;
    palette->bgr_table[index] = blue + green * 256 + red * 65536;
}

void ChartOrvik::SetColorScheme(int cs, bool bApplyImmediate) {
    m_palette_slot = (cs >= 0 && cs <= 3) ? cs : 1;
    ChartPalette* palette = m_palettes[m_palette_slot];
    if (palette)
        m_color_table = m_bgr_order ? palette->bgr_table : palette->rgb_table;
    else
        m_color_table = nullptr;
    m_color_scheme = cs;
    if (bApplyImmediate) m_render_ppm = 1.0;
}
