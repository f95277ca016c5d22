// orvik plugin: what the plug-in says about itself.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/arrstr.h>

#include "loader/commands.h"
#include "toolkit/chart_report.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {

// Named explicitly so that the text is UTF-8 whatever the locale's own encoding.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The lines in the user's language, the values after the longest label.
class Lines {
public:
    // An empty label marks a continuation line: it is stored empty without asking for a
    // translation, and its value lines up under the one above.
    void Add(const char* label, const std::string& value) {
        m_lines.push_back({*label ? UiUtf8(label) : std::string(), value});
    }
    void Print() const {
        // The width is taken from the translated labels, since their lengths differ between
        // languages. A label added in RunPluginInfo belongs in this list too, or its text may be
        // wider than the column.
        const size_t column =
            LabelColumn({UI_TEXT("Library:"), UI_TEXT("Common name:"), UI_TEXT("Short description:"),
                         UI_TEXT("Long description:"), UI_TEXT("API version:"), UI_TEXT("Plug-in version:"),
                         UI_TEXT("Capabilities:"), UI_TEXT("Icon:"), UI_TEXT("Chart class:")});
        // At least the 20 columns it always had.
        std::fputs(FormatLines(m_lines, std::max<size_t>(column, 20)).c_str(), stdout);
    }

private:
    std::vector<ReportLine> m_lines;
};

}  // namespace

int RunPluginInfo(CommandContext& c) {
    tolvar_plugin* p = c.loader.plugin();
    // The file actually loaded, with links and ".." resolved.
    char resolved[PATH_MAX];
    // realpath returns null when it cannot resolve the name; the path the loader reports is then
    // shown unchanged.
    const std::string library = realpath(c.loader.path().c_str(), resolved) ? resolved : c.loader.path();
    Lines lines;
    lines.Add(UI_TEXT("Library:"), library);
    lines.Add(UI_TEXT("Common name:"), Utf8(p->GetCommonName()));
    lines.Add(UI_TEXT("Short description:"), Utf8(p->GetShortDescription()));
    // The long description's lines one under another.
    wxString long_description = p->GetLongDescription();
    // Trailing line breaks are removed, so that they do not end up as empty rows after the split.
    long_description.Trim(true);
    bool first = true;
    // Only the first part carries the label: "A\nB" gives a labelled line with A and an unlabelled
    // one with B.
    for (const wxString& part : wxSplit(long_description, '\n')) {
        lines.Add(first ? UI_TEXT("Long description:") : "", Utf8(part));
        first = false;
    }
    lines.Add(UI_TEXT("API version:"), fmt::format("{}.{}", p->GetAPIVersionMajor(), p->GetAPIVersionMinor()));
    lines.Add(UI_TEXT("Plug-in version:"), fmt::format("{}.{}", p->GetPlugInVersionMajor(), p->GetPlugInVersionMinor()));
    lines.Add(UI_TEXT("Capabilities:"), fmt::format("0x{:x}", c.loader.capabilities()));
    wxBitmap* icon = p->GetPlugInBitmap();
    // A plug-in may return no bitmap or an invalid one; both are shown as none, and the size is
    // read only from a valid bitmap.
    lines.Add(UI_TEXT("Icon:"), icon && icon->IsOk() ? UiFormat("{} x {}", icon->GetWidth(), icon->GetHeight()) : UiUtf8("none"));
    // One line for each chart class, with the label repeated.
    for (const wxString& name : c.loader.chart_classes()) lines.Add(UI_TEXT("Chart class:"), Utf8(name));
    lines.Print();
    return kExitOk;
}

ORVIK_COMMAND(plugin, RunPluginInfo)
