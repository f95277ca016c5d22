/*
 * Wraps the chart query's conversions so that they yield either two finite numbers or false, and
 * counts the raster lines that fail to decode. The three conversions share one pattern: the query
 * writes to local values, and the caller's variables are set only once both have passed the check.
 * A query function that is null counts as no answer.
 */
#include "toolkit/chart_positions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/chart_report.h"
#include "toolkit/chart_rows.h"

namespace {
constexpr size_t kStripBytes = 8 << 20;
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

bool ViewPixelToPosition(const PlugInChartBase& chart, const ChartQuery& query, const PlugIn_ViewPort& vp, int x,
                         int y, double* lat, double* lon) {
    double a = NAN, b = NAN;
    if (!query.view_pixel_to_position || !query.view_pixel_to_position(&chart, &vp, x, y, &a, &b)) return false;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    *lat = a;
    *lon = b;
    return true;
}

int CountUndecodableLines(PlugInChartBase& chart) {
    const int width = chart.GetSize_X(), height = chart.GetSize_Y();
    // Zero is also the answer for a chart that has no size or is not ready to render, so it does
    // not by itself show that lines were read.
    if (width <= 0 || height <= 0 || !chart.IsReadyToRender()) return 0;
    const size_t row_bytes = static_cast<size_t>(3) * width;
    // As many whole rows as fit the strip: at width 10000 a row takes 30000 bytes, and 8388608 /
    // 30000 gives 279 rows. The clamp keeps at least one row for a very wide chart and no more
    // than the height.
    const int rows = static_cast<int>(std::clamp<size_t>(kStripBytes / row_bytes, 1, static_cast<size_t>(height)));
    std::vector<uint8_t> strip(row_bytes * rows);
    ChartRows reader(chart);
    // The pixels are overwritten strip after strip; only the count matters, and it builds up in
    // the one reader used for them all. The last strip may be shorter.
    for (int y0 = 0; y0 < height; y0 += rows) reader.Read(0, y0, width, std::min(rows, height - y0), strip.data());
    return reader.unreadable_count();
}
