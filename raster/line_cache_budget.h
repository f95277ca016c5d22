// How many bytes of decoded lines a chart keeps.
#pragma once

#include <cstddef>
#include <optional>

// The environment variable that sets the budget, in whole MiB.
constexpr const char* kLineCacheBudgetVariable = "ORVIK_LINE_CACHE_MB";

// A whole number of MiB (digits only, at most 2^20) as bytes; nothing for
// any other text.
std::optional<size_t> ParseLineCacheMegabytes(const char* text);

// The budget of a chart opened now: ORVIK_LINE_CACHE_MB when it is a valid
// number, otherwise 512 MiB or a quarter of the physical memory, whichever
// is less.
size_t DefaultLineCacheBudget();
