// The user's language for the programs' and the plug-in's texts: a wxLocale
// for the language, with the catalogue folders of the build tree and of the
// installed program on its search path. It must exist before the plug-in's
// Init adds its catalogue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/intl.h>

// Creates the locale for lang ("de", "fr_FR", "German", ...) in out. Returns
// false, with a line in *error, only when wxWidgets knows no such language; a
// language without an installed system locale or without our catalogue still
// succeeds, and the texts then stay as written.
bool SetUpLocale(const std::string& lang, std::unique_ptr<wxLocale>& out, std::string* error);

// The language of a run: --lang when given (option non-null), else the
// environment's, as gettext programs take it: no translation when the
// messages' locale (LC_ALL, else LC_MESSAGES, else LANG) is C or POSIX or
// is not installed; otherwise the first language of LANGUAGE (a list
// separated by colons) that has a catalogue, else the messages' locale's
// own. Without a language nothing is made and the texts stay as written.
bool SetUpLanguage(const std::string* option, std::unique_ptr<wxLocale>& out, std::string* error);

// The environment's choice alone, as language codes in order of preference
// ("de_DE", "fr"); empty for none. Calls setlocale(LC_MESSAGES, "").
std::vector<std::string> EnvironmentLanguages();

// The folders searched for LANG/LC_MESSAGES/tolvar-orvik_pi.mo, relative to
// the running program: locale/ beside it (the build tree) and
// ../share/locale (an installed program).
void AddCatalogueSearchPaths();
