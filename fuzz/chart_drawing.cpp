/*
 * Exercises an open chart's drawing calls and discards the pixels, so only the calls' own
 * behaviour matters. DrawLikeTheHost goes from single lines to raw rectangles, thumbnails and
 * finally DrawViews, which renders viewports built by CentredView. The chart must already be open,
 * since its size, extent and georeference shape the requests.
 */
#include "fuzz/chart_drawing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chart/chart_orvik.h"

PlugIn_ViewPort CentredView(ChartOrvik& chart, int width, int height, double view_scale_ppm) {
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

namespace {

// Rasters up to this size are decoded line by line in full; the line cache
// budget bounds what is kept of larger ones, and the strips, thumbnails and
// views reach every part of them.
constexpr int64_t kFullyDecodedPixels = int64_t{16} << 20;

void DrawViews(ChartOrvik& chart) {
    PlugIn_ViewPort vp = CentredView(chart, 96, 64, 0);
    const wxRegion whole(0, 0, vp.pix_width, vp.pix_height);
    // The last reduction shows the whole chart in the view.
    const double whole_chart =
        std::max(1.0, std::max(chart.GetSize_X() / 96.0, chart.GetSize_Y() / 64.0));
    // Reductions are native pixels per view pixel, so 0.5 magnifies twice; a 1920 x 640 chart has
    // whole_chart = max(20, 10) = 20.
    for (double reduction : {0.5, 1.0, 2.0, 2.5, 10.0, whole_chart}) {
        vp.view_scale_ppm = chart.Georef().PixelsPerMetre() / reduction;
        wxRegion valid;
        chart.GetValidCanvasRegion(vp, &valid);
        chart.RenderRegionView(vp, whole);
        PlugIn_ViewPort proposed = vp;
        proposed.clat += 1e-5;
        proposed.clon += 1e-5;
        chart.AdjustVP(vp, proposed);
        // Draws whatever view AdjustVP left in proposed.
        chart.RenderRegionView(proposed, whole);
        wxRegion pieces;
        // Six separate rectangles down the diagonal, the last ending at (92, 58), inside the 96 x
        // 64 view.
        for (int i = 0; i < 6; i++) pieces.Union(wxRect(i * 16, i * 10, 12, 8));
        chart.RenderRegionView(proposed, pieces);
    }
}

}  // namespace

void DrawLikeTheHost(ChartOrvik& chart) {
    const int w = chart.GetSize_X();
    const int h = chart.GetSize_Y();
    if (w <= 0 || h <= 0) return;
    // Widened before multiplying, as a claimed size can exceed int; the limit equals 4096 x 4096
    // pixels.
    const bool all_lines = static_cast<int64_t>(w) * h <= kFullyDecodedPixels;
    std::vector<unsigned char> line(static_cast<size_t>(3) * w + 3);
    // A height of 6400 gives a step of 100 and so 64 lines.
    const int line_step = all_lines ? 1 : std::max(1, h / 64);
    for (int y = 0; y < h; y += line_step) chart.View().DecodeScanLine(line.data(), y, 0, w, 1);

    const int small_w = std::min(w, 64), small_h = std::min(h, 64);
    // In turn: over the top left corner, over the bottom right corner, wholly left of the chart,
    // then the first and last columns.
    for (const wxRect& r : {wxRect(-7, -5, small_w + 14, small_h + 10), wxRect(w - 3, h - 2, 9, 7),
                            wxRect(-20, h / 2, 10, 3), wxRect(0, 0, 1, h), wxRect(w - 1, 0, 1, h)}) {
        // Sized for factor 1, three bytes a pixel, which also leaves room for the coarser factor
        // 3.
        std::vector<unsigned char> bits(static_cast<size_t>(3) * r.width * r.height);
        wxRect rect = r;
        chart.GetChartBits(rect, bits.data(), 1);
        chart.GetChartBits(rect, bits.data(), 3);
    }
    chart.GetThumbnail(32, 24, 1);
    chart.GetThumbnail(32, 24, 3);
    chart.GetThumbnail(200, 200, 1);
    DrawViews(chart);
}
