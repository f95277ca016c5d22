/*
 * Creates the plug-in's chart object, runs Init on the file and turns a failure into one line on
 * standard error. The log is cleared just before Init, so a message FailureReason finds there is
 * not left over from an earlier chart.
 */
#include "loader/chart_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

std::string FailureReason(const std::string& path, const LogCapture& log) {
    if (!log.messages().empty()) {
        wxString message = log.messages().back();
        message.Trim(false);
        return std::string(message.utf8_str());
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "no such file: " + path;
    if (access(path.c_str(), R_OK) != 0) return "not readable: " + path;
    return "not a usable chart file: " + path;
}

ChartHandle OpenChart(CommandContext& c, const std::string& path, int flags) {
    ChartHandle chart(c.loader.CreateChart());
    if (!chart) {
        std::fprintf(stderr, "orvik: the plug-in's chart class cannot be created\n");
        return nullptr;
    }
    c.log.Clear();
    if (chart->Init(wxString::FromUTF8(path.c_str()), flags) != 0) {
        const std::string reason = FailureReason(path, c.log);
        std::fprintf(stderr, "orvik: %s\n", reason.c_str());
        // Leaving here destroys the handle, which deletes the chart whose Init failed.
        return nullptr;
    }
    return chart;
}
