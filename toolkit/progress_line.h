// The progress of a long command on one line of a terminal: "count/total,
// rate, what is being done", rewritten in place with \r and cleared when the
// command is done. It is drawn only on a terminal, so that logs and pipes
// get the results alone.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class ProgressLine {
public:
    // enabled: false draws nothing at all. total: the number of items;
    // unit: what they are, for the rate ("charts" gives "12.0 charts/s").
    ProgressLine(std::FILE* out, bool enabled, long total, const char* unit);
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows item number count of the total, finished items done so far
    // (for the rate), and a label (a file name; its end is kept when the
    // line is too long). The last item is always drawn.
    void Show(long count, long finished, const std::string& label);
    // Removes the line, so that the next text starts on a clean line.
    void Clear();

    bool enabled() const { return m_enabled && m_total > 0; }
    // For work whose size is known only once it starts.
    void set_total(long total) { m_total = total; }

    // True when stream is a terminal.
    static bool IsTerminal(std::FILE* stream);

private:
    std::FILE* m_out;
    bool m_enabled;
    long m_total;
    std::string m_unit;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last_draw;
};
