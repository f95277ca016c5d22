/*
 * Checks charts on several threads while keeping the results in input order. Each task stores its
 * result, or a mark that it was skipped, under one mutex, and whichever thread fills the gap at
 * next hands on the charts now in line.
 */
#include "check/check_run.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "raster/decode_threads.h"
#include "toolkit/worker_threads.h"

void RunSummary::Add(const ChartCheck& chart) {
    charts++;
    const int e = chart.Count(Severity::kError), w = chart.Count(Severity::kWarning);
    errors += e;
    warnings += w;
    notes += chart.Count(Severity::kNote);
    // A chart lands in exactly one group, by its worst finding: 2 errors and 5 warnings count it
    // under with_errors alone.
    if (e > 0)
        with_errors++;
    else if (w > 0)
        with_warnings++;
    else
        clean++;
}

int CheckThreadCount(const char* setting) {
    unsigned cpus = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask wins over hardware_concurrency, which may count CPUs this process is
    // barred from and may return 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
    if (setting && *setting) return DecodeThreads::CountFor(setting, cpus);
    return std::max(1u, std::min(cpus, static_cast<unsigned>(DecodeThreads::kMaxThreads)));
}

RunSummary CheckCharts(const std::vector<CheckTarget>& targets, const RunOptions& options,
                       const std::function<void(const ChartCheck&)>& emit) {
    const auto start = std::chrono::steady_clock::now();
    RunSummary summary;
    const size_t n = targets.size();
    // Results wait here until every chart before them has been handed on.
    std::vector<std::optional<ChartCheck>> done(n);
    std::vector<bool> skipped(n, false);
    size_t next = 0;
    std::mutex mutex;

    auto check = [&](int task) {
        const size_t i = static_cast<size_t>(task);
        std::optional<ChartCheck> result;
        // stop is asked outside the lock, so several threads may call it at once.
        if (!(options.stop && options.stop())) {
            result = CheckChart(targets[i].path, targets[i].file);
            if (!options.only.empty()) {
                auto& f = result->findings;
                f.erase(std::remove_if(f.begin(), f.end(), [&](const Finding& x) { return !options.only.count(x.code); }),
                        f.end());
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (result)
            done[i] = std::move(result);
        else
            skipped[i] = true;
        // If charts 1 and 2 finish before chart 0, they wait, and the thread that finishes chart 0
        // emits all three. emit runs under the lock, so a slow one holds up the other threads.
        while (next < n && (done[next] || skipped[next])) {
            if (done[next]) {
                summary.Add(*done[next]);
                emit(*done[next]);
                done[next].reset();
            } else {
                summary.interrupted = true;
            }
            next++;
        }
    };
    // The inner std::max keeps the cap at 1 when the list is empty.
    WorkerThreads threads(std::min<int>(options.threads, static_cast<int>(std::max<size_t>(n, 1))));
    threads.ForEach(static_cast<int>(n), check);
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}
