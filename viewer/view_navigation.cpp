#include "viewer/view_navigation.h"

#include <algorithm>
#include <cmath>

#include "toolkit/chart_positions.h"
#include "toolkit/chart_report.h"
#include "toolkit/geodesy.h"

PlugIn_ViewPort PannedView(const PlugInChartBase& chart, const ChartQuery* query, const PlugIn_ViewPort& vp, int dx,
                           int dy) {
    PlugIn_ViewPort proposed = vp;
    double lat = NAN, lon = NAN;
    // A position the chart cannot convert must not become the centre.
    if (!query || !ViewPixelToPosition(chart, *query, vp, vp.pix_width / 2 - dx, vp.pix_height / 2 - dy, &lat, &lon) ||
        lat < -90 || lat > 90)
        return proposed;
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

double SmallestPreferredPPM(PlugInChartBase& chart) { return chart.GetNearestPreferredScalePPM(1e-300); }

WholeChartScale WholeChartPPM(PlugInChartBase& chart, int width, int height, double display_ppm) {
    WholeChartScale s;
    const double native = NativeResolution(chart);
    // At the native resolution a chart pixel is a view pixel.
    const double fit = std::max(static_cast<double>(chart.GetSize_X()) / std::max(1, width),
                                static_cast<double>(chart.GetSize_Y()) / std::max(1, height));
    s.ppm = fit > 0 ? native / fit : native;
    const double largest = display_ppm / chart.GetNormalScaleMin(display_ppm, true);
    const double normal_smallest = display_ppm / chart.GetNormalScaleMax(display_ppm, width);
    const double smallest = SmallestPreferredPPM(chart);
    if (std::isfinite(largest) && s.ppm > largest) s.ppm = largest;
    if (std::isfinite(smallest) && smallest > 0 && s.ppm < smallest) {
        s.ppm = smallest;
        s.fits = false;
    }
    s.past_normal = std::isfinite(normal_smallest) && s.ppm < normal_smallest * (1 - 1e-9);
    return s;
}

PlugIn_ViewPort WholeChartView(PlugInChartBase& chart, const ChartQuery* query, const PlugIn_ViewPort& vp,
                               double display_ppm) {
    PlugIn_ViewPort home = vp;
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    home.clat = (extent.SLAT + extent.NLAT) / 2;
    home.clon = orvik_geodesy::WrapLongitude((extent.WLON + extent.ELON) / 2);
    // The extent's middle is not the raster's on a skewed or irregular
    // chart: the raster's middle (between its outer edges) is.
    double lat = 0, lon = 0;
    if (query && ChartPixelPosition(chart, *query, chart.GetSize_X() / 2.0 - 0.5, chart.GetSize_Y() / 2.0 - 0.5, &lat,
                                    &lon) &&
        lat >= -90 && lat <= 90) {
        home.clat = lat;
        home.clon = orvik_geodesy::WrapLongitude(lon);
    }
    SetViewScale(&home, WholeChartPPM(chart, vp.pix_width, vp.pix_height, display_ppm).ppm, display_ppm);
    return home;
}

double ZoomedScalePPM(PlugInChartBase& chart, const PlugIn_ViewPort& vp, bool in, double display_ppm) {
    const double target = in ? vp.view_scale_ppm * 2 : vp.view_scale_ppm / 2;
    const double ppm = chart.GetNearestPreferredScalePPM(target);
    if (WithinNormalScales(chart, ppm, vp.pix_width, display_ppm)) return ppm;
    // Out past the normal scales while the whole chart is not yet in view,
    // down to the smallest scale the chart's policy has.
    if (!in && ppm < vp.view_scale_ppm && ppm >= SmallestPreferredPPM(chart) * (1 - 1e-9) &&
        vp.view_scale_ppm > WholeChartPPM(chart, vp.pix_width, vp.pix_height, display_ppm).ppm * (1 + 1e-9))
        return ppm;
    return vp.view_scale_ppm;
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
