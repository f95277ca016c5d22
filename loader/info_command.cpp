// orvik info CHART | DIR: a chart's attributes, or a scan of a folder.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/intl.h>

#include "loader/chart_open.h"
#include "loader/chart_report.h"
#include "loader/commands.h"
#include "loader/folder_scan.h"
#include "loader/scan_progress.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = nullptr;
    const int n = vasprintf(&text, format, args);
    va_end(args);
    std::string result = n >= 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
    free(text);
    return result;
}

int InfoChart(CommandContext& c, const std::string& path) {
    const bool full = c.args.Has("--full");
    ChartHandle chart = OpenChart(c, path, full ? 0 : PI_HEADER_ONLY);
    if (!chart) return 1;
    const ChartReport report = ReadChartReport(*chart);
    const std::string text = c.args.Has("--json") ? FormatReportJson(report, full) : FormatReportText(report, full);
    std::fputs(text.c_str(), stdout);
    return 0;
}

int InfoFolder(CommandContext& c, const std::string& folder) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::string mask = "*.CAP";
    {
        ChartHandle probe(c.loader.CreateChart());
        if (probe) mask = std::string(probe->GetFileSearchMask().utf8_str());
    }
    const std::vector<std::string> files = FindChartFiles(folder, mask);
    int opened = 0;
    int failed = 0;
    // A progress line on standard error when it is a terminal. While it is
    // drawn, the plug-in's messages are held back and shown after the line
    // is cleared, so that neither breaks into the other.
    ScanProgress progress(stderr, ScanProgress::IsTerminal(stderr), files.size());
    const bool hold = progress.enabled();
    const bool echo = !c.args.Has("--quiet");
    const bool results_on_terminal = hold && ScanProgress::IsTerminal(stdout);
    if (hold) c.log.set_echo(false);
    auto show_held = [&]() {
        if (!hold) return;
        if (echo && !c.log.messages().empty()) {
            progress.Clear();
            for (const wxString& m : c.log.messages()) std::fprintf(stderr, "%s\n", m.utf8_str().data());
        }
        c.log.Clear();
    };
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& path = files[i];
        progress.Show(i, path);
        {
            ChartHandle chart(c.loader.CreateChart());
            c.log.Clear();
            std::string line;
            if (chart && chart->Init(wxString::FromUTF8(path.c_str()), PI_HEADER_ONLY) == 0) {
                opened++;
                line = Format("ok      %s  %s  1:%d  %dx%d\n", path.c_str(),
                              std::string(chart->GetName().utf8_str()).c_str(), chart->GetNativeScale(),
                              chart->GetSize_X(), chart->GetSize_Y());
            } else {
                failed++;
                line = Format("failed  %s  %s\n", path.c_str(), FailureReason(path, c.log).c_str());
            }
            show_held();
            if (results_on_terminal) progress.Clear();
            std::fputs(line.c_str(), stdout);
            if (hold) std::fflush(stdout);
        }
        show_held();  // the chart's closing message
    }
    progress.Clear();
    if (hold) c.log.set_echo(echo);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%zu charts: %d opened, %d failed, %.3f s\n", files.size(), opened, failed, seconds);
    return 0;
}

}  // namespace

int RunInfo(CommandContext& c) {
    if (c.args.values.size() != 1) {
        std::fprintf(stderr, "usage: orvik info [--json] [--full] CHART | orvik info DIR\n");
        return 2;
    }
    const std::string& target = c.args.values[0];
    return IsDirectory(target) ? InfoFolder(c, target) : InfoChart(c, target);
}
