/*
 * Turns command-line text into a view. The parsers accept a whole string or refuse it, and
 * ReadViewOptions applies them on top of defaults computed from the chart, so an absent option
 * leaves the chart's value in place. The checks run in sequence, and the first failure ends the
 * work with one message on stderr. The scale number and the view rectangle are derived last, from
 * values the options may have changed.
 */
#include "loader/view_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "loader/chart_report.h"
#include "loader/ui_text.h"

bool ParseDouble(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    // *out is written even when this fails: "12abc" leaves 12 there but is refused for the text
    // behind it. isfinite refuses "inf", "nan" and numbers too large for a double.
    return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(*out);
}

std::string SizeLimitText(int max_side) {
    char text[128];
    // The translated text is itself the format, so each translation has to keep exactly one %d.
    std::snprintf(text, sizeof text, UiUtf8("--size takes WxH, each from 1 to %d").c_str(), max_side);
    return text;
}

bool ParseSize(const std::string& text, int* width, int* height, int max_side) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    // For "800x600" the width must end at index 3, where the x stands. "x600" passes here, since
    // nothing was read and the x is at index 0, and is refused below as width 0.
    if (end != text.c_str() + x) return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + x + 1) return false;
    if (w <= 0 || h <= 0 || w > max_side || h > max_side) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool ParseInts(const std::string& text, int* values, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; i++) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // strtol clamps on overflow, so this bound catches such numbers too, and the cast to int
        // loses nothing.
        if (end == p || v < -1000000000L || v > 1000000000L) return false;
        values[i] = static_cast<int>(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            p++;
        }
    }
    return *p == '\0';
}

bool ParseScheme(const std::string& text, int* scheme) {
    if (text == "rgb" || text == "0") *scheme = PI_GLOBAL_COLOR_SCHEME_RGB;
    else if (text == "day" || text == "1") *scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    else if (text == "dusk" || text == "2") *scheme = PI_GLOBAL_COLOR_SCHEME_DUSK;
    else if (text == "night" || text == "3") *scheme = PI_GLOBAL_COLOR_SCHEME_NIGHT;
    else return false;
    return true;
}

bool ReadViewOptions(const Arguments& args, PlugInChartBase& chart, int default_width, int default_height,
                     ViewOptions* out) {
    PlugIn_ViewPort& vp = out->vp;
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    vp.clat = (extent.SLAT + extent.NLAT) / 2;
    vp.clon = (extent.WLON + extent.ELON) / 2;
    // An extent from 175 to 195 has its middle at 185, which becomes -175.
    if (vp.clon > 180) vp.clon -= 360;
    vp.view_scale_ppm = NativeResolution(chart);
    vp.pix_width = default_width;
    vp.pix_height = default_height;
    vp.rotation = 0;
    vp.skew = 0;
    vp.bValid = true;

    auto fail = [](const std::string& what) {
        std::fprintf(stderr, "orvik: %s\n", what.c_str());
        return false;
    };
    if (args.Has("--lat") && !ParseDouble(args.Get("--lat"), &vp.clat)) return fail(UiUtf8("--lat takes degrees"));
    if (args.Has("--lon") && !ParseDouble(args.Get("--lon"), &vp.clon)) return fail(UiUtf8("--lon takes degrees"));
    if (vp.clat < -90 || vp.clat > 90) return fail(UiUtf8("--lat must lie between -90 and 90"));
    if (args.Has("--ppm") && args.Has("--scale")) return fail(UiUtf8("give --ppm or --scale, not both"));
    if (args.Has("--ppm") && (!ParseDouble(args.Get("--ppm"), &vp.view_scale_ppm) || vp.view_scale_ppm <= 0))
        return fail(UiUtf8("--ppm takes a positive number of view pixels per metre"));
    if (args.Has("--scale")) {
        std::string text = args.Get("--scale");
        // Both "1:25000" and "25000" give 25000; "1:" alone leaves an empty text, which
        // ParseDouble refuses.
        if (text.rfind("1:", 0) == 0) text = text.substr(2);
        double denominator = 0;
        if (!ParseDouble(text, &denominator) || denominator <= 0) return fail(UiUtf8("--scale takes 1:N"));
        vp.view_scale_ppm = kDisplayPixelsPerMetre / denominator;
    }
    if (args.Has("--size") && !ParseSize(args.Get("--size"), &vp.pix_width, &vp.pix_height))
        return fail(SizeLimitText(kMaxViewSide));
    if (args.Has("--scheme") && !ParseScheme(args.Get("--scheme"), &out->scheme))
        return fail(UiUtf8("--scheme takes day, dusk or night"));
    vp.chart_scale = static_cast<float>(kDisplayPixelsPerMetre / vp.view_scale_ppm);
    vp.rv_rect = wxRect(0, 0, vp.pix_width, vp.pix_height);
    return true;
}
