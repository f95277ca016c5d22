// Decoding of the header's logical lines into a ChartHeader.
#pragma once

#include <string_view>

#include <wx/string.h>

#include "chart/chart_header.h"
#include "chart/header_reader.h"

class HeaderParser {
public:
    // source names the chart in the parser's messages. Records add to
    // start: later records overwrite or append, as in one header.
    explicit HeaderParser(const wxString& source = wxString(), ChartHeader start = ChartHeader());

    // One logical line; a record of no known tag changes nothing.
    void ParseRecord(const char* line);
    // Keeps a logical line with its physical line number in the value's
    // lines (see chart/header_line_count.h).
    void KeepLine(int number, const char* line) { m_header.lines.push_back(HeaderRecordLine{number, line}); }

    const ChartHeader& Header() const { return m_header; }
    ChartHeader TakeHeader() { return std::move(m_header); }

private:
    void ParseBsbRecord(const char* line);
    void ParseKnpRecord(const char* line);
    void ParseCedRecord(const char* line);
    void ParseRefRecord(const char* line);
    void ParsePlyRecord(const char* line);
    void ParseDtmRecord(const char* line);
    void ParseCphRecord(const char* line);
    void ParseEcrRecord(const char* line);
    static void ParsePolynomialRecord(const char* line, int* order, int* count, double* coefficients);
    bool SkipsUnreadableRecord(const char* line, int converted, int latitude_field, const char* stop);

    wxString m_source;
    ChartHeader m_header;
};

// Parses logical lines from source until the reader stops; the byte that
// stopped it (0x1A at a header's end) stays to be read.
template <class ByteSource>
void ReadHeaderRecords(ByteSource& source, HeaderParser& parser) {
    char line[kHeaderLineCapacity];
    while (ReadHeaderLine(source, line, kHeaderLineCapacity) != 0) parser.ParseRecord(line);
}

// The header at the start of bytes, as the open sequence reads it from a
// file; source names the chart in messages.
ChartHeader ParseHeader(std::string_view bytes, const wxString& source = wxString());
