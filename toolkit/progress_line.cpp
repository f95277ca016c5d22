#include "toolkit/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace {

// Columns of the terminal, or 80 when it does not say.
size_t TerminalWidth(std::FILE* out) {
    struct winsize ws;
    if (ioctl(fileno(out), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool enabled, long total, const char* unit)
    : m_out(out), m_enabled(enabled), m_total(total), m_unit(unit),
      m_start(std::chrono::steady_clock::now()) {}

bool ProgressLine::IsTerminal(std::FILE* stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

void ProgressLine::Show(long count, long finished, const std::string& label) {
    if (!m_enabled || m_total <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    // A line that is up is rewritten at most ten times a second; a cleared
    // one comes back at once.
    if (m_shown && count < m_total && now - m_last_draw < std::chrono::milliseconds(100)) return;
    m_last_draw = now;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    std::string line = fmt::format("{}/{}  ", count, m_total);
    if (finished > 0 && seconds > 0) line += fmt::format("{:.1f} {}/s  ", finished / seconds, m_unit);
    // One terminal line: a line that wraps could not be rewritten with \r.
    const size_t width = TerminalWidth(m_out);
    const size_t room = width > line.size() + 4 ? width - line.size() - 1 : 0;
    if (label.size() <= room) {
        line += label;
    } else if (room > 3) {
        size_t from = label.size() - (room - 3);
        // Not inside a UTF-8 character.
        while (from < label.size() && (static_cast<unsigned char>(label[from]) & 0xC0) == 0x80) from++;
        line += "..." + label.substr(from);
    }
    // \033[K clears what a longer earlier line left behind.
    std::fputs(("\r" + line + "\033[K").c_str(), m_out);
    std::fflush(m_out);
    m_shown = true;
}

void ProgressLine::Clear() {
    if (!m_shown) return;
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_shown = false;
}
