// The one-line description of a failed wx assertion, shared by the handler
// of the tests and that of the fuzz targets.
#pragma once

#include <string>

#include <wx/string.h>

inline std::string WxAssertText(const wxString& file, int line, const wxString& func, const wxString& cond,
                                const wxString& msg) {
    return "wx assertion in " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " " +
           std::string(func.utf8_str()) + ": " + std::string(cond.utf8_str()) + " " + std::string(msg.utf8_str());
}
