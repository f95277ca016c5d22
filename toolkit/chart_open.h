// Opening a chart through the plug-in, with the reason when it fails.
#pragma once

#include <memory>
#include <string>

#include "toolkit/command_context.h"

struct ChartDeleter {
    void operator()(PlugInChartBase* chart) const { delete chart; }
};
using ChartHandle = std::unique_ptr<PlugInChartBase, ChartDeleter>;

// Creates a chart by class name and opens path (the file system's bytes)
// with flags. On failure prints one line saying why on standard error and
// returns null.
ChartHandle OpenChart(CommandContext& context, const std::string& path, int flags);
// The same, with the reason given back instead of printed.
ChartHandle TryOpenChart(CommandContext& context, const std::string& path, int flags, std::string* reason);

// Why a chart did not open: the plug-in's own message of the failure when
// it logged one (its warnings are passed over), else what can be seen from
// outside, with what it means and what to do; the path as its bytes (Fail
// and the printers show it).
std::string FailureReason(const std::string& path, const LogCapture& log);
