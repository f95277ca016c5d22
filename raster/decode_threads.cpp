/*
 * Keeps the living holders as a stack linked through m_previous, newest in g_current, and hands
 * out the newest one's worker pool. The pool starts on the first call large enough for it and is
 * reused afterwards. g_mutex guards the stack, that late start and the teardown.
 */
#include "raster/decode_threads.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "raster/decode_pool.h"

namespace {

std::mutex g_mutex;
DecodeThreads* g_current = nullptr;

// Should the library be unloaded with a holder still alive, its workers
// are joined before their code goes.
struct JoinAtUnload {
    std::unique_ptr<DecodePool>* pool = nullptr;
    ~JoinAtUnload() {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (pool) pool->reset();
        g_current = nullptr;
    }
};
// Declared after g_mutex, so it is destroyed first and can still lock it.
JoinAtUnload g_unload;

}  // namespace

int DecodeThreads::CountFor(const char* setting, unsigned cores) {
    if (setting && *setting) {
        char* end = nullptr;
        errno = 0;
        const long n = strtol(setting, &end, 10);
        // "12x" stops at the x and falls through to the cores, as does "0"; "100" gives 64. An
        // overflowing number sets errno, which is why it is cleared first.
        if (errno == 0 && end && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int>(n);
    }
    const int c = cores > 0 ? static_cast<int>(cores) : 1;
    return c > kDefaultMaxThreads ? kDefaultMaxThreads : c;
}

DecodeThreads::DecodeThreads(int threads, long long min_pixels)
    : m_threads(threads > 0 ? (threads > kMaxThreads ? kMaxThreads : threads)
                            : CountFor(getenv("ORVIK_THREADS"), std::thread::hardware_concurrency())),
      m_min_pixels(min_pixels) {
    std::lock_guard<std::mutex> lock(g_mutex);
    m_previous = g_current;
    g_current = this;
    g_unload.pool = &m_pool;
}

DecodeThreads::~DecodeThreads() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_current == this) {
        g_current = m_previous;
        g_unload.pool = g_current ? &g_current->m_pool : nullptr;
    }
    m_pool.reset();
}

DecodePool* DecodeThreads::Pool(long long pixels) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current || g_current->m_threads <= 1 || pixels < g_current->m_min_pixels) return nullptr;
    if (!g_current->m_pool) {
        try {
            g_current->m_pool = std::make_unique<DecodePool>(g_current->m_threads);
        } catch (const std::exception&) {
            // No threads to be had: the caller decodes alone.
            return nullptr;
        }
    }
    return g_current->m_pool.get();
}
