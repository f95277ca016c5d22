// Opening a chart through the plug-in, with the reason when it fails.
#pragma once

#include <memory>
#include <string>

#include "loader/commands.h"

struct ChartDeleter {
    void operator()(PlugInChartBase* chart) const { delete chart; }
};
using ChartHandle = std::unique_ptr<PlugInChartBase, ChartDeleter>;

// Creates a chart by class name and opens path with flags. On failure
// prints one line saying why on standard error and returns null.
ChartHandle OpenChart(CommandContext& context, const std::string& path, int flags);

// Why a chart did not open: the plug-in's own message when it logged one,
// else what can be seen from outside.
std::string FailureReason(const std::string& path, const LogCapture& log);
