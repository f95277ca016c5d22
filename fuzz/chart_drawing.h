// Drawing an open chart every way the host does, for the fuzz targets.
#pragma once

class ChartOrvik;
struct PlugIn_ViewPort;

// A valid view of width x height pixels centred on the chart's extent, at
// view_scale_ppm view pixels a metre.
PlugIn_ViewPort CentredView(ChartOrvik& chart, int width, int height, double view_scale_ppm);

// Raw pixels of rectangles across the edges and of one-pixel strips across
// the whole height, thumbnails (a small one and the host's 200 x 200), and
// views below, at and above the native resolution with pans and damaged
// regions, and one view of the whole chart. Every line is decoded too when
// the raster is small; large ones are sampled.
void DrawLikeTheHost(ChartOrvik& chart);
