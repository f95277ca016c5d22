// The decoded-line cache within its budget: kept lines form a list in order
// of use; when the budget is full the least recently used line that the
// current call does not use gives its row to the new line.
#include <new>

#include "chart/chart_orvik.h"

size_t ChartOrvik::CachedLineCapacity() const {
    return m_size_x > 0 ? m_line_cache_budget / static_cast<size_t>(m_size_x) : 0;
}

bool ChartOrvik::KeepsEveryLine() const {
    return m_line_cache && !m_lines_not_kept &&
           static_cast<size_t>(m_size_y) <= CachedLineCapacity();
}

void ChartOrvik::UnlinkCachedLine(int y) {
    CachedLine& line = m_line_cache[y];
    if (line.newer < 0 && line.older < 0 && m_newest_line != y) return;  // not in the list
    if (line.newer >= 0)
        m_line_cache[line.newer].older = line.older;
    else
        m_newest_line = line.older;
    if (line.older >= 0)
        m_line_cache[line.older].newer = line.newer;
    else
        m_oldest_line = line.newer;
    line.newer = line.older = -1;
}

void ChartOrvik::MarkLineUsed(int y) {
    CachedLine& line = m_line_cache[y];
    line.used_in_call = m_line_call;
    if (m_newest_line == y) return;
    UnlinkCachedLine(y);
    line.older = m_newest_line;
    if (m_newest_line >= 0) m_line_cache[m_newest_line].newer = y;
    m_newest_line = y;
    if (m_oldest_line < 0) m_oldest_line = y;
}

void ChartOrvik::ReleaseCachedLine(int y) {
    CachedLine& line = m_line_cache[y];
    UnlinkCachedLine(y);
    if (line.valid) m_lines_not_kept = true;
    line.pixels.reset();
    line.valid = false;
    m_cached_lines--;
}

void ChartOrvik::ReleaseOldestLines(size_t keep) {
    while (m_cached_lines > keep && m_oldest_line >= 0 &&
           m_line_cache[m_oldest_line].used_in_call != m_line_call)
        ReleaseCachedLine(m_oldest_line);
}

unsigned char* ChartOrvik::ClaimCachedLine(int y) {
    CachedLine& line = m_line_cache[y];
    const size_t capacity = CachedLineCapacity();
    ReleaseOldestLines(capacity);
    if (m_cached_lines >= capacity) {
        const int oldest = m_oldest_line;
        // Every kept line is in use by this call (or nothing can be kept).
        if (oldest < 0 || m_line_cache[oldest].used_in_call == m_line_call) return nullptr;
        // The oldest line's row is taken over as it is: same size.
        CachedLine& taken = m_line_cache[oldest];
        line.pixels = std::move(taken.pixels);
        if (taken.valid) m_lines_not_kept = true;
        taken.valid = false;
        UnlinkCachedLine(oldest);
    } else {
        line.pixels.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_size_x)]);
        if (!line.pixels) return nullptr;
        m_cached_lines++;
    }
    MarkLineUsed(y);
    return line.pixels.get();
}

void ChartOrvik::SetLineCacheBudget(size_t bytes) {
    m_line_cache_budget = bytes;
    if (m_line_cache) ReleaseOldestLines(CachedLineCapacity());
}
