/*
 * Appends the lower-case, upper-case and capitalised spellings of a mask to it, leaving out any
 * spelling already listed.
 */
#include "viewer/file_patterns.h"

wxString AnyCasePattern(const wxString& mask) {
    wxString pattern = mask;
    const wxString lower = mask.Lower(), upper = mask.Upper();
    if (lower != mask) pattern += ";" + lower;
    if (upper != mask) pattern += ";" + upper;
    // The extension with a capital first letter: "*.Cap".
    const int dot = mask.Find('.', true);
    // Needs a character after the last dot: "*.CAP" splits into "*.C" and "ap".
    if (dot != wxNOT_FOUND && static_cast<size_t>(dot) + 2 <= mask.length()) {
        const wxString title = mask.Left(dot + 2).Upper() + mask.Mid(dot + 2).Lower();
        if (title != mask && title != lower && title != upper) pattern += ";" + title;
    }
    return pattern;
}
