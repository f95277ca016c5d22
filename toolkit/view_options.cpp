/*
 * Fills a viewport with defaults from the chart's extent and native resolution, then replaces
 * parts of it with the options given. The checks run after the defaults, and the fields derived
 * from scale and size are set last. When it returns false, the output may already be partly
 * filled.
 */
#include "toolkit/view_options.h"

#include "toolkit/chart_report.h"
#include "toolkit/failure.h"
#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"

std::string SizeLimitText(int max_side) { return UiFormat("--size takes WxH, each from 1 to {}", max_side); }

bool ReadViewOptions(const CommandLine& args, PlugInChartBase& chart, int default_width, int default_height,
                     ViewOptions* out) {
    PlugIn_ViewPort& vp = out->vp;
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    vp.clat = (extent.SLAT + extent.NLAT) / 2;
    vp.clon = orvik_geodesy::WrapLongitude((extent.WLON + extent.ELON) / 2);
    vp.view_scale_ppm = NativeResolution(chart);
    vp.pix_width = default_width;
    vp.pix_height = default_height;
    vp.rotation = 0;
    vp.skew = 0;
    vp.bValid = true;

    auto fail = [](const std::string& what) {
        Fail(kExitMistake, what);
        return false;
    };
    if (args.Has("--lat")) vp.clat = args.Number("--lat");
    if (args.Has("--lon")) vp.clon = args.Number("--lon");
    if (vp.clat < -90 || vp.clat > 90) return fail(UiUtf8("--lat must lie between -90 and 90"));
    // Both options set the same field, so neither could win without silently dropping the other.
    if (args.Has("--ppm") && args.Has("--scale")) return fail(UiUtf8("give --ppm or --scale, not both"));
    if (args.Has("--ppm")) vp.view_scale_ppm = args.Number("--ppm");
    if (args.Has("--scale")) vp.view_scale_ppm = kDisplayPixelsPerMetre / args.Number("--scale");
    if (args.Has("--size")) {
        vp.pix_width = args.First("--size");
        vp.pix_height = args.Second("--size");
    }
    if (args.Has("--scheme")) out->scheme = args.First("--scheme");
    // The inverse of the --scale formula, so --scale 25000 gives 25000 back, within float
    // rounding. It must follow the overrides, as must the rectangle below.
    vp.chart_scale = static_cast<float>(kDisplayPixelsPerMetre / vp.view_scale_ppm);
    vp.rv_rect = wxRect(0, 0, vp.pix_width, vp.pix_height);
    return true;
}
