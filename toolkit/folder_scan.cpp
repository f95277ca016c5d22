/*
 * Walks a folder tree depth first, following symbolic links, and gathers files whose names match a
 * mask. Problems go into the same list as the files, told apart by a non-empty reason. Folder
 * reads one directory and hands its names to Entry, which records a file or calls Folder again.
 * Folders are recognised by device and inode, not by path, so links can neither trap the walk nor
 * list a folder twice. FindChartFiles sorts the result by path at the end.
 */
#include "toolkit/folder_scan.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "toolkit/ui_text.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Scan {
public:
    Scan(const std::string& mask, std::vector<FoundFile>* found) : m_mask(mask), m_found(found) {}

    void Folder(const std::string& path, const struct stat& st) {
        const FolderId id{st.st_dev, st.st_ino};
        // This check must precede the one on m_seen: a folder on the current path is in both, and
        // the other order would drop the loop without reporting it.
        if (std::find(m_path.begin(), m_path.end(), id) != m_path.end()) {
            Fail(path, UiUtf8("a link back to a folder above it (a loop): not followed"));
            return;
        }
        // A folder reached a second way (two links to it) is scanned once.
        if (!m_seen.insert(id).second) return;
        // The folder is already in m_seen, so one that cannot be opened is reported once, however
        // many links lead to it.
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            Fail(path, UiFormat("the folder cannot be read: {}", std::strerror(errno)));
            return;
        }
        m_path.push_back(id);
        // All names are read and the directory closed before going deeper, so nesting does not
        // pile up open handles.
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call. Names read before an error are still scanned.
        errno = 0;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
            errno = 0;
        }
        if (errno != 0) Fail(path, UiFormat("the folder cannot be read: {}", std::strerror(errno)));
        closedir(dir);
        // The folder's own entries before its links, so that a folder that is
        // also reached through a link is listed under its own path.
        std::sort(names.begin(), names.end());
        // With a folder z and a link a to it side by side, z is scanned first and its files are
        // listed as z/...; the link then finds it in m_seen.
        for (const bool links : {false, true})
            for (const std::string& name : names) {
                // The test keeps "/" from giving "//name"; path is never empty here, as stat on an
                // empty path fails in FindChartFiles.
                const std::string child = path + (path.back() == '/' ? "" : "/") + name;
                struct stat st;
                // An entry that lstat cannot read counts as no link, so it reaches Entry in the
                // first pass and is handled once.
                const bool is_link = lstat(child.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
                if (is_link == links) Entry(child, name);
            }
        m_path.pop_back();
    }

private:
    void Entry(const std::string& path, const std::string& name) {
        // The mask is held against the bare name, ignoring case: "*.kap" matches "A.KAP".
        const bool chart_name = fnmatch(m_mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        struct stat link_st, st;
        if (lstat(path.c_str(), &link_st) != 0) {
            if (chart_name) Fail(path, UiFormat("cannot be looked at: {}", std::strerror(errno)));
            return;
        }
        if (stat(path.c_str(), &st) != 0) {
            // A link that leads nowhere: under a chart's name it was meant
            // to be one.
            const int why = errno;
            if (!chart_name) return;
            if (why == ELOOP) Fail(path, UiUtf8("a loop of symbolic links"));
            else if (why == ENOENT) Fail(path, UiUtf8("a symbolic link to nothing"));
            else Fail(path, UiFormat("cannot be looked at: {}", std::strerror(why)));
            return;
        }
        // Folders are entered before the mask is considered, so their own names need not match.
        if (S_ISDIR(st.st_mode)) {
            Folder(path, st);
            return;
        }
        if (!chart_name) return;
        if (S_ISREG(st.st_mode)) m_found->push_back({path, ""});
        else Fail(path, UiUtf8("not a regular file (a pipe, a device or a socket)"));
    }

    void Fail(const std::string& path, const std::string& why) { m_found->push_back({path, why}); }

    // A reference, so the mask must outlive the Scan.
    const std::string& m_mask;
    std::vector<FoundFile>* m_found;
    std::vector<FolderId> m_path;  // the folders being scanned, outermost first
    // Unlike m_path, this only grows during a scan.
    std::set<FolderId> m_seen;
};

}  // namespace

// stat follows links, so a link to a folder counts as one.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FoundFile> FindChartFiles(const std::string& folder, const std::string& mask) {
    std::vector<FoundFile> found;
    struct stat st;
    Scan scan(mask, &found);
    // A start that is missing or not a folder gives an empty list, with no failure entry.
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) scan.Folder(folder, st);
    // The walk puts links last in each folder; sorting gives one order by path, with failures
    // among the files.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    return found;
}
