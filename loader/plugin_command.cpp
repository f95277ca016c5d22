// orvik plugin: what the plug-in says about itself.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "loader/commands.h"
#include "loader/file_names.h"

namespace {
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }
}

int RunPluginInfo(CommandContext& c) {
    tolvar_plugin* p = c.loader.plugin();
    // The file actually loaded, with links and ".." resolved.
    char resolved[PATH_MAX];
    const std::string library = realpath(c.loader.path().c_str(), resolved) ? resolved : c.loader.path();
    std::printf("Library:            %s\n", PrintableName(library).c_str());
    std::printf("Common name:        %s\n", Utf8(p->GetCommonName()).c_str());
    std::printf("Short description:  %s\n", Utf8(p->GetShortDescription()).c_str());
    wxString long_description = p->GetLongDescription();
    long_description.Replace("\n", "\n                    ");
    long_description.Trim(true);
    std::printf("Long description:   %s\n", Utf8(long_description).c_str());
    std::printf("API version:        %d.%d\n", p->GetAPIVersionMajor(), p->GetAPIVersionMinor());
    std::printf("Plug-in version:    %d.%d\n", p->GetPlugInVersionMajor(), p->GetPlugInVersionMinor());
    std::printf("Capabilities:       0x%x\n", c.loader.capabilities());
    wxBitmap* icon = p->GetPlugInBitmap();
    if (icon && icon->IsOk())
        std::printf("Icon:               %d x %d\n", icon->GetWidth(), icon->GetHeight());
    else
        std::printf("Icon:               none\n");
    for (const wxString& name : c.loader.chart_classes()) {
        std::printf("Chart class:        %s\n", Utf8(name).c_str());
    }
    return 0;
}
