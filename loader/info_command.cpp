// orvik info CHART | DIR: a chart's attributes, or a scan of a folder.
#include <chrono>
#include <cstdio>

#include <wx/intl.h>

#include "loader/chart_open.h"
#include "loader/chart_report.h"
#include "loader/commands.h"
#include "loader/folder_scan.h"

namespace {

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
    for (const std::string& path : files) {
        ChartHandle chart(c.loader.CreateChart());
        c.log.Clear();
        if (chart && chart->Init(wxString::FromUTF8(path.c_str()), PI_HEADER_ONLY) == 0) {
            opened++;
            std::printf("ok      %s  %s  1:%d  %dx%d\n", path.c_str(), std::string(chart->GetName().utf8_str()).c_str(),
                        chart->GetNativeScale(), chart->GetSize_X(), chart->GetSize_Y());
        } else {
            failed++;
            std::printf("failed  %s  %s\n", path.c_str(), FailureReason(path, c.log).c_str());
        }
    }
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
