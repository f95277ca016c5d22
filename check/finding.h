// One finding of a chart check: how bad, a stable code, a message in the
// user's language, and where in the chart it was found.
#pragma once

#include <string>

enum class Severity { kError, kWarning, kNote };

// "error", "warning", "note": the names of JSON and CSV, never translated.
const char* SeverityName(Severity severity);

struct Finding {
    Severity severity = Severity::kNote;
    std::string code;             // one of the catalogue's codes
    std::string message;          // UTF-8, with header text as its bytes
    int header_line = 0;          // physical line of the header, from 1; 0: none
    std::string header_text;      // that logical line as read: its bytes
    long long raster_line = -1;   // scan line, from 0; -1: none
    int reference_point = 0;      // "REF" record in file order, from 1; 0: none
};
