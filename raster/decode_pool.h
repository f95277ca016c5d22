// A small set of worker threads that run the tasks of one call together
// with the calling thread. Workers only run the function they are given:
// the lines' bytes are decoded there, and anything that logs or touches a
// wx object stays with the caller.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class DecodePool {
public:
    // threads counts the calling thread: threads − 1 workers are started.
    explicit DecodePool(int threads);
    // Joins the workers.
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // Threads taking part in a Run, the caller included; the worker
    // numbers given to a task are 0 (the caller) to Threads() − 1.
    int Threads() const { return static_cast<int>(m_workers.size()) + 1; }

    // Runs task(worker, i) for every i in [0, tasks) and returns when all
    // have run. One Run at a time: the pool serialises callers.
    void Run(int tasks, const std::function<void(int worker, int task)>& task);

private:
    void Stop();
    void WorkerLoop(int worker);
    void TakeTasks(int worker);

    std::mutex m_run_mutex;  // one Run at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int, int)>* m_task = nullptr;
    int m_tasks = 0;
    int m_next_task = 0;
    int m_busy = 0;  // workers inside the current run
    unsigned m_generation = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
