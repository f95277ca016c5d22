// The chart's conversions between latitude/longitude, chart pixels and view
// pixels, in four modes (see ConversionMode), and the datum offsets they
// add.
#include <cmath>

#include "georef/chart_georeference.h"
#include "georef/datum_shift.h"
#include "georef/datum_table.h"
#include "georef/int_conversion.h"
#include "georef/projections.h"

namespace {

double P(const double* c, double x, double y) { return EvaluateGeorefPolynomial(c, x, y); }

// A view the set-up can place: a finite centre and a positive scale (the
// set-up divides by it).
bool UsableView(const PlugIn_ViewPort& vp) {
    // Infinity passes the test for a positive number, so the scale must also be finite: an
    // infinite one would make the chart-to-view ratio 0, and ToViewPixel divides by that ratio. A
    // NaN scale already fails the comparison with 0.
    return std::isfinite(vp.clat) && std::isfinite(vp.clon) && vp.view_scale_ppm > 0 &&
           std::isfinite(vp.view_scale_ppm);
}

// Adds or takes off a single turn, so the result lies in -180 to 180 only for input within -540 to
// 540: 190 becomes -170. Exactly -180 and 180 stay as they are.
double WrapOnce(double lon) {
    if (lon < -180) return lon + 360;
    if (lon > 180) return lon - 360;
    return lon;
}

}  // namespace

void ChartGeoreference::FinishHeader(int projection) {
    m_records.projection = projection;
    // Only raises the flag: with either record missing it keeps the value it had. Once it is
    // raised, Mode() chooses the header's polynomials whatever the projection.
    if (m_records.pwx_count != 0 && m_records.pwy_count != 0) m_have_pw_polynomials = true;
    // The one projection parameter is a latitude for Mercator and a longitude for the other two;
    // the reference not set here keeps its earlier value, 0 at first.
    if (projection == PI_PROJECTION_MERCATOR) m_proj_ref_lat = m_records.projection_parameter;
    if (projection == PI_PROJECTION_TRANSVERSE_MERCATOR || projection == PI_PROJECTION_POLYCONIC)
        m_proj_ref_lon = m_records.projection_parameter;
}

// Leaves the offsets in the members that ToChartPixel and the public SourceRectangle, ToViewPixel
// and ToPosition read, so it has to run for a view before those are called for it. SetupOf gets
// the same pair without storing it.
void ChartGeoreference::SetOffsetsFor(const PlugIn_ViewPort& vp) {
    const DatumOffsets offsets = OffsetsAt(vp.clat, vp.clon);
    m_lat_offset = offsets.lat;
    m_lon_offset = offsets.lon;
}

DatumOffsets ChartGeoreference::OffsetsAt(double lat, double lon) const {
    DatumOffsets offsets;
    if (m_datum_index == kWgs84DatumIndex) return offsets;
    if (m_datum_index == -1) {
        // Seconds of arc to degrees with the sign turned: a dtm_lon of 36 gives an offset of
        // -0.01.
        offsets.lon = -m_records.dtm_lon / 3600.0;
        offsets.lat = -m_records.dtm_lat / 3600.0;
        return offsets;
    }
    double shifted_lat = lat, shifted_lon = lon;
    // The shift runs from the chart's datum to WGS 84, but the offsets are needed the other way,
    // so the difference is negated: where the shift moves 50.000 to 50.001, the offset is -0.001.
    // The shift is evaluated at the WGS 84 position, an approximation that holds because it hardly
    // changes over so short a distance.
    DatumShift(lat, lon, &shifted_lat, &shifted_lon, m_datum_index, kWgs84DatumIndex);
    offsets.lon = -(shifted_lon - lon);
    offsets.lat = -(shifted_lat - lat);
    return offsets;
}

// Applies the header's shift whatever m_datum_index says, while OffsetsAt takes it only for index
// -1.
void ChartGeoreference::UseHeaderOffsets() {
    m_lon_offset = -m_records.dtm_lon / 3600.0;
    m_lat_offset = -m_records.dtm_lat / 3600.0;
}

wxRect ChartGeoreference::SourceRectangle(const PlugIn_ViewPort& vp, double* factor) const {
    return SourceRectangle(DatumOffsets{m_lat_offset, m_lon_offset}, vp, factor);
}

wxRect ChartGeoreference::SourceRectangle(const DatumOffsets& offsets, const PlugIn_ViewPort& vp,
                                          double* factor) const {
    // A chart scale of 0.1 against a view scale of 0.3 gives 0.33333. ToViewPixel and ToPosition
    // divide the same two numbers without rounding, so their ratio can differ slightly from this
    // one.
    const double f = RoundHalfAway(m_chart_ppm * 100000 / vp.view_scale_ppm) / 100000;
    *factor = f;
    double px = 0, py = 0;
    ForwardPixel(offsets, vp.clat, vp.clon, false, px, py);
    // The rectangle is laid around the centre's chart pixel: with px 1000, a view 800 wide and f
    // 0.5, it starts at 800 and is 400 wide.
    return wxRect(RoundToInt(px - vp.pix_width * f / 2), RoundToInt(py - vp.pix_height * f / 2),
                  RoundToInt(vp.pix_width * f), RoundToInt(vp.pix_height * f));
}

ChartGeoreference::ConversionMode ChartGeoreference::Mode() const {
    // The order decides: header polynomials win over the projection, and a projection that is
    // neither Transverse Mercator nor Polyconic is treated as Mercator.
    if (m_have_pw_polynomials) return ConversionMode::kHeaderPolynomials;
    if (m_records.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) return ConversionMode::kTransverseMercator;
    if (m_records.projection == PI_PROJECTION_POLYCONIC) return ConversionMode::kPolyconic;
    return ConversionMode::kMercator;
}

// Longitude as the header polynomials take it.
double ChartGeoreference::PolynomialLongitude(double lon) const {
    // With cph 180, longitude 179 becomes -1 and -179 becomes 1, so neighbours across the 180°
    // meridian stay neighbours. On a chart flagged as crossing it, -179 first becomes 181 and
    // takes the other branch, with the same result, 1.
    if (m_crosses_180 && lon < 0) lon += 360;
    return lon < 0 ? lon + m_records.cph : lon - m_records.cph;
}

// Projects a position (offsets already added) with the internal solution's
// projection; in Mercator a chart across 180° takes western longitudes past
// 180 when wrap_180 is set. Transverse Mercator and Polyconic take every
// longitude within half a turn of their central meridian.
void ChartGeoreference::ProjectInternal(double lat, double lon, bool wrap_180, double& x, double& y) const {
    if (m_records.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) {
        // The meridian is narrowed to float along with the position. The exact branch of
        // ForwardPixel narrows it too: with two different meridians the two routes would give
        // displaced pixels.
        const float meridian = static_cast<float>(m_proj_ref_lon);
        TransverseMercatorForward(static_cast<float>(lat), static_cast<float>(LongitudeNear(lon, meridian)), meridian,
                                  x, y);
    } else if (m_records.projection == PI_PROJECTION_POLYCONIC) {
        PolyconicForward(lat, LongitudeNear(lon, m_proj_ref_lon), m_proj_ref_lon, x, y);
    } else {
        // -179 becomes 181, next to 179 in the plane instead of nearly a full turn away. The test
        // sees the longitude after the datum offset was added.
        if (wrap_180 && m_crosses_180 && lon < 0) lon += 360;
        MercatorForward(lat, lon, m_proj_ref_lat, m_proj_ref_lon, x, y);
    }
}

void ChartGeoreference::ForwardPixel(const DatumOffsets& offsets, double lat, double lon, bool exact_tm, double& pixx,
                                     double& pixy) const {
    const double lat1 = lat + offsets.lat;
    const double lon1 = lon + offsets.lon;
    // The header's polynomials go from degrees straight to pixels; the internal solution projects
    // to a plane first and feeds the plane coordinates to the fit's polynomials.
    if (Mode() == ConversionMode::kHeaderPolynomials) {
        const double lonp = PolynomialLongitude(lon1);
        pixx = P(m_records.wpx, lonp, lat1);
        pixy = P(m_records.wpy, lonp, lat1);
        return;
    }
    double x = 0, y = 0;
    if (exact_tm && m_records.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) {
        // The meridian as the fit's plane has it.
        const double meridian = static_cast<float>(m_proj_ref_lon);
        TransverseMercatorForwardExact(lat1, LongitudeNear(lon1, meridian), meridian, x, y);
    } else {
        ProjectInternal(lat1, lon1, true, x, y);
    }
    pixx = P(m_georef_fit.proj_to_px, x, y);
    pixy = P(m_georef_fit.proj_to_py, x, y);
}

// The inverse of the internal solution's projection.
void ChartGeoreference::InverseInternal(double x, double y, double& lat, double& lon) const {
    if (m_records.projection == PI_PROJECTION_TRANSVERSE_MERCATOR)
        TransverseMercatorInverse(x, y, m_proj_ref_lon, lat, lon);
    else if (m_records.projection == PI_PROJECTION_POLYCONIC)
        PolyconicInverse(x, y, m_proj_ref_lon, lat, lon);
    else
        MercatorInverse(x, y, m_proj_ref_lat, m_proj_ref_lon, lat, lon);
}

void ChartGeoreference::ToChartPixel(double lat, double lon, double& pixx, double& pixy) const {
    ForwardPixel(DatumOffsets{m_lat_offset, m_lon_offset}, lat, lon, false, pixx, pixy);
}

bool ChartGeoreference::ExactChartPixel(double lat, double lon, double* x, double* y) const {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
    double px = 0, py = 0;
    ForwardPixel(OffsetsAt(lat, lon), lat, lon, true, px, py);
    // The outputs are written only after this test, so a failed call leaves them alone.
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    *x = px;
    *y = py;
    return true;
}

bool ChartGeoreference::ApproximatePosition(double x, double y, double* lat, double* lon) const {
    // Offsets of no view: first none, then those of the place found.
    DatumOffsets offsets;
    // Both passes get the same la and lo from the pixel; only the offsets differ. The first result
    // is still in the chart's datum, near enough to look up the shift, and the second pass takes
    // that shift off.
    for (int pass = 0; pass < 2; pass++) {
        double la = 0, lo = 0;
        if (Mode() == ConversionMode::kHeaderPolynomials) {
            const double v = P(m_records.pwx, x, y);
            // Undoes PolynomialLongitude by the sign of v: with cph 180, v = 1 gives -179 and v =
            // -1 gives 179.
            lo = v >= 0 ? v - m_records.cph : v + m_records.cph;
            la = P(m_records.pwy, x, y);
        } else {
            InverseInternal(P(m_georef_fit.pix_to_east, x, y), P(m_georef_fit.pix_to_north, x, y), la, lo);
        }
        *lat = la - offsets.lat;
        *lon = lo - offsets.lon;
        // The outputs are already written here, so after false they may hold values that are not
        // finite; ExactPosition passes its own locals.
        if (!std::isfinite(*lat) || !std::isfinite(*lon)) return false;
        offsets = OffsetsAt(*lat, *lon);
    }
    return true;
}

bool ChartGeoreference::ExactPosition(double x, double y, double* lat_out, double* lon_out) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    double lat = 0, lon = 0;
    if (!ApproximatePosition(x, y, &lat, &lon)) return false;
    // Newton's method on the forward conversion, offsets of each place
    // included, from the chart's own inverse maps: the position returned
    // converts back to (x, y).
    constexpr int kMaxSteps = 30;
    // Around 50° neighbouring floats lie about 3.8e-6 degrees apart, more than this step, so the
    // derivatives depend on the double precision projection that ExactChartPixel asks for.
    constexpr double kStep = 1e-6;        // degrees, for the derivatives
    constexpr double kTolerance = 1e-8;   // chart pixels
    for (int step = 0; step < kMaxSteps; step++) {
        double fx = 0, fy = 0;
        if (!ExactChartPixel(lat, lon, &fx, &fy)) return false;
        const double rx = fx - x, ry = fy - y;
        // Tested before each correction, so a good first position costs one conversion. The
        // longitude may run past 180° during the steps and is wrapped only on the way out.
        if (std::fabs(rx) <= kTolerance && std::fabs(ry) <= kTolerance) {
            *lat_out = lat;
            *lon_out = WrapOnce(lon);
            return true;
        }
        double ax = 0, ay = 0, bx = 0, by = 0;
        if (!ExactChartPixel(lat + kStep, lon, &ax, &ay) || !ExactChartPixel(lat, lon + kStep, &bx, &by))
            return false;
        const double j11 = (bx - fx) / kStep, j12 = (ax - fx) / kStep;  // d/dlon, d/dlat of x
        const double j21 = (by - fy) / kStep, j22 = (ay - fy) / kStep;  // of y
        const double det = j11 * j22 - j12 * j21;
        // With a zero determinant the two equations below have no single solution.
        if (!std::isfinite(det) || det == 0) return false;
        // Cramer's rule for the correction. With j11 = 1000, j22 = -1500, no cross terms, rx = 5
        // and ry = 3, dlon is 0.005 and dlat is -0.002, so taking them off moves the position west
        // and north.
        const double dlon = (j22 * rx - j12 * ry) / det;
        const double dlat = (j11 * ry - j21 * rx) / det;
        lon -= dlon;
        lat -= dlat;
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) return false;
    }
    return false;
}

void ChartGeoreference::ToViewPixel(double lat, double lon, const PlugIn_ViewPort& vp, wxPoint source_origin, int* vx,
                                    int* vy) const {
    ToViewPixel(ViewSetup{DatumOffsets{m_lat_offset, m_lon_offset}, source_origin}, lat, lon, vp, vx, vy);
}

void ChartGeoreference::ToPosition(const PlugIn_ViewPort& vp, wxPoint source_origin, int vx, int vy, double* lat,
                                   double* lon) const {
    ToPosition(ViewSetup{DatumOffsets{m_lat_offset, m_lon_offset}, source_origin}, vp, vx, vy, lat, lon);
}

ChartGeoreference::ViewSetup ChartGeoreference::SetupOf(const PlugIn_ViewPort& vp) const {
    ViewSetup setup;
    setup.offsets = OffsetsAt(vp.clat, vp.clon);
    double factor = 0;
    // Needs the offsets just computed, since they place the view's centre on the chart. No member
    // changes, so the offsets stored for the last view stay in force.
    setup.source_origin = SourceRectangle(setup.offsets, vp, &factor).GetPosition();
    return setup;
}

bool ChartGeoreference::ViewPixelPosition(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) const {
    if (!UsableView(vp)) return false;
    // Locals take the result, so that *lat and *lon change only after the finite test.
    double la = NAN, lo = NAN;
    ToPosition(SetupOf(vp), vp, vx, vy, &la, &lo);
    if (!std::isfinite(la) || !std::isfinite(lo)) return false;
    *lat = la;
    *lon = lo;
    return true;
}

bool ChartGeoreference::PositionViewPixel(const PlugIn_ViewPort& vp, double lat, double lon, int* vx, int* vy) const {
    if (!UsableView(vp) || !std::isfinite(lat) || !std::isfinite(lon)) return false;
    ToViewPixel(SetupOf(vp), lat, lon, vp, vx, vy);
    return true;
}

// The header route measures from source_origin; the internal route ignores it and works out its
// own origin from the view's centre.
void ChartGeoreference::ToViewPixel(const ViewSetup& setup, double lat, double lon, const PlugIn_ViewPort& vp, int* vx,
                                    int* vy) const {
    const ConversionMode mode = Mode();
    const DatumOffsets& offsets = setup.offsets;
    const wxPoint source_origin = setup.source_origin;
    const double r = m_chart_ppm / vp.view_scale_ppm;
    const double lat1 = lat + offsets.lat;
    const double lon1 = lon + offsets.lon;
    if (mode == ConversionMode::kHeaderPolynomials) {
        const double lonp = PolynomialLongitude(lon1);
        // This route rounds to a whole chart pixel before scaling, while the internal one keeps
        // the position's pixel fractional until the last step.
        const int X = TruncateToInt(P(m_records.wpx, lonp, lat1) + 0.5);
        const int Y = TruncateToInt(P(m_records.wpy, lonp, lat1) + 0.5);
        // In doubles: pixels of a far-off position saturate at the int
        // range, where an int difference would overflow.
        *vx = TruncateToInt((static_cast<double>(X) - source_origin.x) / r + 0.5);
        *vy = TruncateToInt((static_cast<double>(Y) - source_origin.y) / r + 0.5);
        return;
    }
    double x = 0, y = 0;
    ProjectInternal(lat1, lon1, true, x, y);
    const double px = P(m_georef_fit.proj_to_px, x, y);
    const double py = P(m_georef_fit.proj_to_py, x, y);

    double clon = vp.clon;
    // Moves the centre past 180° as ProjectInternal moves the position; a centre left at -179 and
    // a position moved to 181 would lie a full turn apart. The centre's own projection therefore
    // passes false for wrap_180.
    if (mode == ConversionMode::kMercator && m_crosses_180 && clon < 0) clon += 360;
    double x0 = 0, y0 = 0;
    ProjectInternal(vp.clat + offsets.lat, clon + offsets.lon, false, x0, y0);
    // The view's centre is its whole middle pixel (W/2, H/2), as in
    // ToPosition: measured from W r / 2 an odd-sized view's centre came back
    // half a view pixel off, and every adjustment moved it on.
    const double oy = static_cast<double>(TruncatePixel(P(m_georef_fit.proj_to_py, x0, y0))) -
                      TruncatePixel((vp.pix_height / 2) * r);
    // With a width of 801 and r = 2, the middle pixel 400 stands for 800 chart pixels; a centre at
    // 1500 puts ox at 700, and a position at 1500 comes out as (1500 - 700) / 2 = 400 again.
    const double ox = static_cast<double>(TruncatePixel(P(m_georef_fit.proj_to_px, x0, y0))) -
                      TruncatePixel((vp.pix_width / 2) * r);
    *vy = TruncateToInt((py - oy) / r + 0.5);
    *vx = TruncateToInt((px - ox) / r + 0.5);
}

void ChartGeoreference::ToPosition(const ViewSetup& setup, const PlugIn_ViewPort& vp, int vx, int vy, double* lat,
                                   double* lon) const {
    const ConversionMode mode = Mode();
    const DatumOffsets& offsets = setup.offsets;
    const wxPoint source_origin = setup.source_origin;
    const int half_w = vp.pix_width / 2;
    const int half_h = vp.pix_height / 2;
    const double r = m_chart_ppm / vp.view_scale_ppm;
    if (mode == ConversionMode::kHeaderPolynomials) {
        // The scaled pixel is cut to a whole chart pixel before the origin is added, so at r =
        // 0.25 the view pixels 4 to 7 all give chart pixel 1 and the same position.
        const double X = static_cast<double>(TruncatePixel(vx * r)) + source_origin.x;
        const double Y = static_cast<double>(TruncatePixel(vy * r)) + source_origin.y;
        const double v = P(m_records.pwx, X, Y);
        *lon = (v >= 0 ? v - m_records.cph : v + m_records.cph) - offsets.lon;
        *lat = P(m_records.pwy, X, Y) - offsets.lat;
        return;
    }
    double x0 = 0, y0 = 0;
    ProjectInternal(vp.clat + offsets.lat, vp.clon + offsets.lon, false, x0, y0);
    // Counts from the view's middle pixel and keeps fractions: with half_w 400 and r = 2, vx 410
    // lies 20 chart pixels right of the centre.
    const double X = P(m_georef_fit.proj_to_px, x0, y0) + (static_cast<double>(vx) - half_w) * r;
    const double Y = P(m_georef_fit.proj_to_py, x0, y0) + (static_cast<double>(vy) - half_h) * r;
    // The way back uses the fit's separate pixel-to-plane polynomials, so a round trip through
    // ToViewPixel closes only as well as the two sets agree.
    const double E = P(m_georef_fit.pix_to_east, X, Y);
    const double N = P(m_georef_fit.pix_to_north, X, Y);
    double la = 0, lo = 0;
    InverseInternal(E, N, la, lo);
    *lat = la - offsets.lat;
    *lon = WrapOnce(lo - offsets.lon);
}
