// orvik: loads the chart plug-in as the navigation host does and puts it to
// work from the command line.
#include <algorithm>
#include <cstdio>
#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "loader/command_table.h"
#include "loader/commands.h"
#include "loader/file_names.h"
#include "loader/locale_setup.h"
#include "loader/time_zone.h"
#include "loader/ui_text.h"
#include "viewer/view_command.h"

namespace {

const char kUsageHead[] = UI_TEXT(
    "usage: orvik [--plugin LIB] [--quiet | --verbose] [--lang LANG] COMMAND ...\n"
    "       orvik COMMAND --help    orvik --version\n"
    "Commands:\n");
const char kUsageTail[] = UI_TEXT(
    "Without CHART, render, thumb, bits and view use the sample chart made at build time.\n"
    "A failed open prints one line saying why; --verbose shows the plug-in's messages,\n"
    "--quiet only the results. --lang LANG shows the texts in LANG (de, fr, ...).\n");

void PrintUsage(std::FILE* out) {
    std::fputs(UiUtf8(kUsageHead).c_str(), out);
    for (const CommandEntry& c : CommandTable()) {
        // The first line of each command's usage, without "usage: ".
        std::string first = UiUtf8(c.usage);
        first = first.substr(0, first.find('\n'));
        const size_t name = first.find("orvik ");
        if (name != std::string::npos) first = first.substr(name);
        std::fprintf(out, "  %s\n", first.c_str());
    }
    std::fputs(UiUtf8(kUsageTail).c_str(), out);
}

// A mistake on the command line: one line naming it and where to look.
int Mistake(const std::string& what, const std::string& command) {
    const std::string hint = command.empty() ? "orvik --help" : "orvik " + command + " --help";
    std::fprintf(stderr, "orvik: %s (%s %s)\n", what.c_str(), UiUtf8("see").c_str(), hint.c_str());
    return 2;
}

std::set<std::string> AllOptions(bool with_value) {
    static const std::set<std::string> valued = {"--plugin", "--lat", "--lon", "--ppm", "--scale", "--size",
                                                 "--scheme", "-o", "--rect", "--step", "--lang", "--pixel",
                                                 "--script", "--zoom", "--format", "--only", "--bind", "--port",
                                                 "--cache", "--open-charts", "--rescan"};
    std::set<std::string> out;
    for (const CommandEntry& c : CommandTable())
        for (const std::string& o : c.options)
            if (valued.count(o) == static_cast<size_t>(with_value)) out.insert(o);
    for (const std::string& o : GlobalOptions())
        if (valued.count(o) == static_cast<size_t>(with_value)) out.insert(o);
    if (!with_value) out.insert("--version");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv, AllOptions(true), AllOptions(false));
    if (args.Has("--version")) {
        std::printf("orvik %s\n", ORVIK_VERSION);
        return 0;
    }
    const CommandEntry* entry = args.command.empty() ? nullptr : FindCommand(args.command);
    // The viewer is a GUI application of its own (wxEntry, not wxInitializer)
    // and sets up its language itself.
    if (entry && !entry->run && args.error.empty() && !args.Has("--help")) return RunView(argc, argv, args);
    PinTimeZone();

    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) {
        std::fprintf(stderr, "orvik: wxWidgets could not be initialised\n");
        return 1;
    }
    UseLosslessFileNames();
    // Made before the plug-in's Init adds its catalogue, and kept until the
    // plug-in is gone; the help and the mistakes are in its language too.
    std::unique_ptr<wxLocale> locale;
    if (args.Has("--lang")) {
        std::string error;
        if (!SetUpLocale(args.Get("--lang"), locale, &error)) {
            std::fprintf(stderr, "orvik: %s\n", error.c_str());
            return 2;
        }
    }
    if (!args.error.empty()) return Mistake(args.error, entry ? args.command : "");
    if (args.command.empty()) {
        PrintUsage(args.Has("--help") ? stdout : stderr);
        return args.Has("--help") ? 0 : 2;
    }
    if (!entry) return Mistake(UiUtf8("unknown command") + " " + args.command, "");
    if (args.Has("--help")) {
        std::fputs(UiUtf8(entry->usage).c_str(), stdout);
        if (entry->run == RunCheck) std::fputs(CheckCodesHelp().c_str(), stdout);
        return 0;
    }
    for (const auto& option : args.options) {
        const auto& own = entry->options;
        const auto& global = GlobalOptions();
        if (std::find(own.begin(), own.end(), option.first) == own.end() &&
            std::find(global.begin(), global.end(), option.first) == global.end())
            return Mistake(args.command + " " + UiUtf8("takes no") + " " + option.first, args.command);
    }
    if (args.Has("--quiet") && args.Has("--verbose"))
        return Mistake(UiUtf8("give --quiet or --verbose, not both"), "");

    wxImage::AddHandler(new wxPNGHandler);
    LogCapture* log = new LogCapture(args.Has("--verbose"));
    delete wxLog::SetActiveTarget(log);

    int result = 1;
    {
        PluginLoader loader;
        if (!loader.Load(args.Get("--plugin", PluginLoader::DefaultLibraryPath()))) {
            std::fprintf(stderr, "orvik: %s\n", loader.error().c_str());
        } else {
            CommandContext context{loader, *log, args};
            result = entry->run(context);
        }
        wxLog::FlushActive();
    }
    delete wxLog::SetActiveTarget(nullptr);
    return result;
}
