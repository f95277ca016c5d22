// The run decoder on its own: stored bytes in, palette indices out.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "raster/run_decoder.h"

namespace {

// Hand-made stored bytes of one line and the runs they give; the rest of the
// line is index 0.
struct CraftedCase {
    // Also the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Bits of a run's first byte that hold the index, just below the top bit; the 7 - depth bits
    // left start the length. At depth 4, 0x35 is index 6 with length bits 5, stored as one less
    // than the 6 pixels.
    int depth;
    std::vector<uint8_t> stored;
    std::vector<std::pair<int, int>> runs;  // (index, pixels)
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

// Columns that no run reaches stay 0, and a run going past width is cut there.
std::vector<int> Expand(const std::vector<std::pair<int, int>>& runs, int width) {
    std::vector<int> expected(static_cast<size_t>(width), 0);
    int x = 0;
    for (const auto& run : runs)
        for (int k = 0; k < run.second && x < width; k++) expected[static_cast<size_t>(x++)] = run.first;
    return expected;
}

class StoredLineTest : public testing::TestWithParam<CraftedCase> {};

TEST_P(StoredLineTest, RunsDecodeAsTheFormatSays) {
    const CraftedCase& c = GetParam();
    const int width = 200;
    // The bytes exactly as long as the case gives them, so that a read past
    // their end shows under the address sanitizer.
    const std::vector<uint8_t> stored = c.stored;
    // None of the cases expects index 0xEE, so a column left unwritten fails the comparison, the
    // index 0 tail included.
    std::vector<unsigned char> indices(static_cast<size_t>(width), 0xEE);
    DecodeStoredLine(stored.data(), stored.data() + stored.size(), c.depth, indices.data(), width);
    const std::vector<int> expected = Expand(c.runs, width);
    for (int i = 0; i < width; i++) ASSERT_EQ(indices[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << c.name << " column " << i;
}

// A set top bit means another length byte follows, and each adds seven lower bits. In
// two_length_bytes, 0xB0 0x81 0x05 gives index 6 and 1 * 128 + 5 = 133, so 134 pixels; 0x98 0x41
// adds 66 of index 3, which fills the 200 columns.
INSTANTIATE_TEST_SUITE_P(
    Runs, StoredLineTest,
    testing::Values(
        CraftedCase{"empty_line", 4, {0x02, 0x00}, {}},
        CraftedCase{"worked_example_short_run", 4, {0x02, 0x35, 0x00}, {{6, 6}}},
        CraftedCase{"run_past_line_end_is_cut", 4, {0x02, 0xB5, 0x02, 0x1F, 0x00}, {{6, 200}}},
        CraftedCase{"one_length_byte_with_leading_bits", 4, {0x02, 0xB1, 0x02, 0x98, 0x44, 0x00}, {{6, 131}, {3, 69}}},
        CraftedCase{"two_length_bytes", 4, {0x02, 0xB0, 0x81, 0x05, 0x98, 0x41, 0x00}, {{6, 134}, {3, 66}}},
        CraftedCase{"two_byte_line_number", 4, {0x81, 0x02, 0x35, 0x00}, {{6, 6}}},
        CraftedCase{"depth_7_needs_length_bytes", 7, {0x02, 0x03, 0x85, 0x0A, 0x00}, {{3, 1}, {5, 11}}},
        CraftedCase{"depth_7_index_without_colour_is_black", 7, {0x02, 0x01, 0x7F, 0x02, 0x00}, {{1, 1}, {127, 1}, {2, 1}}},
        CraftedCase{"depth_1_six_length_bits", 1, {0x02, 0x45, 0x0A, 0x41, 0x00}, {{1, 6}, {0, 11}, {1, 2}}}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return std::string(info.param.name); });


// A run cut off by the end of the bytes is still painted with the length read so far: 0xB5 alone
// gives 5 + 1 = 6 pixels, and 0xB0 0x81 gives 1 + 1 = 2.
TEST(StoredLine, BytesEndingInsideARunStopThere) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        int painted;  // pixels DecodeRuns reports
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        {"nothing", {}, 0, {}},
        {"line_number_only", {0x82}, 0, {}},
        {"length_byte_missing", {0x02, 0x35, 0xB5}, 12, {{6, 6}, {6, 6}}},
        {"second_length_byte_missing", {0x02, 0xB0, 0x81}, 2, {{6, 2}}},
        {"no_terminating_zero", {0x02, 0x35, 0x12}, 9, {{6, 6}, {2, 3}}},
    };
    const int width = 200;
    for (const Case& c : cases) {
        const std::vector<uint8_t> stored = c.stored;
        std::vector<unsigned char> indices(static_cast<size_t>(width), 0xEE);
        // The empty case passes null for both ends, so the decoder has to compare them before it
        // reads a byte.
        const unsigned char* begin = stored.empty() ? nullptr : stored.data();
        EXPECT_EQ(DecodeRuns(begin, begin + stored.size(), 4, indices.data(), width), c.painted) << c.name;
        DecodeStoredLine(begin, begin + stored.size(), 4, indices.data(), width);
        const std::vector<int> expected = Expand(c.runs, width);
        for (int i = 0; i < width; i++) ASSERT_EQ(indices[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << c.name << " column " << i;
    }
}

TEST(StoredLine, RunsNeverPaintPastTheWidth) {
    // One run of 4000 pixels at depth 4 into lines of several widths; the
    // byte after each line's end stays as it was.
    const std::vector<uint8_t> stored = {0x02, 0xB0, 0x9F, 0x1F, 0x00};
    // The stored length is 31 * 128 + 31 = 3999, so 4000 pixels: the first four widths cut the run
    // and the last takes it exactly.
    for (int width : {1, 7, 200, 3999, 4000}) {
        std::vector<unsigned char> indices(static_cast<size_t>(width) + 1, 0xEE);
        EXPECT_EQ(DecodeRuns(stored.data(), stored.data() + stored.size(), 4, indices.data(), width), width);
        for (int i = 0; i < width; i++) ASSERT_EQ(indices[static_cast<size_t>(i)], 6) << width << " " << i;
        EXPECT_EQ(indices[static_cast<size_t>(width)], 0xEE) << width;
    }
}

}  // namespace
