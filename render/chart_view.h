// Drawing a chart for the host's views: the view-port set-up (source
// rectangle and raster scale factor), pixels of chart rectangles and their
// scaling, the cached image of the last view and the rules for reusing it,
// the thumbnail and the valid canvas region. The view draws from the
// chart's raster in the colours of its palettes, placed by its
// georeference; it holds those parts by reference and owns only what it
// draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/region.h>

#include "georef/chart_georeference.h"
#include "raster/chart_palettes.h"
#include "raster/chart_raster.h"
#include "render/pixel_cache.h"
#include "tolvar_plugin.h"

struct BoxRow;

class ChartView {
public:
    ChartView(ChartRaster& raster, ChartPalettes& palettes, ChartGeoreference& georef)
        : m_raster(raster), m_palettes(palettes), m_georef(georef) {}
    ChartView(const ChartView&) = delete;
    ChartView& operator=(const ChartView&) = delete;

    // The source rectangle of vp and its raster scale factor, which the
    // view keeps.
    void ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* source);
    // Datum offsets for the view's centre, then the source rectangle.
    void PrepareViewPort(const PlugIn_ViewPort& vp);
    const wxRect& SourceRect() const { return m_source_rect; }
    double RasterScaleFactor() const { return m_raster_scale_factor; }

    // Decodes line y and writes the pixels of columns first, first + step, …
    // (and always end − 1) at 3 bytes each in the colours in use. False
    // when the line cannot be read; out is then untouched.
    bool DecodeScanLine(unsigned char* out, int y, int first, int end, int step);
    // Pixels of rect (outside the chart 0,0,0), every step-th row and column.
    bool GetRectPixels(const wxRect& rect, unsigned char* out, int step);
    // The same pixels, the lines decoded ahead and the rows coloured on the
    // decoding threads when the call is large enough.
    bool FetchRectPixels(const wxRect& rect, unsigned char* out, int step);
    // Scales source into the destination image (stride pixels a row) where
    // it meets dest; rows bounds the image's height, so that no destination
    // rectangle writes outside it. Box averaging produces whole rows unless
    // whole_rows is false, when it keeps to dest's columns as the other
    // methods do.
    bool ScaleRectPixels(unsigned char* out, const wxRect& source, const wxRect& dest, int stride, double factor,
                         int scale_type, int rows, bool whole_rows = true);
    bool FetchViewCached(const wxRect& source, const wxRect& dest, const wxRegion& region, int scale_type);
    bool FillPixelCache(const wxRect& source, const wxRect& dest, int scale_type);
    static bool IsIntegralScale(const wxRect& a, const wxRect& b);

    // The host's requests; ready: the chart opened fully.
    wxBitmap& RenderRegionView(bool ready, const PlugIn_ViewPort& vp, const wxRegion& region);
    // coverage: the first coverage table, count (latitude, longitude) points.
    bool AdjustVP(const float* coverage, int count, PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed);
    void GetValidCanvasRegion(bool ready, const PlugIn_ViewPort& vp, wxRegion* region);
    // scheme: the chart's colour scheme, selected again afterwards.
    wxBitmap* GetThumbnail(bool ready, int scheme, int tnx, int tny, int cs);

    // A scheme applied at once draws the next view afresh.
    void RedrawNextView() { m_render_ppm = 1.0; }

    // The cached image and what it holds.
    const PixelCache* Cache() const { return m_pixel_cache.get(); }
    PixelCache* Cache() { return m_pixel_cache.get(); }
    const wxRect& CacheRect() const { return m_cache_rect; }
    bool CacheValid() const { return m_cache_valid; }
    // The cached image no longer stands for any view: the next one is
    // drawn afresh.
    void InvalidateCache() { m_cache_valid = false; }
    double RenderPpm() const { return m_render_ppm; }
    int MaxSmoothingFactor() const { return m_max_smoothing_factor; }

    // Diagnostic lines on standard output while set.
    void SetDebug(int debug) { m_debug = debug; }
    int Debug() const { return m_debug; }

private:

    // Box averages of rows whose lines are all kept, straight from their
    // indices (on the decoding threads for a large call); false, with
    // nothing drawn, without memory for it.
    bool AverageKeptLines(unsigned char* out, int stride, const BoxRow& box, const std::vector<int>& lines,
                          int64_t chart_x, int64_t source_y, double factor, int y0, int y1, int t_width);
    ChartRaster& m_raster;
    ChartPalettes& m_palettes;
    ChartGeoreference& m_georef;

    std::unique_ptr<PixelCache> m_pixel_cache;
    wxRect m_cache_rect{0, 0, 0, 0};
    bool m_cache_valid = false;
    double m_render_ppm = 0;
    wxRect m_render_rect{0, 0, 0, 0};
    wxRegion m_render_region;
    wxRect m_source_rect{0, 0, 0, 0};
    double m_raster_scale_factor = 1.0;  // neutral until the first view port is set up
    int m_max_smoothing_factor = 8;
    int m_debug = 0;
    std::unique_ptr<wxBitmap> m_thumbnail;
    int m_thumbnail_scheme = 0;
    // The cache image holds exactly what a fresh fill of m_cache_rect would
    // draw now (same colour table and method, every line read): a pan may
    // then average only the newly exposed columns instead of whole rows,
    // with the same pixels.
    bool m_cache_exact = false;
    const uint32_t* m_cache_color_table = nullptr;
    int m_cache_scale_type = -1;
};
