#include "viewer/view_navigation.h"

#include <cmath>

#include "toolkit/chart_access.h"

PlugIn_ViewPort PannedView(ChartOrvik* chart, const PlugIn_ViewPort& vp, int dx, int dy) {
    PlugIn_ViewPort proposed = vp;
    if (!chart) return proposed;
    double lat = vp.clat, lon = vp.clon;
    chart->viewpix_to_latlong(vp, vp.pix_width / 2 - dx, vp.pix_height / 2 - dy, &lat, &lon);
    // A position the chart cannot convert must not become the centre.
    if (!std::isfinite(lat) || !std::isfinite(lon) || lat < -90 || lat > 90) return proposed;
    proposed.clat = lat;
    proposed.clon = lon;
    return proposed;
}

bool WithinNormalScales(PlugInChartBase& chart, double ppm, int view_width, double display_ppm) {
    if (!(ppm > 0) || !std::isfinite(ppm)) return false;
    const double denominator = display_ppm / ppm;
    const double smallest = chart.GetNormalScaleMin(display_ppm, true);
    const double largest = chart.GetNormalScaleMax(display_ppm, view_width);
    // The range's ends are products of the same numbers; allow their rounding.
    return denominator >= smallest * (1 - 1e-9) && denominator <= largest * (1 + 1e-9);
}

double ZoomedScalePPM(PlugInChartBase& chart, const PlugIn_ViewPort& vp, bool in, double display_ppm) {
    const double target = in ? vp.view_scale_ppm * 2 : vp.view_scale_ppm / 2;
    const double ppm = chart.GetNearestPreferredScalePPM(target);
    return WithinNormalScales(chart, ppm, vp.pix_width, display_ppm) ? ppm : vp.view_scale_ppm;
}

void SetViewSize(PlugIn_ViewPort* vp, int width, int height) {
    vp->pix_width = width;
    vp->pix_height = height;
    vp->rv_rect = wxRect(0, 0, width, height);
}

void SetViewScale(PlugIn_ViewPort* vp, double ppm, double display_ppm) {
    vp->view_scale_ppm = ppm;
    vp->chart_scale = static_cast<float>(display_ppm / ppm);
}
