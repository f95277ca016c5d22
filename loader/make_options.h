// The options of orvik make, read into the maker's request.
#pragma once

#include <string>

#include "toolkit/command_line.h"
#include "make/make_module.h"

// False with *mistake (one line, translated) when a value does not read:
// no INPUT or more than one, no -o, --scale not 1:N, --colours not 1..127,
// --projection not mercator, transverse-mercator or auto, --edition not a
// date YYYY-MM-DD, --nodata not a number, --gcp not PX,PY,LAT,LON within
// range (an option other than --gcp given twice is the command line's own
// mistake).
bool ReadMakeOptions(const CommandLine& args, orvik_make::MakeRequest* request, std::string* mistake);
