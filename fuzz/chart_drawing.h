// Drawing an open chart every way the host does, for the fuzz targets: the
// chart object itself, or its parts built directly (tests/support/
// chart_parts.h), which answer the same calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/region.h>

#include "chart/chart_orvik.h"
#include "support/chart_parts.h"

inline double NativePixelsPerMetre(const ChartOrvik& chart) { return chart.Georef().PixelsPerMetre(); }
inline double NativePixelsPerMetre(const ChartParts& parts) { return parts.georef.PixelsPerMetre(); }

// A valid view of width x height pixels centred on the chart's extent, at
// view_scale_ppm view pixels a metre.
template <class Chart>
PlugIn_ViewPort CentredView(Chart& chart, int width, int height, double view_scale_ppm) {
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    PlugIn_ViewPort vp;
    vp.clat = (extent.SLAT + extent.NLAT) / 2;
    vp.clon = (extent.WLON + extent.ELON) / 2;
    vp.pix_width = width;
    vp.pix_height = height;
    vp.view_scale_ppm = view_scale_ppm;
    vp.bValid = true;
    return vp;
}

namespace chart_drawing {

// Rasters up to this size are decoded line by line in full; the line cache
// budget bounds what is kept of larger ones, and the strips, thumbnails and
// views reach every part of them.
constexpr int64_t kFullyDecodedPixels = int64_t{16} << 20;

template <class Chart>
void DrawViews(Chart& chart) {
    PlugIn_ViewPort vp = CentredView(chart, 96, 64, 0);
    const wxRegion whole(0, 0, vp.pix_width, vp.pix_height);
    // The last reduction shows the whole chart in the view.
    const double whole_chart =
        std::max(1.0, std::max(chart.GetSize_X() / 96.0, chart.GetSize_Y() / 64.0));
    for (double reduction : {0.5, 1.0, 2.0, 2.5, 10.0, whole_chart}) {
        vp.view_scale_ppm = NativePixelsPerMetre(chart) / reduction;
        wxRegion valid;
        chart.GetValidCanvasRegion(vp, &valid);
        chart.RenderRegionView(vp, whole);
        PlugIn_ViewPort proposed = vp;
        proposed.clat += 1e-5;
        proposed.clon += 1e-5;
        chart.AdjustVP(vp, proposed);
        chart.RenderRegionView(proposed, whole);
        wxRegion pieces;
        for (int i = 0; i < 6; i++) pieces.Union(wxRect(i * 16, i * 10, 12, 8));
        chart.RenderRegionView(proposed, pieces);
    }
}

}  // namespace chart_drawing

// Raw pixels of every line (sampled on a large raster), of rectangles across
// the edges and of one-pixel strips across the whole height, thumbnails (a
// small one and the host's 200 x 200), and views below, at and above the
// native resolution with pans and damaged regions, and one view of the
// whole chart.
template <class Chart>
void DrawLikeTheHost(Chart& chart) {
    const int w = chart.GetSize_X();
    const int h = chart.GetSize_Y();
    if (w <= 0 || h <= 0) return;
    const bool all_lines = static_cast<int64_t>(w) * h <= chart_drawing::kFullyDecodedPixels;
    std::vector<unsigned char> line(static_cast<size_t>(3) * w + 3);
    const int line_step = all_lines ? 1 : std::max(1, h / 64);
    for (int y = 0; y < h; y += line_step) {
        wxRect row(0, y, w, 1);
        chart.GetChartBits(row, line.data(), 1);
    }

    const int small_w = std::min(w, 64), small_h = std::min(h, 64);
    for (const wxRect& r : {wxRect(-7, -5, small_w + 14, small_h + 10), wxRect(w - 3, h - 2, 9, 7),
                            wxRect(-20, h / 2, 10, 3), wxRect(0, 0, 1, h), wxRect(w - 1, 0, 1, h)}) {
        std::vector<unsigned char> bits(static_cast<size_t>(3) * r.width * r.height);
        wxRect rect = r;
        chart.GetChartBits(rect, bits.data(), 1);
        chart.GetChartBits(rect, bits.data(), 3);
    }
    chart.GetThumbnail(32, 24, 1);
    chart.GetThumbnail(32, 24, 3);
    chart.GetThumbnail(200, 200, 1);
    chart_drawing::DrawViews(chart);
}
