// orvik view [CHART] [--script FILE] [--size WxH]: the chart viewer. It runs
// a wxWidgets application of its own, so it is started before (and instead
// of) the console initialisation the other commands use.
#pragma once

#include "toolkit/command_line.h"

int RunView(int argc, char** argv, const CommandLine& args);
