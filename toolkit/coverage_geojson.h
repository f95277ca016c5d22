// Coverage polygons as GeoJSON geometry (RFC 7946): positions [lon, lat],
// rings closed and counter-clockwise, and a polygon that crosses the 180th
// meridian split there into the parts east and west of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/json_output.h"

using LonLat = std::pair<double, double>;
using Ring = std::vector<LonLat>;

// The polygon of (lat, lon) points as one or more closed counter-clockwise
// rings with longitudes within [-180, 180]: a ring that runs past 180 or
// -180 is cut at every crossing (one that winds round the world more than
// four times gives none); empty for fewer than 3 points.
std::vector<Ring> CoverageRings(const std::vector<std::pair<double, double>>& lat_lon);

// A GeoJSON geometry object: a Polygon for one ring, a MultiPolygon for
// more, null for none.
Json GeometryValue(const std::vector<Ring>& rings);
// The same as text, without blanks.
std::string GeometryJson(const std::vector<Ring>& rings);
