#include "check/header_scan.h"

#include <cstdio>

#include "chart/header_parser.h"
#include "chart/header_stream.h"

namespace {

// The header stream as the line reader sees it, keeping count of the bytes
// taken (those pushed back are given back) and of the physical lines they
// make, counted as an editor shows them: LF, CR LF and a lone CR each end
// one line.
class CountingSource {
public:
    explicit CountingSource(HeaderStream& stream) : m_stream(stream) {}

    unsigned char ReadHeaderByte() {
        bool counted = false;
        unsigned char b = 0;
        if (m_pushed) {
            m_pushed = false;
            b = m_stream.ReadHeaderByte();
            counted = m_slot_counted;
        } else {
            b = m_stream.ReadHeaderByte();
            counted = !(b == header_reading::kNoByte && m_stream.Eof());  // not "no byte at all"
        }
        if (counted) Take(b);
        m_last_counted = counted;
        return b;
    }
    size_t TakeTextRun(char* out, size_t max) {
        const size_t run = m_stream.TakeTextRun(out, max);
        for (size_t i = 0; i < run; i++) Take(static_cast<unsigned char>(out[i]));
        if (run > 0) m_last_counted = true;
        return run;
    }
    // Only the byte just read is ever pushed back.
    void UnreadHeaderByte(unsigned char b) {
        if (m_last_counted) Give();
        m_slot_counted = m_last_counted;
        m_last_counted = false;
        m_pushed = true;
        m_stream.UnreadHeaderByte(b);
    }
    bool Eof() const { return m_stream.Eof(); }

    int64_t Taken() const { return m_taken; }
    // The physical line of the next byte.
    int Line() const { return m_lines + 1; }

private:
    void Take(unsigned char b) {
        m_history[static_cast<size_t>(m_taken % kHistory)] = b;
        m_taken++;
        // A CR ends a line unless an LF follows, which then ends it.
        if (b == '\n' && m_last != '\r') m_lines++;
        if (b == '\r') m_lines++;
        m_before_last = m_last;
        m_last = b;
    }
    void Give() {
        m_taken--;
        const unsigned char b = m_last;
        if (b == '\n' && m_before_last != '\r') m_lines--;
        if (b == '\r') m_lines--;
        m_last = m_before_last;
        m_before_last = m_taken >= 2 ? m_history[static_cast<size_t>((m_taken - 2) % kHistory)] : 0;
    }

    static constexpr int64_t kHistory = 4;
    HeaderStream& m_stream;
    bool m_pushed = false;
    bool m_slot_counted = false;
    bool m_last_counted = false;
    int64_t m_taken = 0;
    int m_lines = 0;
    unsigned char m_last = 0;
    unsigned char m_before_last = 0;
    unsigned char m_history[kHistory] = {};
};

}  // namespace

HeaderScan ScanHeader(const wxString& path) {
    HeaderScan scan;
    HeaderStream stream(path);
    if (!stream.IsOk()) return scan;
    scan.opened = true;
    scan.file_length = stream.FileLength();

    CountingSource source(stream);
    HeaderParser parser(path);
    char line[kHeaderLineCapacity];
    for (;;) {
        const int number = source.Line();
        if (ReadHeaderLine(source, line, kHeaderLineCapacity) == 0) break;
        parser.ParseRecord(line);
        scan.lines.push_back(HeaderLine{number, std::string(line)});
    }
    scan.end_line = source.Line();
    scan.header = parser.TakeHeader();
    const unsigned char next = source.ReadHeaderByte();
    source.UnreadHeaderByte(next);
    scan.ended = next == header_reading::kEndOfHeader;
    scan.header_bytes = source.Taken();
    if (scan.ended) {
        scan.start = ReadRasterStart(source);
        scan.raster_offset = source.Taken();
    }
    return scan;
}
