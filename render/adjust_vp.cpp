// At an integral reduction, moves a proposed view centre onto a whole view
// pixel, so that a pan shifts the cached raster by whole pixels.
#include <cmath>
#include <cstdio>

#include "render/chart_view.h"
#include "georef/int_conversion.h"
#include "render/polygon_geometry.h"

// Returns true only after writing a new centre; each false return leaves vp_proposed as it came.
bool ChartView::AdjustVP(const float* coverage, int count, PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed) {
    if (!coverage) return false;
    if (!IsPointInPolygon(coverage, count, static_cast<float>(vp_proposed.clon),
                          static_cast<float>(vp_proposed.clat)))
        return false;
    if (!vp_last.bValid) return false;
    if (!(vp_proposed.view_scale_ppm > 0)) return false;
    const double f = m_georef.PixelsPerMetre() / vp_proposed.view_scale_ppm;
    if (m_debug) printf(" Adjust VP dscale: %g\n", std::fabs(f - RoundHalfAway(f)));
    if (!m_cache_valid) return false;
    if (!(f > 1.0)) return false;
    // f counts chart pixels per view pixel, so 4.000004 passes as a reduction by 4 while 4.0001 is
    // refused.
    if (!(std::fabs(f - RoundToInt(f)) < 1e-5)) return false;
    if (m_debug) printf(" Possible Adjust VP for integer scale: %g\n", f);

    wxRect scratch;
    ComputeSourceRectangle(vp_proposed, &scratch);
    int x = 0, y = 0;
    // x and y are integers, so going to a pixel and back drops the fraction of a pixel. Both
    // conversions must take the same origin, m_source_rect and not scratch, and the unchanged
    // vp_proposed, which is why its centre is written last.
    m_georef.ToViewPixel(vp_proposed.clat, vp_proposed.clon, vp_proposed, m_source_rect.GetPosition(), &x, &y);
    double lat = 0, lon = 0;
    m_georef.ToPosition(vp_proposed, m_source_rect.GetPosition(), x, y, &lat, &lon);
    vp_proposed.clat = lat;
    vp_proposed.clon = lon;
    return true;
}
