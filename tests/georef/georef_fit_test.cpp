#include "georef/georef_fit.h"
#include "georef/lm_minimizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Polynomial form

struct EvalCase {
    const char* name;
    double c[kGeorefCoefficientCount];
    double x, y, expected;
};

TEST(GeorefPolynomial, EvaluatesEachTermInItsPlace) {
    // x = 3, y = 7 give a distinct value for every term.
    const EvalCase cases[] = {
        {"affine", {1, 2, 3}, 10, 100, 321},
        {"one", {1}, 3, 7, 1},
        {"x", {0, 1}, 3, 7, 3},
        {"y", {0, 0, 1}, 3, 7, 7},
        {"x2", {0, 0, 0, 1}, 3, 7, 9},
        {"xy", {0, 0, 0, 0, 1}, 3, 7, 21},
        {"y2", {0, 0, 0, 0, 0, 1}, 3, 7, 49},
        {"x3", {0, 0, 0, 0, 0, 0, 1}, 3, 7, 27},
        {"x2y", {0, 0, 0, 0, 0, 0, 0, 1}, 3, 7, 63},
        {"xy2", {0, 0, 0, 0, 0, 0, 0, 0, 1}, 3, 7, 147},
        {"y3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 3, 7, 343},
        {"last two ignored", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 1000}, 3, 7, 0},
        {"all terms", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 3, 698},
    };
    for (const auto& t : cases)
        EXPECT_EQ(EvaluateGeorefPolynomial(t.c, t.x, t.y), t.expected) << t.name;
}

TEST(GeorefPolynomial, ModelKeepsOnlyTheTermsOfItsCount) {
    // Terms at (2, 3) with c = 1..10: 1, 4, 9 | 16, 30, 54 | 56, 96, 162, 270.
    const double c[kGeorefCoefficientCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const struct {
        int n;
        double expected;
    } cases[] = {{1, 5}, {2, 5}, {3, 14}, {4, 114}, {6, 114}, {7, 698}, {10, 698}, {12, 698}};
    for (const auto& t : cases) EXPECT_EQ(GeorefModel(2, 3, t.n, c), t.expected) << "n=" << t.n;

    // Full model and evaluation add in the same order, so they agree to the bit.
    const double f[kGeorefCoefficientCount] = {0.1, -1.7, 2.3e-3, 4.1e-5, -3.3e-5, 7.7e-6,
                                               1e-9, -2e-9, 3e-9, -4e-9};
    EXPECT_EQ(GeorefModel(1234.5, -876.25, 10, f), EvaluateGeorefPolynomial(f, 1234.5, -876.25));
}

TEST(GeorefPolynomial, ResidualsAreValueMinusModelAndLeaveInfo) {
    const double tx[] = {0, 1, 2};
    const double ty[] = {0, 10, -5};
    const double y[] = {1, 2, 3};
    const GeorefFitData data{tx, ty, y, &GeorefModel, 0, 3};
    const double p[] = {1, 2, 0.5};  // model: 1, 8, 2.5
    double r[3] = {};
    int info = -7;
    GeorefResiduals(p, 3, r, &data, &info);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], -6);
    EXPECT_EQ(r[2], 0.5);
    EXPECT_EQ(info, -7);
}

// ---------------------------------------------------------------------------
// The four fits

struct Affine {
    double e0, ex, ey;  // east = e0 + ex * px + ey * py
    double n0, nx, ny;  // north = n0 + nx * px + ny * py
};

struct Point {
    double px, py;
};

// Fills a fit record as the georeference set-up does: the points, and the
// extremes (largest/smallest east standing in for longitude, north for latitude).
struct FitFixture {
    GeorefFit fit;
    explicit FitFixture(const Affine& a, const std::vector<Point>& points) {
        const int n = static_cast<int>(points.size());
        EXPECT_TRUE(AllocateGeorefFit(fit, n));
        int i_max_e = 0, i_min_e = 0, i_max_n = 0, i_min_n = 0;
        for (int i = 0; i < n; ++i) {
            fit.px[i] = points[i].px;
            fit.py[i] = points[i].py;
            // In long double, so that the data are not the model's own double
            // arithmetic, which a fit can reproduce exactly.
            const long double px = points[i].px, py = points[i].py;
            fit.east[i] = static_cast<double>(a.ex * px + a.ey * py + a.e0);
            fit.north[i] = static_cast<double>(a.nx * px + a.ny * py + a.n0);
            if (fit.east[i] > fit.east[i_max_e]) i_max_e = i;
            if (fit.east[i] < fit.east[i_min_e]) i_min_e = i;
            if (fit.north[i] > fit.north[i_max_n]) i_max_n = i;
            if (fit.north[i] < fit.north[i_min_n]) i_min_n = i;
        }
        fit.px_at_max_lon = static_cast<int>(fit.px[i_max_e]);
        fit.px_at_min_lon = static_cast<int>(fit.px[i_min_e]);
        fit.py_at_max_lat = static_cast<int>(fit.py[i_max_n]);
        fit.py_at_min_lat = static_cast<int>(fit.py[i_min_n]);
        fit.max_corner_x = fit.east[i_max_e];
        fit.min_corner_x = fit.east[i_min_e];
        fit.max_corner_y = fit.north[i_max_n];
        fit.min_corner_y = fit.north[i_min_n];
        // Stale values that the fit must overwrite.
        for (int k = 0; k < kGeorefCoefficientCount; ++k)
            fit.pix_to_east[k] = fit.pix_to_north[k] = fit.proj_to_px[k] = fit.proj_to_py[k] = 99;
    }
    ~FitFixture() { ReleaseGeorefFit(fit); }
};

// Fractional pixels and untidy coefficients, as real charts have. A fit that
// lands on residuals of exactly zero at every point ends in MINPACK's gradient
// test (status 4), not 1 to 3; a dozen points make that practically impossible.
const std::vector<Point> kPoints = {
    {101.3, 203.7},   {5012.9, 148.2},   {4795.1, 3911.6}, {197.4, 4003.3},
    {2503.8, 2097.5}, {3800.25, 1000.75}, {1250.6, 3050.2}, {4100.45, 2950.85},
    {2600.15, 180.35}, {150.9, 2200.4},  {4950.7, 1990.1}, {2480.3, 3980.6}};
const Affine kRotated = {512345.678, 9.87654321, 0.0512345, 6012345.321, -0.0298765, -10.0123456};

void ExpectHigherTermsZero(const double* c, const char* what) {
    for (int k = 3; k < kGeorefCoefficientCount; ++k) EXPECT_EQ(c[k], 0) << what << " [" << k << "]";
}

// Each of the four fitted arrays is affine and reproduces the points.
void ExpectAffineFitOfThePoints(const GeorefFit& f) {
    for (int i = 0; i < f.count; ++i) {
        EXPECT_NEAR(EvaluateGeorefPolynomial(f.pix_to_east, f.px[i], f.py[i]), f.east[i], 1e-6);
        EXPECT_NEAR(EvaluateGeorefPolynomial(f.pix_to_north, f.px[i], f.py[i]), f.north[i], 1e-6);
        EXPECT_NEAR(EvaluateGeorefPolynomial(f.proj_to_px, f.east[i], f.north[i]), f.px[i], 1e-6);
        EXPECT_NEAR(EvaluateGeorefPolynomial(f.proj_to_py, f.east[i], f.north[i]), f.py[i], 1e-6);
    }
    ExpectHigherTermsZero(f.pix_to_east, "pix_to_east");
    ExpectHigherTermsZero(f.pix_to_north, "pix_to_north");
    ExpectHigherTermsZero(f.proj_to_px, "proj_to_px");
    ExpectHigherTermsZero(f.proj_to_py, "proj_to_py");
}

TEST(FitGeoref, ExactAffinePointsConvergeAndReproduceThePoints) {
    // Rotated or sheared maps, so that the straight-line start is not exact.
    const struct {
        const char* name;
        Affine map;
    } cases[] = {
        {"slight rotation", kRotated},
        {"shear", {-123456.789, 2.4681357, -0.4123457, 4512345.678, 0.1098765, -2.6135791}},
        {"large offsets", {3214567.891, 0.81234567, 0.00213579, -1098765.4321, -0.00102468, -0.79876543}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        FitFixture fx(t.map, kPoints);
        GeorefFit& f = fx.fit;
        testing::internal::CaptureStdout();
        const int result = FitGeoref(f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // trace 0 prints nothing
        EXPECT_EQ(result, 0);

        EXPECT_NEAR(f.pix_to_east[0], t.map.e0, 1e-6);
        EXPECT_NEAR(f.pix_to_east[1], t.map.ex, 1e-10);
        EXPECT_NEAR(f.pix_to_east[2], t.map.ey, 1e-10);
        EXPECT_NEAR(f.pix_to_north[0], t.map.n0, 1e-6);
        EXPECT_NEAR(f.pix_to_north[1], t.map.nx, 1e-10);
        EXPECT_NEAR(f.pix_to_north[2], t.map.ny, 1e-10);
        ExpectAffineFitOfThePoints(f);
    }
}

TEST(FitGeoref, StatusOfOneFit) {
    FitFixture fx(kRotated, kPoints);
    const GeorefFit& f = fx.fit;
    // Round data, already solved by its start: zero residuals end in the gradient test.
    const double rx[] = {0, 10, 0, 10}, ry[] = {0, 0, 10, 10}, rv[] = {1, 21, 31, 51};
    const double inf = HUGE_VAL;
    const struct {
        const char* name;
        int m;
        const double *tx, *ty, *y;
        double p0, p1, p2;
        int lowest, highest;
    } cases[] = {
        {"pixels to east", 12, f.px.data(), f.py.data(), f.east.data(), 5.1e5, 10, 0, 1, 3},
        {"pixels to north", 12, f.px.data(), f.py.data(), f.north.data(), 6.0e6, 0, -10, 1, 3},
        {"east/north to column", 12, f.east.data(), f.north.data(), f.px.data(), -5.5e4, 0.1, 0, 1, 3},
        {"east/north to row", 12, f.east.data(), f.north.data(), f.py.data(), 6.0e5, 0, -0.1, 1, 3},
        {"exact start", 4, rx, ry, rv, 1, 2, 3, 4, 4},
        {"two points", 2, f.px.data(), f.py.data(), f.east.data(), 5.1e5, 10, 0, 0, 0},
        {"infinite start", 12, f.px.data(), f.py.data(), f.east.data(), -inf, inf, 0, 5, 5},
        {"NaN start", 12, f.px.data(), f.py.data(), f.east.data(), inf - inf, inf - inf, 0, 5, 5},
    };
    for (const auto& t : cases) {
        double c[kGeorefCoefficientCount];
        const int s = FitGeorefPolynomial(t.m, 3, t.tx, t.ty, t.y, c, t.p0, t.p1, t.p2);
        EXPECT_GE(s, t.lowest) << t.name;
        EXPECT_LE(s, t.highest) << t.name;
    }
}

// A record holding the given points (and nothing else set).
bool FillPoints(GeorefFit& f, int count, const double* px, const double* py, const double* east,
                const double* north) {
    if (!AllocateGeorefFit(f, count)) return false;
    for (int i = 0; i < count; ++i) {
        f.px[i] = px[i];
        f.py[i] = py[i];
        f.east[i] = east[i];
        f.north[i] = north[i];
    }
    return true;
}

TEST(FitGeoref, TooFewPointsKeepTheStraightLineStart) {
    // Extremes chosen so that the starting values are round numbers:
    // dX = 2000, dPx = 1000, dY = 2000, dPy = -1000.
    GeorefFit f;
    const double px[] = {100, 1100}, py[] = {1200, 200}, east[] = {1000, 3000}, north[] = {7000, 9000};
    ASSERT_TRUE(FillPoints(f, 2, px, py, east, north));
    f.px_at_min_lon = 100;
    f.px_at_max_lon = 1100;
    f.py_at_min_lat = 1200;
    f.py_at_max_lat = 200;
    f.min_corner_x = 1000;
    f.max_corner_x = 3000;
    f.min_corner_y = 7000;
    f.max_corner_y = 9000;
    for (int k = 0; k < kGeorefCoefficientCount; ++k)
        f.pix_to_east[k] = f.pix_to_north[k] = f.proj_to_px[k] = f.proj_to_py[k] = 99;

    EXPECT_EQ(FitGeoref(f), 1);
    const struct {
        const char* name;
        const double* c;
        double p0, p1, p2;
    } expected[] = {
        {"pix_to_east", f.pix_to_east, 800, 2, 0},
        {"pix_to_north", f.pix_to_north, 9400, 0, -2},
        {"proj_to_px", f.proj_to_px, -400, 0.5, 0},
        {"proj_to_py", f.proj_to_py, 4700, 0, -0.5},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.c[0], e.p0) << e.name;
        EXPECT_EQ(e.c[1], e.p1) << e.name;
        EXPECT_EQ(e.c[2], e.p2) << e.name;
        ExpectHigherTermsZero(e.c, e.name);
    }
    // Each of the four fits refused with status 0.
    double c[kGeorefCoefficientCount];
    EXPECT_EQ(FitGeorefPolynomial(2, 3, f.px.data(), f.py.data(), f.east.data(), c, 800, 2, 0), 0);
    EXPECT_EQ(FitGeorefPolynomial(2, 3, f.px.data(), f.py.data(), f.north.data(), c, 9400, 0, -2), 0);
    EXPECT_EQ(FitGeorefPolynomial(2, 3, f.east.data(), f.north.data(), f.px.data(), c, -400, 0.5, 0), 0);
    EXPECT_EQ(FitGeorefPolynomial(2, 3, f.east.data(), f.north.data(), f.py.data(), c, 4700, 0, -0.5), 0);
    ReleaseGeorefFit(f);
}

TEST(FitGeoref, RefusedFitsKeepTheirStart) {
    const double tx[] = {1, 2, 3}, ty[] = {4, 5, 7}, y[] = {9, 8, 6};
    const struct {
        int m, n;
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 0}, {3, 13}};
    for (const auto& t : cases) {
        double c[kGeorefCoefficientCount];
        for (double& v : c) v = 5;
        EXPECT_EQ(FitGeorefPolynomial(t.m, t.n, tx, ty, y, c, 1.5, -2.5, 3.5), 0)
            << "m=" << t.m << " n=" << t.n;
        EXPECT_EQ(c[0], 1.5);
        EXPECT_EQ(c[1], -2.5);
        EXPECT_EQ(c[2], 3.5);
        ExpectHigherTermsZero(c, "refused");
    }
}

TEST(FitGeoref, UnallocatedRecordFitsNothing) {
    GeorefFit f;
    f.count = 4;  // no arrays behind it: nothing may be read
    f.px_at_min_lon = 0;
    f.px_at_max_lon = 10;
    f.py_at_min_lat = 10;
    f.py_at_max_lat = 0;
    f.max_corner_x = 100;
    f.max_corner_y = 100;
    EXPECT_EQ(FitGeoref(f), 1);
    EXPECT_EQ(f.pix_to_east[1], 10);
    EXPECT_EQ(f.proj_to_py[2], -0.1);
}

TEST(FitGeoref, StartsWithoutSlopeAreReplacedByAFiniteStart) {
    // The longitude extremes share a pixel column (dPx = 0, as on a chart
    // turned by a quarter), the latitude extremes a projected y (dY = 0), or
    // both: the straight-line starts divide by zero. Every fit must still
    // reach the least-squares solution.
    struct Case {
        const char* name;
        bool same_column, same_northing;
    };
    for (const Case& c : {Case{"one column", true, false}, Case{"one northing", false, true},
                          Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        FitFixture fx(kRotated, kPoints);
        GeorefFit& f = fx.fit;
        if (c.same_column) f.px_at_max_lon = f.px_at_min_lon;
        if (c.same_northing) f.max_corner_y = f.min_corner_y;
        EXPECT_EQ(FitGeoref(f), 0);
        ExpectAffineFitOfThePoints(f);
    }
}

TEST(FitGeoref, PointsOnOneLineWithoutSlopeStartFromZero) {
    // Three points on one pixel column: no plane through them, so the fits
    // with no finite start begin at zero and end finite.
    GeorefFit f;
    const double px[] = {100, 100, 100}, py[] = {0, 200, 400};
    const double east[] = {1000, 1300, 1600}, north[] = {9000, 8800, 8600};
    ASSERT_TRUE(FillPoints(f, 3, px, py, east, north));
    f.px_at_min_lon = f.px_at_max_lon = 100;
    f.py_at_min_lat = 400;
    f.py_at_max_lat = 0;
    f.min_corner_x = 1000;
    f.max_corner_x = 1600;
    f.min_corner_y = 8600;
    f.max_corner_y = 9000;
    FitGeoref(f);
    for (const double* c : {f.pix_to_east, f.pix_to_north, f.proj_to_px, f.proj_to_py})
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c[k])) << k;
    ReleaseGeorefFit(f);
}

// ---------------------------------------------------------------------------
// The minimiser adapter on its own

struct Recorder {
    int stop_at = 0;  // evaluation that asks to stop, 0 for none
    int calls = 0;
    std::vector<std::vector<double>> points;
    int (*residuals)(const double* x, double* r) = nullptr;
};

// r = (x0 - 1, x1 - 2, x0 * x1 - 2): zero at (1, 2).
int Curve(const double* x, double* r) {
    r[0] = x[0] - 1;
    r[1] = x[1] - 2;
    r[2] = x[0] * x[1] - 2;
    return 3;
}

void RecordingResiduals(const double* par, int m, double* fvec, const Recorder* rec, int* info) {
    auto* r = const_cast<Recorder*>(rec);
    ++r->calls;
    r->points.emplace_back(par, par + 2);
    EXPECT_EQ(m, r->residuals(par, fvec));
    if (r->calls == r->stop_at) *info = -1;
}

TEST(LmMinimizer, StopRequestGivesStatus10AndAnEvaluatedPoint) {
    // Calls: 1 start, 2-3 first Jacobian, 4 first trial (accepted for this
    // problem), 5-6 second Jacobian. Stopping inside a Jacobian must not
    // return its perturbed point.
    const struct {
        int stop_at;
        int expected_point;  // 1-based call whose point is returned
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 4}, {6, 4}};
    for (const auto& t : cases) {
        Recorder rec;
        rec.stop_at = t.stop_at;
        rec.residuals = &Curve;
        double par[2] = {3, 5};
        LmStatus st;
        LmMinimize<Recorder>(3, 2, par, &RecordingResiduals, nullptr, &rec, LmControl{}, st);
        SCOPED_TRACE("stop at " + std::to_string(t.stop_at));
        EXPECT_EQ(st.info, kLmUserStop);
        EXPECT_EQ(st.nfev, t.stop_at);
        EXPECT_EQ(rec.calls, t.stop_at);
        ASSERT_GE(rec.points.size(), static_cast<std::size_t>(t.expected_point));
        EXPECT_EQ(par[0], rec.points[t.expected_point - 1][0]);
        EXPECT_EQ(par[1], rec.points[t.expected_point - 1][1]);
        if (t.stop_at == 1) {
            EXPECT_TRUE(std::isnan(st.fnorm));  // no complete residuals yet
        } else {
            double r[3];
            Curve(par, r);
            EXPECT_DOUBLE_EQ(st.fnorm, std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
        }
    }
}

// Residuals exp(-x_j): the minimum lies at infinity, and every iteration
// only moves each parameter by about one.
void Decay(const double* par, int m, double* fvec, const void*, int*) {
    for (int i = 0; i < m; ++i) fvec[i] = std::exp(-par[i]);
}

TEST(LmMinimizer, EvaluationLimitScalesWithParameterCount) {
    const struct {
        int n, maxcall;
    } cases[] = {{1, 100}, {2, 100}, {3, 100}, {2, 10}};
    for (const auto& t : cases) {
        SCOPED_TRACE("n=" + std::to_string(t.n) + " maxcall=" + std::to_string(t.maxcall));
        double par[3] = {0, 0, 0};
        LmControl control;
        control.maxcall = t.maxcall;
        LmStatus st;
        LmMinimize(t.n, t.n, par, &Decay, nullptr, nullptr, control, st);
        EXPECT_EQ(st.info, kLmEvaluationLimit);
        // MINPACK checks the limit after each trial step, so a Jacobian may
        // overshoot it by at most n evaluations.
        const int limit = (t.n + 1) * t.maxcall;
        EXPECT_GE(st.nfev, limit);
        EXPECT_LE(st.nfev, limit + t.n);
        EXPECT_GT(par[0], 0.5 * t.maxcall);  // the last parameters are returned
    }
}

int g_unexpected_calls = 0;
void CountingResiduals(const double*, int m, double* fvec, const void*, int*) {
    ++g_unexpected_calls;
    for (int i = 0; i < m; ++i) fvec[i] = 0;
}

TEST(LmMinimizer, ImproperInputGivesStatus0AndTouchesNothing) {
    LmControl negative_ftol;
    negative_ftol.ftol = -1;
    LmControl no_calls;
    no_calls.maxcall = 0;
    LmControl zero_step;
    zero_step.stepbound = 0;
    const struct {
        const char* name;
        int m, n;
        LmControl control;
    } cases[] = {
        {"fewer points than parameters", 2, 3, {}},
        {"no points", 0, 1, {}},
        {"no parameters", 3, 0, {}},
        {"negative count", -1, 2, {}},
        {"negative tolerance", 3, 2, negative_ftol},
        {"no evaluations allowed", 3, 2, no_calls},
        {"zero step bound", 3, 2, zero_step},
    };
    for (const auto& t : cases) {
        g_unexpected_calls = 0;
        double par[3] = {7, 8, 9};
        LmStatus st;
        LmMinimize(t.m, t.n, par, &CountingResiduals, nullptr, nullptr, t.control, st);
        EXPECT_EQ(st.info, kLmImproperInput) << t.name;
        EXPECT_EQ(st.nfev, 0) << t.name;
        EXPECT_EQ(g_unexpected_calls, 0) << t.name;
        EXPECT_EQ(par[0], 7) << t.name;
        EXPECT_EQ(par[1], 8) << t.name;
        EXPECT_EQ(par[2], 9) << t.name;
    }
}

TEST(LmMinimizer, WorkSpaceTooLargeGivesStatus9) {
    g_unexpected_calls = 0;
    double par[3] = {7, 8, 9};
    LmStatus st;
    // An m x n Jacobian that no address space holds.
    LmMinimize(INT_MAX, INT_MAX, par, &CountingResiduals, nullptr, nullptr, LmControl{}, st);
    EXPECT_EQ(st.info, kLmNoMemory);
    EXPECT_EQ(st.nfev, 0);
    EXPECT_EQ(g_unexpected_calls, 0);
    EXPECT_EQ(par[0], 7);
    EXPECT_EQ(par[1], 8);
    EXPECT_EQ(par[2], 9);
}

// Straight line through (0, 1), (1, 2), (2, 2), (3, 4); least squares:
// y = 0.9 + 0.9 t, residuals 0.1, 0.2, -0.7, 0.4, norm sqrt(0.7).
void Line(const double* par, int m, double* fvec, const void*, int*) {
    static const double t[] = {0, 1, 2, 3}, y[] = {1, 2, 2, 4};
    for (int i = 0; i < m; ++i) fvec[i] = y[i] - (par[0] + par[1] * t[i]);
}

TEST(LmMinimizer, FindsTheLeastSquaresLine) {
    const struct {
        const char* name;
        int scale_diag;
        double start0, start1;
    } cases[] = {
        {"automatic scaling", 1, 0, 0},
        {"no scaling", 0, 0, 0},
        {"far start", 1, -1e4, 250},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        double par[2] = {t.start0, t.start1};
        LmControl control;
        control.scale_diag = t.scale_diag;
        LmStatus st;
        LmMinimize(4, 2, par, &Line, nullptr, nullptr, control, st);
        EXPECT_GE(st.info, 1);
        EXPECT_LE(st.info, 3);
        EXPECT_NEAR(par[0], 0.9, 1e-9);
        EXPECT_NEAR(par[1], 0.9, 1e-9);
        EXPECT_NEAR(st.fnorm, std::sqrt(0.7), 1e-12);
        EXPECT_GT(st.nfev, 1);
    }
}

struct ProgressLog {
    std::vector<int> flags, iterations, evaluations;
    std::vector<double> last_par;
};

void LogProgress(int n, const double* par, int, const double*, const void* data, int iflag,
                 int iteration, int nfev) {
    auto* log = static_cast<ProgressLog*>(const_cast<void*>(data));
    log->flags.push_back(iflag);
    log->iterations.push_back(iteration);
    log->evaluations.push_back(nfev);
    log->last_par.assign(par, par + n);
}

TEST(LmMinimizer, ProgressFollowsEveryEvaluation) {
    for (int nprint : {0, 1}) {
        SCOPED_TRACE("nprint=" + std::to_string(nprint));
        ProgressLog log;
        double par[2] = {0, 0};
        LmControl control;
        control.nprint = nprint;
        LmStatus st;
        LmMinimize(4, 2, par, &Line, &LogProgress, &log, control, st);
        ASSERT_GE(log.flags.size(), 4u);
        EXPECT_EQ(log.flags.front(), kLmProgressStart);
        EXPECT_EQ(log.iterations.front(), 0);
        EXPECT_EQ(log.flags.back(), kLmProgressEnd);
        EXPECT_EQ(log.evaluations.back(), st.nfev);
        EXPECT_EQ(log.last_par, std::vector<double>(par, par + 2));

        int evaluations = 0, prints = 0, last_iteration = 0;
        for (std::size_t i = 0; i + 1 < log.flags.size(); ++i) {
            if (log.flags[i] == kLmProgressPrint) {
                ++prints;
                EXPECT_EQ(log.evaluations[i], evaluations);  // a report is no evaluation
                continue;
            }
            ++evaluations;
            EXPECT_EQ(log.evaluations[i], evaluations);
            // Each iteration opens with the two Jacobian columns.
            if (log.flags[i] == kLmProgressJacobian && log.iterations[i] != last_iteration) {
                EXPECT_EQ(log.iterations[i], last_iteration + 1);
                ASSERT_LT(i + 1, log.flags.size());
                EXPECT_EQ(log.flags[i + 1], kLmProgressJacobian);
                EXPECT_EQ(log.iterations[i + 1], log.iterations[i]);
                last_iteration = log.iterations[i];
            }
        }
        EXPECT_EQ(evaluations, st.nfev);
        EXPECT_GE(last_iteration, 1);
        if (nprint == 0) EXPECT_EQ(prints, 0);
        else EXPECT_GT(prints, 0);
    }
}

}  // namespace
