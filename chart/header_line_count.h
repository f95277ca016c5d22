// Reading a header with the physical line of each logical line, for the
// programs that report on a header (the chart's own open needs none).
//
//   LineCountingSource<HeaderStream> source(stream);
//   HeaderParser parser(path);
//   ReadNumberedHeaderRecords(source, parser);   // header.lines filled
//   source.Taken();                              // bytes of the header text
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chart/header_parser.h"
#include "chart/header_reader.h"

// A byte source as the line reader sees it (ReadHeaderByte, UnreadHeaderByte,
// Eof, TakeTextRun), keeping count of the bytes taken (those pushed back are
// given back) and of the physical lines they make, counted as an editor
// shows them: LF, CR LF and a lone CR each end one line.
template <class ByteSource>
class LineCountingSource {
public:
    explicit LineCountingSource(ByteSource& source) : m_source(source) {}

    unsigned char ReadHeaderByte() {
        bool counted = false;
        unsigned char b = 0;
        if (m_pushed) {
            m_pushed = false;
            b = m_source.ReadHeaderByte();
            counted = m_slot_counted;
        } else {
            b = m_source.ReadHeaderByte();
            counted = !(b == header_reading::kNoByte && m_source.Eof());  // not "no byte at all"
        }
        if (counted) Take(b);
        m_last_counted = counted;
        return b;
    }
    size_t TakeTextRun(char* out, size_t max) {
        const size_t run = m_source.TakeTextRun(out, max);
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
        m_source.UnreadHeaderByte(b);
    }
    bool Eof() const { return m_source.Eof(); }

    // Bytes taken so far.
    int64_t Taken() const { return m_taken; }
    // The physical line of the next byte, from 1.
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
    ByteSource& m_source;
    bool m_pushed = false;
    bool m_slot_counted = false;
    bool m_last_counted = false;
    int64_t m_taken = 0;
    int m_lines = 0;
    unsigned char m_last = 0;
    unsigned char m_before_last = 0;
    unsigned char m_history[kHistory] = {};
};

// Parses logical lines until the reader stops, as ReadHeaderRecords does,
// and keeps each in the parsed value's lines with its physical line number.
template <class ByteSource>
void ReadNumberedHeaderRecords(LineCountingSource<ByteSource>& source, HeaderParser& parser) {
    char line[kHeaderLineCapacity];
    for (;;) {
        const int number = source.Line();
        if (ReadHeaderLine(source, line, kHeaderLineCapacity) == 0) break;
        parser.ParseRecord(line);
        parser.KeepLine(number, line);
    }
}
