// The view a command draws or inspects: centre, scale, size and colour
// scheme, from the command line, defaults taken from the chart.
#pragma once

#include <string>

#include "loader/arguments.h"
#include "tolvar_plugin.h"

struct ViewOptions {
    PlugIn_ViewPort vp;
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
};

// The largest views and thumbnails the commands make: a view of 8192 x 8192
// is 200 MB of pixels, about what one request should take.
constexpr int kMaxViewSide = 8192;
constexpr int kMaxThumbSide = 4096;

// Parses "WxH"; false when it is not two positive integers of at most
// max_side.
bool ParseSize(const std::string& text, int* width, int* height, int max_side = kMaxViewSide);
// "--size takes WxH, each at most N".
std::string SizeLimitText(int max_side);
// Parses comma-separated integers (negative ones included).
bool ParseInts(const std::string& text, int* values, int count);
bool ParseDouble(const std::string& text, double* out);
// "day", "dusk", "night" or "rgb" (also the numbers 0 to 3).
bool ParseScheme(const std::string& text, int* scheme);

// Builds the view from --lat, --lon, --ppm, --scale 1:N, --size, --scheme.
// On an error prints it and returns false.
bool ReadViewOptions(const Arguments& args, PlugInChartBase& chart, int default_width, int default_height,
                     ViewOptions* out);
