// WGS 84 ellipsoid and the angle conversion factors shared by the projection
// formulas.
#pragma once

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi

constexpr double kWgs84SemiMajorAxis = 6378137.0;  // a, metres
// First eccentricity squared, 2f - f^2 with 1/f = 298.257223563.
constexpr double kWgs84EccentricitySquared = 0.0066943799901413165;
// Second eccentricity squared, e^2 / (1 - e^2).
constexpr double kWgs84SecondEccentricitySquared = 0.006739496742276434;
