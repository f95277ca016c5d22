// The loading program's commands.
#pragma once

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
