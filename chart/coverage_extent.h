// Latitude and longitude bounds of a coverage polygon.
#pragma once

#include <vector>

#include "georef/reference_point.h"

struct CoverageBounds {
    float min_lat = 0, max_lat = 0, min_lon = 0, max_lon = 0;
};

// The bounds of table's (latitude, longitude) points. A polygon whose
// longitudes have both signs either straddles the prime meridian or crosses
// 180° (LongitudeSpan tells which), and a chart across 180° gets its western
// longitudes rewritten past 180 in table. False, bounds untouched, when such
// a polygon comes without reference points.
bool ComputeCoverageExtent(std::vector<float>& table, const std::vector<ReferencePoint>& refs,
                           CoverageBounds* bounds);
