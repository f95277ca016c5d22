// Checks of the georeference: how well the chart's own conversion meets its
// reference points, the points themselves, the header polynomials and the
// plug-in's accuracy check.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "check/finding_list.h"
#include "georef/datum_shift.h"
#include "georef/datum_table.h"
#include "georef/spanning_triangle.h"
#include "georef/wgs84.h"

namespace {

// In chart pixels, and inclusive: a distance of exactly 2.0 is reported. Distances on the ground
// are compared after multiplying it by the metres per pixel, so at 5 m a pixel it stands for 10 m.
constexpr double kResidualLimit = 2.0;  // pixels
constexpr int kMaxPointFindings = 20;

// The index i counts from zero, while the number stored in the finding counts from one like the
// "REF n" of the messages. Without a matching header line the finding keeps its point number but
// gets no line.
Finding& AtRef(const ChartEvidence& e, Finding& f, size_t i) {
    f.reference_point = static_cast<int>(i) + 1;
    if (const HeaderLine* l = e.NthLine("REF", i)) AtHeaderLine(f, *l);
    return f;
}

// Adds per-point findings up to a limit, then one saying how many more.
class PointFindings {
public:
    PointFindings(const ChartEvidence& e, FindingList& out, const char* code) : m_e(e), m_out(out), m_code(code) {}
    // The remainder is reported when the object goes out of scope: with 23 findings, 20 are listed
    // and then "3 more reference points". Where the object is declared therefore decides where
    // that line stands among the findings.
    ~PointFindings() {
        if (m_more > 0)
            m_out.Add(m_code, CheckPlural("{} more reference point", "{} more reference points", m_more, m_more));
    }
    void Add(size_t i, std::string message) {
        if (m_count == kMaxPointFindings) {
            m_more++;
            return;
        }
        m_count++;
        // The reference from Add is used at once. The findings sit in a vector, and its growth at
        // a later Add could leave an older reference dangling.
        AtRef(m_e, m_out.Add(m_code, std::move(message)), i);
    }

private:
    const ChartEvidence& m_e;
    FindingList& m_out;
    const char* m_code;
    int m_count = 0, m_more = 0;
};

// Works on the points as the header gives them, not on the probe's, so it can run before anything
// is known about the georeference.
void CheckPoints(const ChartEvidence& e, FindingList& out) {
    const std::vector<ReferencePoint>& points = e.header.header.ref_points;
    const int width = e.header.header.size_x, height = e.header.header.size_y;
    if (width > 0 && height > 0) {
        PointFindings outside(e, out, "ref-outside");
        for (size_t i = 0; i < points.size(); i++) {
            const ReferencePoint& p = points[i];
            // The far edges count as inside: on a raster 1000 wide, x = 1000 passes and x = 1000.5
            // is reported.
            if (p.x < 0 || p.y < 0 || p.x > width || p.y > height)
                outside.Add(i, CheckFormat("REF {} at pixel ({}, {}) lies outside the raster of {} x {}", i + 1, p.x,
                                           p.y, width, height));
        }
    }
    {
        PointFindings duplicate(e, out, "ref-duplicate");
        // emplace keeps the first entry of a key and returns it when the key comes again. If
        // points 1, 4 and 7 share a pixel, 4 and 7 both name REF 1. Equality is exact, with no
        // tolerance.
        std::map<std::pair<float, float>, size_t> pixels, positions;
        for (size_t i = 0; i < points.size(); i++) {
            const ReferencePoint& p = points[i];
            // Both maps are filled before either result is tested, so a point with a repeated
            // pixel still registers its position for later points. When both repeat, only the
            // pixel is reported, which gives a point one finding at most.
            const auto pixel = pixels.emplace(std::make_pair(p.x, p.y), i);
            const auto position = positions.emplace(std::make_pair(p.lat, p.lon), i);
            if (!pixel.second)
                duplicate.Add(i, CheckFormat("REF {} has the pixel of REF {}", i + 1, pixel.first->second + 1));
            else if (!position.second)
                duplicate.Add(i, CheckFormat("REF {} has the position of REF {}", i + 1, position.first->second + 1));
        }
    }
    // Fewer than two points is a missing record, which CheckRequired reports.
    if (points.size() == 2)
        out.Add("ref-too-few", CheckText("only 2 reference points: the chart is placed by the straight line between them"));
    if (points.size() >= 3) {
        std::vector<double> x, y, lat, lon;
        for (const ReferencePoint& p : points) {
            x.push_back(p.x), y.push_back(p.y), lat.push_back(p.lat), lon.push_back(p.lon);
        }
        // Three points that span a triangle prove the set is not on one line, so finding none
        // means it is collinear. Raster and earth are tested apart because a wrong coordinate can
        // flatten one and not the other; if both are flat, the message names the raster.
        const int n = static_cast<int>(points.size());
        const bool on_raster = !FindSpanningTriangle(x.data(), y.data(), n).found;
        const bool on_earth = !FindSpanningTriangle(lon.data(), lat.data(), n).found;
        if (on_raster || on_earth)
            out.Add("ref-collinear", on_raster ? CheckText("the reference points lie on one line of the raster")
                                               : CheckText("the reference points lie on one line of latitude and longitude"));
    }
}

// Sends each reference point's position through the chart's conversion and measures how far it
// lands from the point's own pixel. It uses the probe's points, whose longitudes may run past 180,
// because the conversion was set up with those.
void CheckResiduals(const ChartEvidence& e, FindingList& out) {
    const GeorefProbe& g = e.georef;
    const double mpp = g.metres_per_pixel;
    // Starting at -1 lets even a perfect fit with residual 0 become the worst; the value stays
    // negative only when no point gave a finite residual.
    double worst = -1, sum = 0;
    size_t worst_i = 0;
    PointFindings residuals(e, out, "ref-residual");
    for (size_t i = 0; i < g.points.size(); i++) {
        const ReferencePoint& p = g.points[i];
        double px = 0, py = 0;
        g.geo.ToChartPixel(p.lat, p.lon, px, py);
        // A miss of 3 pixels across and 4 down gives 5 pixels, which at 10 m a pixel is reported
        // as 50 m.
        const double r = std::hypot(px - p.x, py - p.y);
        if (!std::isfinite(r)) continue;
        sum += r;
        if (r > worst) worst = r, worst_i = i;
        if (r >= kResidualLimit)
            residuals.Add(i, CheckFormat("the chart places REF {} at pixel ({:.1f}, {:.1f}), {:.1f} pixels ({:.0f} m) "
                                         "from its pixel ({}, {})",
                                         i + 1, px, py, r, r * mpp, p.x, p.y));
    }
    if (worst < 0) return;
    // Added while the per-point object is still alive, so a "more reference points" line, if there
    // is one, follows this summary.
    AtRef(e,
          out.Add("ref-residuals",
                  CheckFormat("reference points after the fit: worst REF {}, {:.2f} pixels ({:.1f} m); mean {:.2f} "
                              "pixels over {} points",
                              worst_i + 1, worst, worst * mpp, sum / static_cast<double>(g.points.size()),
                              g.points.size())),
          worst_i);
}

void CheckPolynomials(const ChartEvidence& e, FindingList& out) {
    const GeorefProbe& g = e.georef;
    const GeorefRecords& r = g.geo.Records();
    const double mpp = g.metres_per_pixel;
    // A copy, because switching to the header polynomials changes the object, and the other checks
    // measure the georeference as the set-up left it.
    ChartGeoreference header = g.geo;
    header.UseHeaderPolynomials(true);
    // This direction turns a position into a pixel, so the error is in pixels. It needs both
    // polynomials, one for each pixel axis.
    if (r.wpx_count != 0 && r.wpy_count != 0) {
        double worst = -1;
        size_t worst_i = 0;
        for (size_t i = 0; i < g.points.size(); i++) {
            const ReferencePoint& p = g.points[i];
            double px = 0, py = 0;
            header.ToChartPixel(p.lat, p.lon, px, py);
            const double d = std::hypot(px - p.x, py - p.y);
            if (std::isfinite(d) && d > worst) worst = d, worst_i = i;
        }
        if (worst >= kResidualLimit)
            AtRef(e,
                  out.Add("polynomial-mismatch",
                          CheckFormat("WPX/WPY miss the reference points by up to {:.1f} pixels ({:.0f} m), at REF {}",
                                      worst, worst * mpp, worst_i + 1)),
                  worst_i);
    }
    // The opposite direction, from pixel to position, so the error is a distance on the ground.
    // The view scale is taken from the chart's own, which must be positive.
    if (r.pwx_count != 0 && r.pwy_count != 0 && g.geo.PixelsPerMetre() > 0) {
        // One view pixel a chart pixel from the raster's origin: the
        // polynomials are evaluated at the chart pixel itself.
        PlugIn_ViewPort vp;
        vp.view_scale_ppm = g.geo.PixelsPerMetre();
        vp.pix_width = vp.pix_height = 1000;
        double worst = -1;
        size_t worst_i = 0;
        for (size_t i = 0; i < g.points.size(); i++) {
            const ReferencePoint& p = g.points[i];
            double lat = 0, lon = 0;
            header.ToPosition(vp, wxPoint(0, 0), static_cast<int>(p.x), static_cast<int>(p.y), &lat, &lon);
            const double d = GeodesicDistance(lat, lon, p.lat, p.lon);
            if (std::isfinite(d) && d > worst) worst = d, worst_i = i;
        }
        // Without a measured resolution the limit would be 0 m and the message would divide by
        // zero. At 5 m a pixel, an error of 12 m is reported as 2.4 pixels.
        if (mpp > 0 && worst >= kResidualLimit * mpp)
            AtRef(e,
                  out.Add("polynomial-mismatch",
                          CheckFormat("PWX/PWY miss the reference points by up to {:.0f} m ({:.1f} pixels), at REF {}",
                                      worst, worst / mpp, worst_i + 1)),
                  worst_i);
    }
    // Reported here only when the plug-in's own fit then met the limit. If that fit failed too,
    // CheckGeoreference says so in its error-factor finding.
    if (g.polynomials_dropped && g.report.error_factor <= 0.02)
        out.Add("polynomial-mismatch",
                CheckText("the header polynomials fail the plug-in's accuracy check: it draws the chart through its "
                          "own fit of the reference points instead"));
}

void CheckNotes(const ChartEvidence& e, FindingList& out) {
    const GeorefProbe& g = e.georef;
    if (g.geo.Crosses180()) out.Add("crosses-180", CheckText("the chart crosses the 180° meridian"));
    if (!g.points.empty()) {
        double lat = 0, lon = 0;
        // The mean gives a spot amid the points. With longitudes continued past 180, points at 179
        // and 181 average to 180; written as 179 and -179 they would average to 0, on the other
        // side of the earth.
        for (const ReferencePoint& p : g.points) lat += p.lat, lon += p.lon;
        lat /= static_cast<double>(g.points.size());
        lon /= static_cast<double>(g.points.size());
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        g.geo.ToChartPixel(lat, lon, x0, y0);
        g.geo.ToChartPixel(lat + 0.001, lon, x1, y1);
        // Raster y grows downwards, so y0 - y1 is the upward part of the step north. A step of 10
        // pixels straight up gives 0°, and one straight to the right gives 90°, so positive angles
        // turn clockwise.
        const double angle = std::atan2(x1 - x0, y0 - y1) * 180 / kPi;
        if (std::isfinite(angle) && std::fabs(angle) > 0.5)
            out.Add("turned", CheckFormat("north points {:.1f}° from up on the raster (KNP/SK {})", angle,
                                          e.header.header.chart_skew));
    }
    const GeorefRecords& r = g.geo.Records();
    // Only a real row other than WGS 84 is shifted this way; the negative index must not reach the
    // table look-up below.
    if (g.datum_index >= 0 && g.datum_index != kWgs84DatumIndex && !g.points.empty()) {
        const ReferencePoint& p = g.points[0];
        double lat = 0, lon = 0;
        DatumShift(p.lat, p.lon, &lat, &lon, g.datum_index, kWgs84DatumIndex);
        out.Add("datum-shift", CheckFormat("the datum {} is shifted to WGS 84 by the Molodensky formulas: {:.1f} m at REF 1",
                                           kDatumTable[g.datum_index].name, GeodesicDistance(p.lat, p.lon, lat, lon)));
    } else if (g.datum_index == -1 && (r.dtm_lat != 0 || r.dtm_lon != 0) && !g.points.empty()) {
        // The DTM values are seconds of arc, hence the division by 3600: 3.6″ north is 0.001° of
        // latitude, about 111 m.
        const ReferencePoint& p = g.points[0];
        out.Add("datum-shift",
                CheckFormat("the chart is shifted by its DTM record, {}″ north and {}″ east: {:.1f} m", r.dtm_lat,
                            r.dtm_lon,
                            GeodesicDistance(p.lat, p.lon, p.lat + r.dtm_lat / 3600, p.lon + r.dtm_lon / 3600)));
    }
}

}  // namespace

// Runs from what needs least to what needs most: the raw points, then the probe, then measurements
// that need a placed chart.
void CheckGeoreference(const ChartEvidence& e, FindingList& out) {
    CheckPoints(e, out);
    if (!e.georef_probed) return;
    const GeorefProbe& g = e.georef;
    // An unplaced chart has no conversion to measure, so the residuals, polynomials and notes are
    // left out after this finding.
    if (!g.placed) {
        out.Add("georef-refused",
                CheckText("the plug-in cannot place the chart: its reference points span no latitude, no longitude "
                          "or no area"));
        return;
    }
    CheckResiduals(e, out);
    CheckPolynomials(e, out);
    // The factor means something only if the accuracy check ran, so that flag is tested first.
    if (g.report.checked && g.report.error_factor > 0.02)
        out.Add("error-factor",
                CheckFormat("the accuracy check gives the error factor {:.4g} (limit 0.02){}", g.report.error_factor,
                            g.polynomials_dropped ? CheckText(", also with the plug-in's own fit") : std::string()));
    CheckNotes(e, out);
}
