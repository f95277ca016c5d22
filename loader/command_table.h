// The loading program's commands: name, what runs it, its usage and the
// options it takes. A new command is one more entry in the table.
#pragma once

#include <string>
#include <vector>

#include "loader/commands.h"

struct CommandEntry {
    const char* name;
    int (*run)(CommandContext&);  // null for view, which starts a GUI of its own
    const char* usage;            // "orvik NAME ..." lines, then what it does
    std::vector<std::string> options;
};

const std::vector<CommandEntry>& CommandTable();
const CommandEntry* FindCommand(const std::string& name);

// Options every command takes.
const std::vector<std::string>& GlobalOptions();
