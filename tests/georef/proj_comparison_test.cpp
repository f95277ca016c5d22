// Independent check of the projections and the datum shift against PROJ.
// PROJ is used by these tests only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "georef/datum_shift.h"
#include "georef/datum_table.h"
#include "georef/projections.h"
#include "georef/wgs84.h"

#ifdef ORVIK_HAVE_PROJ
#include <proj.h>
#endif

namespace {

#ifdef ORVIK_HAVE_PROJ

// One PROJ operation built from a proj-string: angles go in and come out in
// radians, longitude first.
class ProjOperation {
public:
    explicit ProjOperation(const std::string& definition)
        : context_(proj_context_create()), pj_(proj_create(context_, definition.c_str())) {}
    ~ProjOperation() {
        proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    ProjOperation(const ProjOperation&) = delete;
    ProjOperation& operator=(const ProjOperation&) = delete;

    bool ok() const { return pj_ != nullptr; }
    PJ_COORD Forward(double a, double b) const { return proj_trans(pj_, PJ_FWD, proj_coord(a, b, 0, 0)); }
    PJ_COORD Inverse(double a, double b) const { return proj_trans(pj_, PJ_INV, proj_coord(a, b, 0, 0)); }

private:
    PJ_CONTEXT* context_;
    PJ* pj_;
};

std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Largest absolute difference seen, with where it was seen.
struct MaxDiff {
    double value = 0;
    std::string where;
    void Add(double d, const std::string& at) {
        if (std::fabs(d) > value) {
            value = std::fabs(d);
            where = at;
        }
    }
};

// PROJ wraps longitudes into [-180, 180]; ours are deliberately not wrapped,
// so longitudes are compared modulo 360.
double LonDiff(double ours, double proj_deg) { return std::remainder(ours - proj_deg, 360.0); }

// The e^8 terms of the meridian arc, which our series leaves out and PROJ's
// keeps.
double MeridianArcE8Terms(double phi) {
    const double e8 = std::pow(kWgs84EccentricitySquared, 4);
    return kWgs84SemiMajorAxis * e8 *
           (-175.0 / 16384.0 * phi - 105.0 / 4096.0 * std::sin(2 * phi) + 525.0 / 16384.0 * std::sin(4 * phi) -
            175.0 / 12288.0 * std::sin(6 * phi) + 315.0 / 131072.0 * std::sin(8 * phi));
}

std::string At(double lat, double lon, double ref) {
    return "lat " + Num(lat) + " lon " + Num(lon) + " ref " + Num(ref);
}

void Report(const char* key, const MaxDiff& diff, const char* unit) {
    ::testing::Test::RecordProperty(key, Num(diff.value));
    std::printf("max |ours - PROJ| %s: %.3g %s (at %s)\n", key, diff.value, unit, diff.where.c_str());
}

#define SKIP_WITHOUT_PROJ()
#else
#define SKIP_WITHOUT_PROJ() GTEST_SKIP() << "PROJ not found at configure time"
#endif

// Chart-like grid: latitudes to +-80 degrees, offsets from the reference
// meridian of a few degrees either way.
constexpr int kLatStep = 5;
const double kLonOffsets[] = {-3.0, -2.2, -1.0, -0.35, 0.0, 0.4, 1.25, 2.6, 3.0};
const double kRefMeridians[] = {-123.0, -70.25, 0.0, 9.5, 174.7};

TEST(ProjComparison, Mercator) {
    SKIP_WITHOUT_PROJ();
#ifdef ORVIK_HAVE_PROJ
    // The formulas use R = 0.9996 a with the ellipsoidal Mercator isometric
    // latitude, which is PROJ's merc on WGS 84 with k_0 = 0.9996. PROJ's y is
    // from the equator, ours from lat0, so PROJ's y(lat0) is subtracted.
    const double ref_parallels[] = {-60.0, -20.0, 0.0, 31.5, 55.0};
    MaxDiff fwd_x, fwd_y, inv_lat, inv_lon;
    for (double lon0 : kRefMeridians) {
        ProjOperation merc("+proj=merc +ellps=WGS84 +k_0=0.9996 +lon_0=" + Num(lon0));
        ASSERT_TRUE(merc.ok());
        for (double lat0 : ref_parallels) {
            const double y0 = merc.Forward(lon0 * kDegToRad, lat0 * kDegToRad).xy.y;
            for (int ilat = -80; ilat <= 80; ilat += kLatStep) {
                for (double offset : kLonOffsets) {
                    const double lat = ilat + 0.137;
                    const double lon = lon0 + 2.0 * offset;
                    const std::string at = At(lat, lon, lat0);

                    const PJ_COORD p = merc.Forward(lon * kDegToRad, lat * kDegToRad);
                    double x = NAN, y = NAN;
                    MercatorForward(lat, lon, lat0, lon0, x, y);
                    fwd_x.Add(x - p.xy.x, at);
                    fwd_y.Add(y - (p.xy.y - y0), at);

                    // Inverse of the same plane point, PROJ's exact inverse
                    // against the conformal-latitude series.
                    const PJ_COORD q = merc.Inverse(p.xy.x, p.xy.y);
                    double ilat_ours = NAN, ilon_ours = NAN;
                    MercatorInverse(p.xy.x, p.xy.y - y0, lat0, lon0, ilat_ours, ilon_ours);
                    inv_lat.Add(ilat_ours - q.lp.phi * kRadToDeg, at);
                    inv_lon.Add(LonDiff(ilon_ours, q.lp.lam * kRadToDeg), at);
                }
            }
        }
    }
    Report("mercator_forward_x_m", fwd_x, "m");
    Report("mercator_forward_y_m", fwd_y, "m");
    Report("mercator_inverse_lat_deg", inv_lat, "deg");
    Report("mercator_inverse_lon_deg", inv_lon, "deg");
    // Same formula both sides; only rounding differs, on values up to 2e7 m
    // (a few ulps there are ~1e-8 m).
    EXPECT_LT(fwd_x.value, 1e-6) << fwd_x.where;
    EXPECT_LT(fwd_y.value, 1e-6) << fwd_y.where;
    // The series for latitude from conformal latitude stops at e^8; the next
    // term, of order e^10 ~ 1.4e-11 rad, bounds the difference.
    EXPECT_LT(inv_lat.value, 1e-9) << inv_lat.where;
    EXPECT_LT(inv_lon.value, 1e-9) << inv_lon.where;
#endif
}

TEST(ProjComparison, TransverseMercator) {
    SKIP_WITHOUT_PROJ();
#ifdef ORVIK_HAVE_PROJ
    // PROJ's approximate tmerc is the same series family. Through A^5 (x) and
    // A^6 (y) the two agree exactly: our 72C - 58e'^2 and
    // 600C - 330e'^2 equal PROJ's 14C - 58TC and 270C - 330TC because
    // e'^2 = C + TC. What remains:
    //  - x: PROJ's A^7 term, at most N A^7/5040 * 61 ~ 8.4e-5 m at 3 degrees
    //    from the meridian on the equator.
    //  - y: our meridian arc stops at e^6; the omitted e^8 terms reach 0.95 mm
    //    below 80 degrees (bounded by a e^8 * 0.0892 = 1.14 mm). With those
    //    terms added back, only PROJ's A^8 term and e^10 remain (micrometres).
    //  - inverse: PROJ carries the D^7 longitude term and the sin 8mu
    //    footpoint term; at 80 degrees and 3 degrees off the meridian the D^7
    //    term is 8.6e-9 degrees of longitude.
    MaxDiff fwd_x, fwd_y, fwd_y_arc, inv_lat, inv_lon;
    for (double ref : kRefMeridians) {
        const float lon0 = static_cast<float>(ref);
        ProjOperation tmerc("+proj=tmerc +approx +ellps=WGS84 +k_0=1 +lat_0=0 +x_0=0 +y_0=0 +lon_0=" +
                            Num(static_cast<double>(lon0)));
        ASSERT_TRUE(tmerc.ok());
        for (int ilat = -80; ilat <= 80; ilat += kLatStep) {
            for (double offset : kLonOffsets) {
                // The forward function sees only these float values; PROJ
                // gets exactly the same angles.
                const float lat = static_cast<float>(ilat + 0.123456789);
                const float lon = static_cast<float>(ref + offset);
                const std::string at = At(lat, lon, lon0);

                const double phi = static_cast<double>(lat) * kDegToRad;
                const PJ_COORD p = tmerc.Forward(static_cast<double>(lon) * kDegToRad, phi);
                double x = NAN, y = NAN;
                TransverseMercatorForward(lat, lon, lon0, x, y);
                fwd_x.Add(x - p.xy.x, at);
                fwd_y.Add(y - p.xy.y, at);

                const double arc_e8 = MeridianArcE8Terms(phi);
                fwd_y_arc.Add(y + arc_e8 - p.xy.y, at);

                const PJ_COORD q = tmerc.Inverse(x, y);
                double lat_back = NAN, lon_back = NAN;
                TransverseMercatorInverse(x, y, lon0, lat_back, lon_back);
                inv_lat.Add(lat_back - q.lp.phi * kRadToDeg, at);
                inv_lon.Add(LonDiff(lon_back, q.lp.lam * kRadToDeg), at);
            }
        }
    }
    Report("tmerc_forward_x_m", fwd_x, "m");
    Report("tmerc_forward_y_m", fwd_y, "m");
    Report("tmerc_forward_y_with_e8_arc_m", fwd_y_arc, "m");
    Report("tmerc_inverse_lat_deg", inv_lat, "deg");
    Report("tmerc_inverse_lon_deg", inv_lon, "deg");
    EXPECT_LT(fwd_x.value, 1e-4) << fwd_x.where;
    EXPECT_LT(fwd_y.value, 1.2e-3) << fwd_y.where;
    EXPECT_LT(fwd_y_arc.value, 1e-5) << fwd_y_arc.where;
    EXPECT_LT(inv_lat.value, 1e-8) << inv_lat.where;
    EXPECT_LT(inv_lon.value, 1e-8) << inv_lon.where;
#endif
}

TEST(ProjComparison, Polyconic) {
    SKIP_WITHOUT_PROJ();
#ifdef ORVIK_HAVE_PROJ
    // PROJ's poly evaluates the same closed forms (Snyder 18-15, 18-16) with
    // its own meridian distance, so:
    //  - x carries no meridian arc: only rounding differs;
    //  - y: our arc stops at e^6 (below 1.2 mm, as for Transverse Mercator);
    //    with the e^8 terms added back only rounding and e^10 remain;
    //  - inverse: ours iterates to the exact inverse of our forward; PROJ's
    //    inverse of our point differs by what the arcs differ.
    MaxDiff fwd_x, fwd_y, fwd_y_arc, round_lat, round_lon, inv_lat, inv_lon;
    const double offsets[] = {-8.0, -3.0, -1.0, -0.35, 0.0, 0.4, 1.25, 2.6, 5.0};
    for (double lon0 : kRefMeridians) {
        ProjOperation poly("+proj=poly +ellps=WGS84 +lat_0=0 +x_0=0 +y_0=0 +lon_0=" + Num(lon0));
        ASSERT_TRUE(poly.ok());
        for (int ilat = -80; ilat <= 80; ilat += kLatStep) {
            for (double offset : offsets) {
                const double lat = ilat == 0 ? 0.0 : ilat + 0.137;
                const double lon = lon0 + offset;
                const std::string at = At(lat, lon, lon0);
                const double phi = lat * kDegToRad;
                const PJ_COORD p = poly.Forward(lon * kDegToRad, phi);
                double x = NAN, y = NAN;
                PolyconicForward(lat, lon, lon0, x, y);
                fwd_x.Add(x - p.xy.x, at);
                fwd_y.Add(y - p.xy.y, at);
                const double arc_e8 = MeridianArcE8Terms(phi);
                fwd_y_arc.Add(y + arc_e8 - p.xy.y, at);

                double lat_back = NAN, lon_back = NAN;
                PolyconicInverse(x, y, lon0, lat_back, lon_back);
                round_lat.Add(lat_back - lat, at);
                round_lon.Add(LonDiff(lon_back, lon), at);
                const PJ_COORD q = poly.Inverse(x, y);
                inv_lat.Add(lat_back - q.lp.phi * kRadToDeg, at);
                inv_lon.Add(LonDiff(lon_back, q.lp.lam * kRadToDeg), at);
            }
        }
    }
    Report("poly_forward_x_m", fwd_x, "m");
    Report("poly_forward_y_m", fwd_y, "m");
    Report("poly_forward_y_with_e8_arc_m", fwd_y_arc, "m");
    Report("poly_round_trip_lat_deg", round_lat, "deg");
    Report("poly_round_trip_lon_deg", round_lon, "deg");
    Report("poly_inverse_lat_deg", inv_lat, "deg");
    Report("poly_inverse_lon_deg", inv_lon, "deg");
    EXPECT_LT(fwd_x.value, 1e-6) << fwd_x.where;
    EXPECT_LT(fwd_y.value, 1.2e-3) << fwd_y.where;
    EXPECT_LT(fwd_y_arc.value, 1e-5) << fwd_y_arc.where;
    EXPECT_LT(round_lat.value, 1e-11) << round_lat.where;
    EXPECT_LT(round_lon.value, 1e-11) << round_lon.where;
    // 1.2 mm of meridian is about 1.1e-8 degrees.
    EXPECT_LT(inv_lat.value, 1.2e-8) << inv_lat.where;
    EXPECT_LT(inv_lon.value, 1.2e-8) << inv_lon.where;
#endif
}

TEST(ProjComparison, MolodenskyShift) {
    SKIP_WITHOUT_PROJ();
#ifdef ORVIK_HAVE_PROJ
    // DatumShift is the standard (not abridged) Molodensky at
    // h = 0, which PROJ's molodensky computes from the source ellipsoid,
    // da = a_t - a, df = f_t - f and the source row's dx, dy, dz. Both sides
    // evaluate the same expression, so only rounding of a ~1e-5 rad
    // correction differs.
    const int targets[] = {kWgs84DatumIndex, 61, 28, 75};
    MaxDiff diff_lat, diff_lon;
    for (int from = 0; from < kDatumCount; ++from) {
        for (int to : targets) {
            const DatumRecord& d = kDatumTable[from];
            const EllipsoidRecord& e = kEllipsoidTable[d.ellipsoid];
            const EllipsoidRecord& et = kEllipsoidTable[kDatumTable[to].ellipsoid];
            const double da = et.a - e.a;
            const double df = 1.0 / et.inv_f - 1.0 / e.inv_f;
            ProjOperation molodensky("+proj=molodensky +a=" + Num(e.a) + " +rf=" + Num(e.inv_f) +
                                     " +da=" + Num(da) + " +df=" + Num(df) + " +dx=" + Num(d.dx) +
                                     " +dy=" + Num(d.dy) + " +dz=" + Num(d.dz));
            ASSERT_TRUE(molodensky.ok()) << d.name;
            for (int ilat = -80; ilat <= 80; ilat += 10) {
                for (int ilon = -180; ilon <= 180; ilon += 30) {
                    const double lat = ilat + 0.25;
                    const double lon = ilon + 0.5;
                    const PJ_COORD p = molodensky.Forward(lon * kDegToRad, lat * kDegToRad);
                    double lat_out = NAN, lon_out = NAN;
                    DatumShift(lat, lon, &lat_out, &lon_out, from, to);
                    const std::string at = std::string(d.name) + " -> " + kDatumTable[to].name + " " +
                                           At(lat, lon, 0);
                    diff_lat.Add(lat_out - p.lp.phi * kRadToDeg, at);
                    diff_lon.Add(LonDiff(lon_out, p.lp.lam * kRadToDeg), at);
                }
            }
        }
    }
    Report("molodensky_lat_deg", diff_lat, "deg");
    Report("molodensky_lon_deg", diff_lon, "deg");
    // 1e-11 degrees is about a micrometre.
    EXPECT_LT(diff_lat.value, 1e-11) << diff_lat.where;
    EXPECT_LT(diff_lon.value, 1e-11) << diff_lon.where;
#endif
}

}  // namespace
