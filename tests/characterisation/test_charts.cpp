/*
 * Builds the synthetic charts that the cases draw and the views laid over them. A recipe gives the
 * geometry, depth and kind of index; Make turns it into a chart with a computed pixel pattern and
 * an RGB palette, and MakeAll adds what is special to each chart before writing them all to bytes.
 * The list is built once, on first use, and shared by all tests as constant data. Patterns,
 * palettes and names all feed the stored digests, so changing them changes the digests.
 */
#include "test_charts.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

using orvik::writer::HeadBytesInLine;
using orvik::writer::IndexMode;
using orvik::writer::PaletteEntry;
using orvik::writer::Terminator;
using orvik::writer::WriteOptions;
using synthetic::Projection;

// Palette indices with long runs (which need length bytes), busy stretches
// of single pixels, a diagonal of index 0 and, at depth 7, indices that no
// palette record names.
int Pattern(int x, int y, int levels) {
    // Rows 0 to 15 of every 80 hold runs of 1 + y % 29 pixels: row 9 changes value every 10
    // pixels. Elsewhere, one in three of the 64x48 blocks along a row has flat 24-pixel squares,
    // and the rest change from pixel to pixel.
    int v;
    if ((y / 16) % 5 == 0)
        v = x / (1 + y % 29);
    else if ((x / 64 + y / 48) % 3 == 0)
        v = (x / 24) * 5 + (y / 24);
    else
        v = x * 7 + y * 3 + (x * y) % 5;
    if ((x + y) % 97 == 0) return 0;
    // With two levels the other formula would take v % 1 and always give 1, so the lowest bit is
    // used. Otherwise the result runs from 1 to levels - 1, up to 127 at depth 7, and 0 is left to
    // the diagonal.
    return levels == 2 ? v & 1 : 1 + v % (levels - 1);
}

// Entries start at index 1; index 0 gets none. Components wrap at 256: with a = 37, index 110
// gives 4081, stored as 241.
std::vector<PaletteEntry> Palette(int count, int a, int b, int c, bool descending = false) {
    std::vector<PaletteEntry> p;
    for (int i = 1; i <= count; i++)
        p.push_back({i, static_cast<uint8_t>(i * a + 11), static_cast<uint8_t>(i * b + 17),
                     static_cast<uint8_t>(255 - i * c)});
    // Only the order of the records changes; each keeps its own index and colour.
    if (descending) std::reverse(p.begin(), p.end());
    return p;
}

// Filled by position in MakeAll, so a new field belongs at the end or every recipe must change.
struct Recipe {
    const char* name;
    Projection projection;
    int width, height;
    double lat, lon, metres_per_pixel, projection_parameter;
    int depth;
    IndexMode index;
    int head_size;
};

TestChart Make(const Recipe& s) {
    synthetic::Layout layout;
    layout.projection = s.projection;
    layout.width = s.width;
    layout.height = s.height;
    layout.centre_lat = s.lat;
    layout.centre_lon = s.lon;
    layout.metres_per_pixel = s.metres_per_pixel;
    layout.projection_parameter = s.projection_parameter;
    // The bytes and the layout stay empty here; MakeAll fills them once the chart is complete.
    TestChart t{s.name, synthetic::Chart(layout), WriteOptions{}, {}, {}};
    t.options.depth = s.depth;
    t.options.index_mode = s.index;
    t.options.head_size = s.head_size;
    const int levels = 1 << s.depth;
    auto& image = t.chart.image();
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            image.indices[static_cast<size_t>(y) * s.width + x] = static_cast<uint8_t>(Pattern(x, y, levels));
    // Depth 7 leaves indices above 110 without a colour.
    const int colours = levels == 128 ? 110 : levels - 1;
    t.chart.description().palettes = {{"RGB", Palette(colours, 37, 91, 53)}};
    t.chart.description().edition_date = "2021-06-15";
    t.chart.description().se = "7";
    return t;
}

std::vector<TestChart> MakeAll() {
    std::vector<TestChart> charts;
    {
        // The chart most cases draw: a palette for every scheme, the dusk
        // one written from the highest index down.
        TestChart t = Make({"merc-d7-trailing", Projection::kMercator, 960, 720, 54.4, 10.3, 48, 54, 7,
                            IndexMode::kTrailing, 0});
        // These join the RGB palette set by Make. Each has its own multipliers, so the digest
        // shows which palette was used.
        auto& palettes = t.chart.description().palettes;
        palettes["DAY"] = Palette(110, 29, 13, 7);
        palettes["DSK"] = Palette(110, 3, 5, 2, true);
        palettes["NGT"] = Palette(110, 1, 2, 1);
        charts.push_back(std::move(t));
    }
    {
        TestChart t = Make({"merc-d4-region3", Projection::kMercator, 640, 480, -33.9, 151.2, 40, -34, 4,
                            IndexMode::kRegion3, 3});
        // Only the head bytes make the lines decode.
        t.options.head_bytes_in_line = HeadBytesInLine::kZeros;
        t.chart.description().datum = "European 1950";
        // There is no DAY or DSK palette here, so scheme changes also meet schemes this chart has
        // no colours for.
        t.chart.description().palettes["NGT"] = Palette(15, 2, 3, 4);
        charts.push_back(std::move(t));
    }
    {
        TestChart t = Make({"merc-d1-trailing", Projection::kMercator, 512, 384, 60.1, -5.2, 30, 60, 1,
                            IndexMode::kTrailing, 0});
        // Text in UTF-8 before the keys of an edition record.
        t.chart.description().edition_date.clear();
        // Both values set by Make are cleared, so that the edition comes from the extra line
        // alone.
        t.chart.description().se.clear();
        // The X ends the hex escape before it; a letter from A to F there would be read as part of
        // the escape.
        t.chart.description().extra_lines.push_back("CED/SE=\xc3\xa9X,ED=2020-03-04");
        charts.push_back(std::move(t));
    }
    {
        TestChart t = Make({"tm-d7-region3", Projection::kTransverseMercator, 720, 540, 47.6, 8.4, 45, 9, 7,
                            IndexMode::kRegion3, 2});
        t.options.terminator = Terminator::kLong;
        t.chart.description().datum = "Local Harbour";
        t.chart.description().dtm = orvik::writer::DatumShift{1.5, -2.25};
        charts.push_back(std::move(t));
    }
    {
        TestChart t = Make({"poly-d4-trailing", Projection::kMercator, 600, 450, 43.3, -8.4, 50, 43, 4,
                            IndexMode::kTrailing, 0});
        t.chart.AddLinearPolynomials();
        charts.push_back(std::move(t));
    }
    // Centred on the 180th meridian: 600 pixels of 60 metres make about 36 km, half on each side,
    // so longitudes change sign within the chart.
    charts.push_back(Make({"merc180-d7-trailing", Projection::kMercator, 600, 450, 54.0, 180.0, 60, 54, 7,
                           IndexMode::kTrailing, 0}));
    charts.push_back(Make({"tm180-d4-region3", Projection::kTransverseMercator, 600, 450, -17.0, 180.0, 60, 180,
                           4, IndexMode::kRegion3, 1}));
    // The bytes are written last, after all changes to descriptions and options; a change made
    // later would not reach them. A chart that cannot be written fails the running test but stays
    // in the list with empty bytes.
    for (TestChart& t : charts) {
        std::string error;
        t.bytes = orvik::writer::BuildChartBytes(t.chart.description(), t.chart.image(), t.options, &error, &t.layout);
        if (t.bytes.empty()) ADD_FAILURE() << t.name << ": the writer refused it: " << error;
    }
    return charts;
}

}  // namespace

PlugIn_ViewPort TestChart::ViewAt(double native_ppm, double sx, double sy, double f, int w, int h) const {
    // The centre lies half a view from the origin: sx = 200.25, w = 90 and f = 2 give chart column
    // 290.25.
    const auto ll = chart.LatLonAt(sx + w * f / 2, sy + h * f / 2);
    // Past the 180th meridian the longitude has to be brought back into the normal range. Dividing
    // by f makes one view pixel cover f chart pixels.
    return synthetic::ViewAt(ll.first, synthetic::NormaliseLongitude(ll.second), native_ppm / f, w, h);
}

const std::vector<TestChart>& TestCharts() {
    // Built on the first call and kept until the program ends, so references to its charts stay
    // valid in every test.
    static const std::vector<TestChart> charts = MakeAll();
    return charts;
}

const TestChart& TestChartNamed(const std::string& name) {
    for (const TestChart& t : TestCharts())
        if (t.name == name) return t;
    ADD_FAILURE() << "no test chart " << name;
    // An unknown name fails the test, yet the caller still gets a usable chart.
    return TestCharts().front();
}

const std::vector<double>& Reductions() {
    // 0.5 enlarges, showing each chart pixel as two view pixels across; 2.5 is the one reduction
    // above 1 that is not whole.
    static const std::vector<double> r = {0.5, 1, 2, 2.5, 3, 4, 8, 10, 16};
    return r;
}

std::string ReductionName(double f) {
    char text[16];
    // %g drops needless zeros: 2.0 gives "r2" and 2.5 gives "r2.5". The text is part of the case
    // names, so another format would rename the cases.
    std::snprintf(text, sizeof text, "r%g", f);
    return text;
}
