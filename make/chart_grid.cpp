#include "make/chart_grid.h"

#include <cmath>

#include "georef/projections.h"

namespace orvik_make {

double WrapLongitude(double lon) {
    const double wrapped = std::remainder(lon, 360.0);
    // remainder gives -180 for 180; keep 180 as it was given.
    return wrapped == -180.0 && lon > 0 ? 180.0 : wrapped;
}

ChartPlane::ChartPlane(Projection projection, double parameter, double centre_lon)
    : m_projection(projection), m_parameter(parameter), m_centre_lon(WrapLongitude(centre_lon)) {}

const char* ChartPlane::HeaderName() const {
    return m_projection == Projection::kTransverseMercator ? "TRANSVERSE MERCATOR" : "MERCATOR";
}

void ChartPlane::Forward(double lat, double lon, double* x, double* y) const {
    if (m_projection == Projection::kTransverseMercator) {
        const float meridian = static_cast<float>(m_parameter);
        TransverseMercatorForward(static_cast<float>(lat), static_cast<float>(LongitudeNear(lon, meridian)), meridian,
                                  *x, *y);
        return;
    }
    // Longitudes run on across 180 degrees about the chart's own; the
    // plug-in's branch differs from this one by a whole turn, a constant
    // that its fit takes up.
    const double unwrapped = m_centre_lon + std::remainder(lon - m_centre_lon, 360.0);
    MercatorForward(lat, unwrapped, m_parameter, 0.0, *x, *y);
}

void ChartPlane::Inverse(double x, double y, double* lat, double* lon) const {
    if (m_projection == Projection::kTransverseMercator)
        TransverseMercatorInverse(x, y, m_parameter, *lat, *lon);
    else
        MercatorInverse(x, y, m_parameter, 0.0, *lat, *lon);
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
