#include "toolkit/locale_setup.h"

#include <clocale>
#include <cstdio>

#include <wx/log.h>

#include "toolkit/program_directory.h"

void AddCatalogueSearchPaths() {
    // Each prefix is added once: wxWidgets keeps them in a list and would
    // search a repeated one again.
    static bool added = false;
    if (added) return;
    added = true;
    const std::string dir = ProgramDirectory();
    wxLocale::AddCatalogLookupPathPrefix(wxString::FromUTF8((dir + "/locale").c_str()));
    wxLocale::AddCatalogLookupPathPrefix(wxString::FromUTF8((dir + "/../share/locale").c_str()));
}

bool SetUpLocale(const std::string& lang, std::unique_ptr<wxLocale>& out, std::string* error) {
    const wxLanguageInfo* info = lang.empty() ? nullptr : wxLocale::FindLanguageInfo(wxString::FromUTF8(lang.c_str()));
    if (info == nullptr) {
        if (error) *error = "unknown language for --lang: \"" + lang + "\" (use a code such as de, fr or de_DE)";
        return false;
    }
    AddCatalogueSearchPaths();
    auto locale = std::make_unique<wxLocale>();
    bool system_locale = false;
    {
        // wx reports a missing system locale as an error of its own; the
        // translations work without it, so a note is enough.
        wxLogNull quiet;
        system_locale = locale->Init(info->Language, wxLOCALE_DONT_LOAD_DEFAULT);
    }
    // The programs' own texts are in the plug-in's catalogue; it is needed
    // before the plug-in is loaded (help, mistakes).
    locale->AddCatalog("tolvar-orvik_pi");
    if (!system_locale) {
        std::fputs(("orvik: note: the system has no locale for " + lang + " installed\n").c_str(), stderr);
    }
    // Numbers keep the "." decimal point: the programs' output (JSON among
    // it) is read by scripts, and charts are read the same in any locale.
    std::setlocale(LC_NUMERIC, "C");
    out = std::move(locale);
    return true;
}
