// Lines decoded on several threads: the same charts drawn the same way with
// one thread and with several give every byte the same, leave the same
// lines in the line cache and count the same lines that could not be read.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "chart/damage_drawing.h"
#include "raster/decode_threads.h"
#include "support/chart_parts.h"
#include "support/synthetic_charts.h"

namespace {

using orvik::writer::IndexMode;
using orvik::writer::WriteOptions;

struct ChartCase {
    const char* what;
    int width, height, depth;
    IndexMode index_mode;
    int head_size;
    // Lines of the cache's budget; 0 keeps the default (every line fits).
    int budget_lines;
};

const ChartCase kCharts[] = {
    {"d7 trailing", 420, 300, 7, IndexMode::kTrailing, 0, 0},
    {"d4 type-3 with heads", 333, 257, 4, IndexMode::kRegion3, 3, 0},
    {"d1 odd size", 257, 131, 1, IndexMode::kTrailing, 0, 0},
    // Beyond the budget lines are released and decoded again.
    {"d7 budget of 40 lines", 420, 300, 7, IndexMode::kTrailing, 0, 40},
    {"d4 budget of 3 lines", 333, 257, 4, IndexMode::kTrailing, 0, 3},
};

// A view of the chart at reduction f, its centre moved by (dx, dy) chart
// pixels.
PlugIn_ViewPort View(const synthetic::Chart& chart, const ChartParts& c, double f, double dx = 0, double dy = 0) {
    const int w = chart.layout().width, h = chart.layout().height;
    const auto ll = chart.LatLonAt(w / 2.0 + dx, h / 2.0 + dy);
    PlugIn_ViewPort vp;
    vp.clat = ll.first;
    vp.clon = synthetic::NormaliseLongitude(ll.second);
    vp.view_scale_ppm = c.georef.PixelsPerMetre() / f;
    vp.pix_width = std::max(1, static_cast<int>(w / f));
    vp.pix_height = std::max(1, static_cast<int>(h / f));
    vp.bValid = true;
    return vp;
}

// Everything a sequence of host calls shows (made on the chart's parts, as
// the chart object hands them on): the bytes drawn, and after each call the
// lines kept and the failures counted.
std::string Record(const synthetic::Chart& chart, ChartParts& c, int budget_lines) {
    const int w = chart.layout().width, h = chart.layout().height;
    if (budget_lines > 0) c.raster.Cache().SetBudget(static_cast<size_t>(budget_lines) * w);
    std::string out;
    auto state = [&] {
        for (int y = 0; y < h; y++) out += c.raster.Cache().IsKept(y) ? 'k' : '.';
        out += " kept=" + std::to_string(c.raster.Cache().KeptLines());
        out += " every=" + std::to_string(c.raster.Cache().KeepsEveryLine());
        out += " failures=" + std::to_string(c.raster.DecodeFailures()) + "\n";
    };
    auto bytes = [&](const unsigned char* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); };
    auto view = [&](const PlugIn_ViewPort& vp) {
        const wxBitmap& bitmap = c.Render(vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
        out += bitmap.IsOk() ? "view " : "no view ";
        if (bitmap.IsOk()) {
            const std::vector<unsigned char> rgb = damage_drawing::BitmapRgb(bitmap);
            bytes(rgb.data(), rgb.size());
        }
        state();
    };
    // Cold views at several reductions, a zoom step between two of them, a
    // pan, magnification, part of a view's region.
    for (double f : {1.0, 2.5, 4.0, 10.0}) view(View(chart, c, f));
    view(View(chart, c, 2.0));
    view(View(chart, c, 4.0));
    view(View(chart, c, 4.0, 37, -21));
    view(View(chart, c, 0.5, -50, 30));
    {
        PlugIn_ViewPort vp = View(chart, c, 1.5, 11, 7);
        const wxBitmap& bitmap = c.Render(vp, wxRegion(wxRect(3, 5, vp.pix_width / 2, vp.pix_height / 3)));
        if (bitmap.IsOk()) {
            const std::vector<unsigned char> rgb = damage_drawing::BitmapRgb(bitmap);
            bytes(rgb.data(), rgb.size());
        }
        state();
    }
    // Whole-chart and partial pixel requests, some reaching outside.
    for (const wxRect& r : {wxRect(0, 0, w, h), wxRect(-10, -7, w + 20, h + 9), wxRect(w / 3, h / 4, w / 2, h / 2)}) {
        for (int step : {1, 3}) {
            wxRect source = r;
            std::vector<unsigned char> bits(3 * static_cast<size_t>(r.width) * r.height, damage_drawing::kSentinel);
            c.ChartBits(source, bits.data(), step);
            out += "bits ";
            bytes(bits.data(), bits.size());
            state();
        }
    }
    for (int size : {w, 64}) {
        const wxBitmap* thumbnail = c.Thumbnail(size, size, 1);
        out += thumbnail ? "thumbnail " : "no thumbnail ";
        if (thumbnail) {
            const std::vector<unsigned char> rgb = damage_drawing::BitmapRgb(*thumbnail);
            bytes(rgb.data(), rgb.size());
        }
        state();
    }
    return out;
}

TEST(ParallelDecoding, EveryThreadCountDrawsTheSameBytesAndKeepsTheSameLines) {
    for (const ChartCase& k : kCharts) {
        SCOPED_TRACE(k.what);
        synthetic::Layout layout;
        layout.width = k.width;
        layout.height = k.height;
        layout.metres_per_pixel = 20;
        synthetic::Chart chart(layout);
        WriteOptions options;
        options.depth = k.depth;
        options.index_mode = k.index_mode;
        options.head_size = k.head_size;
        for (uint8_t& index : chart.image().indices) index = static_cast<uint8_t>(index % (1 << k.depth));
        const std::string bytes = synthetic::AsString(chart.Bytes(options));

        std::string single;
        {
            auto o = OpenParts(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            ASSERT_TRUE(o->ready);
            single = Record(chart, *o, k.budget_lines);
            EXPECT_EQ(o->raster.LinesDecodedAhead(), 0u);
        }
        for (int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            // Every request shared out, however small.
            const DecodeThreads pool(threads, 0);
            auto o = OpenParts(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            ASSERT_TRUE(o->ready);
            const std::string many = Record(chart, *o, k.budget_lines);
            EXPECT_GT(o->raster.LinesDecodedAhead(), 0u);
            ASSERT_EQ(many.size(), single.size());
            EXPECT_TRUE(many == single) << "first difference at byte " << std::mismatch(many.begin(), many.end(), single.begin()).first - many.begin();
        }
    }
}

// With the default threshold a small request stays on the calling thread;
// a large one is shared out.
TEST(ParallelDecoding, SmallRequestsStayOnTheCallingThread) {
    synthetic::Layout layout;
    layout.width = 600;
    layout.height = 400;
    layout.metres_per_pixel = 20;
    synthetic::Chart chart(layout);
    const DecodeThreads pool(4);
    synthetic::OpenedChart o = synthetic::OpenBytes(synthetic::AsString(chart.Bytes()));
    ASSERT_EQ(o.result, 0);
    std::vector<unsigned char> bits(3 * 600 * 400);
    wxRect few(0, 0, 600, 10);
    ASSERT_TRUE(o.chart->GetChartBits(few, bits.data(), 1));
    EXPECT_EQ(o.chart->Raster().LinesDecodedAhead(), 0u);
    wxRect all(0, 0, 600, 400);
    ASSERT_TRUE(o.chart->GetChartBits(all, bits.data(), 1));
    EXPECT_EQ(o.chart->Raster().LinesDecodedAhead(), 390u);
}

TEST(ParallelDecoding, ThreadCountFromTheSetting) {
    struct Case {
        const char* setting;
        unsigned cores;
        int threads;
    } cases[] = {
        {nullptr, 15, 8}, {nullptr, 4, 4}, {nullptr, 0, 1}, {"", 2, 2},     {"1", 15, 1},
        {"3", 2, 3},      {"12", 4, 12},   {"1000", 4, 64}, {"0", 4, 4},    {"-2", 4, 4},
        {"two", 6, 6},    {"4x", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        EXPECT_EQ(DecodeThreads::CountFor(c.setting, c.cores), c.threads) << c.cores;
    }
}

}  // namespace
