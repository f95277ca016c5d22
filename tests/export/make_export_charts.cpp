// Writes the charts the export tests read into the folder named on the
// command line: each one a georeference the export must carry over.
#include <cmath>
#include <cstdio>
#include <string>

#include "support/synthetic_charts.h"
#include "writer/chart_writer.h"

namespace {

using synthetic::Chart;
using synthetic::Layout;
using synthetic::Projection;

bool Write(const std::string& folder, const std::string& name, Chart chart,
           const orvik::writer::WriteOptions& options = {}) {
    std::string error;
    const std::string path = folder + "/" + name + ".CAP";
    if (!orvik::writer::WriteChart(path, chart.description(), chart.image(), options, &error)) {
        std::fprintf(stderr, "make_export_charts: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Every pixel one palette index: charts whose colour tells them apart.
void Fill(Chart& chart, uint8_t index) {
    for (uint8_t& i : chart.image().indices) i = index;
}

// The reference points and coverage of a raster turned by angle degrees
// about its centre: pixel (x, y) takes the position the unturned chart has
// at the turned pixel.
void Rotate(Chart& chart, double degrees) {
    const double a = degrees * synthetic::detail::kDeg, c = std::cos(a), s = std::sin(a);
    const double cx = chart.layout().width / 2.0, cy = chart.layout().height / 2.0;
    auto turned = [&](double x, double y) {
        const auto ll = chart.LatLonAt(cx + c * (x - cx) - s * (y - cy), cy + s * (x - cx) + c * (y - cy));
        return std::make_pair(ll.first, synthetic::NormaliseLongitude(ll.second));
    };
    for (auto& r : chart.description().references) {
        const auto ll = turned(r.x, r.y);
        r.lat = ll.first;
        r.lon = ll.second;
    }
    const int w = chart.layout().width - 1, h = chart.layout().height - 1;
    const int corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; i++) {
        const auto ll = turned(corners[i][0], corners[i][1]);
        chart.description().coverage[i] = {ll.first, ll.second};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_export_charts FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    // Mercator on a datum of the table: the conversions shift positions by
    // the Molodensky offsets.
    Layout mercator;
    mercator.width = 700;
    mercator.height = 500;
    mercator.centre_lat = 50.2;
    mercator.centre_lon = 5.3;
    mercator.metres_per_pixel = 12;
    mercator.projection_parameter = 50.0;
    mercator.grid = 4;
    Chart datum(mercator);
    datum.description().datum = "European 1950";
    ok = Write(folder, "mercator-datum", datum) && ok;

    // A datum the table does not know, shifted by the header's "DTM"
    // record: the same offsets everywhere.
    Chart dtm(mercator);
    dtm.description().datum = "LOCAL HARBOUR DATUM";
    dtm.description().dtm = orvik::writer::DatumShift{2.5, -3.25};
    ok = Write(folder, "dtm-shift", dtm) && ok;

    // The same raster with its index in a type-3 region.
    Chart region3(mercator);
    orvik::writer::WriteOptions region;
    region.index_mode = orvik::writer::IndexMode::kRegion3;
    ok = Write(folder, "region3", region3, region) && ok;

    // Across 180 degrees.
    Layout across = mercator;
    across.centre_lat = -17.0;
    across.centre_lon = 180.0;
    across.projection_parameter = -17.0;
    ok = Write(folder, "cross180", Chart(across)) && ok;

    // Transverse Mercator, its centre 1.5 degrees east of the central meridian.
    Layout tm = mercator;
    tm.projection = Projection::kTransverseMercator;
    tm.centre_lat = 60.0;
    tm.centre_lon = 10.5;
    tm.projection_parameter = 9.0;
    ok = Write(folder, "transverse", Chart(tm)) && ok;

    // Beyond 70 degrees north (orvik make's round trips).
    Layout north = mercator;
    north.centre_lat = 74.5;
    north.centre_lon = 19.0;
    north.projection_parameter = 74.0;
    ok = Write(folder, "north", Chart(north)) && ok;

    // Polyconic, drawn through the header's own polynomials only.
    Chart poly(mercator);
    poly.AddLinearPolynomials();
    poly.description().projection = "POLYCONIC";
    ok = Write(folder, "polynomials", poly) && ok;

    // Header polynomials that bend (longitude = lon0 + a x + q x^2), with a
    // reference point far west of the raster: the written ground control
    // points cannot follow the bend out there, so the export's own check
    // finds them pixels away from the chart's conversion.
    {
        Chart bent(mercator);
        bent.AddLinearPolynomials();
        bent.description().projection = "POLYCONIC";
        auto& d = bent.description();
        const double lon0 = d.pwx->coefficients[0], a = d.pwx->coefficients[1];
        const double lat0 = d.pwy->coefficients[0], b = d.pwy->coefficients[2];
        const double c = 2e-5, q = c * a;  // the slope changes by 2e-5 a pixel
        d.pwx->coefficients[3] = q;        // x^2
        // The forward map: the inverse of u = x + c x^2 (u in pixels of a),
        // x = u - c u^2 + 2 c^2 u^3, as polynomials in the longitude.
        const double k = 1 / a;
        auto& w = d.wpx->coefficients;
        w = std::vector<double>(12, 0.0);
        // u = k (lon - lon0) = k lon - k lon0; expand u, u^2, u^3 in lon.
        const double u0 = -k * lon0, u1 = k;
        w[0] = u0 - c * u0 * u0 + 2 * c * c * u0 * u0 * u0;
        w[1] = u1 - 2 * c * u0 * u1 + 6 * c * c * u0 * u0 * u1;
        w[3] = -c * u1 * u1 + 6 * c * c * u0 * u1 * u1;
        w[6] = 2 * c * c * u1 * u1 * u1;
        d.references.clear();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {699, 0}, {699, 499}, {0, 499}, {350, 250},
                                                                  {-4000, 250}})
            d.references.push_back({x, y, lat0 + b * y, lon0 + a * x + q * x * static_cast<double>(x)});
        ok = Write(folder, "bent", bent) && ok;
    }

    // Turned by 20 degrees: an affine with rotation.
    Chart turned(mercator);
    Rotate(turned, 20.0);
    ok = Write(folder, "rotated", turned) && ok;

    // Two overlapping charts, each of one colour: the larger scale (1:20000)
    // must draw over the smaller one where both cover.
    Layout wide = mercator;
    wide.width = 600;
    wide.height = 400;
    wide.metres_per_pixel = 20;
    Chart coarse(wide);
    coarse.description().scale = 80000;
    Fill(coarse, 4);
    ok = Write(folder, "overview", coarse) && ok;
    Layout detail = wide;
    detail.width = 400;
    detail.height = 300;
    detail.metres_per_pixel = 10;
    detail.centre_lon = 5.33;
    detail.centre_lat = 50.21;
    Chart fine(detail);
    fine.description().scale = 20000;
    fine.description().name = "Detail";
    fine.description().number = "4711";
    fine.description().edition_date = "2024-03-01";
    fine.description().extra_lines.push_back("CRR/Charts of the test office");
    Fill(fine, 3);
    ok = Write(folder, "detail", fine) && ok;
    coarse.description().name = "Overview";
    coarse.description().number = "4700";
    coarse.description().edition_date = "2023-06-01";
    coarse.description().extra_lines.push_back("CRR/Charts of the test office");
    ok = Write(folder, "overview-numbered", coarse) && ok;

    // Editions of the detail chart (its number, other colours) and a third
    // chart beside it, for tile sets changed in place.
    Chart newer = fine;
    newer.description().edition_date = "2025-09-15";
    Fill(newer, 5);
    ok = Write(folder, "detail-2025", newer) && ok;
    Chart older = fine;
    older.description().edition_date = "2021-01-10";
    Fill(older, 6);
    ok = Write(folder, "detail-2021", older) && ok;
    Layout east = detail;
    east.centre_lon = 5.37;
    east.centre_lat = 50.19;
    Chart beside(east);
    beside.description().scale = 25000;
    beside.description().name = "Harbour";
    beside.description().number = "4712";
    beside.description().edition_date = "2022-05-05";
    beside.description().extra_lines.push_back("CRR/Harbour board");
    Fill(beside, 2);
    ok = Write(folder, "harbour", beside) && ok;

    return ok ? 0 : 1;
}
