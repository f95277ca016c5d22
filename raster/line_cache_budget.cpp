/*
 * Works out the budget in bytes, trying the environment setting first and falling back to the
 * physical memory when it does not parse.
 */
#include "raster/line_cache_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kLargestBudget = 512 * kMiB;
constexpr size_t kMostMegabytes = size_t{1} << 20;  // 1 TiB

}  // namespace

std::optional<size_t> ParseLineCacheMegabytes(const char* text) {
    if (!text || !*text) return std::nullopt;
    size_t value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + static_cast<size_t>(*p - '0');
        // Tested after each digit, so that a long text is refused before value can wrap.
        if (value > kMostMegabytes) return std::nullopt;
    }
    return value * kMiB;
}

size_t DefaultLineCacheBudget() {
    // A setting of "0" is valid and means that no line is kept.
    if (const std::optional<size_t> set = ParseLineCacheMegabytes(std::getenv(kLineCacheBudgetVariable)))
        return *set;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return kLargestBudget;
    // 262144 pages of 4096 bytes give 65536 × 4096, or 256 MiB, which is below the cap.
    const size_t quarter = static_cast<size_t>(pages) / 4 * static_cast<size_t>(page_size);
    return std::min(kLargestBudget, quarter);
}
