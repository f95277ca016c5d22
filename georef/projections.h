// Mercator and Transverse Mercator on the WGS 84 ellipsoid, forward and
// inverse. The plane coordinates (metres, x east, y north) only feed the
// affine fit to chart pixels, so no false origin or grid scale is applied;
// forward and inverse must simply agree with each other.
#pragma once

// Mercator: x and y are zero at (lat0, lon0). Angles in degrees.
void MercatorForward(double lat, double lon, double lat0, double lon0, double& x, double& y);
void MercatorInverse(double x, double y, double lat0, double lon0, double& lat, double& lon);

// Transverse Mercator with scale factor 1, central meridian lon0 and y zero on
// the equator. The forward function takes its angles in single precision, as
// the reference points are stored, and works from those float values.
void TransverseMercatorForward(float lat, float lon, float lon0, double& x, double& y);
// The same series from double angles, for conversions that must invert
// exactly (the float version is this one on the float values).
void TransverseMercatorForwardExact(double lat, double lon, double lon0, double& x, double& y);
void TransverseMercatorInverse(double x, double y, double lon0, double& lat, double& lon);

// Polyconic (American) on the ellipsoid, scale 1 on the central meridian
// lon0, origin on the equator. The inverse iterates (Newton-Raphson) to
// 1e-14 radians.
void PolyconicForward(double lat, double lon, double lon0, double& x, double& y);
void PolyconicInverse(double x, double y, double lon0, double& lat, double& lon);

// lon moved by whole turns so that lon - lon0 lies within [-180, 180]; lon
// itself when it already does. Transverse Mercator callers use it so that a
// central meridian near 180° serves longitudes on both sides of it.
double LongitudeNear(double lon, double lon0);
