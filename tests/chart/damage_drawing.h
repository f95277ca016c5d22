// Checks of what drawing shows for a chart after damage: GetChartBits of
// the whole chart, a full-size thumbnail and views at factor 1 and 2, row by
// row against what each row is expected to show.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support/synthetic_charts.h"

namespace damage_drawing {

constexpr unsigned char kSentinel = 0xA5;

// R,G,B of a palette index as the chart's "RGB" records give it; black for
// an index no record sets.
inline void ColourOf(const synthetic::Chart& chart, int index, unsigned char rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    const auto it = chart.description().palettes.find("RGB");
    if (index == 0 || it == chart.description().palettes.end()) return;
    for (const orvik::writer::PaletteEntry& e : it->second) {
        if (e.index == index) {
            rgb[0] = e.r;
            rgb[1] = e.g;
            rgb[2] = e.b;
        }
    }
}

inline int IndexAt(const synthetic::Chart& chart, int x, int y) {
    // The fixture's image accessor is not const.
    const orvik::writer::ChartImage& image = const_cast<synthetic::Chart&>(chart).image();
    return image.indices[static_cast<size_t>(y) * image.width + x];
}

// What one row of the chart shows after drawing.
struct RowExpect {
    enum Kind {
        kImage,        // the chart's own row
        kImagePrefix,  // its first `value` columns, black after them
        kImageOfRow,   // the picture of row `value`
        kIndex,        // every pixel palette index `value`
        kMissing,      // the line cannot be read: GetChartBits leaves the row as it was
        kAny,          // decoded from bytes that were never this line: anything
    } kind;
    int value;
};

inline RowExpect Image() { return {RowExpect::kImage, 0}; }

// Expected R,G,B of chart pixel (x, y); false when nothing is defined.
inline bool ExpectedPixel(const synthetic::Chart& chart, const RowExpect& row, int x, int y, unsigned char rgb[3]) {
    switch (row.kind) {
        case RowExpect::kImage:
            ColourOf(chart, IndexAt(chart, x, y), rgb);
            return true;
        case RowExpect::kImagePrefix:
            if (x < row.value)
                ColourOf(chart, IndexAt(chart, x, y), rgb);
            else
                rgb[0] = rgb[1] = rgb[2] = 0;
            return true;
        case RowExpect::kImageOfRow:
            ColourOf(chart, IndexAt(chart, x, row.value), rgb);
            return true;
        case RowExpect::kIndex:
            ColourOf(chart, row.value, rgb);
            return true;
        case RowExpect::kMissing:
            // Drawing a view or a thumbnail never shows what it could not read.
            rgb[0] = rgb[1] = rgb[2] = 0;
            return true;
        case RowExpect::kAny:
            return false;
    }
    return false;
}

// A view port of exactly the chart's pixels at one view pixel per chart
// pixel (factor 1), or at a reduction of 2 over half the size.
inline PlugIn_ViewPort ViewOver(const synthetic::Chart& chart, const ChartOrvik& c, double f) {
    PlugIn_ViewPort vp;
    const int w = chart.layout().width, h = chart.layout().height;
    const auto ll = chart.LatLonAt(w / 2.0, h / 2.0);
    vp.clat = ll.first;
    vp.clon = synthetic::NormaliseLongitude(ll.second);
    vp.view_scale_ppm = c.Georef().PixelsPerMetre() / f;
    vp.pix_width = static_cast<int>(w / f);
    vp.pix_height = static_cast<int>(h / f);
    vp.bValid = true;
    return vp;
}

inline std::vector<unsigned char> BitmapRgb(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    return std::vector<unsigned char>(data, data + 3 * static_cast<size_t>(image.GetWidth()) * image.GetHeight());
}

// Draws a chart that did not open: nothing is decoded and nothing crashes.
inline void ExpectNothingDrawn(ChartOrvik& c, int width, int height) {
    std::vector<unsigned char> bits(3 * width * height, kSentinel);
    wxRect whole(0, 0, width, height);
    EXPECT_TRUE(c.GetChartBits(whole, bits.data(), 1));
    for (size_t i = 0; i < bits.size(); i++) ASSERT_EQ(bits[i], 0) << "byte " << i;
    PlugIn_ViewPort vp;
    vp.clat = 54.4;
    vp.clon = 10.3;
    vp.view_scale_ppm = 0.01;
    vp.pix_width = width;
    vp.pix_height = height;
    vp.bValid = true;
    EXPECT_FALSE(c.RenderRegionView(vp, wxRegion(0, 0, width, height)).IsOk());
    EXPECT_EQ(c.GetThumbnail(width, height, 1), nullptr);
}

// Draws an opened chart three ways and compares every defined pixel.
inline void ExpectDrawing(const synthetic::Chart& chart, ChartOrvik& c, const std::function<RowExpect(int)>& rows) {
    const int width = chart.layout().width, height = chart.layout().height;
    bool any_missing = false, any_unknown = false;
    for (int y = 0; y < height; y++) {
        any_missing |= rows(y).kind == RowExpect::kMissing;
        any_unknown |= rows(y).kind == RowExpect::kAny;
    }

    // The host's raw pixels, B,G,R.
    std::vector<unsigned char> bits(3 * width * height, kSentinel);
    wxRect whole(0, 0, width, height);
    ASSERT_TRUE(c.GetChartBits(whole, bits.data(), 1));
    for (int y = 0; y < height; y++) {
        const RowExpect row = rows(y);
        for (int x = 0; x < width; x++) {
            const unsigned char* p = &bits[3 * (static_cast<size_t>(y) * width + x)];
            unsigned char rgb[3];
            if (row.kind == RowExpect::kMissing) {
                ASSERT_TRUE(p[0] == kSentinel && p[1] == kSentinel && p[2] == kSentinel)
                    << "GetChartBits wrote row " << y << " of a line it cannot read";
            } else if (ExpectedPixel(chart, row, x, y, rgb)) {
                ASSERT_EQ(p[0], rgb[2]) << "GetChartBits pixel " << x << "," << y;
                ASSERT_EQ(p[1], rgb[1]) << "GetChartBits pixel " << x << "," << y;
                ASSERT_EQ(p[2], rgb[0]) << "GetChartBits pixel " << x << "," << y;
            }
        }
    }

    // A full-size thumbnail reads every line: one that cannot be read makes
    // it fail. Bytes that were never this chart's may or may not decode.
    wxBitmap* thumb = c.GetThumbnail(width, height, 1);
    if (any_missing) {
        EXPECT_EQ(thumb, nullptr);
    } else if (!any_unknown) {
        ASSERT_NE(thumb, nullptr);
    }
    if (thumb) {
        ASSERT_EQ(thumb->GetWidth(), width);
        ASSERT_EQ(thumb->GetHeight(), height);
        const std::vector<unsigned char> px = BitmapRgb(*thumb);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                unsigned char rgb[3];
                if (!ExpectedPixel(chart, rows(y), x, y, rgb)) continue;
                ASSERT_EQ(0, memcmp(&px[3 * (static_cast<size_t>(y) * width + x)], rgb, 3))
                    << "thumbnail pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(c.ColorScheme(), 1);  // the thumbnail's scheme is not kept

    // The view at factor 1: every view pixel is one chart pixel.
    const wxBitmap& view = c.RenderRegionView(ViewOver(chart, c, 1.0), wxRegion(0, 0, width, height));
    ASSERT_TRUE(view.IsOk());
    ASSERT_EQ(view.GetWidth(), width);
    ASSERT_EQ(view.GetHeight(), height);
    ASSERT_EQ(c.View().RasterScaleFactor(), 1.0);
    const wxRect src = c.View().SourceRect();
    const std::vector<unsigned char> px = BitmapRgb(view);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const int cx = src.x + x, cy = src.y + y;
            unsigned char rgb[3] = {0, 0, 0};
            if (cx >= 0 && cy >= 0 && cx < width && cy < height && !ExpectedPixel(chart, rows(cy), cx, cy, rgb))
                continue;
            ASSERT_EQ(0, memcmp(&px[3 * (static_cast<size_t>(y) * width + x)], rgb, 3))
                << "view pixel " << x << "," << y << " (chart " << cx << "," << cy << ")";
        }
    }
    // A reduced view averages boxes of lines, damaged ones included.
    EXPECT_TRUE(c.RenderRegionView(ViewOver(chart, c, 2.0), wxRegion(0, 0, width / 2, height / 2)).IsOk());
}

}  // namespace damage_drawing
