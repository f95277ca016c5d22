// orvik locate: the chart pixel of a position, or the position of a chart
// pixel, for checking a chart's georeference. The view port is set up at the
// place itself first, so that the datum shift is the one drawing uses there.
#include <cmath>
#include <cstdio>

#include "loader/chart_open.h"
#include "loader/chart_positions.h"
#include "loader/commands.h"
#include "loader/position_text.h"
#include "loader/ui_text.h"
#include "loader/view_options.h"

namespace {

std::string BothForms(double lat, double lon) {
    char decimal[64];
    std::snprintf(decimal, sizeof decimal, "%.9f %.9f", lat, lon);
    return std::string(decimal) + " (" + FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
           FormatDegreesMinutes(lon, Axis::kLongitude) + ")";
}

int LocatePixel(CommandContext& c, PlugInChartBase& chart) {
    int pixel[2] = {0, 0};
    if (!ParseInts(c.args.Get("--pixel"), pixel, 2)) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("--pixel takes X,Y").c_str());
        return 2;
    }
    double lat = 0, lon = 0;
    if (!ChartPixelPosition(chart, pixel[0], pixel[1], &lat, &lon)) {
        std::printf("%s\n", UiUtf8("no position: the chart has no usable georeference").c_str());
        return 1;
    }
    if (c.args.Has("--json"))
        std::printf("{\"x\": %d, \"y\": %d, \"lat\": %.9f, \"lon\": %.9f}\n", pixel[0], pixel[1], lat, lon);
    else
        std::printf("pixel %d %d -> %s\n", pixel[0], pixel[1], BothForms(lat, lon).c_str());
    return 0;
}

}  // namespace

int RunLocate(CommandContext& c) {
    const bool by_pixel = c.args.Has("--pixel");
    double lat = 0, lon = 0;
    const size_t wanted = by_pixel ? 1 : 3;
    if (c.args.values.size() != wanted) {
        std::fprintf(stderr, "orvik: %s (see orvik locate --help)\n",
                     UiUtf8(by_pixel ? UI_TEXT("locate --pixel takes one CHART") : UI_TEXT("locate takes CHART LAT LON")).c_str());
        return 2;
    }
    if (!by_pixel) {
        if (!ParseAngle(c.args.values[1], Axis::kLatitude, &lat) ||
            !ParseAngle(c.args.values[2], Axis::kLongitude, &lon)) {
            std::fprintf(stderr, "orvik: %s: %s %s\n",
                         UiUtf8("not a position (degrees such as -33.8, or 33 48.0 S)").c_str(),
                         c.args.values[1].c_str(), c.args.values[2].c_str());
            return 2;
        }
        if (std::fabs(lat) > 90 || std::fabs(lon) > 360) {
            std::fprintf(stderr, "orvik: %s: %s %s\n",
                         UiUtf8("no such position (latitude within 90, longitude within 360 degrees)").c_str(),
                         c.args.values[1].c_str(), c.args.values[2].c_str());
            return 2;
        }
    }
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return 1;
    if (by_pixel) return LocatePixel(c, *chart);

    NativeViewAt(*chart, lat, lon);
    // A chart with no georeference of its own writes nothing here.
    double x = NAN, y = NAN;
    chart->latlong_to_chartpix(lat, lon, x, y);
    if (std::isnan(x) || std::isnan(y)) {
        std::printf("%s\n", UiUtf8("no position: the chart has no georeference of its own").c_str());
        return 1;
    }
    const bool inside = x >= 0 && y >= 0 && x < chart->GetSize_X() && y < chart->GetSize_Y();
    if (c.args.Has("--json")) {
        std::printf("{\"lat\": %.9g, \"lon\": %.9g, \"x\": %.6f, \"y\": %.6f, \"inside\": %s}\n", lat, lon, x, y,
                    inside ? "true" : "false");
    } else {
        std::printf("%s -> pixel %.3f %.3f (%s)\n", BothForms(lat, lon).c_str(), x, y,
                    UiUtf8(inside ? UI_TEXT("inside the chart") : UI_TEXT("outside the chart")).c_str());
    }
    return 0;
}
