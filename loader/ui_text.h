// The programs' own texts through the translation catalogue, the same
// catalogue as the plug-in's: looked up in the current wxLocale when there
// is one, else shown as written. Sources are UTF-8, whatever the locale.
#pragma once

#include <string>

#include <wx/intl.h>
#include <wx/string.h>

inline wxString UiText(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

// The same as UTF-8 bytes, for the command line's printf.
inline std::string UiUtf8(const char* utf8) { return std::string(UiText(utf8).utf8_str()); }

// Marks a text for the catalogue where it is looked up later (tables,
// labels handed on); it stays the text itself.
#define UI_TEXT(s) s
