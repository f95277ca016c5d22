// One way to write an output file: the command writes a temporary file in
// the output's own folder, and only a complete file, flushed to the disk,
// is renamed over the output. Ctrl-C, SIGTERM, a closed pipe or a full disk
// leave the old output as it was and no temporary file behind.
//
// Before anything is written the output is checked: an output that is one
// of the command's inputs (the same file, by device and inode, whatever
// the path), a folder or something other than a file is refused, and so is
// an existing file unless the command was given --force.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks target (the file system's bytes of the path) against the
    // inputs and makes the temporary file. On failure returns the exit
    // status (2: the output is refused; 1: it cannot be made) with the
    // line saying why in *error, and refusal() says which; 0 on success.
    // Without force, an output that appears while the command runs is not
    // replaced either (Commit fails).
    int Open(const std::string& target, const std::vector<std::string>& inputs, bool force, std::string* error);

    enum class Refusal { kNone, kIsFolder, kIsInput, kNotRegular, kExists, kCannotCreate };
    Refusal refusal() const { return m_refusal; }

    // For a command that takes SIGINT and SIGTERM itself (and discards the
    // output when they come): no handlers are installed. Before Open.
    void LeaveSignalsToCaller() { m_own_signals = false; }

    // Where the writer writes: the temporary file (it exists, empty).
    const std::string& path() const { return m_temporary; }
    const std::string& target() const { return m_target; }

    // Writes bytes as the whole of the temporary file, every write and the
    // close checked (a full disk shows there); false with *error set.
    bool WriteAll(const void* data, size_t size, std::string* error);

    // Appends bytes to the temporary file, through a buffer (a writer that
    // streams its output); every write checked.
    bool Write(const void* data, size_t size, std::string* error);
    // Writes what Write holds and closes the file: it is complete under its
    // temporary name (which a command may open to prove it).
    bool Close(std::string* error);

    // Flushes the temporary file to the disk and renames it over the
    // output; false, with *error set and the temporary file removed, when
    // either fails.
    bool Commit(std::string* error);
    // Removes the temporary file (a failed write), leaving the output.
    void Discard();

private:
    bool Flush(std::string* error);
    bool PutInPlace(std::string* error);

    std::string m_target;     // as given
    std::string m_final;      // where the file goes (through a link, its file)
    std::string m_temporary;  // empty when there is none
    int m_slot = -1;          // in the signal handlers' list
    bool m_force = false;
    bool m_own_signals = true;
    Refusal m_refusal = Refusal::kNone;
    int m_fd = -1;            // Write's open file
    bool m_write_failed = false;
    std::string m_write_error;
    std::vector<char> m_buffer;
};
