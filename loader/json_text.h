// Minimal JSON output for the loading program.
#pragma once

#include <string>

#include <wx/string.h>

// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& utf8);
std::string JsonString(const wxString& text);
// A JSON number, the shortest text that reads back to the same value (of
// the float, when the value is one); non-finite values become null.
std::string JsonNumber(double value);
