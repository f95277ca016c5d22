// Turning the host's view port into chart pixels: the datum offsets for the
// view's centre, the source rectangle and the raster scale factor.
#include <cstdio>

#include "chart/chart_orvik.h"
#include "georef/datum_shift.h"
#include "georef/datum_table.h"
#include "georef/int_conversion.h"

void ChartOrvik::ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* pSourceRect) {
    // The factor is kept to five decimals so that nearly equal scales share
    // one source rectangle size.
    const double f = RoundHalfAway(m_chart_ppm * 100000 / vp.view_scale_ppm) / 100000;
    m_raster_scale_factor = f;
    if (m_debug)
        printf(" ComputeSourceRect... PPM: %g  vp.view_scale_ppm: %g   m_raster_scale_factor: %g\n", m_chart_ppm,
               vp.view_scale_ppm, f);

    double px = 0, py = 0;
    latlong_to_chartpix(vp.clat, vp.clon, px, py);

    pSourceRect->x = RoundToInt(px - vp.pix_width * f / 2);
    pSourceRect->y = RoundToInt(py - vp.pix_height * f / 2);
    pSourceRect->width = RoundToInt(vp.pix_width * f);
    pSourceRect->height = RoundToInt(vp.pix_height * f);
}

void ChartOrvik::PrepareViewPort(const PlugIn_ViewPort& vp) {
    if (m_datum_index == kWgs84DatumIndex) {
        m_lon_offset = 0;
        m_lat_offset = 0;
    } else if (m_datum_index == -1) {
        m_lon_offset = -m_dtm_lon / 3600.0;
        m_lat_offset = -m_dtm_lat / 3600.0;
    } else {
        double lat = vp.clat, lon = vp.clon;
        DatumShift(vp.clat, vp.clon, &lat, &lon, m_datum_index, kWgs84DatumIndex);
        m_lon_offset = -(lon - vp.clon);
        m_lat_offset = -(lat - vp.clat);
    }
    ComputeSourceRectangle(vp, &m_source_rect);
}
