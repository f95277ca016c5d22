// The decoded-line cache within its budget: a chart that fits keeps every
// line and reads it once; a chart that does not draws exactly the same
// pixels while keeping no more than the budget; lines in use by a call stay;
// the least recently used line goes first; an evicted line that can no
// longer be read is a new decode failure. Also the budget's setting.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/line_cache_budget.h"
#include "raster/line_cache_call.h"
#include "render/render_fixtures.h"

namespace {

using render_fixtures::BitmapBytes;
using render_fixtures::Busy;
using render_fixtures::Open;
using render_fixtures::TestChart;
using render_fixtures::ViewAt;

constexpr int kW = 120;
constexpr int kH = 90;

TestChart BusyChart() { return TestChart(kW, kH, Busy); }

size_t KeptLines(const ChartParts& chart) {
    size_t kept = 0;
    for (int y = 0; y < chart.raster.Height(); y++) kept += chart.raster.Cache().IsKept(y);
    return kept;
}

// Everything a chart draws for the host, one call after another (through
// its parts, as the chart object hands the calls on): raw pixels
// at two steps, thumbnails, and views below, at and above native
// resolution, each followed by pans. After each call `check` runs.
std::vector<uint8_t> DrawEverything(const TestChart& tc, ChartParts& chart,
                                    const std::function<void(const char*)>& check) {
    std::vector<uint8_t> all;
    auto keep = [&all](const std::vector<uint8_t>& bytes) { all.insert(all.end(), bytes.begin(), bytes.end()); };
    for (int step : {1, 3}) {
        wxRect around(-5, -4, kW + 10, kH + 8);
        std::vector<uint8_t> bits(3 * static_cast<size_t>(around.width) * around.height, 0);
        chart.ChartBits(around, bits.data(), step);
        keep(bits);
        check("GetChartBits");
    }
    for (int cs : {PI_GLOBAL_COLOR_SCHEME_DAY, PI_GLOBAL_COLOR_SCHEME_NIGHT}) {
        wxBitmap* thumbnail = chart.Thumbnail(kW / 2, kH / 3, cs);
        EXPECT_NE(thumbnail, nullptr);
        if (thumbnail) keep(BitmapBytes(*thumbnail));
        check("GetThumbnail");
    }
    const int vw = 40, vh = 30;
    for (double f : {0.5, 1.0, 2.0, 2.5, 3.0, 10.0}) {
        for (auto [sx, sy] : {std::pair{3.0, 2.0}, {9.0, 2.0}, {9.0, 8.0}, {6.0, 14.0}, {0.0, 0.0}}) {
            const PlugIn_ViewPort vp = ViewAt(tc, chart, sx, sy, f, vw, vh);
            keep(BitmapBytes(chart.Render(vp, wxRegion(0, 0, vw, vh))));
            check("RenderRegionView");
        }
    }
    return all;
}

TEST(LineCache, ChartThatFitsKeepsEveryLineAndNeverReadsOneAgain) {
    const TestChart tc = BusyChart();
    auto o = ::OpenParts(tc.Bytes());
    ChartParts& chart = *o;
    ASSERT_GE(chart.raster.Cache().Budget(), static_cast<size_t>(kW) * kH);
    ASSERT_TRUE(chart.raster.Cache().KeepsEveryLine());
    const std::vector<uint8_t> first = DrawEverything(tc, chart, [](const char*) {});
    ASSERT_EQ(KeptLines(chart), static_cast<size_t>(kH));
    EXPECT_TRUE(chart.raster.Cache().KeepsEveryLine());

    // Whatever the file now holds, the same drawing comes from the cache.
    o->file->Write(std::string(tc.Bytes().size(), 'x'));
    const unsigned failures = chart.raster.DecodeFailures();
    const std::vector<uint8_t> again = DrawEverything(tc, chart, [](const char*) {});
    EXPECT_EQ(chart.raster.DecodeFailures(), failures);
    EXPECT_TRUE(first == again);
}

// Budgets below the decoded raster: nothing, one line, a few lines, all
// lines but one. Every drawing is byte for byte that of a chart that keeps
// everything, and after every call at most the budget is kept.
TEST(LineCache, ChartBeyondItsBudgetDrawsTheSamePixelsWithinIt) {
    const TestChart tc = BusyChart();
    const std::vector<uint8_t> bytes = tc.Bytes();
    auto reference = ::OpenParts(bytes);
    const std::vector<uint8_t> expected = DrawEverything(tc, *reference, [](const char*) {});

    for (int lines : {0, 1, 7, kH - 1}) {
        SCOPED_TRACE(std::to_string(lines) + " lines of budget");
        auto o = ::OpenParts(bytes);
        ChartParts& chart = *o;
        const size_t budget = static_cast<size_t>(lines) * kW + kW / 2;
        chart.raster.Cache().SetBudget(budget);
        EXPECT_FALSE(chart.raster.Cache().KeepsEveryLine());
        const std::vector<uint8_t> drawn = DrawEverything(tc, chart, [&](const char* call) {
            EXPECT_LE(KeptLines(chart) * kW, budget) << call;
        });
        EXPECT_EQ(chart.raster.DecodeFailures(), 0u);
        ASSERT_EQ(drawn.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < drawn.size(); i++) differ += drawn[i] != expected[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_LE(chart.raster.Cache().KeptLines(), static_cast<size_t>(lines));
    }
}

TEST(LineCache, LinesInUseByTheCurrentCallStayAndTheExcessGoesToScratchRows) {
    const TestChart tc = BusyChart();
    auto o = ::OpenParts(tc.Bytes());
    ChartParts& chart = *o;
    constexpr int kKept = 4;
    chart.raster.Cache().SetBudget(kKept * kW);

    // Within one call, as the scaler holds rows: every pointer still shows
    // its own line at the end.
    {
        const LineCacheCall call(chart.raster.Cache());
        std::vector<RowBuffer> scratch(kKept + 3);
        std::vector<const unsigned char*> rows;
        for (int y = 0; y < kKept + 3; y++) {
            rows.push_back(chart.raster.DecodeLineIndices(y, scratch[y]));
            ASSERT_NE(rows.back(), nullptr) << y;
            EXPECT_EQ(rows.back() == scratch[y].data(), y >= kKept) << y;
        }
        for (int y = 0; y < kKept + 3; y++)
            for (int x = 0; x < kW; x++) ASSERT_EQ(rows[y][x], tc.Index(x, y)) << "line " << y << " column " << x;
        EXPECT_EQ(KeptLines(chart), static_cast<size_t>(kKept));
    }

    // The next call may take the rows of lines the last one used.
    {
        const LineCacheCall call(chart.raster.Cache());
        RowBuffer scratch;
        const unsigned char* row = chart.raster.DecodeLineIndices(kKept + 5, scratch);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(scratch.empty());
        for (int x = 0; x < kW; x++) ASSERT_EQ(row[x], tc.Index(x, kKept + 5)) << x;
        EXPECT_FALSE(chart.raster.Cache().IsKept(0));
        EXPECT_EQ(KeptLines(chart), static_cast<size_t>(kKept));
    }
}

TEST(LineCache, LeastRecentlyUsedLineIsReleasedFirst) {
    const TestChart tc = BusyChart();
    auto o = ::OpenParts(tc.Bytes());
    ChartParts& chart = *o;
    chart.raster.Cache().SetBudget(3 * kW);
    std::vector<unsigned char> out(3 * kW);
    auto decode = [&](int y) { ASSERT_TRUE(chart.view.DecodeScanLine(out.data(), y, 0, kW, 1)) << y; };
    auto kept = [&]() {
        std::vector<int> lines;
        for (int y = 0; y < kH; y++)
            if (chart.raster.Cache().IsKept(y)) lines.push_back(y);
        return lines;
    };
    for (int y : {10, 11, 12, 10}) decode(y);
    EXPECT_EQ(kept(), (std::vector<int>{10, 11, 12}));
    decode(13);  // 11 is the oldest now
    EXPECT_EQ(kept(), (std::vector<int>{10, 12, 13}));
    decode(12);
    decode(14);  // then 10
    EXPECT_EQ(kept(), (std::vector<int>{12, 13, 14}));
    // A smaller budget releases the oldest lines at once.
    chart.raster.Cache().SetBudget(kW);
    EXPECT_EQ(kept(), (std::vector<int>{14}));
    EXPECT_EQ(chart.raster.Cache().KeptLines(), 1u);
    chart.raster.Cache().SetBudget(0);
    EXPECT_TRUE(kept().empty());
    decode(20);
    EXPECT_TRUE(kept().empty());
}

TEST(LineCache, ReleasedLineThatCanNoLongerBeReadIsANewDecodeFailure) {
    const TestChart tc = BusyChart();
    orvik::writer::ChartLayout layout;
    const std::vector<uint8_t> bytes = tc.Bytes({}, &layout);
    auto o = ::OpenParts(bytes);
    ChartParts& chart = *o;
    chart.raster.Cache().SetBudget(2 * kW);
    std::vector<unsigned char> out(3 * kW);
    for (int y : {0, 1, 2}) ASSERT_TRUE(chart.view.DecodeScanLine(out.data(), y, 0, kW, 1));
    ASSERT_FALSE(chart.raster.Cache().IsKept(0));

    // The raster is cut away; lines 1 and 2 are still kept.
    o->file->Write(std::string(bytes.begin(), bytes.begin() + layout.line_offsets[0]));
    const unsigned failures = chart.raster.DecodeFailures();
    std::vector<unsigned char> sentinel(3 * kW, 0xA5);
    out = sentinel;
    EXPECT_FALSE(chart.view.DecodeScanLine(out.data(), 0, 0, kW, 1));
    EXPECT_EQ(out, sentinel);
    EXPECT_EQ(chart.raster.DecodeFailures(), failures + 1);
    EXPECT_TRUE(chart.view.DecodeScanLine(out.data(), 2, 0, kW, 1));
    EXPECT_EQ(chart.raster.DecodeFailures(), failures + 1);
    // Each failed read counts: the counter counts lines that could not be read.
    EXPECT_FALSE(chart.view.DecodeScanLine(out.data(), 0, 0, kW, 1));
    EXPECT_EQ(chart.raster.DecodeFailures(), failures + 2);
    // A failed line takes no room from the lines still kept.
    EXPECT_TRUE(chart.raster.Cache().IsKept(1));
    EXPECT_TRUE(chart.raster.Cache().IsKept(2));
}

// Lines re-read for a chart beyond its budget show the file as it is now; a
// pan then redraws whole rows, as a fresh render of the same view would,
// rather than keep columns drawn from the lines as they were.
TEST(LineCache, PanOfAChartBeyondItsBudgetDrawsWhatAFreshRenderDraws) {
    const TestChart tc = BusyChart();
    // The same runs with other indices: every line keeps its stored length.
    const TestChart recoloured(kW, kH, [](int x, int y) { return 1 + (Busy(x, y) - 1 + 7) % 20; });
    auto o = ::OpenParts(tc.Bytes());
    ChartParts& chart = *o;
    chart.raster.Cache().SetBudget(0);
    const int vw = 40, vh = 30;
    const wxRegion region(0, 0, vw, vh);
    chart.Render(ViewAt(tc, chart, 10, 10, 2.0, vw, vh), region);

    o->file->Write(synthetic::AsString(recoloured.Bytes()));
    const PlugIn_ViewPort panned = ViewAt(tc, chart, 14, 10, 2.0, vw, vh);
    std::vector<uint8_t> drawn;
    const std::string trace = render_fixtures::CaptureDebug(
        chart.view, [&] { drawn = BitmapBytes(chart.Render(panned, region)); });
    ASSERT_TRUE(render_fixtures::Contains(trace, "GVUC Using raster data cache")) << trace;

    auto fresh = ::OpenParts(recoloured.Bytes());
    const std::vector<uint8_t> expected = BitmapBytes(fresh->Render(panned, region));
    EXPECT_TRUE(drawn == expected);
}

TEST(LineCacheBudget, EnvironmentTextIsAWholeNumberOfMebibytes) {
    constexpr size_t kMiB = size_t{1} << 20;
    struct Case {
        const char* text;
        bool valid;
        size_t bytes;
    };
    const Case cases[] = {
        {"64", true, 64 * kMiB},   {"0", true, 0},          {"007", true, 7 * kMiB},
        {"1048576", true, size_t{1} << 40},                  {"1048577", false, 0},
        {"99999999999999999999999", false, 0},              {"", false, 0},
        {"-1", false, 0},          {" 5", false, 0},        {"5 ", false, 0},
        {"12x", false, 0},         {"1.5", false, 0},       {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<size_t> parsed = ParseLineCacheMegabytes(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*parsed, c.bytes);
        }
    }
    EXPECT_FALSE(ParseLineCacheMegabytes(nullptr).has_value());
}

TEST(LineCacheBudget, ChartTakesTheEnvironmentsBudgetWhenOpened) {
    const char* before = std::getenv(kLineCacheBudgetVariable);
    const std::string saved = before ? before : "";
    const TestChart tc = BusyChart();
    const std::vector<uint8_t> bytes = tc.Bytes();

    setenv(kLineCacheBudgetVariable, "3", 1);
    auto set = Open(bytes);
    EXPECT_EQ(set.chart->Raster().Cache().Budget(), size_t{3} << 20);

    // Not a number: the default, at most 512 MiB.
    setenv(kLineCacheBudgetVariable, "lots", 1);
    auto fallback = Open(bytes);
    unsetenv(kLineCacheBudgetVariable);
    auto unset = Open(bytes);
    EXPECT_EQ(fallback.chart->Raster().Cache().Budget(), unset.chart->Raster().Cache().Budget());
    EXPECT_GT(unset.chart->Raster().Cache().Budget(), 0u);
    EXPECT_LE(unset.chart->Raster().Cache().Budget(), size_t{512} << 20);

    if (before) setenv(kLineCacheBudgetVariable, saved.c_str(), 1);
}

}  // namespace
