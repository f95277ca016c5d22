// Charts opened and views set up the same way by both benchmark programs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "chart/chart_orvik.h"
#include "support/chart_parts.h"

// The chart opened with flags, or null (said on standard error).
inline std::unique_ptr<ChartOrvik> OpenBenchChart(const std::string& path, int flags) {
    auto chart = std::make_unique<ChartOrvik>();
    if (chart->Init(wxString::FromUTF8(path.c_str()), flags) != 0) {
        std::fprintf(stderr, "bench: Orvik cannot open %s\n", path.c_str());
        return nullptr;
    }
    return chart;
}

// The chart's parts built directly (for the cases that time one part, or
// need the view's own state), or null (said on standard error).
inline std::unique_ptr<ChartParts> OpenBenchParts(const std::string& path) {
    std::unique_ptr<ChartParts> parts = OpenPartsAt(wxString::FromUTF8(path.c_str()));
    if (!parts->ready) {
        std::fprintf(stderr, "bench: Orvik cannot open %s\n", path.c_str());
        return nullptr;
    }
    return parts;
}

// A width × height view on the middle of an extent at reduction chart
// pixels per view pixel of a chart of native resolution ppm.
inline PlugIn_ViewPort CentreView(double south, double west, double north, double east, double ppm, double reduction,
                                  int width, int height) {
    PlugIn_ViewPort vp;
    vp.clat = (south + north) / 2;
    vp.clon = (west + east) / 2;
    vp.view_scale_ppm = ppm / reduction;
    vp.pix_width = width;
    vp.pix_height = height;
    vp.bValid = true;
    return vp;
}

// ... on the middle of the chart's extent.
inline PlugIn_ViewPort CentreView(ChartOrvik& chart, double reduction, int width = 1920, int height = 1080) {
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    return CentreView(extent.SLAT, extent.WLON, extent.NLAT, extent.ELON, chart.Georef().PixelsPerMetre(), reduction,
                      width, height);
}
inline PlugIn_ViewPort CentreView(const ChartParts& parts, double reduction, int width = 1920, int height = 1080) {
    const CoverageBounds& b = parts.bounds;
    return CentreView(b.min_lat, b.min_lon, b.max_lat, b.max_lon, parts.georef.PixelsPerMetre(), reduction, width,
                      height);
}
