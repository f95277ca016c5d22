// The check's texts through the programs' catalogue and formatting
// (toolkit/ui_text.h: a translated format that does not fit its arguments
// falls back to the text as written). The check's names for them.
#pragma once

#include <string>

#include "toolkit/ui_text.h"

// Marks a text with a count where it is looked up later (the code table):
// its singular and plural forms, handed on together (to CheckPlural).
#ifndef UI_PLURAL
#define UI_PLURAL(singular, plural) singular, plural
#endif

// The text in the user's language, as UTF-8.
inline std::string CheckText(const char* utf8) { return UiUtf8(utf8); }

// Formats a catalogue text ({} fields) with args.
template <class... Args>
std::string CheckFormat(const char* utf8, const Args&... args) {
    return UiFormat(utf8, args...);
}

// A text with a count in the plural form the language takes for n.
template <class... Args>
std::string CheckPlural(const char* singular, const char* plural, unsigned long n, const Args&... args) {
    return UiPlural(singular, plural, n, args...);
}
