// Decoding of the header's logical lines into a ChartHeader.
#pragma once

#include <wx/string.h>

#include "chart/chart_header.h"

class HeaderParser {
public:
    // source names the chart in the parser's messages. Records add to
    // start: later records overwrite or append, as in one header.
    explicit HeaderParser(const wxString& source = wxString(), ChartHeader start = ChartHeader());

    // One logical line; a record of no known tag changes nothing.
    void ParseRecord(const char* line);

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

    wxString m_source;
    ChartHeader m_header;
};
