// The threads that draw tiles, fed by a bounded queue: a burst of requests
// waits its turn up to the queue's length and is refused beyond it, so
// that the work in flight, and the memory it takes, stay bounded.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvik_serve {

class TileWorkers {
public:
    // A job runs with true on a worker, or with false when the workers stop
    // before its turn (it must still answer its request).
    using Job = std::function<void(bool run)>;

    TileWorkers(int threads, size_t queue_limit);
    ~TileWorkers();
    TileWorkers(const TileWorkers&) = delete;
    TileWorkers& operator=(const TileWorkers&) = delete;

    // False when the queue is full or the workers have stopped: the job is
    // not taken.
    bool Submit(Job job);
    // Lets the running jobs end, calls the waiting ones with false and
    // joins the threads.
    void Stop();

    int threads() const { return static_cast<int>(m_threads.size()); }

private:
    void Loop();

    const size_t m_queue_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// The threads to draw with: ORVIK_THREADS when set (a whole number from 1),
// else the CPUs this process may use, at most 8.
int DrawingThreads();

}  // namespace orvik_serve
