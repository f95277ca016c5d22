// orvik: loads the chart plug-in as the navigation host does and puts it to
// work from the command line.
#include <cstdio>
#include <map>
#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "loader/commands.h"
#include "loader/locale_setup.h"
#include "viewer/view_command.h"

namespace {

const char kUsage[] =
    "usage: orvik [--plugin LIB] [--quiet] [--lang LANG] COMMAND ...\n"
    "  orvik info [--json] CHART   attributes of a chart, opened for its header\n"
    "  orvik info --full CHART     the same after a full open: error factor, resolution, scales\n"
    "  orvik info DIR              open every chart below DIR for its header\n"
    "  orvik locate CHART LAT LON  the chart pixel of a position (south and west negative)\n"
    "  orvik locate CHART --pixel X,Y   the position of a chart pixel\n"
    "  orvik render [CHART] [--lat L --lon L] [--ppm P | --scale 1:N] [--size WxH]\n"
    "               [--scheme day|dusk|night] [-o view.png]\n"
    "  orvik thumb [CHART] [--size WxH] [--scheme S] [-o thumb.png]\n"
    "  orvik bits [CHART] --rect x,y,w,h [--step N] [--raw] [-o bits.png]\n"
    "Without CHART, render, thumb and bits use the sample chart made at build time.\n"
    "  orvik export CHART [-o chart.tif] [--scheme day|dusk|night] [--rgb]   a georeferenced GeoTIFF\n"
    "  orvik tiles CHART... [-o charts.mbtiles] [--zoom MIN-MAX] [--scheme S] [--format png|webp]\n"
    "               Web Mercator tiles in an MBTiles file\n"
    "  orvik plugin                names, versions and chart classes of the plug-in\n"
    "  orvik view [CHART] [--size WxH] [--script FILE]   the chart in a window (scripted: steps from FILE)\n"
    "Plug-in messages are shown on standard error (--quiet hides them).\n"
    "--lang LANG shows the plug-in's texts in LANG (de, fr, ...).\n";

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = ParseArguments(
        argc, argv, {"--plugin", "--lat", "--lon", "--ppm", "--scale", "--size", "--scheme", "-o", "--rect", "--step",
                     "--lang", "--pixel", "--script", "--zoom", "--format"},
        {"--json", "--full", "--quiet", "--help", "--raw", "--rgb"});
    if (!args.error.empty()) {
        std::fprintf(stderr, "orvik: %s\n%s", args.error.c_str(), kUsage);
        return 2;
    }
    if (args.Has("--help") || args.command.empty()) {
        std::fputs(kUsage, args.command.empty() && !args.Has("--help") ? stderr : stdout);
        return args.Has("--help") ? 0 : 2;
    }
    // The viewer is a GUI application of its own (wxEntry, not wxInitializer).
    if (args.command == "view") return RunView(argc, argv, args);
    using Command = int (*)(CommandContext&);
    const std::map<std::string, Command> commands = {{"info", RunInfo},     {"plugin", RunPluginInfo},
                                                     {"locate", RunLocate}, {"render", RunRender},
                                                     {"thumb", RunThumb},   {"bits", RunBits},
                                                     {"export", RunExport}, {"tiles", RunTiles}};
    const auto command = commands.find(args.command);
    if (command == commands.end()) {
        std::fprintf(stderr, "orvik: unknown command %s\n%s", args.command.c_str(), kUsage);
        return 2;
    }

    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) {
        std::fprintf(stderr, "orvik: wxWidgets could not be initialised\n");
        return 1;
    }
    // Made before the plug-in's Init adds its catalogue, and kept until the
    // plug-in is gone.
    std::unique_ptr<wxLocale> locale;
    if (args.Has("--lang")) {
        std::string error;
        if (!SetUpLocale(args.Get("--lang"), locale, &error)) {
            std::fprintf(stderr, "orvik: %s\n", error.c_str());
            return 2;
        }
    }
    wxImage::AddHandler(new wxPNGHandler);
    LogCapture* log = new LogCapture(!args.Has("--quiet"));
    delete wxLog::SetActiveTarget(log);

    int result = 1;
    {
        PluginLoader loader;
        if (!loader.Load(args.Get("--plugin", PluginLoader::DefaultLibraryPath()))) {
            std::fprintf(stderr, "orvik: %s\n", loader.error().c_str());
        } else {
            CommandContext context{loader, *log, args};
            result = command->second(context);
        }
        wxLog::FlushActive();
    }
    delete wxLog::SetActiveTarget(nullptr);
    return result;
}
