#include "chart/header_stream.h"

#include "chart/header_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

HeaderStream::HeaderStream(const wxString& path) {
    const wxCharBuffer name = path.fn_str();
    if (!name.data() || name.length() == 0) return;
    // The path goes to open() as a name, never through a shell. Opened
    // without blocking and without becoming a controlling terminal, then
    // refused unless it is a regular file: a folder, a pipe or a device is no
    // chart file, and a pipe must not hold the open up. One fstat tells both
    // the kind and the length.
    const int fd = open(name.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    m_file.emplace(fd);
    if (st.st_size > 0) m_length = static_cast<int64_t>(st.st_size);
}

HeaderStream::~HeaderStream() = default;

bool HeaderStream::IsOk() const { return m_file.has_value(); }

size_t HeaderStream::TakeTextRun(char* out, size_t max) {
    if (m_pushed) return 0;
    const size_t run = header_reading::CopyTextRun(m_buffer + m_buffer_pos, m_buffer_len - m_buffer_pos, out, max);
    m_buffer_pos += run;
    return run;
}

bool HeaderStream::Refill() {
    if (!IsOk()) return false;
    m_position += static_cast<int64_t>(m_buffer_len);
    m_buffer_pos = 0;
    m_buffer_len = 0;
    if (m_position >= m_length) return false;
    // No more than the file held at open, so that the last block is one read
    // rather than a second one that finds the end.
    const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof m_buffer, m_length - m_position));
    m_buffer_len = m_file->ReadUpTo(m_position, m_buffer, want);
    return m_buffer_len > 0;
}

bool HeaderStream::SeekFromStart(int64_t offset) {
    if (!IsOk() || offset < 0 || offset > m_length) return false;
    m_eof = false;
    // Already there, with nothing read or pushed back: no seek needed.
    if (offset == m_position && m_buffer_len == 0 && !m_pushed) return true;
    m_pushed = false;
    m_buffer_pos = m_buffer_len = 0;
    m_position = offset;
    return true;
}

size_t HeaderStream::Read(void* out, size_t size) {
    unsigned char* dst = static_cast<unsigned char*>(out);
    size_t done = 0;
    if (m_pushed && size > 0) {
        dst[done++] = m_pushed_byte;
        m_pushed = false;
    }
    while (done < size) {
        if (m_buffer_pos >= m_buffer_len && !Refill()) {
            m_eof = true;
            break;
        }
        size_t take = std::min(size - done, m_buffer_len - m_buffer_pos);
        std::copy(m_buffer + m_buffer_pos, m_buffer + m_buffer_pos + take, dst + done);
        m_buffer_pos += take;
        done += take;
    }
    return done;
}
