// Reading stored lines by their index: the bytes of each line, head bytes
// in place, the long last line, and lines the index or the file cannot give.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/line_index.h"
#include "raster/line_reader.h"
#include "raster/raster_file.h"
#include "support/temp_chart_file.h"

namespace {

// Four bytes before the first line, as a header would be.
const std::string kBytes = "HEAD" "abc" "defg" "hijklmnop";

LineIndex PlainIndex() { return LineIndex({4, 7, 11, 20}, {}, 0); }

std::string Read(RasterFile& file, const LineIndex& index, LineReader& reader, int y) {
    int64_t stored = -1;
    if (!reader.Read(file, index, y, &stored)) return "<none>";
    return std::string(reinterpret_cast<const char*>(reader.Bytes()), static_cast<size_t>(stored));
}

TEST(LineReaderAlone, GivesEachLineAndGrowsForTheLongLastLine) {
    TempChartFile temp(kBytes);
    RasterFile file(temp.path());
    ASSERT_TRUE(file.IsOk());
    EXPECT_EQ(file.Length(), static_cast<int64_t>(kBytes.size()));
    LineReader reader;
    ASSERT_TRUE(reader.Prepare(1));  // 4 bytes: the last line needs more
    EXPECT_EQ(reader.BufferSize(), 4);
    const LineIndex index = PlainIndex();
    EXPECT_EQ(Read(file, index, reader, 1), "defg");
    EXPECT_EQ(Read(file, index, reader, 0), "abc");
    EXPECT_EQ(Read(file, index, reader, 2), "hijklmnop");
    EXPECT_EQ(reader.BufferSize(), 9);
}

TEST(LineReaderAlone, HeadBytesReplaceTheStartOfEachLine) {
    TempChartFile temp(kBytes);
    RasterFile file(temp.path());
    LineReader reader;
    ASSERT_TRUE(reader.Prepare(4));
    // Line 1 is one byte long: its stored length becomes the head's.
    const LineIndex index({4, 7, 8, 11}, {'P', 'Q', 'R', 'S', 'T', 'U'}, 2);
    EXPECT_EQ(Read(file, index, reader, 0), "PQc");
    EXPECT_EQ(Read(file, index, reader, 1), "RS");
    EXPECT_EQ(Read(file, index, reader, 2), "TUg");
}

TEST(LineReaderAlone, LinesTheIndexOrTheFileCannotGiveAreMissing) {
    const int64_t n = static_cast<int64_t>(kBytes.size());
    struct Case {
        const char* name;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {"own_entry_zero", {0, 7}},
        {"successor_zero", {4, 0}},
        {"negative_length", {7, 4}},
        {"negative_offset", {-3, 4}},
        {"past_the_end", {static_cast<int>(n + 2), static_cast<int>(n + 4)}},
        {"longer_than_buffer_and_file", {4, static_cast<int>(n + 100)}},
        {"short_read_at_the_end", {static_cast<int>(n - 2), static_cast<int>(n + 1)}},
    };
    TempChartFile temp(kBytes);
    RasterFile file(temp.path());
    for (const Case& c : cases) {
        LineReader reader;
        ASSERT_TRUE(reader.Prepare(1));
        EXPECT_EQ(Read(file, LineIndex(c.offsets, {}, 0), reader, 0), "<none>") << c.name;
    }
    // A good line still reads after each failure.
    LineReader reader;
    ASSERT_TRUE(reader.Prepare(1));
    EXPECT_EQ(Read(file, PlainIndex(), reader, 1), "defg");
}

TEST(LineReaderAlone, FileShortenedThenRestored) {
    TempChartFile temp(kBytes);
    RasterFile file(temp.path());
    LineReader reader;
    ASSERT_TRUE(reader.Prepare(4));
    const LineIndex index = PlainIndex();
    temp.Write(kBytes.substr(0, 12));
    EXPECT_EQ(Read(file, index, reader, 2), "<none>");
    temp.Write(kBytes);
    EXPECT_EQ(Read(file, index, reader, 2), "hijklmnop");
}

}  // namespace
