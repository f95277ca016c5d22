// The progress line of `orvik info DIR`: drawn on a terminal, absent when
// standard error is a file, and never in the way of the result lines and
// the plug-in's messages.
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_chart_file.h"
#include "support/text_pattern.h"

namespace {

const std::string kHeader =
    "BSB/NA=Progress Bay,NU=5,RA=320,200\r\n"
    "KNP/SC=25000,GD=WGS84,PR=MERCATOR\r\n"
    "REF/1,0,0,51.0,-1.5\r\nREF/2,319,199,50.5,-1.0\r\n"
    "PLY/1,51.0,-1.5\r\nPLY/2,51.0,-1.0\r\nPLY/3,50.5,-1.0\r\nPLY/4,50.5,-1.5\r\n\x1a";

// A folder with two good charts and a damaged one (its open logs a message).
class ChartFolder {
public:
    ChartFolder() : m_good(kHeader, "a.CAP") {
        Add("b.CAP", kHeader);
        Add("c.CAP", "BSB/RA=10,10\r\nPLY/1,1,1\r\n\x1a");
    }
    ~ChartFolder() {
        for (const std::string& p : m_extra) std::remove(p.c_str());
    }
    const std::string& dir() const { return m_good.dir(); }

private:
    void Add(const std::string& name, const std::string& bytes) {
        const std::string path = m_good.dir() + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        m_extra.push_back(path);
    }
    TempChartFile m_good;
    std::vector<std::string> m_extra;
};

// Runs orvik with standard output and error on one pseudo-terminal and
// returns what it wrote there. Output post-processing is off, so the bytes
// are the program's own (no \n turned into \r\n).
std::string RunOnTerminal(const std::vector<std::string>& arguments, int* status) {
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 200;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return "forkpty failed";
    if (pid == 0) {
        struct termios t;
        if (tcgetattr(STDOUT_FILENO, &t) == 0) {
            t.c_oflag &= ~OPOST;
            tcsetattr(STDOUT_FILENO, TCSANOW, &t);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ORVIK_LOADER_PATH));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ORVIK_LOADER_PATH, argv.data());
        _exit(127);
    }
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has exited and closed the terminal
        }
    }
    close(master);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return out;
}

// The summary's time differs from run to run.
std::string WithoutTime(const std::string& text) {
    return text_pattern::ReplaceAll(text, ", [0-9.]+ s\n", ", T s\n");
}

// The text with every progress line and every clearing of it removed.
std::string WithoutProgress(const std::string& text) {
    return text_pattern::ReplaceAll(text, "\r[^\r\n\x1b]*\x1b\\[K", "");
}

std::string Capture(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int s = pclose(pipe);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

TEST(FolderProgress, NoneWhenStandardErrorIsNotATerminal) {
    ChartFolder folder;
    int status = -1;
    // Standard error into the pipe as well: a file, not a terminal.
    const std::string out =
        Capture(std::string(ORVIK_LOADER_PATH) + " --verbose info '" + folder.dir() + "' 2>&1", &status);
    EXPECT_EQ(status, 1);  // c.CAP did not open
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("   Chart File contains less than 3 PLY points: " + folder.dir() + "/c.CAP\n"), std::string::npos)
        << out;
}

TEST(FolderProgress, OnATerminalTheLineComesAndGoesAroundTheResults) {
    ChartFolder folder;
    // The plug-in's messages only with --verbose.
    for (const std::string mode : {"--quiet", "", "--verbose"}) {
        SCOPED_TRACE(mode.empty() ? "as by default" : mode);
        const bool quiet = mode != "--verbose";
        std::vector<std::string> arguments;
        if (!mode.empty()) arguments.push_back(mode);
        arguments.push_back("info");
        arguments.push_back(folder.dir());
        int status = -1;
        const std::string terminal = RunOnTerminal(arguments, &status);
        EXPECT_EQ(status, 1) << terminal;

        // Count, total and current file; the rate once a chart is done.
        EXPECT_NE(terminal.find("\r1/3  " + folder.dir() + "/a.CAP\x1b[K"), std::string::npos) << terminal;
        EXPECT_TRUE(text_pattern::Contains(terminal, "\r3/3  [0-9.]+ charts/s  " + folder.dir() + "/c\\.CAP\x1b\\[K"))
            << terminal;
        // Whatever follows a drawn line starts by returning to the line's
        // start: a clearing or the next progress line, never other text
        // glued to it.
        for (const auto& [start, length] : text_pattern::FindAll(terminal, "\r[^\r\n\x1b]+\x1b\\[K")) {
            const size_t end = start + length;
            ASSERT_LT(end, terminal.size()) << "the line is left standing at the end";
            EXPECT_EQ(terminal[end], '\r') << "text after the progress line: " << terminal.substr(end, 60);
        }

        // Without the progress line, the terminal holds the result lines a
        // pipe gets, in their order, and the plug-in's messages whole.
        int pipe_status = -1;
        const std::string piped = Capture(std::string(ORVIK_LOADER_PATH) + " " + mode + " info '" + folder.dir() +
                                              "' 2>/dev/null",
                                          &pipe_status);
        EXPECT_EQ(pipe_status, 1);
        std::string results;
        std::vector<std::string> messages;
        const std::string plain = WithoutProgress(terminal);
        size_t from = 0;
        for (size_t nl; (nl = plain.find('\n', from)) != std::string::npos; from = nl + 1) {
            const std::string line = plain.substr(from, nl - from);
            if (line.rfind("ok ", 0) == 0 || line.rfind("failed ", 0) == 0 || line.rfind("3 charts: ", 0) == 0)
                results += line + "\n";
            else
                messages.push_back(line);
        }
        EXPECT_EQ(from, plain.size()) << "unfinished line: " << plain.substr(from);
        EXPECT_EQ(WithoutTime(results), WithoutTime(piped));
        const std::vector<std::string> expected_messages =
            quiet ? std::vector<std::string>{}
                  : std::vector<std::string>{"ORVIK_PI:  Closing chart " + folder.dir() + "/a.CAP",
                                             "ORVIK_PI:  Closing chart " + folder.dir() + "/b.CAP",
                                             "   Chart File contains less than 3 PLY points: " + folder.dir() + "/c.CAP",
                                             "ORVIK_PI:  Closing chart " + folder.dir() + "/c.CAP"};
        EXPECT_EQ(messages, expected_messages);
    }
}

}  // namespace
