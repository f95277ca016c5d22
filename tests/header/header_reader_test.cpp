// Logical-line assembly of the chart header: line breaks, continuation
// lines, the line-buffer limit and the bytes that end the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chart/header_bytes.h"
#include "chart/header_reader.h"
#include "chart/header_stream.h"
#include "support/temp_chart_file.h"

namespace {

using std::string;

struct ReadLine {
    int count;      // text bytes taken from the file, as returned
    string text;    // buffer contents up to the terminating zero
};

struct ScanResult {
    std::vector<ReadLine> lines;
    int next_byte;  // byte the stream yields after the scan stopped
};

bool operator==(const ReadLine& a, const ReadLine& b) { return a.count == b.count && a.text == b.text; }

// Reads logical lines until the reader reports none, as the open sequence
// does, then looks at the byte the scan left behind.
template <class ByteSource>
ScanResult ScanSource(ByteSource& stream) {
    ScanResult result;
    std::vector<char> buffer(kHeaderLineCapacity, 'X');
    for (int guard = 0; guard < 1000; guard++) {
        int n = ReadHeaderLine(stream, buffer.data(), kHeaderLineCapacity);
        if (n == 0) break;
        result.lines.push_back({n, string(buffer.data())});
    }
    result.next_byte = stream.ReadHeaderByte();
    return result;
}

// The scan over bytes in memory; the same bytes read from a file must give
// the same lines and leave the same byte.
ScanResult Scan(const string& bytes) {
    HeaderBytes memory(bytes);
    const ScanResult result = ScanSource(memory);
    TempChartFile file(bytes);
    HeaderStream stream(file.path());
    EXPECT_TRUE(stream.IsOk());
    const ScanResult from_file = ScanSource(stream);
    EXPECT_TRUE(from_file.lines == result.lines) << "file and memory give different lines";
    EXPECT_EQ(from_file.next_byte, result.next_byte);
    return result;
}

std::vector<string> Texts(const ScanResult& r) {
    std::vector<string> out;
    for (const auto& l : r.lines) out.push_back(l.text);
    return out;
}

struct LineCase {
    const char* name;
    string bytes;
    std::vector<string> lines;
    int next_byte;
};

class LogicalLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogicalLines, AssemblesRecordsAndStopsWhereExpected) {
    const LineCase& c = GetParam();
    ScanResult r = Scan(c.bytes);
    EXPECT_EQ(Texts(r), c.lines);
    EXPECT_EQ(r.next_byte, c.next_byte);
}

const string kEnd("\x1A\x00", 2);

INSTANTIATE_TEST_SUITE_P(
    Breaks, LogicalLines,
    ::testing::Values(
        LineCase{"CR", "VER/3\rBSB/RA=1,2\r" + kEnd, {"VER/3", "BSB/RA=1,2"}, 0x1A},
        LineCase{"LF", "VER/3\nBSB/RA=1,2\n" + kEnd, {"VER/3", "BSB/RA=1,2"}, 0x1A},
        LineCase{"CRLF", "VER/3\r\nBSB/RA=1,2\r\n" + kEnd, {"VER/3", "BSB/RA=1,2"}, 0x1A},
        LineCase{"CRCRLF", "VER/3\r\r\nBSB/RA=1,2\r\r\n" + kEnd, {"VER/3", "BSB/RA=1,2"}, 0x1A},
        // LF LF and LF CR are single breaks, not an empty line.
        LineCase{"LFLF", "VER/3\n\nBSB/X\n" + kEnd, {"VER/3", "BSB/X"}, 0x1A},
        LineCase{"LFCR", "VER/3\n\rBSB/X\n" + kEnd, {"VER/3", "BSB/X"}, 0x1A},
        LineCase{"Continuation",
                 "KNP/SC=80000,GD=NAD83\r\n    PR=MERCATOR\r\n" + kEnd,
                 {"KNP/SC=80000,GD=NAD83,PR=MERCATOR"}, 0x1A},
        LineCase{"TwoContinuations", "REF/1\r\n 2\r\n   3\r\nVER/3\r\n" + kEnd, {"REF/1,2,3", "VER/3"}, 0x1A},
        LineCase{"ContinuationAfterLfOnly", "A/1\n  2\rB/3\r" + kEnd, {"A/1,2", "B/3"}, 0x1A},
        LineCase{"EmptyLineEndsScan", "VER/3\r\n\r\nBSB/RA=1,2\r\n" + kEnd, {"VER/3"}, 'B'},
        LineCase{"LastLineWithoutBreakDiscarded", "VER/3\r\nBSB/RA=1,2" + kEnd, {"VER/3"}, 0x1A},
        LineCase{"NoLineBreakAtAll", "BSB/RA=1,2" + kEnd, {}, 0x1A},
        LineCase{"BreakRightBeforeEnd", "VER/3\r" + kEnd, {"VER/3"}, 0x1A},
        LineCase{"BreakBeforeEndWithoutCR", "VER/3\r\x1A", {"VER/3"}, 0x1A},
        // 0xFF ends the scan and discards the text gathered so far.
        LineCase{"FFInLine", "VER/3\r\nBSB\xFFRA\r\nKNP/X\r\n" + kEnd, {"VER/3"}, 'R'},
        LineCase{"FFAfterBreak", "VER/3\r\n\xFF" "BSB/X\r\n" + kEnd, {}, 'B'},
        // Without 0x1A the file ends in the middle of a line: the read that
        // finds no byte discards that line, as 0xFF does.
        LineCase{"FileEndsInLine", "VER/3\r\nBSB/RA", {"VER/3"}, 0xFF},
        LineCase{"FileEndsAfterOneByte", "V", {}, 0xFF},
        LineCase{"EmptyFile", "", {}, 0xFF}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return string(info.param.name); });

TEST(HeaderReader, CountsTextBytesButNotInsertedCommasOrBlanks) {
    ScanResult r = Scan("KNP/SC=80000,GD=NAD83\r\n    PR=MERCATOR\r\nVER/3\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].count, 21 + 11);
    EXPECT_EQ(r.lines[1].count, 5);
}

TEST(HeaderReader, LeavesTerminatorForTheCallerAndTheByteAfterIt) {
    TempChartFile file("VER/3\r\n" + kEnd + "\x04");
    HeaderStream stream(file.path());
    char buffer[kHeaderLineCapacity];
    EXPECT_EQ(ReadHeaderLine(stream, buffer, kHeaderLineCapacity), 5);
    EXPECT_EQ(ReadHeaderLine(stream, buffer, kHeaderLineCapacity), 0);
    EXPECT_EQ(stream.ReadHeaderByte(), 0x1A);
    EXPECT_EQ(stream.ReadHeaderByte(), 0x00);
    EXPECT_EQ(stream.ReadHeaderByte(), 0x04);
    EXPECT_EQ(stream.ReadHeaderByte(), 0xFF);
}

TEST(HeaderReader, LineOf3999BytesPassesWhole) {
    const string text = "BSB/" + string(3995, 'a');
    ScanResult r = Scan(text + "\r\nVER/3\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text, text);
    EXPECT_EQ(r.lines[0].count, 3999);
    EXPECT_EQ(r.lines[1].text, "VER/3");
}

TEST(HeaderReader, LineOf4000BytesLosesLastByteAndNextByteStartsNewLine) {
    const string text = "BSB/" + string(3995, 'a');  // 3999 bytes
    ScanResult r = Scan(text + "b" + "KNP/SC=5\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text, text);
    EXPECT_EQ(r.lines[0].count, 4000);
    EXPECT_EQ(r.lines[1].text, "KNP/SC=5");
}

TEST(HeaderReader, LineBreakAfterA4000ByteLineBelongsToThatLine) {
    const string text = "BSB/" + string(3995, 'a');  // 3999 bytes
    for (const string brk : {"\r\n", "\r", "\n", "\r\r\n", "\n\n"}) {
        ScanResult r = Scan(text + "b" + brk + "KNP/SC=5\r\n" + kEnd);
        ASSERT_EQ(r.lines.size(), 2u) << testing::PrintToString(brk);
        EXPECT_EQ(r.lines[0].text, text);
        EXPECT_EQ(r.lines[0].count, 4000);
        EXPECT_EQ(r.lines[1].text, "KNP/SC=5");
        EXPECT_EQ(r.next_byte, 0x1A);
    }
    // The 4000-byte line as the last one before the terminator.
    ScanResult last = Scan(text + "b\r\n" + kEnd);
    ASSERT_EQ(last.lines.size(), 1u);
    EXPECT_EQ(last.next_byte, 0x1A);
}

TEST(HeaderReader, InsertedCommasCountTowardsTheLimit) {
    // 3998 text bytes, then a continuation: the comma is byte 3999 and the
    // next text byte is the 4000th, which is lost.
    const string text = "REF/" + string(3994, '1');
    ScanResult r = Scan(text + "\r\n  bKNP/SC=5\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text, text + ",");
    EXPECT_EQ(r.lines[0].count, 3999);
    EXPECT_EQ(r.lines[1].text, "KNP/SC=5");
}

TEST(HeaderReader, VeryLongLineIsSplitInto3999ByteRecords) {
    const string text(9000, 'z');
    ScanResult r = Scan(text + "\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].text, string(3999, 'z'));
    EXPECT_EQ(r.lines[1].text, string(3999, 'z'));
    EXPECT_EQ(r.lines[2].text, string(1000, 'z'));
    EXPECT_EQ(r.lines[0].count + r.lines[1].count + r.lines[2].count, 9000);
}

TEST(HeaderReader, NulByteInLineIsCountedAndEndsTheText) {
    ScanResult r = Scan(string("VER/3\0X", 7) + "\r\nBSB/Y\r\n" + kEnd);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].count, 7);
    EXPECT_EQ(r.lines[0].text, "VER/3");
    EXPECT_EQ(r.lines[1].text, "BSB/Y");
}

// The same bytes handed over one at a time: the reader must assemble the
// same lines whether a source gives runs of text or single bytes.
class ByteAtATime {
public:
    explicit ByteAtATime(const string& bytes) : m_bytes(bytes) {}
    unsigned char ReadHeaderByte() { return m_bytes.ReadHeaderByte(); }
    void UnreadHeaderByte(unsigned char b) { m_bytes.UnreadHeaderByte(b); }
    bool Eof() const { return m_bytes.Eof(); }
    size_t TakeTextRun(char*, size_t) { return 0; }

private:
    HeaderBytes m_bytes;
};

// A run of plain text ends at the first line break, 0x1A or 0xFF, or at
// the limit, wherever the byte stands.
TEST(HeaderReader, TextRunEndsAtTheFirstByteTreatedApart) {
    for (const unsigned char stop : {'\r', '\n', '\x1A', '\xFF'}) {
        for (size_t at = 0; at < 20; at++) {
            for (size_t max = 0; max < 24; max++) {
                unsigned char bytes[24];
                std::memset(bytes, 'A', sizeof bytes);
                bytes[at] = stop;
                bytes[at < 12 ? 23 : 0] = stop ^ 1;  // a near miss stops nothing
                EXPECT_EQ(header_reading::TextRunLength(bytes, max), std::min(at, max))
                    << "byte " << int(stop) << " at " << at << ", limit " << max;
            }
        }
    }
}

TEST(HeaderReader, TextRunsGiveTheLinesOfSingleBytes) {
    // Lines of every length about the buffer's limit, with breaks, blanks
    // that continue a line, and the bytes that end the scan.
    std::mt19937 random(7);
    const char specials[] = {'\r', '\n', ' ', '\x1A', '\xFF', '\0', ','};
    for (int n = 0; n < 400; n++) {
        string bytes;
        const int lines = 1 + static_cast<int>(random() % 6);
        for (int l = 0; l < lines; l++) {
            const int length = static_cast<int>(random() % 3) == 0 ? 3990 + static_cast<int>(random() % 20)
                                                                  : static_cast<int>(random() % 60);
            for (int i = 0; i < length; i++)
                bytes += random() % 40 == 0 ? specials[random() % sizeof specials] : static_cast<char>('A' + random() % 26);
            bytes += random() % 2 ? "\r\n" : (random() % 2 ? "\n" : "\r\n  ");
        }
        if (random() % 2) bytes += '\x1A';
        SCOPED_TRACE("case " + std::to_string(n));
        HeaderBytes runs(bytes);
        ByteAtATime single(bytes);
        const ScanResult from_runs = ScanSource(runs);
        const ScanResult from_single = ScanSource(single);
        ASSERT_TRUE(from_runs.lines == from_single.lines);
        ASSERT_EQ(from_runs.next_byte, from_single.next_byte);
        TempChartFile file(bytes);
        HeaderStream stream(file.path());
        const ScanResult from_file = ScanSource(stream);
        ASSERT_TRUE(from_file.lines == from_single.lines);
        ASSERT_EQ(from_file.next_byte, from_single.next_byte);
    }
}

TEST(HeaderStreamPushBack, SecondUnreadReplacesTheFirst) {
    TempChartFile file("AB");
    HeaderStream stream(file.path());
    EXPECT_EQ(stream.ReadHeaderByte(), 'A');
    stream.UnreadHeaderByte('x');
    stream.UnreadHeaderByte('y');
    EXPECT_EQ(stream.ReadHeaderByte(), 'y');
    EXPECT_EQ(stream.ReadHeaderByte(), 'B');
    EXPECT_EQ(stream.ReadHeaderByte(), 0xFF);
}

TEST(HeaderStreamEof, ReportedOnlyAfterAReadFoundNoByteAndClearedBySeek) {
    TempChartFile file("AB");
    HeaderStream stream(file.path());
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.ReadHeaderByte(), 'A');
    EXPECT_EQ(stream.ReadHeaderByte(), 'B');
    EXPECT_FALSE(stream.Eof());  // the last byte was read, but no read failed yet
    EXPECT_EQ(stream.ReadHeaderByte(), 0xFF);
    EXPECT_TRUE(stream.Eof());
    ASSERT_TRUE(stream.SeekFromStart(1));
    EXPECT_FALSE(stream.Eof());
    char out[4];
    EXPECT_EQ(stream.Read(out, sizeof out), 1u);  // a short read meets the end
    EXPECT_TRUE(stream.Eof());
    ASSERT_TRUE(stream.SeekFromStart(2));  // at the end already: still cleared
    EXPECT_FALSE(stream.Eof());
}

}  // namespace
