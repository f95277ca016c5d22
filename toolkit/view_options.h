// The view a command draws or inspects: centre, scale, size and colour
// scheme, from the command line, defaults taken from the chart.
#pragma once

#include <string>

#include "toolkit/command_line.h"
#include "tolvar_plugin.h"

struct ViewOptions {
    PlugIn_ViewPort vp;
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
};

// The largest views and thumbnails the commands make: a view of 8192 x 8192
// is 200 MB of pixels, about what one request should take.
constexpr int kMaxViewSide = 8192;
constexpr int kMaxThumbSide = 4096;

// "--size takes WxH, each from 1 to N".
std::string SizeLimitText(int max_side);

// Builds the view from --lat, --lon, --ppm, --scale 1:N, --size, --scheme
// (their values already read by the command line). On an error prints it
// and returns false.
bool ReadViewOptions(const CommandLine& args, PlugInChartBase& chart, int default_width, int default_height,
                     ViewOptions* out);
