/*
 * Converts between chart pixels and positions by way of the plane: the grid does the linear step
 * between pixel and plane, the plane does the projection, and both directions share the same plane
 * object.
 */
#include "make/chart_grid.h"

#include <cmath>


namespace orvik_make {

ChartPlane::ChartPlane(Projection projection, double parameter, double centre_lon)
    : m_projection(projection), m_parameter(parameter) {
    // For Transverse Mercator the parameter is itself the central meridian, so centre_lon counts
    // only for Mercator.
    if (projection == Projection::kTransverseMercator) {
        m_plane.kind = orvik_export::ChartPlane::Kind::kTransverseMercator;
        m_plane.lon0 = parameter;
    } else {
        m_plane.kind = orvik_export::ChartPlane::Kind::kMercator;
        m_plane.lat0 = parameter;
        m_plane.lon0 = WrapLongitude(centre_lon);
    }
}

const char* ChartPlane::HeaderName() const {
    return m_projection == Projection::kTransverseMercator ? "TRANSVERSE MERCATOR" : "MERCATOR";
}

void ChartPlane::Inverse(double x, double y, double* lat, double* lon) const {
    // With a central meridian of 179, a point 2 degrees further east comes back as -179.
    m_plane.Inverse(x, y, lat, lon);
    *lon = WrapLongitude(*lon);
}

void ChartGrid::PixelToPosition(double px, double py, double* lat, double* lon) const {
    double x = 0, y = 0;
    PixelToPlane(px, py, &x, &y);
    m_plane.Inverse(x, y, lat, lon);
}

void ChartGrid::PositionToPixel(double lat, double lon, double* px, double* py) const {
    double x = 0, y = 0;
    m_plane.Forward(lat, lon, &x, &y);
    PlaneToPixel(x, y, px, py);
}

}  // namespace orvik_make
