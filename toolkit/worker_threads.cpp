#include "toolkit/worker_threads.h"

#include <algorithm>
#include <thread>

#include "raster/decode_pool.h"

WorkerThreads::WorkerThreads(int threads) : m_threads(std::max(1, threads)) {
    if (m_threads > 1) m_pool = std::make_unique<DecodePool>(m_threads);
}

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
        for (int i = 0; i < count; i++) work(0, i);
        return;
    }
    m_pool->Run(count, work);
}

int WorkerThreads::ForCommand() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }
