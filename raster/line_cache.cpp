/*
 * Keeps decoded rows in a table indexed by line number, threaded into a doubly linked list from
 * most to least recently used. Claim gives a line a row to decode into, MarkKept then makes it
 * visible to Find, and Find moves it to the front. Rows are reclaimed from the old end, stopping
 * at lines stamped with the current call number.
 */
#include "raster/line_cache.h"

#include <new>

bool LineCache::Reset(int lines, int width, size_t budget) {
    m_width = width;
    m_line_cache_budget = budget;
    try {
        m_lines = std::vector<Line>(static_cast<size_t>(lines > 0 ? lines : 0));
    } catch (const std::bad_alloc&) {
        m_lines.clear();
        return false;
    }
    m_cached_lines = 0;
    m_newest_line = m_oldest_line = -1;
    m_lines_not_kept = false;
    return true;
}

size_t LineCache::Capacity() const {
    return m_width > 0 ? m_line_cache_budget / static_cast<size_t>(m_width) : 0;
}

// Once a decoded line has been lost this stays false until Reset, even if the budget is raised
// later.
bool LineCache::KeepsEveryLine() const {
    return Exists() && !m_lines_not_kept && m_lines.size() <= Capacity();
}

void LineCache::Unlink(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    // The sole line in the list has no neighbours either; only m_newest_line tells it from an
    // unlisted one.
    if (line.newer < 0 && line.older < 0 && m_newest_line != y) return;  // not in the list
    if (line.newer >= 0)
        m_lines[static_cast<size_t>(line.newer)].older = line.older;
    else
        m_newest_line = line.older;
    if (line.older >= 0)
        m_lines[static_cast<size_t>(line.older)].newer = line.newer;
    else
        m_oldest_line = line.newer;
    line.newer = line.older = -1;
}

void LineCache::MarkUsed(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    // Stamped before the early return, so that the newest line is held for this call too.
    line.used_in_call = m_call;
    if (m_newest_line == y) return;
    Unlink(y);
    line.older = m_newest_line;
    if (m_newest_line >= 0) m_lines[static_cast<size_t>(m_newest_line)].newer = y;
    m_newest_line = y;
    if (m_oldest_line < 0) m_oldest_line = y;
}

void LineCache::Release(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    Unlink(y);
    if (line.valid) m_lines_not_kept = true;
    RowBuffer().swap(line.pixels);
    line.valid = false;
    m_cached_lines--;
}

// Unlike Release, this leaves m_lines_not_kept alone, since no decoded indices are lost.
void LineCache::Unclaim(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    Unlink(y);
    RowBuffer().swap(line.pixels);
    line.valid = false;
    m_cached_lines--;
}

// The list is in order of use, so once the oldest line belongs to the current call, the newer ones
// do too and the loop can stop.
void LineCache::ReleaseOldest(size_t keep) {
    while (m_cached_lines > keep && m_oldest_line >= 0 &&
           m_lines[static_cast<size_t>(m_oldest_line)].used_in_call != m_call)
        Release(m_oldest_line);
}

const unsigned char* LineCache::Find(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    if (!line.valid) return nullptr;
    MarkUsed(y);
    return line.pixels.data();
}

unsigned char* LineCache::Claim(int y) {
    Line& line = m_lines[static_cast<size_t>(y)];
    const size_t capacity = Capacity();
    ReleaseOldest(capacity);
    if (m_cached_lines >= capacity) {
        const int oldest = m_oldest_line;
        // Every kept line is in use by this call (or nothing can be kept).
        if (oldest < 0 || m_lines[static_cast<size_t>(oldest)].used_in_call == m_call) return nullptr;
        // The oldest line's row is taken over as it is: same size.
        Line& taken = m_lines[static_cast<size_t>(oldest)];
        // One line leaves as another enters, so m_cached_lines stays the same on this path.
        line.pixels = std::move(taken.pixels);
        taken.pixels = RowBuffer();
        if (taken.valid) m_lines_not_kept = true;
        taken.valid = false;
        Unlink(oldest);
    } else {
        if (!EnsureRowSize(line.pixels, static_cast<size_t>(m_width))) return nullptr;
        m_cached_lines++;
    }
    MarkUsed(y);
    return line.pixels.data();
}

void LineCache::SetBudget(size_t bytes) {
    m_line_cache_budget = bytes;
    // Lines used by a running call stay even beyond the new budget; a later Claim trims them once
    // that call is over.
    if (Exists()) ReleaseOldest(Capacity());
}
