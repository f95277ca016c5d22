#include "toolkit/chart_positions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/chart_access.h"
#include "toolkit/chart_report.h"

namespace {
constexpr int kLocateViewSize = 1000;
constexpr size_t kStripBytes = 8 << 20;

bool RowIs(const unsigned char* row, size_t bytes, unsigned char value) {
    for (size_t i = 0; i < bytes; i++)
        if (row[i] != value) return false;
    return true;
}
}  // namespace

PlugIn_ViewPort NativeViewAt(PlugInChartBase& chart, double lat, double lon) {
    PlugIn_ViewPort vp;
    vp.clat = lat;
    vp.clon = lon;
    vp.view_scale_ppm = NativeResolution(chart);
    vp.pix_width = kLocateViewSize;
    vp.pix_height = kLocateViewSize;
    vp.bValid = true;
    wxRegion valid;
    chart.GetValidCanvasRegion(vp, &valid);
    return vp;
}

bool ChartPixelPosition(PlugInChartBase& chart, double x, double y, double* lat_out, double* lon_out) {
    ChartOrvik* orvik = AsOrvikChart(&chart);
    if (!orvik || !chart.IsReadyToRender()) return false;
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    double lat = (extent.SLAT + extent.NLAT) / 2, lon = (extent.WLON + extent.ELON) / 2;
    for (int pass = 0; pass < 2; pass++) {
        PlugIn_ViewPort vp = NativeViewAt(chart, lat, lon);
        const wxRect& source = orvik->View().SourceRect();
        orvik->viewpix_to_latlong(vp, static_cast<int>(std::lround(x)) - source.x,
                                  static_cast<int>(std::lround(y)) - source.y, &lat, &lon);
        if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
    }
    *lat_out = lat;
    *lon_out = lon;
    return true;
}

int CountUndecodableLines(PlugInChartBase& chart) {
    const int width = chart.GetSize_X(), height = chart.GetSize_Y();
    if (width <= 0 || height <= 0 || !chart.IsReadyToRender()) return 0;
    const size_t row_bytes = static_cast<size_t>(3) * width;
    const int rows = static_cast<int>(std::clamp<size_t>(kStripBytes / row_bytes, 1, static_cast<size_t>(height)));
    std::vector<unsigned char> strip(row_bytes * rows);
    int failed = 0;
    for (int y0 = 0; y0 < height; y0 += rows) {
        const int n = std::min(rows, height - y0);
        std::memset(strip.data(), 0x5A, row_bytes * n);
        wxRect rect(0, y0, width, n);
        chart.GetChartBits(rect, strip.data(), 1);
        for (int r = 0; r < n; r++) {
            unsigned char* row = strip.data() + row_bytes * r;
            if (!RowIs(row, row_bytes, 0x5A)) continue;
            // A line of that very colour, or one left alone: ask again.
            std::memset(row, 0xA5, row_bytes);
            wxRect line(0, y0 + r, width, 1);
            chart.GetChartBits(line, row, 1);
            if (RowIs(row, row_bytes, 0xA5)) failed++;
        }
    }
    return failed;
}
