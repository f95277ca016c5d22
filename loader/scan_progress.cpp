#include "loader/scan_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Columns of the terminal, or 80 when it does not say.
size_t TerminalWidth(std::FILE* out) {
    struct winsize ws;
    if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

}  // namespace

ScanProgress::ScanProgress(std::FILE* out, bool enabled, size_t total)
    : m_out(out), m_enabled(enabled && total > 0), m_total(total), m_start(std::chrono::steady_clock::now()) {}

bool ScanProgress::IsTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

void ScanProgress::Show(size_t index, const std::string& path) {
    if (!m_enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // A line that is up is rewritten at most ten times a second; a cleared
    // one comes back at once.
    if (m_shown && now - m_last_draw < std::chrono::milliseconds(100)) return;
    m_last_draw = now;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    char head[96];
    if (index > 0 && seconds > 0) {
        std::snprintf(head, sizeof head, "%zu/%zu  %.1f charts/s  ", index + 1, m_total, index / seconds);
    } else {
        std::snprintf(head, sizeof head, "%zu/%zu  ", index + 1, m_total);
    }
    // One terminal line: a line that wraps could not be rewritten with \r.
    // A long path keeps its end, where the file name is.
    const size_t width = TerminalWidth(m_out);
    std::string line = head;
    const size_t room = width > line.size() + 4 ? width - line.size() - 1 : 0;
    if (path.size() <= room) {
        line += path;
    } else if (room > 3) {
        size_t from = path.size() - (room - 3);
        // Not inside a UTF-8 character.
        while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) from++;
        line += "..." + path.substr(from);
    }
    // \033[K clears what a longer earlier line left behind.
    std::fprintf(m_out, "\r%s\033[K", line.c_str());
    std::fflush(m_out);
    m_shown = true;
}

void ScanProgress::Clear() {
    if (!m_shown) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_shown = false;
}
