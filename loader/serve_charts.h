// The charts of orvik serve through the plug-in: headers for the catalogue,
// full opens for the tiles, rows in a scheme's colours. The plug-in's chart
// objects are used by one thread at a time: every call into them holds the
// opener's lock (the conversions only read the chart and run without it,
// as the tile maker runs them).
#pragma once

#include <mutex>

#include "loader/commands.h"
#include "serve/chart_catalogue.h"

class PluginChartOpener : public orvik_serve::ChartOpener {
public:
    explicit PluginChartOpener(CommandContext& context) : m_context(context) {}

    std::vector<std::string> FindCharts(const std::vector<std::string>& folders) override;
    bool ReadHeader(const std::string& path, orvik_serve::ChartInfo* info, std::string* reason) override;
    std::unique_ptr<orvik_serve::DrawableChart> OpenFully(const std::string& path, std::string* reason) override;

    // Held for any other call into the plug-in or its log.
    std::mutex& plugin_lock() { return m_lock; }

private:
    CommandContext& m_context;
    std::mutex m_lock;
};
