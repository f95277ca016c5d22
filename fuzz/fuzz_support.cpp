#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "raster/line_cache_budget.h"
#include "tests/support/wx_assert_text.h"

namespace {

std::string g_path;

void AbortOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    std::fprintf(stderr, "%s\n", WxAssertText(file, line, func, cond, msg).c_str());
    std::abort();
}

}  // namespace

void InitialiseFuzzing() {
    wxInitialize();
    wxSetAssertHandler(AbortOnWxAssert);
    // Memory in proportion to the file: a chart may keep 64 MiB of decoded
    // lines, and the runs' RSS limit shows anything beyond that.
    setenv(kLineCacheBudgetVariable, "64", 1);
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
