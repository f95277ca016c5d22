// What the program hands a command: the command line as read, and the
// program's own words for a command that starts a toolkit of its own (the
// viewer). A command lives in a module that the program loads when the
// command is run, so that each command loads only the libraries it needs;
// the module names its entry point with ORVIK_COMMAND.
#pragma once

#include "toolkit/command_line.h"

struct CommandRequest {
    int argc = 0;
    char** argv = nullptr;
    const CommandLine* line = nullptr;
};

using CommandEntryPoint = int (*)(const CommandRequest&);
using CommandHelpPoint = const char* (*)();

// The entry point of command NAME ("info" gives orvik_command_info), the
// one symbol a module exports for it.
#define ORVIK_COMMAND_ENTRY(name) \
    extern "C" __attribute__((visibility("default"))) int orvik_command_##name(const CommandRequest& request)

// What a module adds to the help of command NAME (UTF-8, in the language in
// force), for a table entry with help_from_module: orvik_command_help_NAME.
#define ORVIK_COMMAND_HELP(name) extern "C" __attribute__((visibility("default"))) const char* orvik_command_help_##name()
