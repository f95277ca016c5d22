// Checks of the palettes against the palette indices the raster uses.
#include <set>

#include "chart/number_scan.h"
#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "check/finding_list.h"
#include "raster/chart_palettes.h"

namespace {

// Indexed by palette slot, so the order must stay that of the slots: 2 is dusk and 3 is night, as
// the DSK and NGT checks rely on.
const char* const kSchemeNames[4] = {UI_TEXT("RGB"), UI_TEXT("day"), UI_TEXT("dusk"), UI_TEXT("night")};

// Writes at most 24 indices: a list of 24 is printed whole, one of 25 ends in ", …" after the
// 24th.
std::string IndexList(const std::vector<int>& indices) {
    std::string out;
    for (size_t i = 0; i < indices.size(); i++) {
        if (i == 24) return out + ", …";
        out += (i ? ", " : "") + std::to_string(indices[i]);
    }
    return out;
}

// Luminance of a packed R,G,B colour (ITU-R BT.601 weights).
double Luminance(uint32_t rgb) {
    // Red lies in the lowest byte: 0x0000FF is pure red and gives 0.299 * 255, about 76.
    return 0.299 * (rgb & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * ((rgb >> 16) & 0xFF);
}

}  // namespace

void CheckPalettes(const ChartEvidence& e, FindingList& out) {
    const ChartPalettes& palettes = e.header.header.palettes;
    if (!palettes.Slot(0)) return;  // the chart does not open; said with the header
    // The indices each palette's records name.
    std::set<int> named[kPaletteSlotCount];
    for (int slot = 0; slot < kPaletteSlotCount; slot++) {
        for (const HeaderLine* l : e.LinesOf(kPaletteTags[slot])) {
            int values[4] = {0, 0, 0, 0};
            // The length test keeps the scan from starting past the text's end. A record counts
            // only when all four integers are read, and only the first, the index, is kept.
            if (l->text.size() > 4 && ScanPositional(l->text.c_str() + 4, "dddd", values, nullptr) == 4)
                named[slot].insert(values[0]);
        }
    }
    std::vector<const char*> absent;
    if (!palettes.Slot(2)) absent.push_back("DSK");
    if (!palettes.Slot(3)) absent.push_back("NGT");
    if (!absent.empty())
        out.Add("palette-scheme-missing",
                absent.size() == 2 ? CheckText("no DSK and no NGT palette: dusk and night show the RGB colours")
                                   : CheckFormat("no {} palette: {} shows the RGB colours", absent[0],
                                                 CheckText(kSchemeNames[absent[0] == std::string("DSK") ? 2 : 3])));

    // With no decoded line every count in used is 0, and each named entry would be reported as
    // unused.
    if (!e.raster_scanned || e.raster.lines_decoded == 0) return;
    const auto& used = e.raster.used;
    // A scheme without its own palette shows the RGB one, checked as such.
    for (int slot = 0; slot < 4; slot++) {
        if (!palettes.Slot(slot)) continue;
        std::vector<int> lacking;
        uint64_t pixels = 0;
        for (int i = 0; i < 256; i++) {
            // An index is lacking only when some pixel uses it and no record of this slot names
            // it; index 0 gets no exemption.
            if (used[i] == 0 || named[slot].count(i)) continue;
            lacking.push_back(i);
            pixels += used[i];
        }
        if (lacking.empty()) continue;
        Finding& f = out.Add("palette-missing-colour",
                             CheckFormat("the {} palette ({}) has no colour for indices {} of {} pixels: they are "
                                         "drawn black",
                                         kPaletteTags[slot], CheckText(kSchemeNames[slot]), IndexList(lacking), pixels));
        // The finding points at the palette's first record; front() needs the list not to be
        // empty.
        if (!e.LinesOf(kPaletteTags[slot]).empty()) AtHeaderLine(f, *e.LinesOf(kPaletteTags[slot]).front());
    }
    std::set<int> all_named;
    // The union is sorted and holds an index once, even when all four palettes name it.
    for (int slot = 0; slot < 4; slot++) all_named.insert(named[slot].begin(), named[slot].end());
    std::vector<int> unused;
    // The indices come from the header's text, so a value such as -1 or 300 must be dropped before
    // it reaches used[i].
    for (int i : all_named)
        if (i >= 0 && i < 256 && used[i] == 0) unused.push_back(i);
    if (!unused.empty())
        out.Add("palette-unused", CheckFormat("no pixel uses the palette entries {}", IndexList(unused)));

    // Brightness as the raster shows it: each colour weighted by its pixels.
    const ChartPalette* night = palettes.Slot(3);
    // Without a day palette the RGB one is the yardstick.
    const ChartPalette* day = palettes.Slot(1) ? palettes.Slot(1) : palettes.Slot(0);
    if (night && day) {
        double night_sum = 0, day_sum = 0;
        for (int i = 0; i < 256; i++) {
            if (used[i] == 0) continue;
            const double w = static_cast<double>(used[i]);
            // An index past the end of the table adds no brightness, so it weighs in as black.
            if (static_cast<size_t>(i) < night->rgb_table.size()) night_sum += w * Luminance(night->rgb_table[i]);
            if (static_cast<size_t>(i) < day->rgb_table.size()) day_sum += w * Luminance(day->rgb_table[i]);
        }
        double pixels = 0;
        for (int i = 0; i < 256; i++) pixels += static_cast<double>(used[i]);
        // Both sums share the divisor pixels, so comparing them compares the means: sums of 6000
        // and 5000 over 100 pixels are means of 60 and 50.
        if (pixels > 0 && night_sum > day_sum)
            out.Add("palette-night-bright",
                    CheckFormat("the night palette shows the raster at a mean brightness of {:.0f}, the day palette "
                                "at {:.0f} (of 255)",
                                night_sum / pixels, day_sum / pixels));
    }
}
