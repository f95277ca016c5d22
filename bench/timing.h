// Medians of repeated runs, each run timed on its own with an untimed set-up
// and tear-down around it (so cold cases can start from a new object).
#pragma once

#include <functional>

struct Repetitions {
    int min = 5;          // always at least this many
    int max = 31;         // never more than this many
    double budget_s = 1;  // stop adding runs past min once the timed total exceeds this
};

// Median wall time of body in milliseconds.
double MedianMs(const Repetitions& reps, const std::function<void()>& body,
                const std::function<void()>& setup = nullptr, const std::function<void()>& teardown = nullptr);

// Wall time of one call, in milliseconds.
double OnceMs(const std::function<void()>& body);

// Keeps the compiler from dropping a result that nothing else reads.
void KeepAlive(const void* p);
