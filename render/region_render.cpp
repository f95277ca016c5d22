// Drawing the host's view: reuse the cached bitmap, scale the damaged
// rectangles one by one, or fetch the whole view, shifting the cached raster
// when the view was only panned at the same integral reduction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "render/chart_view.h"
#include "raster/line_cache_call.h"
#include "georef/int_conversion.h"
#include "render/pixel_cache.h"

namespace {

constexpr int kScaleSubsample = 0;
constexpr int kScaleAverage = 1;

// Shared by every chart: numbers the diagnostic lines of region rendering.
int s_render_counter = 0;

wxBitmap& EmptyBitmap() {
    static wxBitmap empty;
    return empty;
}

}  // namespace

bool ChartView::IsIntegralScale(const wxRect& a, const wxRect& b) {
    if (b.width == 0) return false;
    const double x = static_cast<double>(a.width) / b.width;
    if (!(x > 1.0)) return false;
    const int n = RoundToInt(x);
    if (std::fabs(x - n) > 1e-4) return false;
    return a.width / b.width == n;
}

bool ChartView::FillPixelCache(const wxRect& source, const wxRect& dest, int scale_type) {
    // The image is laid out with dest.width pixels a row; a dest wider than
    // the cache image must not run past its pixels.
    const int64_t pixels = static_cast<int64_t>(m_pixel_cache->Width()) * m_pixel_cache->Height();
    const int rows =
        dest.width > 0 ? static_cast<int>(std::min<int64_t>(m_pixel_cache->Height(), pixels / dest.width)) : 0;
    const unsigned failures = m_raster.DecodeFailures();
    ScaleRectPixels(m_pixel_cache->Data(), source, dest, dest.width,
                    static_cast<double>(source.width) / dest.width, scale_type, rows);
    m_pixel_cache->DropBitmap();
    m_cache_rect = source;
    m_cache_valid = true;
    // Lines read afresh (no line cache, or lines released for the cache's
    // budget) may change under the chart; only a complete fill from lines
    // kept for good can stand in for a redraw.
    // A pan draws its bands at the whole reduction, so only a fill at a
    // whole reduction agrees with them pixel for pixel.
    m_cache_exact = failures == m_raster.DecodeFailures() && m_raster.Cache().KeepsEveryLine() && dest.width == m_pixel_cache->Width() &&
                    dest.height == m_pixel_cache->Height() && dest.width > 0 && source.width % dest.width == 0;
    m_cache_color_table = m_palettes.Table();
    m_cache_scale_type = scale_type;
    return true;
}

bool ChartView::FetchViewCached(const wxRect& source, const wxRect& dest, const wxRegion& region, int scale_type) {
    if (m_debug) {
        printf(" source:  %d %d\n", source.x, source.y);
        printf(" cache:   %d %d\n", m_cache_rect.x, m_cache_rect.y);
    }
    if (source == m_cache_rect && m_cache_valid) {
        if (m_debug) printf("    GVUC: Cache is good, nothing to do\n");
        return false;
    }
    const double scale_x = static_cast<double>(source.width) / dest.width;
    if (m_debug) printf("GVUC: scale_x: %g\n", scale_x);
    if (scale_x > m_max_smoothing_factor) scale_type = kScaleSubsample;

    if (!(std::fabs(scale_x - RoundHalfAway(scale_x)) <= 1e-4)) {
        if (m_debug) printf("   MISS<<<>>>GVUC: Not digital scale test 1\n");
        return FillPixelCache(source, dest, scale_type);
    }
    if (!m_cache_valid) {
        if (m_debug) printf("    MISS<<<>>>GVUC:  Cache NOk\n");
        return FillPixelCache(source, dest, scale_type);
    }
    if (!(scale_x >= 1.0)) {
        if (m_debug) printf("    MISS<<<>>>GVUC:  Overzoom\n");
        return FillPixelCache(source, dest, scale_type);
    }
    const int cs1d = source.width / dest.width;
    if (cs1d != RoundToInt(scale_x)) {
        if (m_debug) printf("   MISS<<<>>>GVUC: Not digital scale test 2\n");
        return FillPixelCache(source, dest, scale_type);
    }
    if (std::abs(static_cast<int64_t>(source.x) - m_cache_rect.x) % cs1d != 0) {
        if (m_debug) {
            printf("   source.x: %d  cache_rect.x: %d  cs1d: %d\n", source.x, m_cache_rect.x, cs1d);
            printf("   MISS<<<>>>GVUC: x mismatch\n");
        }
        return FillPixelCache(source, dest, scale_type);
    }
    if (std::abs(static_cast<int64_t>(source.y) - m_cache_rect.y) % cs1d != 0) {
        if (m_debug) printf("   MISS<<<>>>GVUC: y mismatch\n");
        return FillPixelCache(source, dest, scale_type);
    }
    if (m_pixel_cache->Width() != dest.width || m_pixel_cache->Height() != dest.height) {
        if (m_debug) printf("   MISS<<<>>>GVUC: dest size mismatch\n");
        return FillPixelCache(source, dest, scale_type);
    }
    const int64_t dyb = (static_cast<int64_t>(source.y) + source.height) - (static_cast<int64_t>(m_cache_rect.y) + m_cache_rect.height);
    if (!(std::abs(dyb) < source.height)) return FillPixelCache(source, dest, scale_type);
    const int64_t dxr = (static_cast<int64_t>(source.x) + source.width) - (static_cast<int64_t>(m_cache_rect.x) + m_cache_rect.width);
    if (!(std::abs(dxr) < source.width)) return FillPixelCache(source, dest, scale_type);

    if (m_debug) printf("    GVUC Using raster data cache\n");
    const int dy = TruncateToInt(dyb / scale_x);
    const int dx = TruncateToInt(dxr / scale_x);
    const int wc = m_pixel_cache->Width();
    const int hc = m_pixel_cache->Height();
    const int ady = std::abs(dy);
    const int adx = std::abs(dx);
    unsigned char* data = m_pixel_cache->Data();
    const size_t line = static_cast<size_t>(3) * wc;

    // Shift the kept raster in place.
    if (adx < wc) {
        const size_t run = static_cast<size_t>(3) * (wc - adx);
        const size_t read_col = dxr > 0 ? static_cast<size_t>(3) * adx : 0;
        const size_t write_col = dxr > 0 ? 0 : static_cast<size_t>(3) * adx;
        if (dyb > 0) {
            for (int r = 0; r < hc - ady; r++)
                memmove(data + line * r + write_col, data + line * (r + ady) + read_col, run);
        } else {
            for (int r = hc - 1; r >= ady; r--)
                memmove(data + line * r + write_col, data + line * (r - ady) + read_col, run);
        }
    }

    // Averaging draws whole rows even for a band of columns; where the kept
    // raster is exactly what those rows would get, the band's own columns
    // are enough.
    const unsigned failures = m_raster.DecodeFailures();
    const bool exact = m_cache_exact && m_cache_color_table == m_palettes.Table() && m_cache_scale_type == scale_type;
    bool drawn_everywhere = true;

    if (source.y != m_cache_rect.y) {
        const wxRect band(dest.x, dyb > 0 ? hc - dy : 0, dest.width, ady);
        if (region.Contains(band) != wxOutRegion)
            ScaleRectPixels(data, source, band, wc, cs1d, scale_type, hc);
        else
            drawn_everywhere = false;
        m_pixel_cache->DropBitmap();
        m_cache_rect.y = source.y;
        m_cache_valid = true;
    }
    if (source.x != m_cache_rect.x) {
        const wxRect band(dxr > 0 ? wc - dx : 0, dest.y, adx, dest.height);
        // A row band left undrawn above is redrawn by whole rows here; so is
        // one that met a line it could not read, since whole rows carry the
        // rows read before it where the band alone starts from black.
        const bool rows_as_fresh = drawn_everywhere && failures == m_raster.DecodeFailures();
        if (region.Contains(band) != wxOutRegion)
            ScaleRectPixels(data, source, band, wc, cs1d, scale_type, hc, !(exact && rows_as_fresh));
        else
            drawn_everywhere = false;
        m_pixel_cache->DropBitmap();
        m_cache_rect = source;
        m_cache_valid = true;
    }
    m_cache_exact = exact && drawn_everywhere && failures == m_raster.DecodeFailures();
    return true;
}

wxBitmap& ChartView::RenderRegionView(bool ready, const PlugIn_ViewPort& VPoint, const wxRegion& Region) {
    const int W = VPoint.pix_width;
    const int H = VPoint.pix_height;
    // A view that cannot be drawn gets an empty bitmap and leaves the cache
    // as it was. The set-up divides by the scale, so a non-positive one
    // stops before it; a view of no pixels is still set up, so that the
    // source rectangle and raster scale factor are its own.
    if (!ready || !(VPoint.view_scale_ppm > 0)) return EmptyBitmap();
    PrepareViewPort(VPoint);
    if (W <= 0 || H <= 0) return EmptyBitmap();
    const wxRect D(0, 0, W, H);
    const LineCacheCall call(m_raster.Cache());

    const double f = m_raster_scale_factor;
    if (m_debug) printf("%d RenderRegion  ScaleType:  %d   factor:  %g\n", s_render_counter++, 1, f);

    if (std::fabs(m_render_ppm - VPoint.view_scale_ppm) > 1e-9 || m_render_rect != D) m_cache_valid = false;

    if (m_pixel_cache && (m_pixel_cache->Width() != W || m_pixel_cache->Height() != H)) m_pixel_cache.reset();
    if (!m_pixel_cache) {
        try {
            m_pixel_cache = std::make_unique<PixelCache>(W, H);
        } catch (const std::bad_alloc&) {
        }
        if (m_pixel_cache && !m_pixel_cache->IsOk()) m_pixel_cache.reset();
        if (!m_pixel_cache) {
            m_cache_valid = false;
            return EmptyBitmap();
        }
    }

    m_render_ppm = VPoint.view_scale_ppm;
    m_render_rect = D;

    if (m_cache_valid && Region == m_render_region && m_source_rect == m_cache_rect) {
        if (m_debug) printf("  Using Current PixelCache\n");
        wxBitmap* bitmap = m_pixel_cache->MakeBitmap();
        return bitmap ? *bitmap : EmptyBitmap();
    }

    m_render_region = Region;
    int n_rect = 0;
    for (wxRegionIterator it(Region); it; ++it) n_rect++;

    if ((!IsIntegralScale(m_source_rect, D) && n_rect > 4 && n_rect < 20) || f < 1.0) {
        if (m_debug) printf("   RenderRegion by rect iterator   n_rect: %d\n", n_rect);
        for (wxRegionIterator it(Region); it; ++it)
            ScaleRectPixels(m_pixel_cache->Data(), m_source_rect, it.GetRect(), W, f, kScaleSubsample, H);
        m_pixel_cache->DropBitmap();
        m_cache_rect = m_source_rect;
        m_cache_valid = false;
        m_cache_exact = false;
    } else {
        if (m_debug) printf("  Render Region By GVUC\n");
        FetchViewCached(m_source_rect, D, Region, kScaleAverage);
    }
    wxBitmap* bitmap = m_pixel_cache->MakeBitmap();
    return bitmap ? *bitmap : EmptyBitmap();
}
