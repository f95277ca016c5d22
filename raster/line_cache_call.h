// One call on a chart, for its line cache: the lines a call uses stay kept
// until the outermost call returns, so that pointers into the cache stay
// valid while it runs (the scaler holds several rows at once).
#pragma once

#include "raster/line_cache.h"

class LineCacheCall {
public:
    explicit LineCacheCall(LineCache& cache) : m_cache(cache) { m_cache.BeginCall(); }
    // Outside any call no line is held by a caller.
    ~LineCacheCall() { m_cache.EndCall(); }
    LineCacheCall(const LineCacheCall&) = delete;
    LineCacheCall& operator=(const LineCacheCall&) = delete;

private:
    LineCache& m_cache;
};
