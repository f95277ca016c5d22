// Turns the reference points into a working georeference and measures how
// well it reproduces them.
#include <cmath>
#include <cstdio>
#include <vector>

#include <wx/log.h>

#include "georef/chart_georeference.h"
#include "messages/chart_log.h"
#include "georef/antimeridian.h"
#include "georef/farthest_pair.h"
#include "georef/int_conversion.h"
#include "georef/projections.h"
#include "georef/spanning_triangle.h"
#include "messages/translate.h"

namespace {

constexpr double kPoorAccuracy = 0.02;
constexpr int kCheckViewSize = 1000;

bool IsUsable(double v) { return std::isfinite(v) && v != 0; }

}  // namespace

double ChartGeoreference::MeasureError(const PlugIn_ViewPort& vp, std::vector<ReferencePoint>& points,
                                       float min_lat, float max_lat, float min_lon, float max_lon) {
    SetOffsetsFor(vp);
    double factor = 0;
    const wxPoint origin = SourceRectangle(vp, &factor).GetPosition();
    const int x0 = TruncateToInt(points[0].x);
    const int y0 = TruncateToInt(points[0].y);
    double e_lat = 0, e_lon = 0;
    for (size_t i = 0; i < points.size(); i++) {
        ReferencePoint& p = points[i];
        const int vx = TruncateToInt(static_cast<double>(TruncateToInt(kCheckViewSize / 2 + p.x)) - x0);
        const int vy = TruncateToInt(static_cast<double>(TruncateToInt(kCheckViewSize / 2 + p.y)) - y0);
        double lat = 0, lon = 0;
        ToPosition(vp, origin, vx, vy, &lat, &lon);
        p.lat_error = static_cast<float>(lat - p.lat);
        double d = lon - p.lon;
        if (std::fabs(d) > 180) d = d > 0 ? d - 360 : d + 360;
        p.lon_error = static_cast<float>(d);
        if (std::fabs(p.lat_error) > std::fabs(e_lat)) e_lat = p.lat_error;
        if (std::fabs(p.lon_error) > std::fabs(e_lon)) e_lon = p.lon_error;
    }
    // Against each span the points have (points on one meridian, placed by
    // the header's polynomials, have no span of longitude).
    const double lat_factor = max_lat > min_lat ? std::fabs(e_lat / (max_lat - min_lat)) : 0.0;
    const double lon_factor = max_lon > min_lon ? std::fabs(e_lon / (max_lon - min_lon)) : 0.0;
    return std::max(lat_factor, lon_factor);
}

int ChartGeoreference::Setup(std::vector<ReferencePoint>& points, const wxString& path, GeorefSetupReport& report) {
    const int n = static_cast<int>(points.size());
    ReferencePoint* P = points.data();
    auto refuse = [&path]() {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File georeference cannot be established on chart "), path);
        return 2;
    };
    // With fewer than two reference points there is no resolution to
    // measure.
    if (n < 2) return refuse();
    const bool polynomials = m_have_pw_polynomials;
    const int projection = m_records.projection;

    // A projection named but not known has no plane of its own: only the
    // header's polynomials can place such a chart.
    if (m_records.projection_named && !m_records.projection_known && !polynomials) {
        LogTranslatedChartMessage(
            ORVIK_TEXT("   Chart projection is UNKNOWN and the header gives no polynomials, chart cannot be placed: "),
            path);
        return 2;
    }

    // Step 1: extremes.
    float min_lon = 1000, max_lon = -1000, min_lat = 90, max_lat = -90;
    int x_min_lon = 100000, y_min_lat = 100000, x_max_lon = 0, y_max_lat = 0;
    auto scan_longitudes = [&]() {
        for (int i = 0; i < n; i++) {
            if (P[i].lon > max_lon) max_lon = P[i].lon, x_max_lon = TruncateToInt(P[i].x);
            if (P[i].lon < min_lon) min_lon = P[i].lon, x_min_lon = TruncateToInt(P[i].x);
            if (P[i].lat < min_lat) min_lat = P[i].lat, y_min_lat = TruncateToInt(P[i].y);
            if (P[i].lat > max_lat) max_lat = P[i].lat, y_max_lat = TruncateToInt(P[i].y);
        }
    };
    scan_longitudes();

    // Step 2: the 180° meridian, decided by the longitudes alone (where the
    // extreme points lie on the raster says nothing on a turned chart).
    {
        LongitudeSpan span;
        for (int i = 0; i < n; i++) span.Add(P[i].lon);
        if (span.Crosses180()) {
            for (int i = 0; i < n; i++) {
                if (P[i].lon < 0) P[i].lon += 360;
            }
            min_lon = 1000;
            max_lon = -1000;
            scan_longitudes();
            m_crosses_180 = true;
        }
    }

    // The accuracy check measures errors against the spans of latitude and
    // longitude. Points on one parallel or one meridian leave the internal
    // solution nothing to stand on; the header's polynomials place such a
    // chart by themselves, and the check measures against the span there is.
    const bool lat_span = max_lat > min_lat, lon_span = max_lon > min_lon;
    if (!polynomials && !(lat_span && lon_span)) return refuse();
    if (!(lat_span || lon_span)) return refuse();

    // Step 3: working arrays.
    if (!AllocateGeorefFit(m_georef_fit, n)) return 2;

    // Step 4: the pair of reference points farthest apart on the raster.
    IndexPair farthest;
    {
        std::vector<PixelXY> pixels(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) pixels[i] = {P[i].x, P[i].y};
        farthest = FindFarthestPair(pixels);
    }
    const int b = farthest.first, c = farthest.second;
    const double pixel_dx = static_cast<double>(P[c].x) - P[b].x;
    const double pixel_dy = static_cast<double>(P[c].y) - P[b].y;
    const double pixels = std::sqrt(pixel_dx * pixel_dx + pixel_dy * pixel_dy);

    // A Mercator parallel of origin must be a latitude: beyond the poles
    // (a parameter meant for another projection) the plane has no y.
    if (projection == PI_PROJECTION_MERCATOR && !(std::fabs(m_proj_ref_lat) < 90)) {
        const double middle = (static_cast<double>(min_lat) + max_lat) / 2;
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart projection parameter is no latitude, the reference points' "
                                             "middle latitude is the Mercator parallel of origin, on chart "),
                                  path, wxString::Format("%g", m_proj_ref_lat));
        m_proj_ref_lat = middle;
    }

    // A Polyconic plane is true only near its central meridian: without one
    // in the header, the reference points' middle meridian serves.
    if (projection == PI_PROJECTION_POLYCONIC && !m_records.projection_parameter_given) {
        m_proj_ref_lon = (static_cast<double>(min_lon) + max_lon) / 2;
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart gives no central meridian, the reference points' middle "
                                             "longitude is the Polyconic central meridian, on chart "),
                                  path, wxString::Format("%g", m_proj_ref_lon));
    }

    // Step 5: the internal solution in the plane of the chart's projection
    // (every projection the plug-in knows has one), and the resolution.
    auto project = [this](float lat, float lon, double& x, double& y) {
        if (m_records.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) {
            const float meridian = static_cast<float>(m_proj_ref_lon);
            TransverseMercatorForward(lat, static_cast<float>(LongitudeNear(lon, meridian)), meridian, x, y);
        } else if (m_records.projection == PI_PROJECTION_POLYCONIC) {
            PolyconicForward(lat, LongitudeNear(lon, m_proj_ref_lon), m_proj_ref_lon, x, y);
        } else {
            MercatorForward(lat, lon, m_proj_ref_lat, m_proj_ref_lon, x, y);
        }
    };
    GeorefFit& f = m_georef_fit;
    bool finite = true;
    for (int i = 0; i < n; i++) {
        f.px[i] = P[i].x;
        f.py[i] = P[i].y;
        project(P[i].lat, P[i].lon, f.east[i], f.north[i]);
        finite = finite && std::isfinite(f.east[i]) && std::isfinite(f.north[i]);
    }
    f.px_at_max_lon = x_max_lon;
    f.py_at_max_lat = y_max_lat;
    f.px_at_min_lon = x_min_lon;
    f.py_at_min_lat = y_min_lat;
    project(max_lat, max_lon, f.max_corner_x, f.max_corner_y);
    project(min_lat, min_lon, f.min_corner_x, f.min_corner_y);
    // As sqrt of the sum of squares (not hypot), so that the resolution keeps
    // its last bit.
    const double plane_dx = f.east[c] - f.east[b], plane_dy = f.north[c] - f.north[b];
    const double plane_distance = std::sqrt(plane_dx * plane_dx + plane_dy * plane_dy);
    const double internal_ppm = pixels / plane_distance;

    // The fit starts from the straight lines through the extreme points;
    // when they have a slope it keeps that start, so that two reference
    // points, or points along one line, place the chart as they always
    // have. Without a slope (a chart turned on the raster) the fit starts
    // elsewhere, and then needs three points off one line, on the raster
    // and in the projection's plane, to be determined.
    const bool start_has_slope =
        IsUsable(f.max_corner_x - f.min_corner_x) && IsUsable(f.max_corner_y - f.min_corner_y) &&
        IsUsable(static_cast<double>(f.px_at_max_lon) - f.px_at_min_lon) &&
        IsUsable(static_cast<double>(f.py_at_max_lat) - f.py_at_min_lat) && c != 0;
    // Off one line means more than a pixel off it, on the raster and in the
    // plane (a pixel there being the farthest pair's metres per pixel).
    const double plane_pixel = plane_distance / pixels;
    const bool spanned = finite && FindSpanningTriangle(f.px.data(), f.py.data(), n, 1.0).found &&
                         FindSpanningTriangle(f.east.data(), f.north.data(), n, plane_pixel).found;
    const bool internal = finite && (start_has_slope || spanned) && std::isfinite(internal_ppm) && internal_ppm > 0;
    if (!internal && !polynomials) return refuse();
    // Points that do not determine the fit keep its start: a least-squares
    // answer would be singular, and right only at the points themselves.
    if (internal) FitGeoref(m_georef_fit, spanned);
    auto warn_undetermined = [&]() {
        LogTranslatedChartMessage(
            ORVIK_TEXT("   Chart reference points do not fix the chart, accuracy may be poor, on chart "), path);
        report.extra_info = OrvikTranslate(ORVIK_TEXT("---<<< Warning:  Chart georef accuracy may be poor. >>>---"));
    };

    if (projection == PI_PROJECTION_POLYCONIC && polynomials) {
        // The header's Polyconic polynomials in the host's Mercator views: the
        // resolution from the Mercator x extent of the farthest pair, or, for
        // points on one meridian, from their whole distance there.
        double xb = 0, yb = 0, xc = 0, yc = 0;
        MercatorForward(P[b].lat, P[b].lon, m_proj_ref_lat, m_proj_ref_lon, xb, yb);
        MercatorForward(P[c].lat, P[c].lon, m_proj_ref_lat, m_proj_ref_lon, xc, yc);
        m_chart_ppm = std::fabs(pixel_dx / (xc - xb));
        if (!(std::isfinite(m_chart_ppm) && m_chart_ppm > 0)) m_chart_ppm = pixels / std::hypot(xc - xb, yc - yb);
        report.extra_info = OrvikTranslate(ORVIK_TEXT("---<<< Warning:  Chart georef accuracy may be poor. >>>---"));
    } else if (internal) {
        m_chart_ppm = internal_ppm;
    } else {
        // Polynomials alone: the resolution from the farthest pair in a
        // Mercator plane.
        double xb = 0, yb = 0, xc = 0, yc = 0;
        MercatorForward(P[b].lat, P[b].lon, m_proj_ref_lat, m_proj_ref_lon, xb, yb);
        MercatorForward(P[c].lat, P[c].lon, m_proj_ref_lat, m_proj_ref_lon, xc, yc);
        m_chart_ppm = pixels / std::hypot(xc - xb, yc - yb);
    }
    if (!(std::isfinite(m_chart_ppm) && m_chart_ppm > 0)) return refuse();
    if (!polynomials && !spanned) warn_undetermined();

    // Step 6: convert every reference point back through a view port on
    // which one view pixel is one chart pixel.
    PlugIn_ViewPort vp;
    vp.clat = P[0].lat;
    vp.clon = P[0].lon;
    vp.view_scale_ppm = m_chart_ppm;
    vp.rotation = 0;
    vp.pix_width = kCheckViewSize;
    vp.pix_height = kCheckViewSize;
    vp.bValid = false;

    report.checked = true;
    report.checked_view = vp;
    double factor = MeasureError(vp, points, min_lat, max_lat, min_lon, max_lon);
    report.error_factor = factor;
    const wxString poor = OrvikTranslate(ORVIK_TEXT("---<<< Warning:  Chart georef accuracy is poor. >>>---"));
    if (factor > kPoorAccuracy) {
        const wxString message = OrvikTranslate(
                                     ORVIK_TEXT("   VP Final Check: Georeference Chart_Error_Factor on chart ")) +
                                 path + wxString::Format(" is %5g", factor);
        wxLogMessage("%s", message);
        report.extra_info = poor;
    }

    // Step 7: a poor result with the header's polynomials: try the internal
    // solution instead, where there is one.
    if (factor > kPoorAccuracy && m_have_pw_polynomials && internal) {
        wxLogMessage("%s", OrvikTranslate(ORVIK_TEXT("   Trying again with internally calculated georef solution ")));
        m_have_pw_polynomials = false;
        if (!spanned) warn_undetermined();
        factor = MeasureError(vp, points, min_lat, max_lat, min_lon, max_lon);
        report.error_factor = factor;
        if (factor > kPoorAccuracy) {
            const wxString message =
                OrvikTranslate(ORVIK_TEXT(
                    "   VP Final Check with internal georef: Georeference Chart_Error_Factor on chart ")) +
                path + wxString::Format(OrvikTranslate(ORVIK_TEXT(" is %5g")), factor);
            wxLogMessage("%s", message);
            report.extra_info = poor;
        } else {
            wxLogMessage("%s", OrvikTranslate(ORVIK_TEXT("   Result: OK, Internal georef solution used.")));
        }
    }
    return 0;
}
