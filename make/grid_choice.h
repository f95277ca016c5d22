// The chart's projection and grid for an image.
//
// --projection auto takes, in this order:
// 1. the image's own grid, pixel for pixel, when it already is a north-up
//    grid of square pixels in one of the plug-in's planes on WGS 84 (a
//    World Mercator image; a UTM image, kept in Transverse Mercator on its
//    zone's meridian): no resampling at all;
// 2. Transverse Mercator when any part of the image lies beyond 70 degrees
//    of latitude or the image is at least twice as tall as wide on the
//    ground (Mercator's scale would change too much across it);
// 3. Mercator otherwise.
// A projection given on the command line is kept; its grid is still the
// image's own when the image's grid qualifies.
#pragma once

#include <optional>

#include "make/chart_grid.h"
#include "make/input_image.h"

namespace orvik_make {

struct GridChoice {
    std::optional<ChartGrid> grid;
    bool identity = false;
    // The image's grid against the best north-up square grid in the plane,
    // chart pixels at worst (for the identity test).
    double identity_misfit = 0;
};

// An image's grid counts as the chart's when it is that close to one.
constexpr double kIdentityPixels = 0.05;
// Mercator charts stop short of the poles.
constexpr double kMercatorLatitudeLimit = 85.0;

// Where the image lies: positions of its outline, its centre, and its
// extent on the ground.
struct ImageExtent {
    double centre_lat = 0, centre_lon = 0;
    double south = 0, north = 0, west = 0, east = 0;  // east may exceed 180 across it
    double ground_width = 0, ground_height = 0;       // metres, through the centre
    bool ok = false;
};
ImageExtent MeasureExtent(const InputImage& image);

ChartPlane ChoosePlane(const InputImage& image, const ImageExtent& extent, Projection requested);

// The grid in that plane: the image's own when it qualifies, else north-up
// square pixels of the image's ground size at its centre over the image's
// whole outline. An empty grid when the georeference gives no answer.
GridChoice ChooseGrid(const InputImage& image, const ChartPlane& plane);

}  // namespace orvik_make
