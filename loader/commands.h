// The commands over the plug-in, each run by its module's entry point.
#pragma once

#include "toolkit/command_context.h"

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
int RunMake(CommandContext& context);
