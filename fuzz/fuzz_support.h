// Shared pieces of the fuzz targets: wx initialised once, quiet logging, and
// one temporary chart file per process that each input is written to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input to the process's chart file and returns its path.
const std::string& WriteInputFile(const uint8_t* data, size_t size);

// Initialises wxWidgets and silences the log (called from
// LLVMFuzzerInitialize).
void InitialiseFuzzing();
