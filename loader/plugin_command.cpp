// orvik plugin: what the plug-in says about itself.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "loader/commands.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

void Line(const char* label, const std::string& value) {
    std::fputs(fmt::format("{:<20}{}\n", label, value).c_str(), stdout);
}

}  // namespace

int RunPluginInfo(CommandContext& c) {
    tolvar_plugin* p = c.loader.plugin();
    // The file actually loaded, with links and ".." resolved.
    char resolved[PATH_MAX];
    const std::string library = realpath(c.loader.path().c_str(), resolved) ? resolved : c.loader.path();
    Line("Library:", PrintableName(library));
    Line("Common name:", Utf8(p->GetCommonName()));
    Line("Short description:", Utf8(p->GetShortDescription()));
    wxString long_description = p->GetLongDescription();
    long_description.Replace("\n", "\n                    ");
    long_description.Trim(true);
    Line("Long description:", Utf8(long_description));
    Line("API version:", fmt::format("{}.{}", p->GetAPIVersionMajor(), p->GetAPIVersionMinor()));
    Line("Plug-in version:", fmt::format("{}.{}", p->GetPlugInVersionMajor(), p->GetPlugInVersionMinor()));
    Line("Capabilities:", fmt::format("0x{:x}", c.loader.capabilities()));
    wxBitmap* icon = p->GetPlugInBitmap();
    Line("Icon:", icon && icon->IsOk() ? fmt::format("{} x {}", icon->GetWidth(), icon->GetHeight()) : "none");
    for (const wxString& name : c.loader.chart_classes()) Line("Chart class:", Utf8(name));
    return kExitOk;
}

ORVIK_COMMAND(plugin, RunPluginInfo)
