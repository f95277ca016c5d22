#include "raster/raster_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

RasterFile::RasterFile(const wxString& path) {
    // The path goes to open() as a name, never through a shell.
    m_fd = open(path.fn_str(), O_RDONLY | O_CLOEXEC);
}

RasterFile::~RasterFile() {
    if (m_fd >= 0) close(m_fd);
}

int64_t RasterFile::Length() const {
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

size_t RasterFile::ReadUpTo(int64_t offset, unsigned char* out, size_t length) const {
    if (m_fd < 0 || offset < 0) return 0;
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(m_fd, out + done, length - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool RasterFile::ReadAt(int64_t offset, unsigned char* out, size_t length) const {
    // A line the file no longer holds in full reads as missing.
    return ReadUpTo(offset, out, length) == length;
}
