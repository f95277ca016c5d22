// Charts opened and views set up the same way by both benchmark programs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "chart/chart_orvik.h"

// The chart opened with flags, or null (said on standard error).
inline std::unique_ptr<ChartOrvik> OpenBenchChart(const std::string& path, int flags) {
    auto chart = std::make_unique<ChartOrvik>();
    if (chart->Init(wxString::FromUTF8(path.c_str()), flags) != 0) {
        std::fprintf(stderr, "bench: Orvik cannot open %s\n", path.c_str());
        return nullptr;
    }
    return chart;
}

// A width × height view on the middle of the chart's extent at reduction
// chart pixels per view pixel.
inline PlugIn_ViewPort CentreView(ChartOrvik& chart, double reduction, int width = 1920, int height = 1080) {
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    PlugIn_ViewPort vp;
    vp.clat = (extent.SLAT + extent.NLAT) / 2;
    vp.clon = (extent.WLON + extent.ELON) / 2;
    vp.view_scale_ppm = chart.Georef().PixelsPerMetre() / reduction;
    vp.pix_width = width;
    vp.pix_height = height;
    vp.bValid = true;
    return vp;
}
