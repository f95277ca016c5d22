// GetChartBits: rectangles inside the chart, across each edge, around it
// and outside it, at sub-sampling steps 1, 2 and 3, into a buffer filled
// with a pattern first, so that which bytes were written shows too.
#include <vector>

#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

// The rectangle is a function of the chart's size, so one table reaches the right and bottom edges
// of every test chart.
struct NamedRect {
    const char* name;
    wxRect (*rect)(int w, int h);
};

// For a chart 100 wide and 80 high, "across-right" covers columns 88 to 117, of which 12 are
// inside, and "around" reaches 5 columns past the left edge, 6 past the right, 4 rows above and 5
// below.
const NamedRect kRects[] = {
    {"inside", [](int, int) { return wxRect(10, 12, 33, 21); }},
    {"whole", [](int w, int h) { return wxRect(0, 0, w, h); }},
    {"across-left", [](int, int) { return wxRect(-7, 20, 30, 10); }},
    {"across-right", [](int w, int) { return wxRect(w - 12, 5, 30, 9); }},
    {"across-top", [](int, int) { return wxRect(40, -6, 17, 14); }},
    {"across-bottom", [](int, int h) { return wxRect(3, h - 4, 25, 11); }},
    {"around", [](int w, int h) { return wxRect(-5, -4, w + 11, h + 9); }},
    {"right-of", [](int w, int) { return wxRect(w + 3, 0, 10, 10); }},
    {"above-left", [](int, int) { return wxRect(-40, -40, 20, 20); }},
    {"one-pixel", [](int w, int h) { return wxRect(w - 1, h - 1, 1, 1); }},
};

void AddBits(PlugInChartBase& chart, wxRect rect, int step, CaseDigest& d) {
    // Sized for the full rectangle at three bytes a pixel whatever the step: 33 by 21 gives 2079
    // bytes. Bytes left unwritten at steps 2 and 3 therefore enter the digest as the pattern.
    std::vector<unsigned char> pixels(3 * static_cast<size_t>(rect.width) * rect.height, 0xA5);
    const bool ok = chart.GetChartBits(rect, pixels.data(), step);
    CaseDigest bytes;
    bytes.Bytes(pixels.data(), pixels.size());
    d.Line("bits " + RectText(rect) + " step " + std::to_string(step) + (ok ? " true" : " false") + " pixels " +
           Hex64(bytes.value()));
}

TEST(ChartBits, RectanglesAcrossTheEdgesAndSubSampling) {
    for (const TestChart& t : TestCharts()) {
        HostChart c = OpenChart(t.bytes);
        // Ends the test here, since the reads below need an open chart.
        ASSERT_EQ(c.result, 0);
        for (const NamedRect& r : kRects) {
            for (int step : {1, 2, 3}) {
                CaseDigest d;
                AddBits(*c, r.rect(t.width(), t.height()), step, d);
                Digests().Record("bits/" + t.name + "/" + r.name + "/step" + std::to_string(step), d);
            }
        }
    }
}

// The raw pixels follow the current scheme, in B,G,R.
TEST(ChartBits, FollowTheScheme) {
    const TestChart& t = TestChartNamed("merc-d7-trailing");
    HostChart c = OpenChart(t.bytes);
    ASSERT_EQ(c.result, 0);
    CaseDigest d;
    // All four schemes go into one digest on the same open chart. The text holds a line for each,
    // in this order, which shows where a difference begins.
    for (int scheme : {0, 2, 3, 1}) {
        c->SetColorScheme(scheme, true);
        AddBits(*c, wxRect(-3, 100, 120, 40), 1, d);
    }
    Digests().Record("bits/" + t.name + "/schemes", d);
}

}  // namespace
