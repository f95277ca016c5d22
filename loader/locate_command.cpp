// orvik locate CHART LAT LON: the chart pixel of a position, for checking a
// chart's georeference.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "loader/chart_open.h"
#include "loader/commands.h"

namespace {

bool ParseNumber(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(*out);
}

}  // namespace

int RunLocate(CommandContext& c) {
    double lat = 0, lon = 0;
    if (c.args.values.size() != 3 || !ParseNumber(c.args.values[1], &lat) || !ParseNumber(c.args.values[2], &lon)) {
        std::fprintf(stderr, "usage: orvik locate CHART LAT LON   (degrees, south and west negative)\n");
        return 2;
    }
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return 1;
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
