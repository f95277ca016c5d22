// orvik locate: the chart pixel of a position, or the position of a chart
// pixel, for checking a chart's georeference. The view port is set up at the
// place itself first, so that the datum shift is the one drawing uses there.
#include <cmath>
#include <cstdio>

#include "loader/chart_access.h"
#include "loader/chart_open.h"
#include "loader/chart_report.h"
#include "loader/commands.h"
#include "loader/view_options.h"

namespace {

constexpr int kLocateViewSize = 1000;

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

int LocatePixel(CommandContext& c, PlugInChartBase& chart) {
    int pixel[2] = {0, 0};
    if (!ParseInts(c.args.Get("--pixel"), pixel, 2)) {
        std::fprintf(stderr, "orvik: --pixel takes X,Y\n");
        return 2;
    }
    ChartOrvik* orvik = AsOrvikChart(&chart);
    if (!orvik) {
        std::fprintf(stderr, "orvik: the chart is not of the plug-in's class\n");
        return 1;
    }
    // First near the chart's centre, then at the place found, so that the
    // datum shift and the view's own grid belong to that place.
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    double lat = (extent.SLAT + extent.NLAT) / 2, lon = (extent.WLON + extent.ELON) / 2;
    for (int pass = 0; pass < 2; pass++) {
        PlugIn_ViewPort vp = NativeViewAt(chart, lat, lon);
        const wxRect& source = orvik->m_source_rect;
        orvik->viewpix_to_latlong(vp, pixel[0] - source.x, pixel[1] - source.y, &lat, &lon);
        if (!std::isfinite(lat) || !std::isfinite(lon)) {
            std::printf("no position: the chart has no usable georeference\n");
            return 1;
        }
    }
    if (c.args.Has("--json"))
        std::printf("{\"x\": %d, \"y\": %d, \"lat\": %.9f, \"lon\": %.9f}\n", pixel[0], pixel[1], lat, lon);
    else
        std::printf("pixel %d %d -> %.9f %.9f\n", pixel[0], pixel[1], lat, lon);
    return 0;
}

}  // namespace

int RunLocate(CommandContext& c) {
    const bool by_pixel = c.args.Has("--pixel");
    double lat = 0, lon = 0;
    const size_t wanted = by_pixel ? 1 : 3;
    if (c.args.values.size() != wanted ||
        (!by_pixel && (!ParseDouble(c.args.values[1], &lat) || !ParseDouble(c.args.values[2], &lon)))) {
        std::fprintf(stderr,
                     "usage: orvik locate CHART LAT LON   (degrees, south and west negative)\n"
                     "       orvik locate CHART --pixel X,Y\n");
        return 2;
    }
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return 1;
    if (by_pixel) return LocatePixel(c, *chart);

    NativeViewAt(*chart, lat, lon);
    // A chart with no georeference of its own writes nothing here.
    double x = NAN, y = NAN;
    chart->latlong_to_chartpix(lat, lon, x, y);
    if (std::isnan(x) || std::isnan(y)) {
        std::printf("no position: the chart has no georeference of its own\n");
        return 1;
    }
    const bool inside = x >= 0 && y >= 0 && x < chart->GetSize_X() && y < chart->GetSize_Y();
    if (c.args.Has("--json")) {
        std::printf("{\"lat\": %.9g, \"lon\": %.9g, \"x\": %.6f, \"y\": %.6f, \"inside\": %s}\n", lat, lon, x, y,
                    inside ? "true" : "false");
    } else {
        std::printf("%.9g %.9g -> pixel %.3f %.3f (%s the chart)\n", lat, lon, x, y, inside ? "inside" : "outside");
    }
    return 0;
}
