// The plug-in as the navigation host uses it: loaded once with dlopen for
// the whole run, charts created by its class name through wxWidgets and
// driven only through the host's chart interface (and the view-pixel
// conversions of the plug-in's chart query, chart/chart_query.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/region.h>

#include "case_digest.h"
#include "support/temp_chart_file.h"
#include "tolvar_plugin.h"

// Loads the plug-in; false (with a reason) when it cannot.
bool LoadPlugin(std::string* error);
void UnloadPlugin();

// A chart file written for one case and opened by a chart of the plug-in's
// class, with what its Init logged (the file's path replaced by "<path>").
struct HostChart {
    std::unique_ptr<TempChartFile> file;
    PlugInChartBase* chart = nullptr;
    int result = -1;
    std::vector<std::string> log;

    HostChart() = default;
    HostChart(HostChart&& other) noexcept;
    HostChart& operator=(HostChart&&) = delete;
    ~HostChart();

    PlugInChartBase& operator*() const { return *chart; }
    PlugInChartBase* operator->() const { return chart; }
    std::string path() const { return file ? file->path() : std::string(); }
    // The chart's view conversions for the view vp, through the chart
    // query; what the query does not convert keeps the outputs as given.
    void ToViewPixel(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp) const;
    void ToPosition(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) const;
    // The messages the chart logs when it is deleted now (it is then gone).
    std::vector<std::string> Close();
};

// Writes bytes to a temporary file and opens it with flags.
HostChart OpenChart(const std::vector<uint8_t>& bytes, int flags = 0);
// Opens a path as given (for a file that does not exist).
HostChart OpenPath(const std::string& path, int flags = 0);

// text with every occurrence of path replaced by "<path>".
std::string WithoutPath(std::string text, const std::string& path);

// The chart's native resolution in view pixels per metre, as the host
// learns it: the largest preferred scale is 64 times it.
double NativePPM(PlugInChartBase& chart);

// Adds a line to digest with a bitmap's size and the digest of its pixels
// inside region (row by row, each rectangle of the region in turn); a
// bitmap that is not usable is one line saying so.
void AddBitmap(CaseDigest& digest, const wxBitmap* bitmap, const wxRegion& region);
// The same for a whole bitmap.
void AddBitmap(CaseDigest& digest, const wxBitmap* bitmap);

std::string RectText(const wxRect& r);
std::string RegionText(const wxRegion& region);
