// Distances and bearings across a chart as a navigator takes them: along
// the geodesic on the WGS 84 ellipsoid (GeographicLib), not a sphere's
// great circle, which is a few tenths of a percent off (2.019 against
// 2.025 nautical miles across the sample chart at 59 degrees north).
#pragma once

struct SeaMeasure {
    double metres = 0;
    double nautical_miles = 0;
    double bearing_true = 0;  // initial course, degrees clockwise from true north, [0, 360)
};

// From the first WGS 84 position to the second.
SeaMeasure MeasureOnEllipsoid(double lat1, double lon1, double lat2, double lon2);
