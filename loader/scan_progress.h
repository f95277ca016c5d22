// The progress line of a folder scan: "count/total, rate, current file" on
// one line of a terminal, rewritten in place with \r. It is drawn only when
// the stream is a terminal, so logs and pipes get the result lines alone.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class ScanProgress {
public:
    // enabled: false draws nothing at all. total: the number of files.
    ScanProgress(std::FILE* out, bool enabled, size_t total);
    ~ScanProgress() { Clear(); }
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    // Shows that file number index (from 0) is being opened, the files
    // before it done.
    void Show(size_t index, const std::string& path);
    // Removes the line, so that the next text starts on a clean line.
    void Clear();

    bool enabled() const { return m_enabled; }

    // True when stream is a terminal.
    static bool IsTerminal(std::FILE* stream);

private:
    std::FILE* m_out;
    bool m_enabled;
    size_t m_total;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last_draw;
};
