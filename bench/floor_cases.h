// The machine's floor for a case: what touching the same number of output
// bytes costs at the least.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/timing.h"

double FloorMemsetMs(size_t bytes, const Repetitions& reps);
double FloorMemcpyMs(size_t bytes, const Repetitions& reps);
// A 256-entry colour table mapping one index byte to 3 output bytes, over
// pixels pixels.
double FloorLookupMs(size_t pixels, const Repetitions& reps);
// The floor of a folder scan: each file opened, its header's bytes (up to
// the first 1A byte) read, and closed, without parsing; seconds for all.
double FloorScanSeconds(const std::vector<std::string>& files);
