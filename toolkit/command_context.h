// What a command that works on charts is given: the plug-in, loaded as the
// host loads it, the log of its messages, and the command line.
#pragma once

#include "toolkit/command_line.h"
#include "toolkit/command_module.h"
#include "toolkit/log_capture.h"
#include "toolkit/plugin_loader.h"

struct CommandContext {
    PluginLoader& loader;
    LogCapture& log;
    const CommandLine& args;
};

// Starts the toolkit (without a display), the language of --lang, the log
// and the plug-in, then runs the command; the exit status is the command's,
// or 1 when the plug-in does not load.
int RunWithPlugin(const CommandRequest& request, int (*run)(CommandContext&));

// The entry point of a command over the plug-in: ORVIK_COMMAND(info, RunInfo).
#define ORVIK_COMMAND(name, function) \
    ORVIK_COMMAND_ENTRY(name) { return RunWithPlugin(request, function); }

// The sample chart made at build time (or installed beside the program).
std::string DefaultSampleChart();
