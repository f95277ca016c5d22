#pragma once

#include <string>

// The folder that holds the running program.
std::string ProgramDirectory();
