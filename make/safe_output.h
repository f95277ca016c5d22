// An output file that appears under its name only when it is complete: the
// bytes go to a temporary file in the output's folder, are flushed to the
// disk, and the temporary file is renamed over the output. It refuses an
// output that is a folder, one of the inputs (same device and inode), or
// an existing file without force; an output that is never committed leaves
// nothing behind (the destructor removes the temporary file).
//
// Kept in one place so that the commands' shared safe-output code can take
// its place with the same contract.
#pragma once

#include <string>
#include <vector>

#include "writer/chart_stream.h"

namespace orvik_make {

class SafeOutput : public orvik::writer::ByteSink {
public:
    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    ~SafeOutput() override;

    enum class Refusal { kNone, kIsFolder, kIsInput, kExists, kFolderUnwritable, kCannotCreate };

    // Checks the output and creates the temporary file. On a refusal,
    // *detail names the file (and the system's reason).
    Refusal Open(const std::string& path, bool force, const std::vector<std::string>& inputs, std::string* detail);
    bool Write(const uint8_t* data, size_t size) override;
    // Flushes and syncs the temporary file and closes it. False when a write
    // failed (a full disk) or the flush did; *detail says why.
    bool Finish(std::string* detail);
    // Renames the finished file to the output's name (and syncs the folder).
    // Without force an output that appeared meanwhile is not replaced.
    bool Commit(std::string* detail);
    // Removes the temporary file now.
    void Abandon();

    const std::string& temporary_path() const { return m_temporary; }
    const std::string& path() const { return m_path; }

private:
    bool Flush();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    bool m_force = false;
    bool m_failed = false;
    int m_errno = 0;
    bool m_committed = false;
    std::vector<uint8_t> m_buffer;
};

}  // namespace orvik_make
