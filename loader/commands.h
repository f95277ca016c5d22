// The loading program's commands.
#pragma once

#include <string>

#include "loader/arguments.h"
#include "loader/log_capture.h"
#include "loader/plugin_loader.h"

struct CommandContext {
    PluginLoader& loader;
    LogCapture& log;
    const Arguments& args;
};

int RunInfo(CommandContext& context);
int RunPluginInfo(CommandContext& context);
int RunLocate(CommandContext& context);
int RunRender(CommandContext& context);
int RunThumb(CommandContext& context);
int RunBits(CommandContext& context);
int RunExport(CommandContext& context);
int RunTiles(CommandContext& context);
int RunServe(CommandContext& context);
int RunCheck(CommandContext& context);
// The check's codes, severities and meanings, for its help.
std::string CheckCodesHelp();

// The sample chart made at build time (or installed beside the program).
std::string DefaultSampleChart();
