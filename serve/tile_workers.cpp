#include "serve/tile_workers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace orvik_serve {

TileWorkers::TileWorkers(int threads, size_t queue_limit) : m_queue_limit(queue_limit) {
    for (int i = 0; i < std::max(1, threads); i++) m_threads.emplace_back([this] { Loop(); });
}

TileWorkers::~TileWorkers() { Stop(); }

bool TileWorkers::Submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_queue_limit) return false;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void TileWorkers::Stop() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping && m_threads.empty()) return;
        m_stopping = true;
        left.swap(m_queue);
    }
    m_wake.notify_all();
    for (Job& job : left) job(false);
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
}

void TileWorkers::Loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job(true);
    }
}

int DrawingThreads() {
    if (const char* setting = std::getenv("ORVIK_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && n >= 1) return static_cast<int>(std::min(n, 64L));
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    return std::clamp(cpus, 1, 8);
}

}  // namespace orvik_serve
