// The maker's parts without GDAL's warper: the reference points against
// the plug-in's single-precision reading, the footprint outline, the
// scheme palettes, the colour plan, the control-point fit and the safe
// output.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "make/chart_grid.h"
#include "make/colour_plan.h"
#include "make/control_point_fit.h"
#include "make/footprint.h"
#include "make/reference_grid.h"
#include "make/output_sink.h"
#include "toolkit/output_file.h"
#include "make/scheme_palettes.h"

namespace {

using namespace orvik_make;

ChartGrid GridAt(Projection projection, double parameter, double lat, double lon, double metres, int w, int h) {
    ChartPlane plane(projection, parameter, lon);
    double x = 0, y = 0;
    plane.Forward(lat, lon, &x, &y);
    return ChartGrid(plane, x - w / 2.0 * metres, y + h / 2.0 * metres, metres, w, h);
}

TEST(ReferencePoints, CarefulPlacementBeatsTheHeadersSinglePrecision) {
    // Large-scale charts where single precision costs most: near 180
    // degrees of longitude and beyond 64 degrees of latitude.
    struct Case {
        const char* what;
        Projection projection;
        double parameter, lat, lon, metres;
        int w, h;
    };
    const Case cases[] = {
        {"harbour near 180", Projection::kMercator, -17, -17.0, 179.5, 0.5, 3000, 2000},
        {"across 180", Projection::kMercator, -17, -17.0, 180.0, 2.0, 2000, 1500},
        {"arctic TM", Projection::kTransverseMercator, 15, 78.2, 15.6, 1.0, 4000, 6000},
        {"large TM", Projection::kTransverseMercator, 9, 60.0, 10.5, 25.0, 12000, 16000},
    };
    for (const Case& c : cases) {
        const ChartGrid grid = GridAt(c.projection, c.parameter, c.lat, c.lon, c.metres, c.w, c.h);
        const double naive = PredictedFitError(grid, ReferenceGridPoints(grid, 3, false));
        const ReferenceChoice chosen = ChooseReferencePoints(grid);
        // Within the target, or a tenth of a pixel where the pixels are
        // so small that no nearby pixel is held better.
        EXPECT_LE(chosen.predicted_pixels, c.metres < 1 ? 0.1 : kTargetPixels) << c.what;
        EXPECT_GE(chosen.points.size(), 25u) << c.what;
        EXPECT_LT(chosen.predicted_pixels, naive) << c.what;
        std::printf("%-18s 3x3 at their places %.4f px; %zu careful points %.4f px\n", c.what, naive,
                    chosen.points.size(), chosen.predicted_pixels);
    }
}

TEST(ReferencePoints, PointsSpanTheWholeRaster) {
    const ChartGrid grid = GridAt(Projection::kMercator, 59, 59.0, 10.0, 5, 1000, 800);
    const auto points = ReferenceGridPoints(grid, 5, true);
    int minx = 1 << 30, maxx = -1, miny = 1 << 30, maxy = -1;
    for (const auto& p : points) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    EXPECT_LE(minx, kSearch);
    EXPECT_GE(maxx, 999 - kSearch);
    EXPECT_LE(miny, kSearch);
    EXPECT_GE(maxy, 799 - kSearch);
}

TEST(Footprint, OutlineFollowsATurnedRectangleAndStaysSmall) {
    // A rectangle turned by 30 degrees inside a 400 x 300 raster.
    const int w = 400, h = 300;
    Footprint footprint(h);
    std::vector<unsigned char> row(w);
    const double c = std::cos(0.5236), s = std::sin(0.5236);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const double u = (x - 200) * c + (y - 150) * s, v = -(x - 200) * s + (y - 150) * c;
            row[x] = std::fabs(u) < 150 && std::fabs(v) < 90;
        }
        footprint.AddRow(y, row.data(), w);
    }
    double tolerance = 0;
    const std::vector<PixelPoint> ring = footprint.Outline(&tolerance);
    EXPECT_LE(ring.size(), static_cast<size_t>(Footprint::kMaxPoints));
    EXPECT_GE(ring.size(), 4u);
    EXPECT_LE(tolerance, 1.0);
    // Every vertex lies on the footprint's edge, within the tolerance and
    // the pixels' own half-pixel steps.
    for (const PixelPoint& p : ring) {
        const double u = (p.x - 200) * c + (p.y - 150) * s, v = -(p.x - 200) * s + (p.y - 150) * c;
        const double edge = std::min(std::fabs(std::fabs(u) - 150), std::fabs(std::fabs(v) - 90));
        EXPECT_LT(edge, tolerance + 1.5) << p.x << "," << p.y;
    }
    // Counter-clockwise on a north-up chart, which with rows counted
    // downwards is a negative shoelace sum; and about the rectangle's area.
    double area = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        const PixelPoint& a = ring[i];
        const PixelPoint& b = ring[(i + 1) % ring.size()];
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_GT(-area / 2, 0.9 * 300 * 180);
    EXPECT_LT(-area / 2, 1.1 * 300 * 180);
}

TEST(Footprint, ManyPointsAreSimplifiedWithinABound) {
    // A ragged edge: each row's last pixel jitters, so the raw outline has
    // two points a row.
    const int w = 500, h = 2000;
    Footprint footprint(h);
    std::mt19937 rng(3);
    std::vector<unsigned char> row(w);
    for (int y = 0; y < h; y++) {
        const int last = 300 + static_cast<int>(rng() % 40);
        for (int x = 0; x < w; x++) row[x] = x >= 10 && x <= last;
        footprint.AddRow(y, row.data(), w);
    }
    double tolerance = 0;
    EXPECT_LE(footprint.Outline(&tolerance).size(), static_cast<size_t>(Footprint::kMaxPoints));
    EXPECT_GT(tolerance, 0.5);
    Footprint none(3);
    EXPECT_TRUE(none.empty());
}

TEST(SchemePalettes, DarkerForNightWithHuesKept) {
    std::vector<Rgb> day = {{255, 255, 255}, {0, 0, 0},     {200, 30, 30},  {30, 30, 200},
                            {250, 240, 200}, {160, 210, 240}, {60, 170, 60}, {255, 255, 254}};
    const std::vector<Rgb> dusk = DerivePalette(day, Scheme::kDusk), night = DerivePalette(day, Scheme::kNight);
    ASSERT_EQ(night.size(), day.size());
    for (size_t i = 0; i < day.size(); i++) {
        const Lab d = ToLab(day[i]), k = ToLab(dusk[i]), n = ToLab(night[i]);
        if (d.l > 0.5) {
            EXPECT_LT(n.l, k.l) << i;
            EXPECT_LT(k.l, d.l) << i;
        } else {
            EXPECT_LE(n.l, d.l + 1e-9) << i;
        }
        // The hue angle stays where chroma is enough to have one.
        const double cd = std::hypot(d.a, d.b), cn = std::hypot(n.a, n.b);
        if (cd > 20 && cn > 3) {
            const double turn = std::remainder(std::atan2(n.b, n.a) - std::atan2(d.b, d.a), 2 * M_PI);
            EXPECT_LT(std::fabs(turn), 0.35) << i;
        }
    }
    // Two whites a step apart stay apart at night.
    for (size_t i = 0; i < night.size(); i++)
        for (size_t j = 0; j < i; j++) EXPECT_FALSE(night[i] == night[j]) << i << " " << j;
}

TEST(ColourPlan, ExactKeptAndQuantised) {
    // Three colours in RGB: kept exactly.
    {
        ColourPlan plan(127, {});
        const uint8_t r[] = {1, 2, 3, 1}, g[] = {1, 2, 3, 1}, b[] = {9, 9, 9, 9}, valid[] = {1, 1, 1, 0};
        plan.CountColours(r, g, b, valid, 4);
        std::string error;
        ASSERT_TRUE(plan.Choose(&error)) << error;
        EXPECT_EQ(plan.kind(), ColourPlan::Kind::kExact);
        EXPECT_EQ(plan.colours().size(), 3u);
        EXPECT_EQ(plan.depth(), 2);
        uint8_t out[4];
        ColourPlan::Mapping mapping;
        plan.MapColours(r, g, b, valid, out, 4, &mapping);
        EXPECT_EQ(out[3], 0);  // no data
        for (int i = 0; i < 3; i++) EXPECT_TRUE(plan.colours()[out[i] - 1] == (Rgb{r[i], g[i], b[i]}));
    }
    // A palette of 200 entries of which 5 are used: those 5 kept.
    {
        std::vector<Rgb> table(200);
        for (int i = 0; i < 200; i++) table[i] = {static_cast<uint8_t>(i), 0, 0};
        ColourPlan plan(127, table);
        const uint8_t idx[] = {5, 7, 199, 5, 42, 100}, valid[] = {1, 1, 1, 1, 1, 1};
        plan.CountIndices(idx, valid, 6);
        std::string error;
        ASSERT_TRUE(plan.Choose(&error));
        EXPECT_EQ(plan.kind(), ColourPlan::Kind::kPaletteKept);
        EXPECT_EQ(plan.colours().size(), 5u);
        uint8_t out[6];
        plan.MapIndices(idx, valid, out, 6);
        for (int i = 0; i < 6; i++) EXPECT_EQ(plan.colours()[out[i] - 1].r, idx[i]);
    }
    // Many colours: at most K, each pixel the nearest of them.
    {
        std::mt19937 rng(5);
        const size_t n = 20000;
        std::vector<uint8_t> r(n), g(n), b(n), valid(n, 1), out(n);
        for (size_t i = 0; i < n; i++) r[i] = rng(), g[i] = rng(), b[i] = rng();
        ColourPlan plan(16, {});
        plan.CountColours(r.data(), g.data(), b.data(), valid.data(), n);
        std::string error;
        ASSERT_TRUE(plan.Choose(&error)) << error;
        EXPECT_EQ(plan.kind(), ColourPlan::Kind::kQuantised);
        EXPECT_LE(plan.colours().size(), 16u);
        EXPECT_EQ(plan.depth(), plan.colours().size() <= 15 ? 4 : 5);
        ColourPlan::Mapping mapping;
        plan.MapColours(r.data(), g.data(), b.data(), valid.data(), out.data(), n, &mapping);
        for (size_t i = 0; i < n; i += 997) {
            const Lab p = ToLab({r[i], g[i], b[i]});
            const double chosen = DeltaE76(p, ToLab(plan.colours()[out[i] - 1]));
            for (const Rgb& c : plan.colours()) EXPECT_LE(chosen, DeltaE76(p, ToLab(c)) + 1e-9);
        }
        EXPECT_GT(mapping.mean_delta_e(), 0);
        EXPECT_GE(mapping.max_delta_e(), mapping.mean_delta_e());
        // Two halves on mappings of their own add up to the whole.
        ColourPlan::Mapping first, second;
        plan.MapColours(r.data(), g.data(), b.data(), valid.data(), out.data(), n / 2, &first);
        plan.MapColours(r.data() + n / 2, g.data() + n / 2, b.data() + n / 2, valid.data(), out.data(), n - n / 2,
                        &second);
        first.Add(second);
        EXPECT_NEAR(first.mean_delta_e(), mapping.mean_delta_e(), 1e-9);
        EXPECT_EQ(first.max_delta_e(), mapping.max_delta_e());
    }
}

TEST(ControlPointFit, InverseOfTheFitAndGroundDistance) {
    // pixel -> plane: x = 1000 + 2 col - 0.5 row, y = 5000 + 0.25 col - 2 row
    std::vector<PlanePoint> points;
    for (auto [col, row] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {0, 80}, {100, 80}, {50, 40}})
        points.push_back({col, row, 1000 + 2 * col - 0.5 * row, 5000 + 0.25 * col - 2 * row});
    Affine fit;
    ASSERT_TRUE(orvik_export::FitAffine(points, &fit));
    EXPECT_NEAR(Determinant(fit), 2 * -2 - (-0.5 * 0.25), 1e-9);
    double x = 0, y = 0, col = 0, row = 0;
    fit.Apply(37, 11, &x, &y);
    InverseAffine(fit, x, y, &col, &row);
    EXPECT_NEAR(col, 37, 1e-9);
    EXPECT_NEAR(row, 11, 1e-9);
    // A degree of latitude at the equator is 110574.4 m on WGS 84; a degree
    // of longitude there 111319.5 m.
    EXPECT_NEAR(GroundMetres(0, 0, 1, 0), 110574.4, 0.1);
    EXPECT_NEAR(GroundMetres(0, 179.5, 0, -179.5), 111319.5, 0.1);
}

std::string TempFolder() {
    char pattern[] = "/tmp/orvik-safe-XXXXXX";
    return mkdtemp(pattern);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    while (dirent* e = readdir(dir.get()))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") n++;
    return n;
}

// The maker writes through the commands' output file; what it relies on.
TEST(MakerOutput, NothingUnderTheNameUntilCommitted) {
    const std::string folder = TempFolder();
    const std::string out = folder + "/chart.CAP";
    std::string detail;
    {
        OutputFile o;
        ASSERT_EQ(o.Open(out, {}, false, &detail), 0) << detail;
        OutputSink sink(o);
        const uint8_t bytes[] = {1, 2, 3};
        ASSERT_TRUE(sink.Write(bytes, 3));
        ASSERT_TRUE(o.Close(&detail));
        EXPECT_NE(access(out.c_str(), F_OK), 0);
        EXPECT_EQ(ReadFile(o.path()), std::string("\1\2\3"));
    }  // never committed
    EXPECT_EQ(EntriesIn(folder), 0u);
    {
        OutputFile o;
        ASSERT_EQ(o.Open(out, {}, false, &detail), 0);
        OutputSink sink(o);
        const uint8_t bytes[] = {'n', 'e', 'w'};
        ASSERT_TRUE(sink.Write(bytes, 3));
        ASSERT_TRUE(o.Close(&detail));
        ASSERT_TRUE(o.Commit(&detail)) << detail;
    }
    EXPECT_EQ(ReadFile(out), "new");
    EXPECT_EQ(EntriesIn(folder), 1u);
    // Existing: refused without force; the input itself and a folder always.
    struct Refused {
        std::string path;
        bool force;
        std::vector<std::string> inputs;
        OutputFile::Refusal refusal;
    };
    for (const Refused& r : std::vector<Refused>{{out, false, {}, OutputFile::Refusal::kExists},
                                                 {out, true, {out}, OutputFile::Refusal::kIsInput},
                                                 {folder, true, {}, OutputFile::Refusal::kIsFolder},
                                                 {folder + "/none/x.CAP", true, {}, OutputFile::Refusal::kCannotCreate}}) {
        OutputFile refused;
        EXPECT_NE(refused.Open(r.path, r.inputs, r.force, &detail), 0) << r.path;
        EXPECT_EQ(refused.refusal(), r.refusal) << r.path;
    }
    // With force, replaced only when committed.
    {
        OutputFile o;
        ASSERT_EQ(o.Open(out, {}, true, &detail), 0);
        OutputSink sink(o);
        const uint8_t bytes[] = {'x'};
        ASSERT_TRUE(sink.Write(bytes, 1));
        EXPECT_EQ(ReadFile(out), "new");
        ASSERT_TRUE(o.Close(&detail));
        ASSERT_TRUE(o.Commit(&detail));
    }
    EXPECT_EQ(ReadFile(out), "x");
    // An output that appears meanwhile is not replaced without force.
    {
        OutputFile o;
        const std::string other = folder + "/other.CAP";
        ASSERT_EQ(o.Open(other, {}, false, &detail), 0);
        ASSERT_TRUE(o.Close(&detail));
        std::ofstream(other) << "theirs";
        EXPECT_FALSE(o.Commit(&detail));
        EXPECT_EQ(ReadFile(other), "theirs");
    }
    EXPECT_EQ(EntriesIn(folder), 2u);
    unlink(out.c_str());
    unlink((folder + "/other.CAP").c_str());
    rmdir(folder.c_str());
}

}  // namespace
