// The chart query the programs use (chart/chart_query.h), through the
// plug-in loaded with dlopen as the programs load it: the georeference as a
// plain struct, and conversions that do not depend on the last view.
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/object.h>

#include "chart/chart_query.h"
#include "support/loaded_plugin.h"
#include "support/synthetic_chart_layout.h"
#include "support/temp_chart_file.h"

namespace {

struct QueryFunctions {
    OrvikChartGeoreferenceFunction georeference = nullptr;
    OrvikChartPositionToPixelFunction to_pixel = nullptr;
    OrvikChartPixelToPositionFunction to_position = nullptr;
    OrvikChartDatumOffsetsFunction offsets = nullptr;
};

// A chart of the loaded plug-in's class, opened from a temporary file.
struct LoadedChart {
    std::unique_ptr<TempChartFile> file;
    std::unique_ptr<PlugInChartBase> chart;
    int result = -1;
    LoadedChart() = default;
    LoadedChart(LoadedChart&&) = default;
    ~LoadedChart() {
        wxLogNull quiet;
        chart.reset();
    }
};

LoadedChart OpenThroughPlugin(const std::vector<uint8_t>& bytes, int flags = 0) {
    LoadedChart c;
    c.file = std::make_unique<TempChartFile>(std::string(bytes.begin(), bytes.end()));
    c.chart.reset(dynamic_cast<PlugInChartBase*>(wxCreateDynamicObject("ChartOrvik")));
    if (!c.chart) return c;
    wxLogNull quiet;
    c.result = c.chart->Init(wxString::FromUTF8(c.file->path()), flags);
    return c;
}

// A view at the chart's native resolution centred at (lat, lon), set up as
// drawing sets it up.
PlugIn_ViewPort ViewCentredAt(PlugInChartBase& chart, double ppm, double lat, double lon) {
    PlugIn_ViewPort vp;
    vp.clat = lat;
    vp.clon = lon;
    vp.view_scale_ppm = ppm;
    vp.pix_width = 1000;
    vp.pix_height = 1000;
    vp.bValid = true;
    wxRegion region;
    chart.GetValidCanvasRegion(vp, &region);
    return vp;
}

// Metres of a small step between two nearby positions.
double Metres(double lat1, double lon1, double lat2, double lon2) {
    const double k = 3.14159265358979323846 / 180 * 6371000;
    return std::hypot((lat2 - lat1) * k, (lon2 - lon1) * k * std::cos(lat1 * 3.14159265358979323846 / 180));
}

struct Case {
    const char* name;
    synthetic::Projection projection;
    double projection_parameter;
    bool polynomials;
    const char* datum;
    int expected_mode;
    // How far the view's own conversion (single-precision Transverse
    // Mercator) may put a position from the exact one, in chart pixels.
    double view_pixel_tolerance;
    const char* projection_name = nullptr;  // instead of the layout's
};

const Case kCases[] = {
    {"Mercator", synthetic::Projection::kMercator, 54.0, false, "WGS 84", ORVIK_MODE_MERCATOR, 1e-6},
    {"MercatorEuropean1950", synthetic::Projection::kMercator, 54.0, false, "European 1950", ORVIK_MODE_MERCATOR, 1e-6},
    {"TransverseMercator", synthetic::Projection::kTransverseMercator, 9.0, false, "WGS 84",
     ORVIK_MODE_TRANSVERSE_MERCATOR, 0.02},
    {"HeaderPolynomials", synthetic::Projection::kMercator, 54.0, true, "WGS84", ORVIK_MODE_HEADER_POLYNOMIALS, 1e-6},
    {"HeaderPolynomialsDtmShift", synthetic::Projection::kMercator, 54.0, true, "", ORVIK_MODE_HEADER_POLYNOMIALS,
     1e-6},
    // Mercator reference points on a chart named Polyconic: its internal
    // solution fits them (a small chart near its meridian).
    {"Polyconic", synthetic::Projection::kMercator, 10.3, false, "WGS 84", ORVIK_MODE_POLYCONIC, 1e-6, "POLYCONIC"},
};

class ChartQuery : public LoadedPlugin, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        q.georeference = reinterpret_cast<OrvikChartGeoreferenceFunction>(dlsym(handle, ORVIK_CHART_GEOREFERENCE_SYMBOL));
        q.to_pixel = reinterpret_cast<OrvikChartPositionToPixelFunction>(dlsym(handle, ORVIK_CHART_POSITION_TO_PIXEL_SYMBOL));
        q.to_position =
            reinterpret_cast<OrvikChartPixelToPositionFunction>(dlsym(handle, ORVIK_CHART_PIXEL_TO_POSITION_SYMBOL));
        q.offsets = reinterpret_cast<OrvikChartDatumOffsetsFunction>(dlsym(handle, ORVIK_CHART_DATUM_OFFSETS_SYMBOL));
        ASSERT_TRUE(q.georeference && q.to_pixel && q.to_position && q.offsets);
    }

    static std::vector<uint8_t> Bytes(const Case& c) {
        synthetic::Layout layout;
        layout.projection = c.projection;
        layout.projection_parameter = c.projection_parameter;
        layout.width = 600;
        layout.height = 400;
        layout.metres_per_pixel = 20;
        layout.grid = 4;
        synthetic::Chart chart(layout);
        if (c.polynomials) chart.AddLinearPolynomials();
        if (c.projection_name) chart.description().projection = c.projection_name;
        chart.description().datum = c.datum;
        if (std::string(c.datum).empty()) chart.description().dtm = orvik::writer::DatumShift{1.8, -3.6};
        return chart.Bytes();
    }

    QueryFunctions q;
};

TEST_P(ChartQuery, DescribesTheGeoreferenceAndConvertsExactlyWhateverViewCameLast) {
    const Case& c = GetParam();
    LoadedChart opened = OpenThroughPlugin(Bytes(c));
    ASSERT_EQ(opened.result, 0);
    PlugInChartBase& chart = *opened.chart;

    // The struct, with room for fewer reference points than the chart has:
    // the rest of the caller's array stays as it was.
    std::vector<OrvikReferencePoint> points(5, OrvikReferencePoint{-1, -1, -1, -1});
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    g.reference_capacity = 4;
    g.reference_points = points.data();
    ASSERT_TRUE(q.georeference(&chart, &g));
    EXPECT_EQ(g.version, static_cast<uint32_t>(ORVIK_CHART_QUERY_VERSION));
    EXPECT_EQ(g.size, sizeof g);
    EXPECT_EQ(g.mode, c.expected_mode);
    EXPECT_EQ(g.size_x, 600);
    EXPECT_EQ(g.size_y, 400);
    EXPECT_EQ(g.reference_count, 16);
    EXPECT_EQ(g.reference_points, points.data());
    // Pixels per metre of the chart's plane: 20 m of Mercator, or their
    // ground length in the true-scale Polyconic.
    const double plane_metres = c.projection_name ? 20 * std::cos(54.4 * M_PI / 180) / 0.9996 : 20;
    EXPECT_NEAR(g.pixels_per_metre * plane_metres, 1, 5e-3);
    EXPECT_EQ(g.crosses_180, 0);
    EXPECT_EQ(g.projection_assumed, 0);
    EXPECT_EQ(g.datum_known, 1);
    EXPECT_STREQ(g.datum_name, std::string(c.datum).empty() ? "WGS84" : c.datum);
    EXPECT_EQ(points[1].x, 199);  // the second point of the first row
    EXPECT_EQ(points[1].y, 0);
    EXPECT_EQ(points[4].x, -1);
    EXPECT_LT(g.error_factor, 0.02);
    EXPECT_STREQ(g.warning, "");

    const double ppm = g.pixels_per_metre;
    const double pixels[][2] = {{0, 0}, {300, 200}, {12.25, 377.5}, {599, 399}, {-40.5, 450.75}, {431.1, 17.9}};
    struct Converted {
        double lat, lon, x, y;
    };
    std::vector<Converted> first;
    for (const auto& p : pixels) {
        Converted r{};
        ASSERT_TRUE(q.to_position(&chart, p[0], p[1], &r.lat, &r.lon)) << p[0] << "," << p[1];
        ASSERT_TRUE(q.to_pixel(&chart, r.lat, r.lon, &r.x, &r.y));
        EXPECT_NEAR(r.x, p[0], 1e-6);
        EXPECT_NEAR(r.y, p[1], 1e-6);
        first.push_back(r);

        // A view centred at the position converts it to the same pixel.
        ViewCentredAt(chart, ppm, r.lat, r.lon);
        double vx = 0, vy = 0;
        chart.latlong_to_chartpix(r.lat, r.lon, vx, vy);
        EXPECT_NEAR(vx, p[0], c.view_pixel_tolerance);
        EXPECT_NEAR(vy, p[1], c.view_pixel_tolerance);

        // The offsets are those of the datum at that place.
        double lat_offset = 0, lon_offset = 0;
        ASSERT_TRUE(q.offsets(&chart, r.lat, r.lon, &lat_offset, &lon_offset));
        if (g.datum_index == -1) {
            EXPECT_EQ(lat_offset, -g.dtm_lat_seconds / 3600);
            EXPECT_EQ(lon_offset, -g.dtm_lon_seconds / 3600);
        } else if (std::string(c.datum) == "WGS 84") {
            EXPECT_EQ(lat_offset, 0);
            EXPECT_EQ(lon_offset, 0);
        } else {
            // European 1950 lies some 100 m from WGS 84 here.
            EXPECT_GT(Metres(r.lat, r.lon, r.lat + lat_offset, r.lon + lon_offset), 50);
            EXPECT_LT(Metres(r.lat, r.lon, r.lat + lat_offset, r.lon + lon_offset), 200);
        }
    }

    // Drawing another view changes none of the results.
    PlugIn_ViewPort other = ViewCentredAt(chart, ppm / 3, first[3].lat, first[3].lon);
    wxRegion region(0, 0, other.pix_width, other.pix_height);
    chart.RenderRegionView(other, region);
    for (size_t i = 0; i < first.size(); i++) {
        double lat = 0, lon = 0, x = 0, y = 0;
        ASSERT_TRUE(q.to_position(&chart, pixels[i][0], pixels[i][1], &lat, &lon));
        ASSERT_TRUE(q.to_pixel(&chart, first[i].lat, first[i].lon, &x, &y));
        EXPECT_EQ(lat, first[i].lat);
        EXPECT_EQ(lon, first[i].lon);
        EXPECT_EQ(x, first[i].x);
        EXPECT_EQ(y, first[i].y);
    }

    // Several threads at once give the same answers.
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; round++) {
                for (size_t i = 0; i < first.size(); i++) {
                    double lat = 0, lon = 0;
                    if (!q.to_position(&chart, pixels[i][0], pixels[i][1], &lat, &lon) || lat != first[i].lat ||
                        lon != first[i].lon)
                        mismatches[static_cast<size_t>(t)]++;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST_P(ChartQuery, ViewConversionsReadOnlyTheViewGivenWhileOthersAreDrawn) {
    const Case& c = GetParam();
    LoadedChart opened = OpenThroughPlugin(Bytes(c));
    ASSERT_EQ(opened.result, 0);
    PlugInChartBase& chart = *opened.chart;
    auto view_to_position = reinterpret_cast<OrvikChartViewPixelToPositionFunction>(
        dlsym(handle, ORVIK_CHART_VIEW_PIXEL_TO_POSITION_SYMBOL));
    auto to_view_pixel = reinterpret_cast<OrvikChartPositionToViewPixelFunction>(
        dlsym(handle, ORVIK_CHART_POSITION_TO_VIEW_PIXEL_SYMBOL));
    ASSERT_TRUE(view_to_position && to_view_pixel);
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    ASSERT_TRUE(q.georeference(&chart, &g));
    double lat = 0, lon = 0;
    ASSERT_TRUE(q.to_position(&chart, 300, 200, &lat, &lon));
    PlugIn_ViewPort vp = ViewCentredAt(chart, g.pixels_per_metre / 2, lat, lon);
    vp.pix_width = 300;
    vp.pix_height = 200;
    const int pixels[][2] = {{0, 0}, {150, 100}, {299, 199}, {-20, 230}, {77, 13}};
    std::vector<double> lats, lons;
    for (const auto& p : pixels) {
        double a = 0, b = 0;
        ASSERT_TRUE(view_to_position(&chart, &vp, p[0], p[1], &a, &b));
        lats.push_back(a);
        lons.push_back(b);
    }
    // Four threads convert while this one draws views elsewhere, at other
    // scales: every answer stays what it was.
    std::atomic<bool> drawing{true};
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            do {
                for (size_t i = 0; i < lats.size(); i++) {
                    double a = 0, b = 0;
                    int x = 0, y = 0;
                    if (!view_to_position(&chart, &vp, pixels[i][0], pixels[i][1], &a, &b) || a != lats[i] ||
                        b != lons[i] || !to_view_pixel(&chart, &vp, lats[i], lons[i], &x, &y))
                        mismatches[static_cast<size_t>(t)]++;
                }
            } while (drawing);
        });
    }
    for (int round = 0; round < 6; round++) {
        PlugIn_ViewPort other = vp;
        other.clat += 0.01 * (round - 3);
        other.clon -= 0.015 * (round - 2);
        other.view_scale_ppm = g.pixels_per_metre / (1 + round);
        chart.RenderRegionView(other, wxRegion(0, 0, other.pix_width, other.pix_height));
    }
    drawing = false;
    for (std::thread& t : threads) t.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST_P(ChartQuery, ReferencePointsConvertToTheirOwnPositions) {
    // The exact conversion puts each reference pixel where the header puts
    // it, far closer than the half pixel of a detour through whole view
    // pixels.
    const Case& c = GetParam();
    LoadedChart opened = OpenThroughPlugin(Bytes(c));
    ASSERT_EQ(opened.result, 0);
    PlugInChartBase& chart = *opened.chart;
    std::vector<OrvikReferencePoint> points(16);
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    g.reference_capacity = static_cast<int>(points.size());
    g.reference_points = points.data();
    ASSERT_TRUE(q.georeference(&chart, &g));
    ASSERT_EQ(g.reference_count, 16);
    double lat = 0, lon = 0, next_lat = 0, next_lon = 0;
    ASSERT_TRUE(q.to_position(&chart, 300, 200, &lat, &lon));
    ASSERT_TRUE(q.to_position(&chart, 301, 200, &next_lat, &next_lon));
    const double pixel_metres = Metres(lat, lon, next_lat, next_lon);
    // 20 m of the plane: on the ground in Transverse Mercator, shrunk by the
    // cosine of the latitude in Mercator.
    const bool mercator_points = c.projection == synthetic::Projection::kMercator;
    EXPECT_NEAR(pixel_metres, mercator_points ? 20 * std::cos(lat * M_PI / 180) : 20, 0.1);
    for (const OrvikReferencePoint& r : points) {
        double rlat = 0, rlon = 0, lat_offset = 0, lon_offset = 0;
        ASSERT_TRUE(q.to_position(&chart, r.x, r.y, &rlat, &rlon));
        ASSERT_TRUE(q.offsets(&chart, rlat, rlon, &lat_offset, &lon_offset));
        // The reference position is in the chart's datum: WGS 84 + offsets.
        // (A Polyconic fit of Mercator points leaves 0.15 px at the corners.)
        const double tolerance = c.projection_name ? 0.25 : 0.1;
        EXPECT_LT(Metres(rlat + lat_offset, rlon + lon_offset, r.lat, r.lon), tolerance * pixel_metres)
            << r.x << "," << r.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ChartQuery, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(LoadedPlugin, ChartQueryRefusesAnotherClassAndAChartNotFullyOpened) {
    auto georeference = reinterpret_cast<OrvikChartGeoreferenceFunction>(dlsym(handle, ORVIK_CHART_GEOREFERENCE_SYMBOL));
    auto to_position =
        reinterpret_cast<OrvikChartPixelToPositionFunction>(dlsym(handle, ORVIK_CHART_PIXEL_TO_POSITION_SYMBOL));
    auto to_pixel = reinterpret_cast<OrvikChartPositionToPixelFunction>(dlsym(handle, ORVIK_CHART_POSITION_TO_PIXEL_SYMBOL));
    auto offsets = reinterpret_cast<OrvikChartDatumOffsetsFunction>(dlsym(handle, ORVIK_CHART_DATUM_OFFSETS_SYMBOL));
    auto view_to_position = reinterpret_cast<OrvikChartViewPixelToPositionFunction>(
        dlsym(handle, ORVIK_CHART_VIEW_PIXEL_TO_POSITION_SYMBOL));
    auto to_view_pixel = reinterpret_cast<OrvikChartPositionToViewPixelFunction>(
        dlsym(handle, ORVIK_CHART_POSITION_TO_VIEW_PIXEL_SYMBOL));
    ASSERT_TRUE(georeference && to_position && to_pixel && offsets && view_to_position && to_view_pixel);

    synthetic::Chart chart{synthetic::Layout{}};
    const std::vector<uint8_t> bytes = chart.Bytes();
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    double a = 7, b = 7;
    int vx = 7, vy = 7;
    // A view that the chart, fully opened, converts.
    PlugIn_ViewPort view;
    view.clat = 54.4;
    view.clon = 10.3;
    view.view_scale_ppm = 0.02;
    view.pix_width = 200;
    view.pix_height = 100;

    // The host's own chart base class is not the plug-in's chart.
    PlugInChartBase other;
    EXPECT_FALSE(georeference(&other, &g));
    EXPECT_FALSE(to_position(&other, 1, 1, &a, &b));
    EXPECT_FALSE(to_pixel(&other, 54, 10, &a, &b));
    EXPECT_FALSE(offsets(&other, 54, 10, &a, &b));
    EXPECT_FALSE(view_to_position(&other, &view, 1, 1, &a, &b));
    EXPECT_FALSE(to_view_pixel(&other, &view, 54, 10, &vx, &vy));
    EXPECT_FALSE(georeference(nullptr, &g));
    EXPECT_FALSE(view_to_position(nullptr, &view, 1, 1, &a, &b));
    EXPECT_EQ(g.version, 0u);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(vx, 7);
    EXPECT_EQ(vy, 7);

    // Opened for its header only: nothing to convert with.
    LoadedChart header_only = OpenThroughPlugin(bytes, PI_HEADER_ONLY);
    ASSERT_EQ(header_only.result, 0);
    EXPECT_FALSE(georeference(header_only.chart.get(), &g));
    EXPECT_FALSE(to_position(header_only.chart.get(), 1, 1, &a, &b));
    EXPECT_FALSE(to_pixel(header_only.chart.get(), 54, 10, &a, &b));
    EXPECT_FALSE(view_to_position(header_only.chart.get(), &view, 1, 1, &a, &b));
    EXPECT_FALSE(to_view_pixel(header_only.chart.get(), &view, 54, 10, &vx, &vy));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(vx, 7);
    EXPECT_EQ(vy, 7);

    // A struct smaller than the first version's is refused; a caller's
    // larger one keeps what lies beyond the plug-in's.
    LoadedChart full = OpenThroughPlugin(bytes);
    ASSERT_EQ(full.result, 0);
    g.size = sizeof g - 8;
    EXPECT_FALSE(georeference(full.chart.get(), &g));
    struct Larger {
        OrvikChartGeoreference g;
        double later_field;
    } larger{};
    larger.g.size = sizeof larger;
    larger.later_field = 42;
    EXPECT_TRUE(georeference(full.chart.get(), &larger.g));
    EXPECT_EQ(larger.g.size, sizeof larger);
    EXPECT_EQ(larger.later_field, 42);
    EXPECT_EQ(larger.g.mode, ORVIK_MODE_MERCATOR);
    EXPECT_FALSE(to_position(full.chart.get(), NAN, 1, &a, &b));
    EXPECT_FALSE(to_pixel(full.chart.get(), 54, INFINITY, &a, &b));
    // The same view converts on the fully opened chart (the view's own
    // conversions go back within a view pixel: they truncate the centre's
    // chart pixel one way and not the other).
    EXPECT_TRUE(view_to_position(full.chart.get(), &view, 100, 50, &a, &b));
    EXPECT_NEAR(a, 54.4, 0.1);
    EXPECT_NEAR(b, 10.3, 0.1);
    EXPECT_TRUE(to_view_pixel(full.chart.get(), &view, a, b, &vx, &vy));
    EXPECT_NEAR(vx, 100, 1);
    EXPECT_NEAR(vy, 50, 1);
}

}  // namespace
