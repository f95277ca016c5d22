// Faults after a successful full open: the chart file is truncated, replaced
// or deleted under the open chart, which then draws (GetChartBits, a
// thumbnail, views); a later open of the same path by a new chart object
// reports the damage, or opens when the damage left a valid chart.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/damage_drawing.h"
#include "raster/decode_threads.h"
#include "support/synthetic_charts.h"

namespace {

using damage_drawing::RowExpect;
using orvik::writer::ChartLayout;
using orvik::writer::PaletteEntry;

const std::string kDepthUnsupported = "   Chart File color bit depth not supported on chart ";
const std::string kPostInitCorrupt = "   Chart File corrupt in PostInit() on chart ";
const std::string kBufferTooSmall = "   ifs_bufsize too small PostInit() on chart ";

constexpr int kW = 256;
constexpr int kH = 128;
// Rows decoded before the damage, so that they sit in the line cache. They
// are the last rows: a read buffer kept from then would hold bytes from line
// kCachedFrom on, after every line that is read later.
constexpr int kCachedFrom = kH - 8;

// A 256 x 128 chart; `shift` permutes the palette indices of its picture,
// which keeps every run, so every line keeps its stored length.
synthetic::Chart Picture(int shift, int width = kW, int height = kH) {
    synthetic::Layout layout;
    layout.width = width;
    layout.height = height;
    layout.metres_per_pixel = 20;
    synthetic::Chart chart(layout);
    chart.description().palettes["RGB"] = {PaletteEntry{1, 250, 250, 240}, PaletteEntry{2, 90, 160, 40},
                                           PaletteEntry{3, 200, 30, 30}, PaletteEntry{4, 30, 30, 200}};
    for (uint8_t& index : chart.image().indices) index = static_cast<uint8_t>(1 + (index - 1 + shift) % 4);
    return chart;
}

struct Scene {
    synthetic::Chart original = Picture(0);
    ChartLayout layout;
    std::string bytes;
    Scene() { bytes = synthetic::AsString(original.Bytes({}, &layout)); }
};

enum class Action { kWrite, kRename, kDelete };

struct AfterOpenCase {
    const char* what;
    Action action;
    // The file's new bytes (kWrite: rewritten in place, as the same file;
    // kRename: a new file moved over the path).
    std::function<std::string(const Scene&)> new_bytes;
    // Which picture lines that still read show: shift 0 is the original,
    // shift 1 the same-size replacement.
    int readable_shift;
    // What each row of the open chart shows, given the new file size.
    std::function<RowExpect(const Scene&, int y, size_t size)> rows;
    // A new chart object opening the path: its result, and the one message
    // it logs (any one of these), or none when empty.
    int reopen;
    std::vector<std::string> reopen_message_any_of;
    // For a reopen that succeeds: the picture the file now holds.
    std::function<synthetic::Chart()> now_holds;
};

RowExpect Image() { return damage_drawing::Image(); }
RowExpect Missing() { return {RowExpect::kMissing, 0}; }
RowExpect Anything() { return {RowExpect::kAny, 0}; }

// Rows before the cached ones whose stored bytes a file of `size` bytes no
// longer holds in full are missing; the cached rows draw.
RowExpect CutAt(const Scene& s, int y, size_t size) {
    if (y >= kCachedFrom) return Image();
    const int64_t end = y + 1 < kH ? s.layout.line_offsets[y + 1] : s.layout.index_offset;
    return end > static_cast<int64_t>(size) ? Missing() : Image();
}

const AfterOpenCase kCases[] = {
    {"truncated to nothing", Action::kWrite, [](const Scene&) { return std::string(); }, 0, CutAt, 2, {}, nullptr},
    {"truncated in the header", Action::kWrite, [](const Scene& s) { return s.bytes.substr(0, 100); }, 0, CutAt, 2,
     {}, nullptr},
    {"truncated after the header's end bytes",
     Action::kWrite, [](const Scene& s) { return s.bytes.substr(0, static_cast<size_t>(s.layout.depth_offset)); }, 0,
     CutAt, 2, {kDepthUnsupported}, nullptr},
    {"truncated at line 60",
     Action::kWrite, [](const Scene& s) { return s.bytes.substr(0, static_cast<size_t>(s.layout.line_offsets[60])); },
     0, CutAt, 2, {kPostInitCorrupt, kBufferTooSmall}, nullptr},
    {"truncated by the line index only (lines intact)",
     Action::kWrite, [](const Scene& s) { return s.bytes.substr(0, static_cast<size_t>(s.layout.index_offset)); }, 0,
     CutAt, 2, {kPostInitCorrupt, kBufferTooSmall}, nullptr},
    {"replaced by another picture of the same size", Action::kWrite,
     [](const Scene&) { return synthetic::AsString(Picture(1).Bytes()); }, 1,
     [](const Scene&, int, size_t) { return Image(); }, 0, {}, [] { return Picture(1); }},
    {"replaced by a smaller chart", Action::kWrite,
     [](const Scene&) { return synthetic::AsString(Picture(2, 64, 48).Bytes()); }, 0,
     [](const Scene& s, int y, size_t size) {
         // Lines the small file still holds decode its bytes: anything.
         const RowExpect cut = CutAt(s, y, size);
         return cut.kind == RowExpect::kImage && y < kCachedFrom ? Anything() : cut;
     },
     0, {}, [] { return Picture(2, 64, 48); }},
    {"replaced by text of the same size", Action::kWrite,
     [](const Scene& s) { return std::string(s.bytes.size(), 'x'); }, 0,
     [](const Scene&, int y, size_t) { return y >= kCachedFrom ? Image() : Anything(); }, 2, {}, nullptr},
    {"replaced by moving a new file over the path", Action::kRename,
     [](const Scene&) { return synthetic::AsString(Picture(1).Bytes()); }, 0,
     // The open chart reads the file it opened, which is intact.
     [](const Scene&, int, size_t) { return Image(); }, 0, {}, [] { return Picture(1); }},
    {"deleted", Action::kDelete, nullptr, 0, [](const Scene&, int, size_t) { return Image(); }, 2, {}, nullptr},
};

// The picture an open chart is expected to show: readable lines from the
// file as it now is, cached lines from the original.
synthetic::Chart ExpectedPicture(int readable_shift) {
    synthetic::Chart expected = Picture(readable_shift);
    synthetic::Chart original = Picture(0);
    auto& to = expected.image().indices;
    const auto& from = original.image().indices;
    for (size_t i = static_cast<size_t>(kCachedFrom) * kW; i < to.size(); i++) to[i] = from[i];
    return expected;
}

// The decoding threads, every request shared out however small, show what
// one thread shows.
class FaultsAfterOpen : public ::testing::TestWithParam<int> {};

TEST_P(FaultsAfterOpen, DamagedFileUnderAnOpenChartDrawsAndAReopenReportsIt) {
    const DecodeThreads threads(GetParam(), 0);
    for (const AfterOpenCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        synthetic::OpenedChart o = synthetic::OpenBytes(scene.bytes);
        ASSERT_EQ(o.result, 0);
        ChartOrvik& chart = *o.chart;

        // The last rows go into the line cache, drawn correctly.
        {
            std::vector<unsigned char> rows(3 * kW * (kH - kCachedFrom));
            wxRect last(0, kCachedFrom, kW, kH - kCachedFrom);
            ASSERT_TRUE(chart.GetChartBits(last, rows.data(), 1));
            for (int y = kCachedFrom; y < kH; y++) ASSERT_TRUE(chart.Raster().Cache().IsKept(y)) << y;
        }

        size_t size = 0;
        const std::string path = o.path();
        switch (c.action) {
            case Action::kWrite: {
                const std::string bytes = c.new_bytes(scene);
                size = bytes.size();
                o.file->Write(bytes);
                break;
            }
            case Action::kRename: {
                const std::string bytes = c.new_bytes(scene);
                size = bytes.size();
                const std::string staged = o.file->dir() + "/staged.CAP";
                FILE* f = fopen(staged.c_str(), "wb");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
                fclose(f);
                ASSERT_EQ(rename(staged.c_str(), path.c_str()), 0);
                break;
            }
            case Action::kDelete:
                ASSERT_EQ(remove(path.c_str()), 0);
                break;
        }

        EXPECT_TRUE(chart.IsReadyToRender());
        {
            SCOPED_TRACE("the chart that was open");
            damage_drawing::ExpectDrawing(ExpectedPicture(c.readable_shift), chart,
                                          [&](int y) { return c.rows(scene, y, size); });
        }

        // A new chart object on the same path.
        SCOPED_TRACE("reopened");
        auto reopened = std::make_unique<ChartOrvik>();
        std::vector<std::string> messages;
        int result;
        {
            LogRecorder log;
            result = reopened->Init(wxString::FromUTF8(path), 0);
            messages = log.messages;
        }
        EXPECT_EQ(result, c.reopen);
        if (c.reopen_message_any_of.empty()) {
            EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
        } else {
            ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
            bool known = false;
            for (const std::string& m : c.reopen_message_any_of) known |= messages[0] == m + path;
            EXPECT_TRUE(known) << messages[0];
        }
        if (c.action == Action::kDelete) {
            EXPECT_TRUE(reopened->GetFullPath().IsEmpty());
        }
        if (c.reopen == 0) {
            ASSERT_TRUE(c.now_holds);
            const synthetic::Chart now = c.now_holds();
            damage_drawing::ExpectDrawing(now, *reopened, [](int) { return Image(); });
        } else {
            damage_drawing::ExpectNothingDrawn(*reopened, kW, kH);
        }
        wxLogNull quiet;
        reopened.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, FaultsAfterOpen, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
