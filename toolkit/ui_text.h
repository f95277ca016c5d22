// The programs' own texts through the translation catalogue, the same
// catalogue as the plug-in's: looked up in the current wxLocale when there
// is one, else shown as written. Sources are UTF-8, whatever the locale.
// A text with values takes them through libfmt ("{}", "{:.6f}"): a
// translation whose placeholders do not fit the values is not used (the
// text as written is), so a translator's slip can never read the wrong
// memory as a printf format could.
#pragma once

#include <string>

#include <fmt/format.h>
#include <wx/intl.h>
#include <wx/string.h>

inline wxString UiText(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

// The same as UTF-8 bytes.
std::string UiUtf8(const char* utf8);

// Marks a text for the catalogue where it is looked up later (tables,
// labels handed on); it stays the text itself.
#define UI_TEXT(s) s

// The values put into a translation, or into the text as written when the
// translation's placeholders do not fit them (libfmt says so by throwing,
// whatever the translation holds).
template <typename... Args>
std::string FormatTranslation(const std::string& translation, const char* original, const Args&... args) {
    try {
        return fmt::format(fmt::runtime(translation), args...);
    } catch (const fmt::format_error&) {
    }
    try {
        return fmt::format(fmt::runtime(original), args...);
    } catch (const fmt::format_error&) {
        return original;
    }
}

// The translated text with the values put in.
template <typename... Args>
std::string UiFormat(const char* utf8, const Args&... args) {
    return FormatTranslation(UiUtf8(utf8), utf8, args...);
}

// A text with a count, in the plural form the language takes for n (the
// catalogue's Plural-Forms: "1 chart", "2 charts"; German, French and other
// languages by their own rules). The values are put in as by UiFormat; n is
// usually the first of them.
template <typename... Args>
std::string UiPlural(const char* singular, const char* plural, unsigned long n, const Args&... args) {
    const wxString translated =
        wxGetTranslation(wxString::FromUTF8(singular), wxString::FromUTF8(plural), static_cast<unsigned>(n));
    return FormatTranslation(std::string(translated.utf8_str()), n == 1 ? singular : plural, args...);
}

// The same as a wxString, for the viewer's windows.
template <typename... Args>
wxString UiFormatText(const char* utf8, const Args&... args) {
    return wxString::FromUTF8(UiFormat(utf8, args...));
}
