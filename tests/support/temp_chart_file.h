// A chart file written to a private temporary folder for one test, removed
// when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Writes bytes into a file in a fresh mkdtemp folder on construction and deletes both on
// destruction. Write replaces the whole content, so a test can change the chart under the same
// path.
class TempChartFile {
public:
    explicit TempChartFile(const std::string& bytes, const std::string& name = "chart.CAP") {
        char pattern[] = "/tmp/orvik-test-XXXXXX";
        const char* dir = mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_path = m_dir + "/" + name;
        Write(bytes);
    }
    ~TempChartFile() {
        std::remove(m_path.c_str());
        // rmdir removes only an empty folder, so the file has to go first.
        rmdir(m_dir.c_str());
    }
    void Write(const std::string& bytes) const {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::string& path() const { return m_path; }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_path;
};
