/*
 * Decodes UTF-8 before the lookup, so text returned without a locale is decoded too.
 */
#include "messages/translate.h"

#include <wx/intl.h>

wxString OrvikTranslate(const char* text) {
    wxString source = wxString::FromUTF8(text);
    wxLocale* locale = wxGetLocale();
    if (locale == nullptr) return source;
    return wxString(locale->GetString(source));
}
