#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <wx/init.h>
#include <wx/log.h>

namespace {
std::string g_path;
}

void InitialiseFuzzing() {
    wxInitialize();
    // The charts' messages would swamp the fuzzer's own output.
    wxLog::EnableLogging(false);
    char pattern[] = "/tmp/orvik-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    g_path = std::string(pattern) + ".CAP";
    std::rename(pattern, g_path.c_str());
}

const std::string& WriteInputFile(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return g_path;
}
