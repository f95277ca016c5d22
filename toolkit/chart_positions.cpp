#include "toolkit/chart_positions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/chart_report.h"

namespace {
constexpr size_t kStripBytes = 8 << 20;

bool RowIs(const unsigned char* row, size_t bytes, unsigned char value) {
    for (size_t i = 0; i < bytes; i++)
        if (row[i] != value) return false;
    return true;
}
}  // namespace

bool ChartPixelPosition(const PlugInChartBase& chart, const ChartQuery& query, double x, double y, double* lat,
                        double* lon) {
    double a = NAN, b = NAN;
    if (!query.pixel_to_position || !std::isfinite(x) || !std::isfinite(y) || !query.pixel_to_position(&chart, x, y, &a, &b))
        return false;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    *lat = a;
    *lon = b;
    return true;
}

bool ChartPositionPixel(const PlugInChartBase& chart, const ChartQuery& query, double lat, double lon, double* x,
                        double* y) {
    double a = NAN, b = NAN;
    if (!query.position_to_pixel || !query.position_to_pixel(&chart, lat, lon, &a, &b)) return false;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    *x = a;
    *y = b;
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
