// Positions of chart pixels, and the check that every line of a chart
// decodes, through a fully opened chart.
#pragma once

#include "toolkit/plugin_loader.h"
#include "tolvar_plugin.h"

// The WGS 84 position of chart pixel (x, y), fractional with whole numbers
// at pixel centres, through the plug-in's chart query: the exact inverse of
// the chart's own conversion, with the datum offsets of a view centred at
// that place. False when the chart has no georeference of its own.
bool ChartPixelPosition(const PlugInChartBase& chart, const ChartQuery& query, double x, double y, double* lat,
                        double* lon);
// The chart pixel of a WGS 84 position, the same way (the conversion that
// places every view drawn there).
bool ChartPositionPixel(const PlugInChartBase& chart, const ChartQuery& query, double lat, double lon, double* x,
                        double* y);

// The WGS 84 position shown at view pixel (x, y) of the view vp, through
// the chart query: the chart's own conversion for that view as drawing it
// sets it up (whatever view was drawn last). False when the plug-in has no
// such conversion or gives no finite position.
bool ViewPixelToPosition(const PlugInChartBase& chart, const ChartQuery& query, const PlugIn_ViewPort& vp, int x,
                         int y, double* lat, double* lon);

// The number of raster lines that do not decode, read strip by strip
// through ChartRows (toolkit/chart_rows.h).
int CountUndecodableLines(PlugInChartBase& chart);
