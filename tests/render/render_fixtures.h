// Shared fixtures of the decoding and rendering tests: a synthetic chart with
// a known image and palette, expected colours computed from that image, and
// view ports placed so that their source rectangle is a chosen one.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "support/chart_parts.h"
#include "support/synthetic_charts.h"

namespace render_fixtures {

// Colour of palette index i in the "RGB" palette, and a different one in
// the "NGT" palette, so that a scheme change is visible.
inline void DayColour(int i, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(i * 37 + 11);
    rgb[1] = static_cast<uint8_t>(i * 91 + 17);
    rgb[2] = static_cast<uint8_t>(255 - i * 53);
}
inline void NightColour(int i, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(i * 5 + 1);
    rgb[1] = static_cast<uint8_t>(i * 3 + 2);
    rgb[2] = static_cast<uint8_t>(i * 7 + 3);
}

struct TestChart {
    mutable synthetic::Chart chart;  // its image accessor is not const
    int palette_size;  // palette records for indices 1 .. palette_size

    TestChart(int width, int height, const std::function<int(int, int)>& index, int palette_size = 20,
              double metres_per_pixel = 20.0)
        : chart(MakeLayout(width, height, metres_per_pixel)), palette_size(palette_size) {
        auto& image = chart.image();
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                image.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index(x, y));
        std::vector<orvik::writer::PaletteEntry> day, night;
        for (int i = 1; i <= palette_size; i++) {
            uint8_t d[3], n[3];
            DayColour(i, d);
            NightColour(i, n);
            day.push_back({i, d[0], d[1], d[2]});
            night.push_back({i, n[0], n[1], n[2]});
        }
        chart.description().palettes["RGB"] = day;
        chart.description().palettes["NGT"] = night;
    }

    static synthetic::Layout MakeLayout(int width, int height, double metres_per_pixel) {
        synthetic::Layout layout;
        layout.width = width;
        layout.height = height;
        layout.metres_per_pixel = metres_per_pixel;
        return layout;
    }

    int width() const { return chart.image().width; }
    int height() const { return chart.image().height; }
    int Index(int x, int y) const { return chart.image().indices[static_cast<size_t>(y) * width() + x]; }

    // R,G,B of chart pixel (x, y) in the given scheme; black outside the
    // chart and for indices without a palette entry.
    void Expected(int x, int y, uint8_t rgb[3], bool night = false) const {
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (x < 0 || y < 0 || x >= width() || y >= height()) return;
        const int i = Index(x, y);
        if (i == 0 || i > palette_size) return;
        night ? NightColour(i, rgb) : DayColour(i, rgb);
    }

    std::vector<uint8_t> Bytes(const orvik::writer::WriteOptions& options = {},
                               orvik::writer::ChartLayout* layout = nullptr) const {
        return chart.Bytes(options, layout);
    }
};

// A pattern with a different index in nearly every pixel, so that a shift by
// one pixel shows.
inline int Busy(int x, int y) { return 1 + (x * 7 + y * 3 + (x * y) % 5) % 20; }

inline synthetic::OpenedChart Open(const std::vector<uint8_t>& bytes, int flags = 0) {
    synthetic::OpenedChart o = synthetic::OpenBytes(bytes, flags);
    EXPECT_EQ(o.result, 0);
    return o;
}

// The parts of tc's chart, opened fully.
inline std::unique_ptr<ChartParts> OpenParts(const TestChart& tc, const orvik::writer::WriteOptions& options = {}) {
    std::unique_ptr<ChartParts> parts = ::OpenParts(tc.Bytes(options));
    EXPECT_TRUE(parts->ready);
    return parts;
}

// A view port of W × H view pixels at f chart pixels per view pixel whose
// source rectangle starts at chart pixel (sx, sy), on a chart of native
// resolution ppm.
inline PlugIn_ViewPort ViewAt(const TestChart& tc, double ppm, double sx, double sy, double f, int w, int h) {
    PlugIn_ViewPort vp;
    const auto ll = tc.chart.LatLonAt(sx + w * f / 2, sy + h * f / 2);
    vp.clat = ll.first;
    vp.clon = synthetic::NormaliseLongitude(ll.second);
    vp.view_scale_ppm = ppm / f;
    vp.pix_width = w;
    vp.pix_height = h;
    vp.bValid = true;
    return vp;
}
inline PlugIn_ViewPort ViewAt(const TestChart& tc, const ChartOrvik& chart, double sx, double sy, double f, int w,
                              int h) {
    return ViewAt(tc, chart.Georef().PixelsPerMetre(), sx, sy, f, w, h);
}
inline PlugIn_ViewPort ViewAt(const TestChart& tc, const ChartParts& parts, double sx, double sy, double f, int w,
                              int h) {
    return ViewAt(tc, parts.georef.PixelsPerMetre(), sx, sy, f, w, h);
}

// R,G,B bytes of a bitmap, row by row.
inline std::vector<uint8_t> BitmapBytes(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    return std::vector<uint8_t>(data, data + 3 * static_cast<size_t>(image.GetWidth()) * image.GetHeight());
}

inline std::string CaptureDebug(ChartView& view, const std::function<void()>& action) {
    view.SetDebug(1);
    testing::internal::CaptureStdout();
    action();
    const std::string out = testing::internal::GetCapturedStdout();
    view.SetDebug(0);
    return out;
}

// Replaces the raster's line index by a copy that damage has changed, as a
// file rewritten under the chart would leave it.
inline void DamageLineIndex(ChartRaster& raster, const std::function<void(std::vector<int>& offsets)>& damage) {
    const LineIndex& index = raster.Index();
    std::vector<int> offsets = index.Offsets();
    damage(offsets);
    raster.SetIndex(LineIndex(std::move(offsets), index.Heads(), index.HeadSize()));
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace render_fixtures
