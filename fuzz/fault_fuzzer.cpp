// Any bytes that open as a chart, damaged under the open chart and drawn
// again: the file truncated, overwritten in part, rewritten in place with
// other bytes, deleted, or replaced by a new file moved over its path. The
// chart first draws part of itself, so that some lines sit in its line
// cache; its budget (the targets' 64 MiB, nothing, or a few lines, chosen by
// the input) decides which lines are decoded again after the damage. The
// damaged chart is drawn through its parts built directly, whose line cache
// takes a budget of any size; then a new chart object opens the damaged path
// and draws too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/chart_orvik.h"
#include <memory>

#include "fuzz/chart_drawing.h"
#include "fuzz/fuzz_support.h"

namespace {

enum class Damage { kTruncate, kOverwrite, kRewrite, kDelete, kReplace };

// Damage parameters come from the input's own bytes, so that every change
// of the input moves them too.
uint64_t Hash(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Part of the chart drawn before the damage: the top rows and one view.
template <class Chart>
void DrawPart(Chart& chart) {
    const int w = chart.GetSize_X();
    const int h = chart.GetSize_Y();
    wxRect top(0, 0, std::min(w, 64), std::min(h, 16));
    std::vector<unsigned char> bits(static_cast<size_t>(3) * top.width * top.height);
    chart.GetChartBits(top, bits.data(), 1);
    const PlugIn_ViewPort vp = CentredView(chart, 48, 32, NativePixelsPerMetre(chart) / 2);
    chart.RenderRegionView(vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
}

void DamageAndDraw(const uint8_t* data, size_t size, Damage damage, uint64_t hash) {
    const std::string& path = WriteInputFile(data, size);
    {
        // Only inputs a chart object opens fully are drawn.
        ChartOrvik chart;
        if (chart.Init(wxString::FromUTF8(path.c_str()), 0) != 0) return;
    }
    std::unique_ptr<ChartParts> parts = OpenPartsAt(wxString::FromUTF8(path.c_str()));
    if (!parts->ready) return;
    ChartParts& chart = *parts;
    const size_t width = static_cast<size_t>(chart.GetSize_X());
    switch ((hash >> 8) % 4) {
        case 0: break;  // the targets' budget
        case 1: chart.raster.Cache().SetBudget(0); break;
        case 2: chart.raster.Cache().SetBudget(width); break;
        default: chart.raster.Cache().SetBudget(width * (2 + (hash >> 12) % 16)); break;
    }
    DrawPart(chart);

    const size_t at = static_cast<size_t>((hash >> 20) % size);
    const size_t span = std::min(size - at, static_cast<size_t>(1 + (hash >> 40) % 64));
    std::vector<uint8_t> changed(data, data + size);
    switch (damage) {
        case Damage::kTruncate:
            changed.resize(at);
            WriteFile(path, changed);
            break;
        case Damage::kOverwrite:
            for (size_t i = at; i < at + span; i++) changed[i] ^= 0xFF;
            WriteFile(path, changed);
            break;
        case Damage::kRewrite:
            for (size_t i = at; i < size; i++) changed[i] = static_cast<uint8_t>(changed[i] + 1);
            WriteFile(path, changed);
            break;
        case Damage::kDelete:
            std::remove(path.c_str());
            break;
        case Damage::kReplace: {
            for (size_t i = at; i < at + span; i++) changed[i] = static_cast<uint8_t>(changed[i] + 1);
            const std::string staged = path + ".new";
            WriteFile(staged, changed);
            std::rename(staged.c_str(), path.c_str());
            break;
        }
    }
    DrawLikeTheHost(chart);

    ChartOrvik reopened;
    if (reopened.Init(wxString::FromUTF8(path.c_str()), 0) == 0) DrawPart(reopened);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint64_t hash = Hash(data, size);
    for (Damage damage : {Damage::kTruncate, Damage::kOverwrite, Damage::kRewrite, Damage::kDelete, Damage::kReplace})
        DamageAndDraw(data, size, damage, hash);
    return 0;
}
