// Palette records and colour-scheme selection.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_orvik.h"
#include "chart/header_parser.h"
#include <wx/log.h>
#include "support/temp_chart_file.h"

namespace {

using std::string;

// Checks how palette records such as "RGB/1,10,20,30" become colour tables, and which table a
// colour scheme selects. The record tests feed lines through Parse into a bare ChartHeader and
// compare the slot's rgb_table and bgr_table with values packed by Rgb and Bgr. The rule behind
// the expected sizes is that a slot starts with one black entry and a record then adds one entry,
// or as many as its index needs, even when it sets no colour. The scheme tests open a ChartOrvik
// through HeaderChart or construct one unopened, call SetColorScheme and look at the selected slot
// and table.
uint32_t Rgb(int r, int g, int b) { return r + g * 256u + b * 65536u; }
uint32_t Bgr(int r, int g, int b) { return b + g * 256u + r * 65536u; }

// Parses lines as more records of a header.
void Parse(ChartHeader& header, const std::vector<string>& lines) {
    // The header is moved into the parser and taken back afterwards, so a second Parse on the same
    // header adds to the tables the first one left.
    HeaderParser parser(wxString(), std::move(header));
    for (const string& line : lines) parser.ParseRecord(line.c_str());
    header = parser.TakeHeader();
}

// A chart opened for its header, whose records are lines (after a size and
// a coverage polygon): its palettes as parsed, before any scheme fills them.
struct HeaderChart {
    // Declared before chart, so the file outlives the chart that was opened from it.
    std::unique_ptr<TempChartFile> file;
    std::unique_ptr<ChartOrvik> chart;
    explicit HeaderChart(const std::vector<string>& lines) {
        string text = "BSB/RA=10,10\r\nPLY/1,1,1\r\nPLY/2,1,2\r\nPLY/3,2,2\r\n";
        for (const string& line : lines) text += line + "\r\n";
        // The length 2 is needed because the second byte is NUL, which would otherwise end the
        // literal after one byte.
        file = std::make_unique<TempChartFile>(text + string("\x1a\x00", 2));
        chart = std::make_unique<ChartOrvik>();
        wxLogNull quiet;
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and a
        // constructor cannot do that; a test goes on after a failed open.
        EXPECT_EQ(chart->Init(wxString::FromUTF8(file->path()), PI_HEADER_ONLY), 0);
    }
    // The chart is released here and not left to the member destructors, which run after this
    // body, when quiet is gone and log messages would show again.
    ~HeaderChart() {
        wxLogNull quiet;
        chart.reset();
    }
};

struct SlotCase {
    const char* tag;
    int slot;
};

class PaletteSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(PaletteSlot, RecordFillsOnlyItsOwnSlot) {
    const SlotCase& c = GetParam();
    ChartHeader chart;
    // A single record gives two entries: black at index 0, which no record set, and the colour at
    // index 1.
    Parse(chart, {(string(c.tag) + "/1,10,20,30").c_str()});
    for (int slot = 0; slot < kPaletteSlotCount; slot++) {
        // A slot without a record of its own stays null rather than holding an empty palette.
        if (slot != c.slot) {
            EXPECT_EQ(chart.palettes.Slot(slot), nullptr) << "slot " << slot;
            continue;
        }
        const ChartPalette* p = chart.palettes.Slot(slot);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, Rgb(10, 20, 30)}));
        EXPECT_EQ(p->bgr_table, (std::vector<uint32_t>{0, Bgr(10, 20, 30)}));
    }
}

// The tag becomes the test's name suffix, so tags must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tags, PaletteSlot,
                         ::testing::Values(SlotCase{"RGB", 0}, SlotCase{"DAY", 1}, SlotCase{"DSK", 2},
                                           SlotCase{"NGT", 3}, SlotCase{"NGR", 4}, SlotCase{"GRY", 5},
                                           SlotCase{"PRC", 6}, SlotCase{"PRG", 7}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return string(info.param.tag); });

TEST(PaletteRecords, IndexComesFromTheRecordNotTheOrder) {
    ChartHeader chart;
    // Each index is inside the tables once its record's entry is added.
    Parse(chart, {"RGB/0,9,0,0", "RGB/2,2,0,0", "RGB/1,1,0,0", "RGB/3,3,0,0"});
    const ChartPalette* p = chart.palettes.Slot(0);
    ASSERT_NE(p, nullptr);
    // Four records give five entries: the first makes two and the others bring the size to 3, 4
    // and 5. Index 4 was never named and stays black.
    EXPECT_EQ(p->rgb_table,
              (std::vector<uint32_t>{Rgb(9, 0, 0), Rgb(1, 0, 0), Rgb(2, 0, 0), Rgb(3, 0, 0), 0}));
}

TEST(PaletteRecords, AnyOrderGivesTheSameColours) {
    std::vector<string> ascending, descending;
    // Red is ten times the index, at most 150, so a colour at the wrong index shows and no channel
    // reaches the clamp at 255.
    for (int i = 1; i <= 15; i++) ascending.push_back("RGB/" + std::to_string(i) + "," + std::to_string(10 * i) + ",1,2");
    descending.assign(ascending.rbegin(), ascending.rend());
    std::vector<uint32_t> expected = {0};
    for (int i = 1; i <= 15; i++) expected.push_back(Rgb(10 * i, 1, 2));
    // Each record still adds one entry: descending, the first makes 16 and
    // the other 14 add one each, all black.
    const std::pair<const std::vector<string>*, int> orders[] = {{&ascending, 16}, {&descending, 30}};
    for (const auto& [lines, count] : orders) {
        ChartHeader chart;
        Parse(chart, *lines);
        const ChartPalette* p = chart.palettes.Slot(0);
        ASSERT_NE(p, nullptr);
        std::vector<uint32_t> table = expected;
        // Lengthens the expected table with black up to count: nothing to add for ascending order,
        // 14 entries for descending.
        table.resize(static_cast<size_t>(count), 0u);
        EXPECT_EQ(p->rgb_table, table) << lines->front();
        ASSERT_EQ(static_cast<int>(p->bgr_table.size()), count);
        EXPECT_EQ(p->bgr_table[9], Bgr(90, 1, 2));
    }
}

// A table grows to the larger of its size plus one and index + 1. "RGB/40" makes 41 entries, and
// "RGB/1" after it makes 42. An index above 255 is refused before it can size the table, so 256
// and 1000000 give just the two entries of a record that sets nothing.
TEST(PaletteRecords, TablesGrowToTheIndexUpTo255) {
    struct Case {
        std::vector<string> lines;
        int count;
        std::vector<std::pair<int, uint32_t>> colours;  // every entry not named here is black
    };
    const Case cases[] = {
        {{"RGB/2,7,8,9"}, 3, {{2, Rgb(7, 8, 9)}}},
        {{"RGB/40,7,8,9", "RGB/1,1,1,1"}, 42, {{40, Rgb(7, 8, 9)}, {1, Rgb(1, 1, 1)}}},  // the second still adds one
        {{"RGB/255,7,8,9"}, 256, {{255, Rgb(7, 8, 9)}}},
        {{"RGB/256,7,8,9"}, 2, {}},
        {{"RGB/1000000,7,8,9"}, 2, {}},
    };
    for (const Case& c : cases) {
        ChartHeader chart;
        Parse(chart, c.lines);
        const ChartPalette* p = chart.palettes.Slot(0);
        // Fatal, because p is dereferenced below; the same holds for the other null checks on a
        // slot.
        ASSERT_NE(p, nullptr) << c.lines.front();
        std::vector<uint32_t> expected(static_cast<size_t>(c.count), 0u);
        for (const auto& [index, colour] : c.colours) expected[static_cast<size_t>(index)] = colour;
        EXPECT_EQ(p->rgb_table, expected) << c.lines.front();
        ASSERT_EQ(static_cast<int>(p->bgr_table.size()), c.count) << c.lines.front();
    }
}

// Growth counts records, not distinct indices: five records for index 1 give 2 + 4 = 6 entries,
// and only the last colour remains.
TEST(PaletteRecords, RepeatedIndexGrowsTablesAndLastColourWins) {
    ChartHeader chart;
    Parse(chart, {"DAY/1,1,1,1", "DAY/1,2,2,2", "DAY/1,3,3,3", "DAY/1,4,4,4", "DAY/1,50,60,70"});
    const ChartPalette* p = chart.palettes.Slot(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, Rgb(50, 60, 70), 0, 0, 0, 0}));
    EXPECT_EQ(p->bgr_table, (std::vector<uint32_t>{0, Bgr(50, 60, 70), 0, 0, 0, 0}));
}

// Entry 0 is black only by default, and a record may overwrite it like another entry. The second
// record then brings the size to three.
TEST(PaletteRecords, IndexZeroReplacesBlack) {
    ChartHeader chart;
    Parse(chart, {"NGT/0,9,8,7", "NGT/1,1,2,3"});
    const ChartPalette* p = chart.palettes.Slot(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{Rgb(9, 8, 7), Rgb(1, 2, 3), 0}));
}

TEST(PaletteRecords, TablesGiveRgbAndBgrByteOrder) {
    ChartHeader chart;
    Parse(chart, {"RGB/1,0x11,0,0"});  // not four integers: sets nothing
    Parse(chart, {"RGB/1,17,34,51"});
    const ChartPalette* p = chart.palettes.Slot(0);
    ASSERT_NE(p, nullptr);
    // Three entries, not two: the refused record before had already made the slot with two.
    ASSERT_EQ(static_cast<int>(p->rgb_table.size()), 3);
    unsigned char rgb[4], bgr[4];
    std::memcpy(rgb, &p->rgb_table[1], 4);
    std::memcpy(bgr, &p->bgr_table[1], 4);
    // Stored as integers; on this little-endian machine the bytes come out
    // in the order the pixel buffers need.
    EXPECT_EQ(p->rgb_table[1], 17u + 34u * 256u + 51u * 65536u);
    EXPECT_EQ(p->bgr_table[1], 51u + 34u * 256u + 17u * 65536u);
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2], rgb[3]}), (std::vector<int>{17, 34, 51, 0}));
    EXPECT_EQ((std::vector<int>{bgr[0], bgr[1], bgr[2], bgr[3]}), (std::vector<int>{51, 34, 17, 0}));
}

TEST(PaletteRecords, ZeroXWithoutAHexadecimalDigitReadsAsZero) {
    // %d reads the 0 and stops at the x, which ends the record's last
    // number but not one that a comma must follow; "0x" with a digit after
    // it is a hexadecimal number, which reads as none.
    ChartHeader chart;
    // The first record reads as (10, 20, 0). The second fails at the X where a comma is due, and
    // the third at its hexadecimal number, yet each adds an entry, so the table ends with four.
    Parse(chart, {"RGB/1,10,20,0x", "RGB/2,0X,7,8", "RGB/3,1,2,0x1"});
    const ChartPalette* p = chart.palettes.Slot(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, Rgb(10, 20, 0), 0, 0}));
}

// A refused record still creates the slot, with two black entries, so a non-null slot does not
// mean that a colour was read.
TEST(PaletteRecords, BadRecordsGrowTablesButSetNoColour) {
    struct Case {
        const char* line;
    };
    // Covers indices outside 0 to 255, too few numbers, text for a number, missing fields, wrong
    // separators and an index too large for 32 bits.
    const Case cases[] = {{"RGB/256,1,2,3"},   {"RGB/1000000,1,2,3"}, {"RGB/-1,1,2,3"}, {"RGB/1,2,3"},
                          {"RGB/x,1,2,3"},     {"RGB/"},              {"RGB"},          {"RGB/1;2;3;4"},
                          {"RGB/99999999999,1,2,3"}};
    for (const Case& c : cases) {
        ChartHeader chart;
        Parse(chart, {c.line});
        const ChartPalette* p = chart.palettes.Slot(0);
        ASSERT_NE(p, nullptr) << c.line;
        EXPECT_EQ(p->rgb_table, (std::vector<uint32_t>{0, 0})) << c.line;
        EXPECT_EQ(p->bgr_table, (std::vector<uint32_t>{0, 0})) << c.line;
    }
}

// Channels are clamped to 0..255 where an index out of range is refused: 300 becomes 255 and -5
// becomes 0. Numbers too large for 32 bits clamp to the end on their own side instead of wrapping
// round.
TEST(PaletteRecords, BlanksBeforeNumbersAndClampedChannels) {
    struct Case {
        const char* line;
        uint32_t rgb, bgr;
    };
    const Case cases[] = {
        {"RGB/ 1, 10, 20, 30", Rgb(10, 20, 30), Bgr(10, 20, 30)},
        {"RGB/1,300,-5,128", Rgb(255, 0, 128), Bgr(255, 0, 128)},
        {"RGB/1,255,255,256", Rgb(255, 255, 255), Bgr(255, 255, 255)},
        {"RGB/1,-99999999999,99999999999,0", Rgb(0, 255, 0), Bgr(0, 255, 0)},
    };
    for (const Case& c : cases) {
        ChartHeader chart;
        Parse(chart, {c.line});
        const ChartPalette* p = chart.palettes.Slot(0);
        ASSERT_NE(p, nullptr) << c.line;
        ASSERT_EQ(static_cast<int>(p->rgb_table.size()), 2) << c.line;
        EXPECT_EQ(p->rgb_table[1], c.rgb) << c.line;
        EXPECT_EQ(p->bgr_table[1], c.bgr) << c.line;
    }
}

// ---- colour schemes --------------------------------------------------------

struct SchemeCase {
    int scheme;
    int slot;
};

// Each slot's entry 1 has red equal to the slot number plus one, so the colour alone tells which
// slot a table came from.
class ColorScheme : public ::testing::TestWithParam<SchemeCase> {
protected:
    HeaderChart opened{{"RGB/1,1,0,0", "DAY/1,2,0,0", "DSK/1,3,0,0", "NGT/1,4,0,0", "NGR/1,5,0,0", "GRY/1,6,0,0",
                        "PRC/1,7,0,0", "PRG/1,8,0,0"}};
    // Must follow opened, as members are initialised in the order of their declaration.
    ChartOrvik& chart = *opened.chart;
};

TEST_P(ColorScheme, SelectsSlotTableAndKeepsSchemeNumber) {
    const SchemeCase& c = GetParam();
    chart.SetColorScheme(c.scheme, false);
    const ChartPalettes& palettes = chart.Palettes();
    EXPECT_EQ(palettes.SelectedSlot(), c.slot);
    EXPECT_EQ(palettes.Table(), palettes.Slot(c.slot)->rgb_table.data());
    EXPECT_EQ(palettes.TableCount(), 2);
    // The chart reports the number it was given even where the slot falls back: scheme 100 selects
    // slot 1 but is still reported as 100.
    EXPECT_EQ(chart.ColorScheme(), c.scheme);

    // A copy is switched to BGR, which leaves the chart's own palettes in RGB order.
    ChartPalettes bgr = palettes;
    bgr.SetBgrOrder(true);
    bgr.SelectScheme(c.scheme);
    EXPECT_EQ(bgr.SelectedSlot(), c.slot);
    EXPECT_EQ(bgr.Table(), bgr.Slot(c.slot)->bgr_table.data());
    // For slot 1 the entry was read from "DAY/1,2,0,0", so red 2 lands in the third byte: 2 *
    // 65536 = 131072.
    EXPECT_EQ(bgr.Table()[1], static_cast<uint32_t>(c.slot + 1) * 65536u);
}

// Schemes 0 to 3 select the slot of the same number, and the others tried select slot 1. The last
// case is the smallest int, written as a difference because 2147483648 does not fit an int before
// the minus sign applies.
INSTANTIATE_TEST_SUITE_P(Schemes, ColorScheme,
                         ::testing::Values(SchemeCase{0, 0}, SchemeCase{1, 1}, SchemeCase{2, 2}, SchemeCase{3, 3},
                                           SchemeCase{4, 1}, SchemeCase{100, 1}, SchemeCase{-1, 1},
                                           SchemeCase{-2147483647 - 1, 1}));

// Selecting an empty slot neither falls back to a filled one nor keeps the previous table. Scheme
// 0 is chosen first so that there is a table to lose.
TEST(ColorSchemeSelection, EmptySlotGivesNoTable) {
    HeaderChart opened({"RGB/1,1,2,3"});
    ChartOrvik& chart = *opened.chart;
    chart.SetColorScheme(0, false);
    ASSERT_NE(chart.Palettes().Table(), nullptr);
    chart.SetColorScheme(2, false);
    EXPECT_EQ(chart.Palettes().SelectedSlot(), 2);
    EXPECT_EQ(chart.Palettes().Table(), nullptr);
    EXPECT_EQ(chart.Palettes().TableCount(), 0);
    EXPECT_EQ(chart.ColorScheme(), 2);
}

// The second argument decides: with false the render scale stays 0, with true it becomes 1.0. The
// chart needs no opening for this.
TEST(ColorSchemeSelection, ApplyNowResetsRenderScaleOnly) {
    ChartOrvik chart;
    ASSERT_EQ(chart.View().RenderPpm(), 0.0);  // no view drawn yet
    chart.SetColorScheme(2, false);
    EXPECT_EQ(chart.View().RenderPpm(), 0.0);
    chart.SetColorScheme(3, true);
    EXPECT_EQ(chart.View().RenderPpm(), 1.0);
}

}  // namespace
