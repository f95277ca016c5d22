/*
 * Runs set-up, body and tear-down in turn, with the steady clock read just around the body, and
 * reports the median.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
volatile const void* g_sink = nullptr;
}  // namespace

double OnceMs(const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double MedianMs(const Repetitions& reps, const std::function<void()>& body, const std::function<void()>& setup,
                const std::function<void()>& teardown) {
    std::vector<double> times;
    double total_ms = 0;
    // The budget counts body time only and matters once min is reached: by default, runs of 300 ms
    // stop after 5, while runs of 10 ms go on to 31.
    while (static_cast<int>(times.size()) < reps.max &&
           (static_cast<int>(times.size()) < reps.min || total_ms < reps.budget_s * 1000.0)) {
        if (setup) setup();
        const double ms = OnceMs(body);
        if (teardown) teardown();
        times.push_back(ms);
        total_ms += ms;
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // An even count averages the middle two; reps.max must be at least 1.
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void KeepAlive(const void* p) { g_sink = p; }
