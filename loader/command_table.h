// The program's commands: name, the module that runs it, its usage and the
// options it takes with the kind of value of each. A new command is one
// more entry here and its code in a module (README, "Adding a command").
#pragma once

#include <vector>

#include "toolkit/command_line.h"

const std::vector<CommandDefinition>& CommandTable();

// Options every command takes.
const std::vector<OptionDefinition>& GlobalOptions();
