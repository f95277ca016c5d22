/*
 * Builds an output in a temporary file beside its target and moves it into place at the end, so
 * that a failed or interrupted write leaves an earlier target as it was. Open checks the target
 * and creates the empty temporary file; the content comes through WriteAll in one go or through
 * Write in buffered pieces; Commit flushes, syncs and installs it. Discard, which the destructor
 * also calls, removes whatever was not committed. A process-wide table of four slots holds the
 * temporary names for the signal handler to unlink.
 */
#include "toolkit/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {

// The temporary files a signal must remove, as plain bytes: the handler
// may only call what is safe in a signal handler (unlink, sigaction,
// raise).
constexpr int kSlots = 4;
// Room for a resolved path of PATH_MAX and the characters that Open adds to the name.
constexpr size_t kPathBytes = PATH_MAX + 64;
char g_paths[kSlots][kPathBytes];
// 0 is a free slot, 1 a file for which our handlers are installed, 2 a file listed without them.
volatile sig_atomic_t g_used[kSlots];
// Counts just the slots marked 1, since those decide when the handlers are installed and taken
// away.
int g_open = 0;  // temporary files in the list

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

// The signal is blocked while its handler runs, so the raise takes effect on return, with the
// default action already restored.
void RemoveAndDie(int signal_number) {
    for (int i = 0; i < kSlots; i++)
        if (g_used[i]) unlink(g_paths[i]);
    // Then as the signal would have ended the program: the shell sees it.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
}

// Returns the slot, or -1 when the path is too long or the four slots are taken. Open calls it
// with signals blocked, so the handler cannot meet a half-copied path.
int Register(const std::string& path, bool handlers) {
    if (path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; i++) {
        if (g_used[i]) continue;
        std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
        // The file is listed all the same: if another output has installed the handlers, they
        // remove this one too.
        if (!handlers) {
            g_used[i] = 2;  // listed, no handlers of ours
            return i;
        }
        // The first file that wants handlers installs them and saves the previous ones; doing so
        // again for a second file would save our own handler as the previous one.
        if (g_open++ == 0) {
            struct sigaction action = {};
            action.sa_handler = RemoveAndDie;
            sigemptyset(&action.sa_mask);
            for (size_t s = 0; s < sizeof kSignals / sizeof kSignals[0]; s++) {
                sigaction(kSignals[s], nullptr, &g_previous[s]);
                // A signal the program was told to ignore stays ignored
                // (nohup, a pipe's reader that left on purpose).
                if (g_previous[s].sa_handler != SIG_IGN) sigaction(kSignals[s], &action, nullptr);
            }
        }
        g_used[i] = 1;
        return i;
    }
    return -1;
}

// Gives the slot back, and with the last slot marked 1 puts the earlier handlers back. A slot of
// -1 is accepted, so Discard can call it after a failed Register.
void Unregister(int slot) {
    if (slot < 0) return;
    const bool handlers = g_used[slot] == 1;
    g_used[slot] = 0;
    if (handlers && --g_open == 0)
        for (size_t s = 0; s < sizeof kSignals / sizeof kSignals[0]; s++) sigaction(kSignals[s], &g_previous[s], nullptr);
}

// "a/b.json" gives "a", "/b.json" gives "/" and "b.json" gives ".", so that a slash and a name can
// be appended.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    close(fd);
    return ok;
}

std::string Why(int error_number) { return std::strerror(error_number); }

}  // namespace

// Returns 0 when the temporary file is ready, 2 when the target is refused and 1 when the file
// cannot be created. The descriptor is not kept: the write methods open the file again by name.
int OutputFile::Open(const std::string& target, const std::vector<std::string>& inputs, bool force,
                     std::string* error) {
    m_target = target;
    m_final = target;
    m_force = force;
    const std::string& name = target;  // Fail shows it
    if (target.empty() || target.back() == '/') {
        m_refusal = Refusal::kIsFolder;
        *error = UiFormat("{} is a folder: give a file name for the output", name);
        return 2;
    }
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    mode_t mode = 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            m_refusal = Refusal::kIsFolder;
            *error = UiFormat("{} is a folder: give a file name for the output", name);
            return 2;
        }
        // Device and inode are compared rather than names, which also catches a link or another
        // spelling of the path. This comes before the test of force, so force cannot override it.
        for (const std::string& input : inputs) {
            struct stat in;
            if (stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
                m_refusal = Refusal::kIsInput;
                *error = UiFormat("{} is one of the inputs: writing it would destroy it", name);
                return 2;
            }
        }
        if (!S_ISREG(st.st_mode)) {
            m_refusal = Refusal::kNotRegular;
            *error = UiFormat("{} is not a regular file: the output must be one", name);
            return 2;
        }
        if (!force) {
            m_refusal = Refusal::kExists;
            *error = UiFormat("{} exists (--force replaces it)", name);
            return 2;
        }
        // Through a link: the file it names is replaced, the link kept.
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved)) m_final = resolved;
        // The replacement takes over the permission bits of the file it replaces.
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is set and put back at once. A mask of
        // 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Hidden, beside the output, short enough for any file name.
    std::string base = BaseName(m_final);
    // With the leading dot and the 13 characters of the suffix the name has at most 214 bytes,
    // below the usual limit of 255.
    if (base.size() > 200) base.resize(200);
    std::string temporary = Folder(m_final) + "/." + base + ".orvik-XXXXXX";
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    // The signal handlers know the name before the file exists, so that no
    // signal between the two leaves it behind.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    // Kept now, because the calls before the message is made may change errno.
    const int saved = errno;
    if (fd >= 0) {
        m_temporary = pattern.data();
        m_slot = Register(m_temporary, m_own_signals);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
        m_refusal = Refusal::kCannotCreate;
        *error = UiUtf8("cannot write") + " " + name + ": " + Why(saved);
        return 1;
    }
    if (m_slot < 0) {
        m_refusal = Refusal::kCannotCreate;
        close(fd);
        Discard();
        *error = UiUtf8("cannot write") + " " + name + ": " + Why(ENAMETOOLONG);
        return 1;
    }
    // mkostemp creates the file with mode 0600; fchmod sets the wanted bits without applying the
    // umask again.
    fchmod(fd, mode);
    close(fd);
    return 0;
}

// Truncates first, so a second call replaces the content of the first rather than adding to it. A
// size of 0 leaves an empty file.
bool OutputFile::WriteAll(const void* data, size_t size, std::string* error) {
    const std::string& name = m_target;
    const int fd = m_temporary.empty() ? -1 : open(m_temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        *error = UiUtf8("cannot write") + " " + name;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a full disk is given as the reason.
            const int saved = n < 0 ? errno : ENOSPC;
            close(fd);
            *error = UiUtf8("cannot write") + " " + name + ": " + Why(saved);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Some file systems, NFS among them, report a failed write only at close.
    if (close(fd) != 0) {
        *error = UiUtf8("cannot write") + " " + name + ": " + Why(errno);
        return false;
    }
    return true;
}

// Collects the data in a 1 MiB buffer and writes it whenever that is full: 2.5 MiB in one call
// gives two flushes and leaves half a MiB for Close. The first failure is remembered, and later
// calls fail with the same message.
bool OutputFile::Write(const void* data, size_t size, std::string* error) {
    constexpr size_t kBuffer = 1 << 20;
    if (m_write_failed || m_temporary.empty()) {
        *error = m_write_error.empty() ? UiUtf8("cannot write") + " " + m_target : m_write_error;
        return false;
    }
    if (m_fd < 0) {
        // Opened at the first piece and kept open; truncating on each call would lose the pieces
        // before it.
        m_fd = open(m_temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0) {
            m_write_failed = true;
            m_write_error = UiUtf8("cannot write") + " " + m_target + ": " + Why(errno);
            *error = m_write_error;
            return false;
        }
        m_buffer.reserve(kBuffer);
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A full buffer is flushed before the next round, so there is room for at least one byte
        // here and the loop moves on.
        const size_t take = std::min(size, kBuffer - m_buffer.size());
        m_buffer.insert(m_buffer.end(), p, p + take);
        p += take;
        size -= take;
        if (m_buffer.size() == kBuffer && !Flush(error)) return false;
    }
    return true;
}

bool OutputFile::Flush(std::string* error) {
    size_t done = 0;
    while (done < m_buffer.size()) {
        // A write may take just part of the buffer; done marks where the next one goes on.
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_write_failed = true;
            m_write_error = UiUtf8("cannot write") + " " + m_target + ": " + Why(n < 0 ? errno : ENOSPC);
            *error = m_write_error;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_buffer.clear();
    return true;
}

bool OutputFile::Close(std::string* error) {
    if (m_write_failed) {
        *error = m_write_error;
        return false;
    }
    // Nothing came through Write, as after WriteAll, so there is nothing to flush.
    if (m_fd < 0) return true;
    const bool flushed = Flush(error);
    // Closed even when the flush failed, so the descriptor is not leaked; the flush's message is
    // then the one kept.
    const int closed = close(m_fd);
    m_fd = -1;
    if (flushed && closed != 0) {
        m_write_failed = true;
        m_write_error = UiUtf8("cannot write") + " " + m_target + ": " + Why(errno);
        *error = m_write_error;
    }
    return !m_write_failed;
}

bool OutputFile::Commit(std::string* error) {
    const std::string& name = m_target;
    if (m_temporary.empty()) {
        *error = UiUtf8("cannot write") + " " + name;
        return false;
    }
    if (!Close(error)) {
        Discard();
        return false;
    }
    // The bytes on the disk before the name points at them: a crash after
    // the rename finds the whole file, never an empty one.
    const int fd = open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // fsync works on the file, not on one descriptor's writes, so a newly opened one serves after
    // either way of writing.
    if (fd < 0 || fsync(fd) != 0) {
        const int saved = errno;
        if (fd >= 0) close(fd);
        Discard();
        *error = UiUtf8("cannot write") + " " + name + ": " + Why(saved);
        return false;
    }
    close(fd);
    if (!PutInPlace(error)) {
        Discard();
        return false;
    }
    // From here on the output is no longer ours to remove: with the name cleared, a later Discard
    // or the destructor does nothing.
    Unregister(m_slot);
    m_slot = -1;
    m_temporary.clear();
    // The output is already in place, so the result of syncing the folder does not change the
    // outcome.
    SyncFolder(Folder(m_final));
    return true;
}

bool OutputFile::PutInPlace(std::string* error) {
    const std::string name = m_target;
    if (!m_force) {
        // A hard link fails when the name exists, so an output made by
        // someone else meanwhile is kept.
        if (link(m_temporary.c_str(), m_final.c_str()) == 0) {
            // Both names now stand for the same file; removing the temporary one leaves the
            // output.
            unlink(m_temporary.c_str());
            return true;
        }
        // The stat below may change errno, and the message needs the reason link gave.
        const int why = errno;
        if (why == EEXIST) {
            *error = UiFormat("{} exists (--force replaces it)", name);
            return false;
        }
        // A file system without hard links: the check and the rename are
        // two steps there.
        struct stat st;
        if ((why != EPERM && why != ENOTSUP && why != EOPNOTSUPP) || stat(m_final.c_str(), &st) == 0) {
            *error = why == EPERM || why == ENOTSUP || why == EOPNOTSUPP ? UiFormat("{} exists (--force replaces it)", name)
                                                                          : UiUtf8("cannot write") + " " + name + ": " + Why(why);
            return false;
        }
    }
    // Reached with force, or where hard links are not supported and the name is still free. Both
    // names are in one folder, so the rename swaps the file in a single step.
    if (rename(m_temporary.c_str(), m_final.c_str()) != 0) {
        *error = UiUtf8("cannot write") + " " + name + ": " + Why(errno);
        return false;
    }
    return true;
}

void OutputFile::Discard() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_temporary.empty()) return;
    // Unlinked before the slot is given back, so a signal between the two still finds the name
    // listed.
    unlink(m_temporary.c_str());
    Unregister(m_slot);
    m_slot = -1;
    m_temporary.clear();
}

OutputFile::~OutputFile() { Discard(); }
