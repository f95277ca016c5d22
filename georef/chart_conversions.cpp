// The chart's conversions between latitude/longitude, chart pixels and view
// pixels. Four modes, tested in order: the header's polynomials, the internal
// Transverse Mercator solution, the internal Mercator solution, and a
// Mercator of the view port itself for charts with no georeference of their
// own.
#include <cmath>

#include "chart/chart_orvik.h"
#include "georef/int_conversion.h"
#include "georef/projections.h"

namespace {

double P(const double* c, double x, double y) { return EvaluateGeorefPolynomial(c, x, y); }

// Corrects by a single turn, so the result is within -180 to 180 only for input from -540 to 540.
// 181 becomes -179, while exactly 180 or -180 stays as it is.
double WrapOnce(double lon) {
    if (lon < -180) return lon + 360;
    if (lon > 180) return lon - 360;
    return lon;
}

}  // namespace

// The order decides: header polynomials win whatever the projection is. A chart without them whose
// projection is neither of the two tested here gets the view port's Mercator.
ChartOrvik::ConversionMode ChartOrvik::CurrentConversionMode() const {
    if (m_have_pw_polynomials) return ConversionMode::kHeaderPolynomials;
    if (m_projection == PI_PROJECTION_TRANSVERSE_MERCATOR) return ConversionMode::kTransverseMercator;
    if (m_projection == PI_PROJECTION_MERCATOR) return ConversionMode::kMercator;
    return ConversionMode::kViewPortMercator;
}

// Longitude as the header polynomials take it.
double ChartOrvik::PolynomialLongitude(double lon) const {
    // The turn is added before the sign is tested, so both sides of the 180° meridian take the
    // same branch below and stay continuous. With m_cph at 180 on such a chart, 179 gives -1 and
    // -179 becomes 181, then 1.
    if (m_crosses_180 && lon < 0) lon += 360;
    return lon < 0 ? lon + m_cph : lon - m_cph;
}

// Projects a position (offsets already added) with the internal solution's
// projection; in Mercator a chart across 180° takes western longitudes past
// 180 when wrap_180 is set. Transverse Mercator takes every longitude within
// half a turn of its central meridian.
void ChartOrvik::ProjectInternal(double lat, double lon, bool wrap_180, double& x, double& y) const {
    if (m_projection == PI_PROJECTION_TRANSVERSE_MERCATOR) {
        // Setup narrows to float in the same way when it projects the reference points, so
        // positions land in the same plane as the points of the fit.
        const float meridian = static_cast<float>(m_proj_ref_lon);
        TransverseMercatorForward(static_cast<float>(lat), static_cast<float>(LongitudeNear(lon, meridian)), meridian,
                                  x, y);
    } else {
        if (wrap_180 && m_crosses_180 && lon < 0) lon += 360;
        MercatorForward(lat, lon, m_proj_ref_lat, m_proj_ref_lon, x, y);
    }
}

void ChartOrvik::latlong_to_chartpix(double lat, double lon, double& pixx, double& pixy) {
    const ConversionMode mode = CurrentConversionMode();
    // In this mode there is no chart pixel to give: pixx and pixy keep whatever the caller put in
    // them.
    if (mode == ConversionMode::kViewPortMercator) return;
    const double lat1 = lat + m_lat_offset;
    const double lon1 = lon + m_lon_offset;
    if (mode == ConversionMode::kHeaderPolynomials) {
        const double lonp = PolynomialLongitude(lon1);
        pixx = P(m_wpx, lonp, lat1);
        pixy = P(m_wpy, lonp, lat1);
        return;
    }
    double x = 0, y = 0;
    ProjectInternal(lat1, lon1, true, x, y);
    pixx = P(m_georef_fit.proj_to_px, x, y);
    pixy = P(m_georef_fit.proj_to_py, x, y);
}

int ChartOrvik::latlong_to_viewpix(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp) {
    const ConversionMode mode = CurrentConversionMode();
    const int half_w = vp.pix_width / 2;
    const int half_h = vp.pix_height / 2;
    if (mode == ConversionMode::kViewPortMercator) {
        double x = 0, y = 0;
        MercatorForward(lat, lon, vp.clat, vp.clon, x, y);
        // Metres from the view centre become view pixels, are turned by the rotation, and are then
        // counted from the middle of the view, with y flipped because rows run down. Unrotated, a
        // point 2000 m east at 0.1 pixels per metre lands 200 pixels right of the middle.
        const double X = vp.view_scale_ppm * x;
        const double Y = vp.view_scale_ppm * y;
        const double a = vp.rotation;
        *vx = TruncatePixel(half_w + X * std::cos(a) + Y * std::sin(a));
        *vy = TruncatePixel(half_h - (Y * std::cos(a) - X * std::sin(a)));
        return 0;
    }
    // Chart pixels per view pixel: a chart at 0.1 pixels per metre shown at 0.05 gives 2, so one
    // view pixel covers two chart pixels.
    const double r = m_chart_ppm / vp.view_scale_ppm;
    const double lat1 = lat + m_lat_offset;
    const double lon1 = lon + m_lon_offset;
    if (mode == ConversionMode::kHeaderPolynomials) {
        const double lonp = PolynomialLongitude(lon1);
        // This mode takes only the scale from vp. The view's place on the chart comes from
        // m_source_rect, which must therefore already belong to the same view. With X = 500, a
        // rectangle starting at 100 and r = 2, vx is 200.
        const int X = TruncateToInt(P(m_wpx, lonp, lat1) + 0.5);
        const int Y = TruncateToInt(P(m_wpy, lonp, lat1) + 0.5);
        // In doubles: pixels of a far-off position saturate at the int
        // range, where an int difference would overflow.
        *vx = TruncateToInt((static_cast<double>(X) - m_source_rect.x) / r + 0.5);
        *vy = TruncateToInt((static_cast<double>(Y) - m_source_rect.y) / r + 0.5);
        return 0;
    }
    double x = 0, y = 0;
    ProjectInternal(lat1, lon1, true, x, y);
    const double px = P(m_georef_fit.proj_to_px, x, y);
    const double py = P(m_georef_fit.proj_to_py, x, y);

    double clon = vp.clon;
    // The centre is wrapped here, before its offset is added, and so ProjectInternal is told not
    // to wrap it again. Left at -179.9 instead of 180.1, it would be projected nearly a full turn
    // away from the chart's points.
    if (mode == ConversionMode::kMercator && m_crosses_180 && clon < 0) clon += 360;
    double x0 = 0, y0 = 0;
    ProjectInternal(vp.clat + m_lat_offset, clon + m_lon_offset, false, x0, y0);
    // Finds the chart pixel at the view's top left corner: the centre's pixel less half the view
    // in chart pixels. With the centre at 1000, a width of 800 and r = 2, ox is 200, so a point at
    // 1200 lands on view pixel 500, 100 right of the middle.
    const double oy = static_cast<double>(TruncatePixel(P(m_georef_fit.proj_to_py, x0, y0))) -
                      TruncatePixel(vp.pix_height * r * 0.5);
    const double ox = static_cast<double>(TruncatePixel(P(m_georef_fit.proj_to_px, x0, y0))) -
                      TruncatePixel(vp.pix_width * r * 0.5);
    *vy = TruncateToInt((py - oy) / r + 0.5);
    *vx = TruncateToInt((px - ox) / r + 0.5);
    return 0;
}

int ChartOrvik::viewpix_to_latlong(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) {
    const ConversionMode mode = CurrentConversionMode();
    const int half_w = vp.pix_width / 2;
    const int half_h = vp.pix_height / 2;
    if (mode == ConversionMode::kViewPortMercator) {
        const double dx = static_cast<double>(vx) - half_w;
        const double dy = static_cast<double>(half_h) - vy;
        const double a = vp.rotation;
        // Turns the opposite way to latlong_to_viewpix, which undoes its rotation, then divides by
        // the scale to get back to metres.
        const double x = (dx * std::cos(a) - dy * std::sin(a)) / vp.view_scale_ppm;
        const double y = (dx * std::sin(a) + dy * std::cos(a)) / vp.view_scale_ppm;
        double la = 0, lo = 0;
        MercatorInverse(x, y, vp.clat, vp.clon, la, lo);
        *lat = la;
        *lon = WrapOnce(lo);
        return 0;
    }
    const double r = m_chart_ppm / vp.view_scale_ppm;
    if (mode == ConversionMode::kHeaderPolynomials) {
        // Undoes the forward steps in reverse: scale to chart pixels, then add the rectangle's
        // origin. The fraction is dropped, so on a magnified chart with r = 0.5, view pixels 10
        // and 11 both give chart pixel 5 and the same position.
        const double X = static_cast<double>(TruncatePixel(vx * r)) + m_source_rect.x;
        const double Y = static_cast<double>(TruncatePixel(vy * r)) + m_source_rect.y;
        // The polynomials answer in shifted longitude, and the sign of v tells which way
        // PolynomialLongitude moved it. With m_cph at 180, -170 went in as 10 and comes back as
        // -170.
        const double v = P(m_pwx, X, Y);
        *lon = (v >= 0 ? v - m_cph : v + m_cph) - m_lon_offset;
        *lat = P(m_pwy, X, Y) - m_lat_offset;
        return 0;
    }
    double x0 = 0, y0 = 0;
    ProjectInternal(vp.clat + m_lat_offset, vp.clon + m_lon_offset, false, x0, y0);
    // Steps from the centre's chart pixel, kept unrounded, by the distance from the middle of the
    // view. Rows run down on both chart and view, so y needs no flip here.
    const double X = P(m_georef_fit.proj_to_px, x0, y0) + (static_cast<double>(vx) - half_w) * r;
    const double Y = P(m_georef_fit.proj_to_py, x0, y0) + (static_cast<double>(vy) - half_h) * r;
    const double E = P(m_georef_fit.pix_to_east, X, Y);
    const double N = P(m_georef_fit.pix_to_north, X, Y);
    double la = 0, lo = 0;
    // The offset comes off the result before WrapOnce, because removing it can itself pass the
    // meridian: 179.999 less an offset of -0.002 is 180.001, which becomes -179.999.
    if (mode == ConversionMode::kTransverseMercator)
        TransverseMercatorInverse(E, N, m_proj_ref_lon, la, lo);
    else
        MercatorInverse(E, N, m_proj_ref_lat, m_proj_ref_lon, la, lo);
    *lat = la - m_lat_offset;
    *lon = WrapOnce(lo - m_lon_offset);
    return 0;
}
