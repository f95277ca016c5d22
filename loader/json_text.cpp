/*
 * Writes the JSON tokens for strings and numbers. Text goes through byte by byte, with only
 * quotes, backslashes and control characters replaced, so UTF-8 sequences arrive unchanged;
 * wxString text is converted to UTF-8 first.
 */
#include "loader/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    // Unsigned, so that bytes of multi-byte characters compare as 0x80 and up, not as negative
    // values below 0x20.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string JsonString(const wxString& text) { return JsonString(std::string(text.utf8_str())); }

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    // A value that came from a float (the chart's single-precision numbers)
    // is written as that float's shortest text: 58.87463, not
    // 58.874629974365234. to_chars ignores the locale.
    char buffer[40];
    const float as_float = static_cast<float>(value);
    const auto r = static_cast<double>(as_float) == value
                       ? std::to_chars(buffer, buffer + sizeof buffer, as_float)
                       : std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so r.ptr gives the end.
    return std::string(buffer, r.ptr);
}
