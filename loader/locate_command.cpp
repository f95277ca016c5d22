// orvik locate: the chart pixel of a position, or the position of a chart
// pixel, for checking a chart's georeference. The view port is set up at the
// place itself first, so that the datum shift is the one drawing uses there.
#include <cmath>
#include <cstdio>

#include "loader/commands.h"
#include "toolkit/chart_open.h"
#include "toolkit/chart_positions.h"
#include "toolkit/failure.h"
#include "toolkit/json_output.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"

namespace {

// Decimal degrees first, then degrees and minutes in brackets. Nine decimals of a degree of
// latitude are about a tenth of a millimetre, so the printed value adds no visible rounding to the
// chart's own result.
std::string BothForms(double lat, double lon) {
    return fmt::format("{:.9f} {:.9f}", lat, lon) + " (" + FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
           FormatDegreesMinutes(lon, Axis::kLongitude) + ")";
}

// RunLocate comes here with the chart already open and --pixel given; the indexing relies on that
// option holding two numbers.
int LocatePixel(CommandContext& c, PlugInChartBase& chart) {
    const double x = c.args.Numbers("--pixel")[0], y = c.args.Numbers("--pixel")[1];
    double lat = 0, lon = 0;
    if (!ChartPixelPosition(chart, c.loader.query(), x, y, &lat, &lon)) {
        // The message goes to standard output as the answer to the question; the exit code tells a
        // script that there was no position.
        std::fputs((UiUtf8("no position: the chart has no usable georeference") + "\n").c_str(), stdout);
        return kExitFailed;
    }
    if (c.args.Has("--json")) {
        const Json j = {{"x", x}, {"y", y}, {"lat", lat}, {"lon", lon}};
        std::fputs((WriteJson(j) + "\n").c_str(), stdout);
    } else {
        std::fputs((UiFormat("pixel {} {}", JsonNumber(x), JsonNumber(y)) + " -> " + BothForms(lat, lon) + "\n").c_str(),
                   stdout);
    }
    return kExitOk;
}

}  // namespace

int RunLocate(CommandContext& c) {
    const bool by_pixel = c.args.Has("--pixel");
    double lat = 0, lon = 0;
    // With --pixel the coordinates belong to the option, so CHART is the one plain value;
    // otherwise CHART, LAT and LON make three.
    const size_t wanted = by_pixel ? 1 : 3;
    if (c.args.values.size() != wanted)
        return Mistake(UiUtf8(by_pixel ? UI_TEXT("locate --pixel takes one CHART") : UI_TEXT("locate takes CHART LAT LON")),
                       "locate");
    // The position is read and checked before the chart is opened, so a mistyped one is reported
    // without loading anything.
    if (!by_pixel) {
        const std::string given = c.args.values[1] + " " + c.args.values[2];
        if (!ParseAngle(c.args.values[1], Axis::kLatitude, &lat) || !ParseAngle(c.args.values[2], Axis::kLongitude, &lon))
            return Fail(kExitMistake, UiUtf8("not a position (degrees such as -33.8, or 33 48.0 S)") + ": " + given);
        // Longitudes up to 360 let both conventions through: -170 and 190 are each accepted and
        // passed on as given.
        if (std::fabs(lat) > 90 || std::fabs(lon) > 360)
            return Fail(kExitMistake,
                        UiUtf8("no such position (latitude within 90, longitude within 360 degrees)") + ": " + given);
    }
    ChartHandle chart = OpenChart(c, c.args.values[0], 0);
    if (!chart) return kExitFailed;
    if (by_pixel) return LocatePixel(c, *chart);

    // The chart's own conversion with the datum offsets of a view centred
    // at the place, as drawing there uses.
    double x = NAN, y = NAN;
    if (!ChartPositionPixel(*chart, c.loader.query(), lat, lon, &x, &y)) {
        std::fputs((UiUtf8("no position: the chart has no georeference of its own") + "\n").c_str(), stdout);
        return kExitFailed;
    }
    // The far edges are exclusive: in a chart 1000 pixels wide, x = 999.9 is inside and x = 1000
    // is outside. A NaN coordinate fails the comparisons and counts as outside. A position outside
    // the chart is still a result and ends with kExitOk.
    const bool inside = x >= 0 && y >= 0 && x < chart->GetSize_X() && y < chart->GetSize_Y();
    if (c.args.Has("--json")) {
        const Json j = {{"lat", lat}, {"lon", lon}, {"x", x}, {"y", y}, {"inside", inside}};
        std::fputs((WriteJson(j) + "\n").c_str(), stdout);
    } else {
        std::fputs((BothForms(lat, lon) + " -> " + UiFormat("pixel {:.3f} {:.3f}", x, y) + " (" +
                    UiUtf8(inside ? UI_TEXT("inside the chart") : UI_TEXT("outside the chart")) + ")\n")
                       .c_str(),
                   stdout);
    }
    return kExitOk;
}

ORVIK_COMMAND(locate, RunLocate)
