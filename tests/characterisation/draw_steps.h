// Steps that a host takes to draw a chart, each adding what the host sees
// to a case's digest.
#pragma once

#include <cmath>
#include <string>

#include <wx/region.h>

#include "case_digest.h"
#include "plugin_host.h"
#include "test_charts.h"

constexpr int kViewWidth = 90;
constexpr int kViewHeight = 66;

// The valid canvas region, the bitmap of RenderRegionView inside region,
// then the raster scale factor and the source rectangle of the view.
inline void DrawStep(PlugInChartBase& chart, const PlugIn_ViewPort& vp, const wxRegion& region, CaseDigest& d) {
    wxRegion valid;
    chart.GetValidCanvasRegion(vp, &valid);
    d.Line("valid " + RegionText(valid));
    const wxBitmap& bitmap = chart.RenderRegionView(vp, region);
    AddBitmap(d, &bitmap, region);
    const double factor = chart.GetRasterScaleFactor();
    wxRect source;
    chart.ComputeSourceRectangle(vp, &source);
    d.Line("factor " + Num(factor) + " source " + RectText(source));
}

// A source rectangle origin a quarter pixel past a whole chart pixel, so
// that the plug-in's rounding of it does not hang on the fit's last digits.
inline double Origin(double v) { return std::floor(v) + 0.25; }

// The origin of a view of f chart pixels per view pixel centred on the
// chart.
inline double CentredX(const TestChart& t, double f) { return Origin(t.width() / 2 - kViewWidth * f / 2); }
inline double CentredY(const TestChart& t, double f) { return Origin(t.height() / 2 - kViewHeight * f / 2); }

inline std::string ViewText(const PlugIn_ViewPort& vp) {
    return "view " + Num(vp.clat) + " " + Num(vp.clon) + " ppm " + Num(vp.view_scale_ppm) + " size " +
           std::to_string(vp.pix_width) + "x" + std::to_string(vp.pix_height);
}

inline wxRegion FullRegion(int w = kViewWidth, int h = kViewHeight) { return wxRegion(0, 0, w, h); }

// n small rectangles (n <= 26) that do not touch: two to a band of rows.
inline wxRegion Fragmented(int n) {
    wxRegion region;
    for (int i = 0; i < n; i++) region.Union(wxRect(3 + (i % 2) * 45 + (i % 5) * 2, (i / 2) * 5, 6, 2));
    return region;
}
