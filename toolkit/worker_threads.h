// The commands' one way to spread work over threads: the plug-in's own
// pool of workers (DecodePool), held for a command's run, with the calling
// thread taking part. Items are handed out one at a time, so a slow item
// does not hold up the rest.
#pragma once

#include <functional>
#include <memory>

class DecodePool;

class WorkerThreads {
public:
    // threads counts the calling thread; 1 runs everything on it.
    explicit WorkerThreads(int threads);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    int threads() const { return m_threads; }
    // work(i) for every i in [0, count); returns when all have run.
    void ForEach(int count, const std::function<void(int)>& work);
    // The same with the thread that runs each item, in [0, threads()), for
    // work that keeps scratch or sums of its own a thread.
    void ForEachOnThread(int count, const std::function<void(int thread, int i)>& work);

    // Threads for a command's own work: ORVIK_THREADS when it is a whole
    // number from 1, else one for each CPU the process may use
    // (sched_getaffinity); at most kMaxThreads either way.
    static constexpr int kMaxThreads = 64;
    static int ForCommand();
    // The rule itself: setting is ORVIK_THREADS (null: unset).
    static int CountFor(const char* setting, int cpus);
    static int AllowedCpus();

private:
    int m_threads;
    std::unique_ptr<DecodePool> m_pool;
};
