/*
 * Run publishes a task and a count under m_mutex, wakes the workers and takes tasks itself as
 * worker 0. Each thread draws the next number from m_next_task until none is left, so slow tasks
 * do not hold up the others.
 */
#include "raster/decode_pool.h"

DecodePool::DecodePool(int threads) {
    try {
        for (int w = 1; w < threads; w++) m_workers.emplace_back([this, w] { WorkerLoop(w); });
    } catch (...) {
        // The workers already started are joined before the failure goes on.
        Stop();
        throw;
    }
}

DecodePool::~DecodePool() { Stop(); }

void DecodePool::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
}

void DecodePool::TakeTasks(int worker) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_next_task < m_tasks) {
        const int i = m_next_task++;
        const std::function<void(int, int)>& task = *m_task;
        lock.unlock();
        task(worker, i);
        lock.lock();
    }
}

void DecodePool::WorkerLoop(int worker) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Comparing generations lets a worker that was busy during the notify still see the new
        // run.
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop) return;
        seen = m_generation;
        m_busy++;
        lock.unlock();
        TakeTasks(worker);
        lock.lock();
        if (--m_busy == 0) m_done.notify_all();
    }
}

void DecodePool::Run(int tasks, const std::function<void(int, int)>& task) {
    if (tasks <= 0) return;
    // One run at a time; a task must not call Run on the same pool, as this mutex is held
    // throughout.
    std::lock_guard<std::mutex> run(m_run_mutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = &task;
        m_tasks = tasks;
        m_next_task = 0;
        m_generation++;
    }
    m_wake.notify_all();
    TakeTasks(0);
    // Every task has been taken; wait for the workers still running one.
    std::unique_lock<std::mutex> lock(m_mutex);
    // Workers raise m_busy under the lock before taking tasks, so 0 means that none still uses the
    // caller's function.
    m_done.wait(lock, [&] { return m_busy == 0; });
    m_task = nullptr;
    m_tasks = 0;
}
