// The decoding threads of the process: the plug-in object holds one
// DecodeThreads for as long as it lives, and charts ask it for the pool
// when a call has enough lines to share out. Without a holder (a chart
// used on its own, or after the plug-in object is gone) every line is
// decoded on the calling thread.
#pragma once

#include <memory>
#include <mutex>

class DecodePool;

class DecodeThreads {
public:
    // threads: the count to use, caller included; 0 takes ORVIK_THREADS,
    // else the machine's cores, at most kDefaultMaxThreads. A call shares
    // its lines out from min_pixels pixels to decode on: below that the
    // hand-off costs more than it saves.
    explicit DecodeThreads(int threads = 0, long long min_pixels = kDefaultMinPixels);
    // Joins the pool's workers.
    ~DecodeThreads();
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    // The pool of the holder alive now for a call with `pixels` pixels to
    // decode, started on first use; null when there is no holder, it has a
    // single thread or the call is too small to share out.
    static DecodePool* Pool(long long pixels);

    // The thread count for a setting of ORVIK_THREADS (null when unset) and
    // the machine's cores: a whole number from 1 up, else the cores capped.
    static int CountFor(const char* setting, unsigned cores);

    static constexpr int kDefaultMaxThreads = 8;
    static constexpr int kMaxThreads = 64;
    static constexpr long long kDefaultMinPixels = 1 << 17;

private:
    int m_threads;
    long long m_min_pixels;
    std::unique_ptr<DecodePool> m_pool;
    DecodeThreads* m_previous;
};
