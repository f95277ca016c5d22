// The viewer's drag through the plug-in loaded as the viewer loads it: a
// view proposed but not yet drawn (a zoom about the pointer, the second
// step of centring on an overview click) is dragged from its own centre,
// not from that of the view drawn last.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/region.h>

#include "support/synthetic_chart_layout.h"
#include "support/temp_chart_file.h"
#include "toolkit/chart_positions.h"
#include "toolkit/plugin_loader.h"
#include "viewer/view_navigation.h"

namespace {

struct Case {
    const char* name;
    bool polynomials;
    const char* datum;  // empty: the header's "DTM" shift
};

TEST(ViewerNavigation, DragsAProposedViewFromItsOwnCentre) {
    PluginLoader loader;
    ASSERT_TRUE(loader.Load(ORVIK_PLUGIN_PATH)) << loader.error();
    const ChartQuery& query = loader.query();
    for (const Case& c : {Case{"Mercator European 1950", false, "European 1950"},
                          Case{"header polynomials, DTM shift", true, ""}}) {
        SCOPED_TRACE(c.name);
        synthetic::Layout layout;
        layout.width = 600;
        layout.height = 400;
        layout.metres_per_pixel = 40;
        layout.grid = 4;
        synthetic::Chart made(layout);
        if (c.polynomials) made.AddLinearPolynomials();
        made.description().datum = c.datum;
        if (std::string(c.datum).empty()) made.description().dtm = orvik::writer::DatumShift{1.8, -3.6};
        const std::vector<uint8_t> bytes = made.Bytes();
        TempChartFile file(std::string(bytes.begin(), bytes.end()));
        std::unique_ptr<PlugInChartBase> chart(loader.CreateChart());
        ASSERT_TRUE(chart);
        ASSERT_EQ(chart->Init(wxString::FromUTF8(file.path()), 0), 0);

        // The view on the screen, drawn; the proposed one twice as large
        // elsewhere on the chart.
        const double native = chart->GetNearestPreferredScalePPM(1e300) / 64;
        PlugIn_ViewPort shown;
        shown.pix_width = 640;
        shown.pix_height = 480;
        shown.view_scale_ppm = native;
        shown.bValid = true;
        ASSERT_TRUE(ChartPixelPosition(*chart, query, 300, 200, &shown.clat, &shown.clon));
        chart->RenderRegionView(shown, wxRegion(0, 0, shown.pix_width, shown.pix_height));
        PlugIn_ViewPort proposed = shown;
        proposed.view_scale_ppm = 2 * native;
        ASSERT_TRUE(ChartPixelPosition(*chart, query, 360, 170, &proposed.clat, &proposed.clon));

        // A drag of (40, -30) view pixels moves the centre by the opposite
        // chart pixels at the proposed scale (half a chart pixel a view
        // pixel), within a view pixel.
        const PlugIn_ViewPort panned = PannedView(*chart, &query, proposed, 40, -30);
        double x = NAN, y = NAN;
        ASSERT_TRUE(ChartPositionPixel(*chart, query, panned.clat, panned.clon, &x, &y));
        EXPECT_NEAR(x, 360 - 40 * 0.5, 0.75);
        EXPECT_NEAR(y, 170 + 30 * 0.5, 0.75);

        // Without the query's view conversion nothing moves.
        const PlugIn_ViewPort unmoved = PannedView(*chart, nullptr, proposed, 40, -30);
        EXPECT_EQ(unmoved.clat, proposed.clat);
        EXPECT_EQ(unmoved.clon, proposed.clon);
        wxLogNull quiet;
        chart.reset();
    }
}

}  // namespace
