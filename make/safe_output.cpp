/*
 * Bytes gather in a 1 MiB buffer, go to a temporary file beside the output, and get the output's
 * name through a link or rename as the last step. The calls run Open, Write as often as needed,
 * Finish, then Commit. The first failed write sets m_failed, which makes later Write and Commit
 * calls return false and leaves its errno for Finish to report.
 */
#include "make/safe_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvik_make {
namespace {

constexpr size_t kBufferSize = 1 << 20;

// "chart" gives ".", "/chart" gives "/" and "out/chart" gives "out". The temporary file must be in
// this folder because link and rename do not work across file systems.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

SafeOutput::~SafeOutput() { Abandon(); }

SafeOutput::Refusal SafeOutput::Open(const std::string& path, bool force, const std::vector<std::string>& inputs,
                                     std::string* detail) {
    m_path = path;
    m_force = force;
    *detail = path;
    struct stat out {};
    if (stat(path.c_str(), &out) == 0) {
        if (S_ISDIR(out.st_mode)) return Refusal::kIsFolder;
        // This comes before the force test, so force cannot replace an input. Since stat follows
        // symbolic links, another name for the same file is caught too.
        for (const std::string& input : inputs) {
            struct stat in {};
            if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
                return Refusal::kIsInput;
        }
        if (!force) return Refusal::kExists;
    } else if (!path.empty() && path.back() == '/') {
        // Nothing exists at this path, but after a trailing slash BaseOf would have no file name
        // to give.
        return Refusal::kIsFolder;
    }
    const std::string folder = FolderOf(path);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *detail = folder + ": " + Reason(errno);
        return Refusal::kFolderUnwritable;
    }
    // A dot file of the output's own name, so that a left-over one (after a
    // power cut) says what it was.
    std::string pattern = folder + "/." + BaseOf(path) + ".XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable array that ends in a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = mkstemp(name.data());
    if (m_fd < 0) {
        *detail = folder + ": " + Reason(errno);
        return Refusal::kCannotCreate;
    }
    // Set only once the file exists, so Abandon never unlinks a name that was not created here.
    m_temporary = name.data();
    // mkstemp makes the file private; a chart is as readable as any new file.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets mode 0644.
    umask(mask);
    fchmod(m_fd, 0666 & ~mask);
    m_buffer.reserve(kBufferSize);
    return Refusal::kNone;
}

bool SafeOutput::Flush() {
    size_t done = 0;
    while (done < m_buffer.size()) {
        // write may take fewer bytes than asked, so done moves on by what was taken. An
        // interrupted call is simply repeated.
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            // A write of 0 bytes sets no errno, so a full disk is reported.
            m_errno = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return true;
}

bool SafeOutput::Write(const uint8_t* data, size_t size) {
    if (m_fd < 0 || m_failed) return false;
    while (size > 0) {
        // A full buffer is flushed at once, so room is never 0 here. With an empty buffer, 1.5 MiB
        // is copied as 1 MiB, flushed, then 0.5 MiB that stays for later.
        const size_t room = kBufferSize - m_buffer.size();
        const size_t take = size < room ? size : room;
        m_buffer.insert(m_buffer.end(), data, data + take);
        data += take;
        size -= take;
        if (m_buffer.size() == kBufferSize && !Flush()) return false;
    }
    return true;
}

bool SafeOutput::Finish(std::string* detail) {
    if (m_fd < 0) {
        *detail = m_path;
        return false;
    }
    bool ok = !m_failed && Flush();
    if (ok && fsync(m_fd) != 0) {
        ok = false;
        m_errno = errno;
    }
    // The file is closed even after a failure, but an error from close counts only when nothing
    // failed before, so the first reason is the one reported.
    if (close(m_fd) != 0 && ok) {
        ok = false;
        m_errno = errno;
    }
    m_fd = -1;
    if (!ok) *detail = m_path + ": " + Reason(m_errno);
    m_failed = !ok;
    return ok;
}

bool SafeOutput::Commit(std::string* detail) {
    *detail = m_path;
    if (m_temporary.empty() || m_fd >= 0 || m_failed) return false;
    int result = 0;
    if (m_force) {
        result = rename(m_temporary.c_str(), m_path.c_str());
    } else {
        // A hard link fails when the name exists, so an output made by
        // someone else meanwhile is kept.
        result = link(m_temporary.c_str(), m_path.c_str());
        if (result != 0 && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP)) {
            // A file system without hard links: the check and the rename
            // are two steps there.
            struct stat out {};
            // The successful stat leaves no error of its own, so errno is set for the report
            // below.
            if (stat(m_path.c_str(), &out) == 0) errno = EEXIST;
            else result = rename(m_temporary.c_str(), m_path.c_str());
        } else if (result == 0) {
            unlink(m_temporary.c_str());
        }
    }
    if (result != 0) {
        *detail = m_path + ": " + Reason(errno);
        return false;
    }
    // From here on Abandon leaves the files alone.
    m_committed = true;
    const std::string folder = FolderOf(m_path);
    // Syncing the folder puts the new name itself on the disk. A failure is not reported, as the
    // output is already in place.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// Can be called repeatedly: the descriptor and the name are reset, so the destructor finds nothing
// left to do.
void SafeOutput::Abandon() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temporary.empty()) unlink(m_temporary.c_str());
    m_temporary.clear();
}

}  // namespace orvik_make
