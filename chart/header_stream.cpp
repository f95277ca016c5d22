#include "chart/header_stream.h"

#include <sys/stat.h>

#include <algorithm>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

HeaderStream::HeaderStream(const wxString& path) {
    // wxFile reports its own failures through the log; an unreadable chart is
    // the caller's to report.
    wxLogNull silence;
    // A folder opens as a stream too, but is no chart file.
    if (!wxFileName::FileExists(path)) return;
    m_file = std::make_unique<wxFileInputStream>(path);
    if (m_file->IsOk()) {
        m_opened = true;
        // One fstat, where the stream's own length query seeks three times.
        struct stat st;
        if (fstat(m_file->GetFile()->fd(), &st) == 0 && st.st_size > 0) m_length = static_cast<int64_t>(st.st_size);
    }
}

HeaderStream::~HeaderStream() = default;

bool HeaderStream::IsOk() const { return m_opened; }

bool HeaderStream::Refill() {
    if (!IsOk()) return false;
    wxLogNull silence;
    m_position += static_cast<int64_t>(m_buffer_len);
    m_buffer_pos = 0;
    m_buffer_len = 0;
    if (m_position >= m_length) return false;
    m_file->Reset();
    m_file->Read(m_buffer, sizeof m_buffer);
    m_buffer_len = m_file->LastRead();
    return m_buffer_len > 0;
}

bool HeaderStream::SeekFromStart(int64_t offset) {
    if (!IsOk() || offset < 0 || offset > m_length) return false;
    m_eof = false;
    // Already there, with nothing read or pushed back: no seek needed.
    if (offset == m_position && m_buffer_len == 0 && !m_pushed) return true;
    wxLogNull silence;
    m_pushed = false;
    m_buffer_pos = m_buffer_len = 0;
    m_file->Reset();
    if (m_file->SeekI(static_cast<wxFileOffset>(offset), wxFromStart) == wxInvalidOffset) {
        m_position = m_file->TellI() >= 0 ? m_file->TellI() : m_length;
        return false;
    }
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
