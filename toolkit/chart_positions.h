// Positions of chart pixels, and the check that every line of a chart
// decodes, through a fully opened chart.
#pragma once

#include "tolvar_plugin.h"

// The position of chart pixel (x, y): a view is set up near the chart's
// centre, then at the place found, so that the datum shift and the view's
// own grid belong to that place. False when the chart has no usable
// georeference.
bool ChartPixelPosition(PlugInChartBase& chart, double x, double y, double* lat, double* lon);

// Sets up a view at the chart's native resolution centred at (lat, lon),
// as drawing there would.
PlugIn_ViewPort NativeViewAt(PlugInChartBase& chart, double lat, double lon);

// The number of raster lines that do not decode. The host's pixel request
// says nothing of a failed line; it leaves the line's bytes as they were,
// so each strip is asked for over a known pattern, and a line left at the
// pattern is asked for again over another one.
int CountUndecodableLines(PlugInChartBase& chart);
