// The user's language for the plug-in's texts (orvik --lang LANG): a wxLocale
// for the language, with the catalogue folders of the build tree and of the
// installed program on its search path. It must exist before the plug-in's
// Init adds its catalogue.
#pragma once

#include <memory>
#include <string>

#include <wx/intl.h>

// Creates the locale for lang ("de", "fr_FR", "German", ...) in out. Returns
// false, with a line in *error, only when wxWidgets knows no such language; a
// language without an installed system locale or without our catalogue still
// succeeds, and the texts then stay as written.
bool SetUpLocale(const std::string& lang, std::unique_ptr<wxLocale>& out, std::string* error);

// The folders searched for LANG/LC_MESSAGES/tolvar-orvik_pi.mo, relative to
// the running program: locale/ beside it (the build tree) and
// ../share/locale (an installed program).
void AddCatalogueSearchPaths();
