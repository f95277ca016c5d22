// Distance and initial bearing between two positions on the sphere, as a
// chart user measures them.
#pragma once

struct DistanceBearing {
    double nautical_miles = 0;
    double bearing_true = 0;  // degrees clockwise from true north, [0, 360)
};

// Great-circle distance (haversine, on a sphere of the Earth's mean radius)
// and the initial true bearing from the first position to the second.
DistanceBearing GreatCircle(double lat1, double lon1, double lat2, double lon2);

constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kEarthMeanRadiusMetres = 6371008.8;
