// The plane a made chart is drawn in and its pixel grid. The plane is the
// plug-in's own (its Mercator on a radius of 0.9996 a from the equator and
// Greenwich, offset to the reference parallel; its Transverse Mercator with
// scale 1 on the central meridian, angles in single precision), so that
// the plug-in's affine fit of the reference points reproduces the grid
// exactly. The grid is north-up with square pixels in that plane, as the
// plug-in draws a chart: one scale for both axes, no rotation.
#pragma once

#include "export/chart_plane.h"
#include "georef/longitude.h"
#include "make/make_module.h"

namespace orvik_make {

// The export's chart plane with the header's names: a Mercator's plane is
// the plug-in's up to a shift along x (the plug-in counts x from Greenwich,
// this one from the chart's own meridian, so that a chart across 180
// degrees stays in one piece), which the plug-in's fit takes up.
class ChartPlane {
public:
    // parameter: the reference parallel (Mercator) or the central meridian
    // (Transverse Mercator), as the header's PP= gives it. centre_lon: a
    // longitude of the chart.
    ChartPlane(Projection projection, double parameter, double centre_lon);

    void Forward(double lat, double lon, double* x, double* y) const { m_plane.Forward(lat, lon, x, y); }
    // The longitude within [-180, 180].
    void Inverse(double x, double y, double* lat, double* lon) const;

    Projection projection() const { return m_projection; }
    double parameter() const { return m_parameter; }
    const char* HeaderName() const;

private:
    Projection m_projection;
    double m_parameter;
    orvik_export::ChartPlane m_plane;
};

// Chart pixel (column, row), counted at pixel centres as the plug-in does
// (pixel (0, 0)'s centre is (0, 0)), to the plane: x = x0 + s * column,
// y = y0 - s * row.
class ChartGrid {
public:
    ChartGrid(const ChartPlane& plane, double x0, double y0, double s, int width, int height)
        : m_plane(plane), m_x0(x0), m_y0(y0), m_s(s), m_width(width), m_height(height) {}

    void PixelToPlane(double px, double py, double* x, double* y) const {
        *x = m_x0 + m_s * px;
        *y = m_y0 - m_s * py;
    }
    void PlaneToPixel(double x, double y, double* px, double* py) const {
        *px = (x - m_x0) / m_s;
        *py = (m_y0 - y) / m_s;
    }
    void PixelToPosition(double px, double py, double* lat, double* lon) const;
    void PositionToPixel(double lat, double lon, double* px, double* py) const;

    const ChartPlane& plane() const { return m_plane; }
    double pixel_size() const { return m_s; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    ChartPlane m_plane;
    double m_x0, m_y0, m_s;
    int m_width, m_height;
};

}  // namespace orvik_make
