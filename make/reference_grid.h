// The reference points of a made chart.
//
// The plug-in fits an affine map between the reference points' pixels and
// their projected positions, and the grid is affine in that plane, so
// three exact points would reproduce it. What is not exact is the header:
// its latitudes and longitudes are read in single precision, up to 0.85 m
// off at 180 degrees of longitude and 0.42 m beyond 64 degrees of latitude,
// which is more than half a pixel on a large-scale chart (a 3 x 3 grid on a
// harbour chart of half-metre pixels near 180 degrees is placed a whole
// pixel off). So each point of an n x n grid over the whole raster is moved,
// within kSearch pixels of its place, to the pixel whose position single
// precision holds best (a few centimetres off; the points of the border
// move inwards by at most 0.4 % of the raster, so that the points still
// span the chart and its coverage), and the plug-in's
// fit is then predicted from those rounded numbers (its least squares, its
// projection formulas in single precision for Transverse Mercator, its move
// of negative longitudes by a turn across 180 degrees, also in single
// precision). n is the smallest of 5, 9 and 17 whose predicted error stays
// within kTargetPixels over the whole chart: at least 25 points, so that no
// corner rests on one point alone.
#pragma once

#include <vector>

#include "make/chart_grid.h"
#include "writer/chart_writer.h"

namespace orvik_make {

struct ReferenceChoice {
    std::vector<orvik::writer::ReferencePoint> points;
    double predicted_pixels = 0;  // the plug-in's fit against the grid, at worst
};

constexpr int kSearch = 16;
constexpr double kTargetPixels = 0.02;

// n x n points, each at the pixel of its search window that single
// precision holds best (careful) or at its place (not careful).
std::vector<orvik::writer::ReferencePoint> ReferenceGridPoints(const ChartGrid& grid, int n, bool careful);
// The largest distance, in chart pixels, between the grid and what the
// plug-in's fit of these points makes of it, both ways (pixel to plane and
// plane to pixel), at the corners, edges and centre.
double PredictedFitError(const ChartGrid& grid, const std::vector<orvik::writer::ReferencePoint>& points);
ReferenceChoice ChooseReferencePoints(const ChartGrid& grid);

}  // namespace orvik_make
