// The georeference the export writes for a chart, built from the chart's own
// conversions, and how far it is from them at the reference points.
#pragma once

#include <string>

#include "export/geotiff_file.h"
#include "toolkit/chart_locator.h"

// Charts drawn through the internal solution: the chart's plane and an
// affine fit of the chart's own pixel -> WGS 84 conversion on a grid, moved
// into that plane (each grid point with the datum offsets of a view there).
// Header polynomials and Polyconic charts: ground control points on a grid,
// from the same conversion.
orvik_export::GeoTiffGeoreference BuildGeoTiffGeoreference(const ChartLocator& chart);

// The largest distance, in metres, between the position the written
// georeference gives the pixel of a reference point and the one the chart's
// own conversion gives it (with the datum offsets of a view there; ground
// control points: interpolated bilinearly between them). Negative when the
// chart has no reference points.
double LargestReferenceDifference(const ChartLocator& chart, const orvik_export::GeoTiffGeoreference& georef);

// "Mercator plane, central meridian ..., ..." for the command's report.
std::string DescribeGeoreference(const orvik_export::GeoTiffGeoreference& georef);
