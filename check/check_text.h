// The check's texts through the translation catalogue (the programs'
// catalogue), and formatting that a translation cannot break: a
// translated format that does not fit its arguments falls back to the
// text as written.
#pragma once

#include <string>

#include <fmt/format.h>
#include <wx/intl.h>
#include <wx/string.h>

// Marks a text for the catalogue where it is looked up later (the code
// table); the same marker as the programs'.
#ifndef UI_TEXT
#define UI_TEXT(s) s
#endif
// The same for a text with a count: its singular and plural forms, handed
// on together (to CheckPlural).
#ifndef UI_PLURAL
#define UI_PLURAL(singular, plural) singular, plural
#endif

// The text in the user's language, as UTF-8.
inline std::string CheckText(const char* utf8) {
    return std::string(wxGetTranslation(wxString::FromUTF8(utf8)).utf8_str());
}

// Formats a catalogue text ({} fields) with args.
template <class... Args>
std::string CheckFormat(const char* utf8, const Args&... args) {
    try {
        return fmt::format(fmt::runtime(CheckText(utf8)), args...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(utf8), args...);
    }
}

// A text with a count in the plural form the language takes for n.
template <class... Args>
std::string CheckPlural(const char* singular, const char* plural, unsigned long n, const Args&... args) {
    const std::string translated(
        wxGetTranslation(wxString::FromUTF8(singular), wxString::FromUTF8(plural), static_cast<unsigned>(n)).utf8_str());
    try {
        return fmt::format(fmt::runtime(translated), args...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(n == 1 ? singular : plural), args...);
    }
}
