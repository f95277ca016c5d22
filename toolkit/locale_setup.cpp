#include "toolkit/locale_setup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/log.h>
#include <wx/translation.h>

#include "toolkit/program_directory.h"
#include "toolkit/ui_text.h"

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
        std::fputs(("orvik: " + UiFormat("note: the system has no locale for {} installed", lang) + "\n").c_str(), stderr);
    }
    // Numbers keep the "." decimal point: the programs' output (JSON among
    // it) is read by scripts, and charts are read the same in any locale.
    std::setlocale(LC_NUMERIC, "C");
    out = std::move(locale);
    return true;
}

namespace {

// "de_DE.UTF-8@euro" -> "de_DE".
std::string LanguageCode(std::string name) {
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.erase(cut);
    return name;
}

bool IsPlainLocale(const std::string& name) {
    const std::string code = LanguageCode(name);
    return code.empty() || code == "C" || code == "POSIX";
}

}  // namespace

std::vector<std::string> EnvironmentLanguages() {
    // What the messages' locale is, as the C library makes it from LC_ALL,
    // LC_MESSAGES and LANG: null when it is not installed.
    const char* messages = std::setlocale(LC_MESSAGES, "");
    if (!messages || IsPlainLocale(messages)) return {};
    std::vector<std::string> languages;
    const char* list = std::getenv("LANGUAGE");
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string code = LanguageCode(rest.substr(0, colon));
        if (!code.empty() && !IsPlainLocale(code)) languages.push_back(code);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    if (languages.empty()) languages.push_back(LanguageCode(messages));
    return languages;
}

bool SetUpLanguage(const std::string* option, std::unique_ptr<wxLocale>& out, std::string* error) {
    if (option) return SetUpLocale(*option, out, error);
    const std::vector<std::string> wanted = EnvironmentLanguages();
    if (wanted.empty()) return true;
    AddCatalogueSearchPaths();
    const wxArrayString available = wxFileTranslationsLoader().GetAvailableTranslations("tolvar-orvik_pi");
    for (const std::string& code : wanted) {
        const wxString full = wxString::FromUTF8(code.c_str());
        const wxString language = full.BeforeFirst('_');
        if (available.Index(full) == wxNOT_FOUND && available.Index(language) == wxNOT_FOUND) continue;
        const wxLanguageInfo* info = wxLocale::FindLanguageInfo(full);
        if (!info) info = wxLocale::FindLanguageInfo(language);
        if (!info) continue;
        auto locale = std::make_unique<wxLocale>();
        {
            // The environment's own choice: a language whose system locale
            // is missing still shows its texts, without a note.
            wxLogNull quiet;
            locale->Init(info->Language, wxLOCALE_DONT_LOAD_DEFAULT);
        }
        locale->AddCatalog("tolvar-orvik_pi");
        std::setlocale(LC_NUMERIC, "C");
        out = std::move(locale);
        return true;
    }
    // No language of the environment's has a catalogue: the texts as written.
    return true;
}
