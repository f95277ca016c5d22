/*
 * A fixed set of threads takes jobs from one queue in order of arrival, with m_mutex guarding the
 * queue and the stop flag. A job accepted by Submit is called once, with true by Loop or with
 * false by Stop.
 */
#include "serve/tile_workers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "toolkit/worker_threads.h"

namespace orvik_serve {

TileWorkers::TileWorkers(int threads, size_t queue_limit) : m_queue_limit(queue_limit) {
    for (int i = 0; i < std::max(1, threads); i++) m_threads.emplace_back([this] { Loop(); });
}

TileWorkers::~TileWorkers() { Stop(); }

bool TileWorkers::Submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The limit counts waiting jobs only: 4 threads and a limit of 10 allow 14 jobs in flight.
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
    // These run on the thread that called Stop, before the joins and without the lock.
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
        // Called with the lock released, so other workers and Submit go on meanwhile.
        job(true);
    }
}

int DrawingThreads() {
    // The commands' rule, with the default held to 8: a server shares the
    // machine with its users' other work.
    return WorkerThreads::CountFor(std::getenv("ORVIK_THREADS"), std::min(WorkerThreads::AllowedCpus(), 8));
}

}  // namespace orvik_serve
