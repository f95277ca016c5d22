// Decoded lines kept within a budget of bytes: the palette indices of each
// kept line, and the order in which the lines were used. When the budget is
// full, the least recently used line that the current call does not use
// gives its row to the line being decoded; a line the current call uses stays
// until the outermost call returns (LineCacheCall), so that pointers into the
// cache stay valid while it runs.
#pragma once

#include <cstddef>
#include <vector>

#include "raster/row_buffer.h"

class LineCache {
public:
    // An empty table: no line can be kept until Reset.
    LineCache() = default;
    // A table of `lines` lines of `width` bytes within budget bytes.
    bool Reset(int lines, int width, size_t budget);
    bool Exists() const { return !m_lines.empty(); }

    // Line y's indices when kept (and marks it used now), else null.
    const unsigned char* Find(int y);
    // Where line y's indices go when it is decoded now; null when the
    // budget is full of lines the current call uses (or nothing can be
    // kept), so that it goes to a scratch row.
    unsigned char* Claim(int y);
    // Whether one more line can be claimed without releasing any.
    bool HasRoom() const { return m_cached_lines < Capacity(); }
    // Line y, claimed when there was room, could not be decoded after all:
    // the table is as if it had never been claimed.
    void Unclaim(int y);
    // Line y, claimed, now holds its indices.
    void MarkKept(int y) { m_lines[static_cast<size_t>(y)].valid = true; }
    // A line that decoded went to a scratch row: it may be read again.
    void NoteNotKept() { m_lines_not_kept = true; }

    bool IsKept(int y) const { return m_lines[static_cast<size_t>(y)].valid; }
    size_t KeptLines() const { return m_cached_lines; }
    size_t Budget() const { return m_line_cache_budget; }
    // Sets the budget and releases the least recently used lines beyond it.
    void SetBudget(size_t bytes);
    // True while no line that decoded has been released, and none will be:
    // every line fits the budget, so each is read from the file at most
    // once.
    bool KeepsEveryLine() const;

    // Call numbering, for LineCacheCall.
    void BeginCall() {
        if (m_call_depth++ == 0) m_call++;
    }
    void EndCall() {
        if (--m_call_depth == 0) m_call++;
    }

private:
    struct Line {
        RowBuffer pixels;
        bool valid = false;
        // Neighbours in the list of kept lines, most recently used first
        // (line numbers; −1 past either end).
        int newer = -1;
        int older = -1;
        // The call that last used the line.
        unsigned used_in_call = 0;
    };

    size_t Capacity() const;
    void MarkUsed(int y);
    void Unlink(int y);
    void Release(int y);
    // Releases the least recently used lines, not used by the current
    // call, until at most `keep` lines are kept.
    void ReleaseOldest(size_t keep);

    std::vector<Line> m_lines;
    int m_width = 0;
    size_t m_line_cache_budget = 0;
    size_t m_cached_lines = 0;
    int m_newest_line = -1;
    int m_oldest_line = -1;
    unsigned m_call = 0;
    int m_call_depth = 0;
    // Set once a line that decoded was released, or went to a scratch row.
    bool m_lines_not_kept = false;
};
