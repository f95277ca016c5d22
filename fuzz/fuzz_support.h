// Shared pieces of the fuzz targets: wx initialised once with assertions
// that abort, quiet logging, a 64 MiB line cache budget, and one temporary
// chart file per process that each input is written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input to the process's chart file and returns its path.
const std::string& WriteInputFile(const uint8_t* data, size_t size);

// Initialises wxWidgets, makes a failed wx assertion abort (a finding, as a
// test failure is in the tests), sets the line cache budget and silences
// the log (called from LLVMFuzzerInitialize).
void InitialiseFuzzing();
