/*
 * Runs numbered items in a plain loop on the calling thread, or through a DecodePool that exists
 * only when more than one thread is wanted. The static functions choose the thread count from a
 * setting or the CPUs allowed.
 */
#include "toolkit/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "raster/decode_pool.h"

WorkerThreads::WorkerThreads(int threads) : m_threads(std::max(1, threads)) {
    if (m_threads > 1) m_pool = std::make_unique<DecodePool>(m_threads);
}

// Defined here because unique_ptr needs the complete DecodePool to delete it, and the header only
// declares it.
WorkerThreads::~WorkerThreads() = default;

void WorkerThreads::ForEach(int count, const std::function<void(int)>& work) {
    if (!m_pool || count <= 1) {
        for (int i = 0; i < count; i++) work(i);
        return;
    }
    m_pool->Run(count, [&work](int, int i) { work(i); });
}

void WorkerThreads::ForEachOnThread(int count, const std::function<void(int, int)>& work) {
    if (!m_pool || count <= 1) {
        // Without the pool the caller is thread 0, so per-thread scratch is indexed the same way.
        for (int i = 0; i < count; i++) work(0, i);
        return;
    }
    m_pool->Run(count, work);
}

int WorkerThreads::CountFor(const char* setting, int cpus) {
    if (setting) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(setting, &end, 10);
        // The whole setting must be a number: "8" gives 8 and "200" gives 64, while "8x", "0" and
        // an empty text fall back to the CPUs. The limit is applied as a long, before the cast
        // could overflow an int.
        if (errno == 0 && end != setting && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxThreads));
    }
    return std::clamp(cpus, 1, kMaxThreads);
}

int WorkerThreads::AllowedCpus() {
    // The CPUs this process may run on (taskset, a container's cpuset), not
    // the machine's: threads beyond them only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int WorkerThreads::ForCommand() { return CountFor(std::getenv("ORVIK_THREADS"), AllowedCpus()); }
