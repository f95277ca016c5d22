// At an integral reduction, moves a proposed view centre onto a whole view
// pixel, so that a pan shifts the cached raster by whole pixels.
#include <cmath>
#include <cstdio>

#include "chart/chart_orvik.h"
#include "georef/int_conversion.h"
#include "render/polygon_geometry.h"

bool ChartOrvik::AdjustVP(PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed) {
    if (GetCOVREntries() < 1) return false;
    const int n = GetCOVRTablePoints(0);
    if (!IsPointInPolygon(GetCOVRTableHead(0), n, static_cast<float>(vp_proposed.clon),
                          static_cast<float>(vp_proposed.clat)))
        return false;
    if (!vp_last.bValid) return false;
    if (!(vp_proposed.view_scale_ppm > 0)) return false;
    const double f = m_georef.PixelsPerMetre() / vp_proposed.view_scale_ppm;
    if (m_debug) printf(" Adjust VP dscale: %g\n", std::fabs(f - RoundHalfAway(f)));
    if (!cache_valid) return false;
    if (!(f > 1.0)) return false;
    if (!(std::fabs(f - RoundToInt(f)) < 1e-5)) return false;
    if (m_debug) printf(" Possible Adjust VP for integer scale: %g\n", f);

    wxRect scratch;
    ComputeSourceRectangle(vp_proposed, &scratch);
    int x = 0, y = 0;
    latlong_to_viewpix(vp_proposed.clat, vp_proposed.clon, &x, &y, vp_proposed);
    double lat = 0, lon = 0;
    viewpix_to_latlong(vp_proposed, x, y, &lat, &lon);
    vp_proposed.clat = lat;
    vp_proposed.clon = lon;
    return true;
}
