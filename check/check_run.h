// A check of many charts: each chart checked on one of the threads, the
// results handed on in the order the charts were given, and the summary of
// the run.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "check/chart_check.h"

struct CheckTarget {
    wxString path;
    std::string file;  // the file system's bytes of its name, as given
};

struct RunSummary {
    int charts = 0;
    int with_errors = 0;
    int with_warnings = 0;  // warnings and no error
    int clean = 0;          // neither
    int errors = 0, warnings = 0, notes = 0;
    double seconds = 0;
    bool interrupted = false;

    void Add(const ChartCheck& chart);
};

struct RunOptions {
    int threads = 1;
    std::set<std::string> only;  // codes to keep; empty keeps every one
    // Asked before each chart is begun; true ends the run there.
    std::function<bool()> stop;
};

// emit gets each chart's check (its findings filtered by options.only) in
// the order of targets, one call at a time, from any of the threads.
RunSummary CheckCharts(const std::vector<CheckTarget>& targets, const RunOptions& options,
                       const std::function<void(const ChartCheck&)>& emit);

// Threads for a run: ORVIK_THREADS when it is a whole number from 1 (at
// most 64), else the CPUs this process may run on.
int CheckThreadCount(const char* setting);
