// The second pass's rows on several threads: thread t of n takes rows t,
// t + n, t + 2n, ... of each band, so that the work is even and every row
// has one owner. Until the commands share one thread fan-out.
#pragma once

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace orvik_make {

// One a core, at most 8.
inline int MakeThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

inline void OnThreads(int threads, const std::function<void(int)>& work) {
    if (threads <= 1) {
        work(0);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool) t.join();
}

}  // namespace orvik_make
