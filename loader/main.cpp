// orvik: loads the chart plug-in as the navigation host does and puts it to
// work from the command line.
#include <cstdio>
#include <string>

#include <wx/init.h>
#include <wx/log.h>

#include "loader/commands.h"

namespace {

const char kUsage[] =
    "usage: orvik [--plugin LIB] [--quiet] COMMAND ...\n"
    "  orvik info [--json] CHART   attributes of a chart, opened for its header\n"
    "  orvik info --full CHART     the same after a full open: error factor, resolution, scales\n"
    "  orvik info DIR              open every chart below DIR for its header\n"
    "  orvik locate CHART LAT LON  the chart pixel of a position (south and west negative)\n"
    "  orvik plugin                names, versions and chart classes of the plug-in\n"
    "Plug-in messages are shown on standard error (--quiet hides them).\n";

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv, {"--plugin"}, {"--json", "--full", "--quiet", "--help"});
    if (!args.error.empty()) {
        std::fprintf(stderr, "orvik: %s\n%s", args.error.c_str(), kUsage);
        return 2;
    }
    if (args.Has("--help") || args.command.empty()) {
        std::fputs(kUsage, args.command.empty() && !args.Has("--help") ? stderr : stdout);
        return args.Has("--help") ? 0 : 2;
    }
    if (args.command != "info" && args.command != "plugin" && args.command != "locate") {
        std::fprintf(stderr, "orvik: unknown command %s\n%s", args.command.c_str(), kUsage);
        return 2;
    }

    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) {
        std::fprintf(stderr, "orvik: wxWidgets could not be initialised\n");
        return 1;
    }
    LogCapture* log = new LogCapture(!args.Has("--quiet"));
    delete wxLog::SetActiveTarget(log);

    int result = 1;
    {
        PluginLoader loader;
        if (!loader.Load(args.Get("--plugin", PluginLoader::DefaultLibraryPath()))) {
            std::fprintf(stderr, "orvik: %s\n", loader.error().c_str());
        } else {
            CommandContext context{loader, *log, args};
            if (args.command == "info") result = RunInfo(context);
            else if (args.command == "locate") result = RunLocate(context);
            else result = RunPluginInfo(context);
        }
        wxLog::FlushActive();
    }
    delete wxLog::SetActiveTarget(nullptr);
    return result;
}
