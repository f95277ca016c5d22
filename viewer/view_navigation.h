// How the viewer moves and scales its view port, in terms of the chart's own
// answers: the conversions for a drag, the preferred scales for a zoom step.
#pragma once

#include "toolkit/plugin_loader.h"
#include "tolvar_plugin.h"

// The view port after the pointer dragged the chart by (dx, dy) view pixels:
// the point that was under the pointer stays under it, so the new centre is
// the position of the view pixel (dx, dy) away from the centre, against the
// drag, through the chart query's view conversion (query; null: none).
// Returns the current view port unchanged when the chart cannot convert
// view pixels.
PlugIn_ViewPort PannedView(const PlugInChartBase& chart, const ChartQuery* query, const PlugIn_ViewPort& vp, int dx,
                           int dy);

// The smallest scale the chart can be drawn at as its scale policy says: its
// preferred scale for a target far below any chart's (128 chart pixels to a
// view pixel for this plug-in).
double SmallestPreferredPPM(PlugInChartBase& chart);

// The whole chart in a view of width x height pixels: the scale at which the
// raster just fits, kept within the smallest preferred scale and the
// chart's largest normal scale. fits: false when even the smallest
// preferred scale cannot show it all; past_normal: true when it is smaller
// than the chart's normal scales.
struct WholeChartScale {
    double ppm = 0;
    bool fits = true;
    bool past_normal = false;
};
WholeChartScale WholeChartPPM(PlugInChartBase& chart, int width, int height, double display_ppm);

// Home: the view port vp (its size kept) at the whole chart's scale, centred
// on the raster's middle through the chart's own conversion (query; null:
// the extent's middle).
PlugIn_ViewPort WholeChartView(PlugInChartBase& chart, const ChartQuery* query, const PlugIn_ViewPort& vp,
                               double display_ppm);

// One zoom step: the chart's preferred scale nearest to twice (in) or half
// (out) the current one, when its scale denominator on a display of
// display_ppm pixels per metre stays within the chart's normal range, or,
// zooming out, while the whole chart is not yet in view (down to the
// smallest preferred scale); otherwise the current scale.
double ZoomedScalePPM(PlugInChartBase& chart, const PlugIn_ViewPort& vp, bool in, double display_ppm);

// Whether a scale of ppm view pixels per metre lies within the chart's
// normal scale range (denominators) on that display.
bool WithinNormalScales(PlugInChartBase& chart, double ppm, int view_width, double display_ppm);

// The view port with its size, visible rectangle and 1:N scale kept in step.
void SetViewSize(PlugIn_ViewPort* vp, int width, int height);
void SetViewScale(PlugIn_ViewPort* vp, double ppm, double display_ppm);
