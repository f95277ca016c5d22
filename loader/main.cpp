// orvik: loads the chart plug-in as the navigation host does and puts it to
// work from the command line. This program only reads the command line,
// answers --version, --help and mistakes, and loads the module that holds
// the command: the toolkit, the plug-in and the export formats are loaded
// only by the commands that use them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include <wx/init.h>

#include "loader/command_table.h"
#include "toolkit/command_module.h"
#include "toolkit/failure.h"
#include "toolkit/locale_setup.h"
#include "toolkit/program_directory.h"
#include "toolkit/ui_text.h"

namespace {

const char kUsageHead[] = UI_TEXT(
    "usage: orvik [--plugin LIB] [--quiet | --verbose] [--lang LANG] COMMAND [--file-base64 B64] ...\n"
    "       orvik COMMAND --help    orvik --version\n"
    "Commands:\n");
const char kUsageTail[] = UI_TEXT(
    "Without CHART, render, thumb, bits and view use the sample chart made at build time.\n"
    "A failed open prints one line saying why; --verbose shows the plug-in's messages,\n"
    "--quiet only the results. The texts are in the desktop's language (LANGUAGE, LC_ALL,\n"
    "LC_MESSAGES, LANG), or in LANG with --lang LANG (de, fr, en, ...).\n"
    "--file-base64 B64 stands for a file name given as base64, as JSON's file_bytes gives it.\n");

void PrintUsage(std::FILE* out) {
    std::string text = UiUtf8(kUsageHead);
    for (const CommandDefinition& c : CommandTable()) {
        // The first line of each command's usage, without "usage: ".
        std::string first = UiUtf8(c.usage);
        first = first.substr(0, first.find('\n'));
        const size_t name = first.find("orvik ");
        if (name != std::string::npos) first = first.substr(name);
        text += "  " + first + "\n";
    }
    std::fputs((text + UiUtf8(kUsageTail)).c_str(), out);
}

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The module's file: in commands/ beside the program (the build tree), in
// ../lib/orvik/commands (installed), else in the build tree's own folder
// (a copy of the program elsewhere), as the plug-in is looked for.
std::string ModulePath(const std::string& module) {
    const std::string dir = ProgramDirectory(), file = "orvik_" + module + ".so";
    for (const std::string& candidate : {dir + "/commands/" + file, dir + "/../lib/orvik/commands/" + file})
        if (Readable(candidate)) return candidate;
    return std::string(ORVIK_COMMAND_DIR) + "/" + file;
}

// The module of a command, loaded; null with the line printed when it is
// not there.
void* LoadModule(const CommandDefinition& definition) {
    const std::string path = ModulePath(definition.module);
    // Local: the module's own symbols stay its own; the host's bodies it
    // brings are made global by the plug-in loader. Lazy, as a program's
    // own libraries are bound: binding the whole GUI toolkit's calls at
    // once costs more than the command uses of them (the plug-in itself is
    // loaded with immediate binding, as the host loads it).
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        Fail(kExitFailed, "cannot load the command module " + path + ": " + (why ? why : "?"));
    }
    return module;
}

int PrintHelp(const CommandDefinition& definition) {
    std::string text = UiUtf8(definition.usage);
    if (definition.help_from_module) {
        void* module = LoadModule(definition);
        if (!module) return kExitFailed;
        const std::string symbol = std::string("orvik_command_help_") + definition.name;
        auto help = reinterpret_cast<CommandHelpPoint>(dlsym(module, symbol.c_str()));
        if (help) text += help();
    }
    std::fputs(text.c_str(), stdout);
    return kExitOk;
}

int RunCommand(const CommandDefinition& definition, const CommandLine& line, int argc, char** argv) {
    void* module = LoadModule(definition);
    if (!module) return kExitFailed;
    const std::string path = ModulePath(definition.module);
    const std::string symbol = std::string("orvik_command_") + definition.name;
    auto entry = reinterpret_cast<CommandEntryPoint>(dlsym(module, symbol.c_str()));
    if (!entry) return Fail(kExitFailed, path + " has no command " + definition.name);
    CommandRequest request;
    request.argc = argc;
    request.argv = argv;
    request.line = &line;
    // The module stays loaded until the program ends: objects of its
    // libraries live until then.
    return entry(request);
}

}  // namespace

int main(int argc, char** argv) {
    ParsedCommandLine parsed = ParseCommandLine(argc, argv, CommandTable(), GlobalOptions());
    if (parsed.line.Has("--version")) {
        std::printf("orvik %s\n", ORVIK_VERSION);
        return kExitOk;
    }
    const bool help = parsed.line.Has("--help");
    const bool both = parsed.line.Has("--quiet") && parsed.line.Has("--verbose");
    if (parsed.definition && parsed.mistake.empty() && !help && !both)
        return RunCommand(*parsed.definition, parsed.line, argc, argv);

    // Help or a mistake: a text and the end, in the language asked for.
    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) return Fail(kExitFailed, "wxWidgets could not be initialised");
    // The language asked for, also when the mistake comes before --lang;
    // else the environment's.
    std::unique_ptr<wxLocale> locale;
    std::string lang, error;
    const bool lang_given = FindLanguageOption(argc, argv, &lang);
    if (!SetUpLanguage(lang_given ? &lang : nullptr, locale, &error)) return Fail(kExitMistake, error);
    // Read again, so that the mistakes are in that language too.
    parsed = ParseCommandLine(argc, argv, CommandTable(), GlobalOptions());
    const std::string& command = parsed.line.command;
    if (!parsed.mistake.empty() && (parsed.mistake_in_words || !help || !parsed.definition)) {
        if (!parsed.mistake_names_help) return Fail(kExitMistake, parsed.mistake);
        return Mistake(parsed.mistake, parsed.definition ? command : "");
    }
    if (command.empty()) {
        PrintUsage(help ? stdout : stderr);
        return help ? kExitOk : kExitMistake;
    }
    if (!parsed.definition) return Mistake(UiUtf8("unknown command") + " " + command, "");
    if (help) return PrintHelp(*parsed.definition);
    return Mistake(UiUtf8("give --quiet or --verbose, not both"), "");
}
