// Texts shown to users go through the application's current wxLocale, when it
// has one; without a locale they stay as written. (wx's _() would also
// translate through wxTranslations when no locale exists.)
#pragma once

#include <wx/string.h>

wxString OrvikTranslate(const char* text);

// Marks a text for the catalogue extractor without translating it.
#define ORVIK_TEXT(s) s
