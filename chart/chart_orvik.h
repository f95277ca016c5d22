// ChartOrvik: one raster chart file ("BSB Version 4") opened for the host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/region.h>
#include <wx/string.h>

#include "raster/chart_palettes.h"
#include "georef/chart_georeference.h"
#include "georef/reference_point.h"
#include "raster/chart_raster.h"
#include "render/pixel_cache.h"
#include "tolvar_plugin.h"

class HeaderStream;

// Size of the logical-line buffer of the header reader.
constexpr int kHeaderLineCapacity = 4000;

// Largest raster width or height a chart may have for a full open.
constexpr int kMaxChartDimension = 1000000;

class ChartOrvik : public PlugInChartBase {
    wxDECLARE_DYNAMIC_CLASS(ChartOrvik);

public:
    ChartOrvik();
    ~ChartOrvik() override;
    ChartOrvik(const ChartOrvik&) = delete;
    ChartOrvik& operator=(const ChartOrvik&) = delete;

    // Host slots, in the host's order.
    wxString GetFileSearchMask() override;
    int Init(const wxString& full_path, int init_flags) override;
    void SetColorScheme(int cs, bool bApplyImmediate) override;

    double GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) override;
    double GetNormalScaleMax(double canvas_scale_factor, int canvas_width) override;
    double GetNearestPreferredScalePPM(double target_scale_ppm) override;

    bool GetChartExtent(_ExtentPI* pext) override;

    wxBitmap& RenderRegionView(const PlugIn_ViewPort& VPoint, const wxRegion& Region) override;
    bool AdjustVP(PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed) override;
    void GetValidCanvasRegion(const PlugIn_ViewPort& VPoint, wxRegion* pValidRegion) override;

    int GetCOVREntries() override;
    int GetCOVRTablePoints(int iTable) override;
    int GetCOVRTablenPoints(int iTable) override;
    float* GetCOVRTableHead(int iTable) override;

    wxBitmap* GetThumbnail(int tnx, int tny, int cs) override;

    void ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* pSourceRect) override;
    double GetRasterScaleFactor() override;
    bool GetChartBits(wxRect& source, unsigned char* pPix, int sub_samp) override;
    int GetSize_X() override;
    int GetSize_Y() override;
    void latlong_to_chartpix(double lat, double lon, double& pixx, double& pixy) override;

    // The chart's own conversions, after the host's slots.
    virtual int latlong_to_viewpix(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp);
    virtual int viewpix_to_latlong(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon);

    // Header reading (exposed for the reader's tests).
    static int ReadHeaderLine(HeaderStream& stream, char* buffer, int capacity);
    void ParseHeaderRecord(const char* line);
    bool ComputeCoverageExtent();

    // View-port set-up: datum offsets for the view's centre, then the source
    // rectangle and raster scale factor.
    void PrepareViewPort(const PlugIn_ViewPort& vp);
    double NearestPowerOfTwoPPM(double target, double min_fraction, double max_magnification) const;

    // Decodes line y and writes the pixels of columns first, first + step, …
    // (and always end − 1) at 3 bytes each. False when the line cannot be
    // read; out is then untouched.
    bool DecodeScanLine(unsigned char* out, int y, int first, int end, int step);
    // The file, line index, line reader and line cache.
    ChartRaster& Raster() { return m_raster; }
    const ChartRaster& Raster() const { return m_raster; }
    // Pixels of rect (outside the chart 0,0,0), every step-th row and column.
    bool GetRectPixels(const wxRect& rect, unsigned char* out, int step);
    // Scales source into the destination image (stride pixels a row) where
    // it meets dest; rows bounds the image's height, so that no destination
    // rectangle writes outside it.
    // Box averaging produces whole rows unless whole_rows is false, when it
    // keeps to dest's columns as the other methods do.
    bool ScaleRectPixels(unsigned char* out, const wxRect& source, const wxRect& dest, int stride, double factor,
                         int scale_type, int rows, bool whole_rows = true);
    bool FetchViewCached(const wxRect& source, const wxRect& dest, const wxRegion& region, int scale_type);
    bool FillPixelCache(const wxRect& source, const wxRect& dest, int scale_type);
    static bool IsIntegralScale(const wxRect& a, const wxRect& b);
    // The palette slots, the selected scheme's slot and byte order.
    const ChartPalettes& Palettes() const { return m_palettes; }

    // The header's georeference records, the fit, the datum offsets and the
    // conversions.
    ChartGeoreference& Georef() { return m_georef; }
    const ChartGeoreference& Georef() const { return m_georef; }

protected:
    // Raster stage of a full open.
    int OpenRaster();
    bool ReadLineIndexRegion(HeaderStream& stream);
    int PostInit();

    // Header record handlers.
    void ParseBsbRecord(const char* line);
    void ParseKnpRecord(const char* line);
    void ParseCedRecord(const char* line);
    void ParseRefRecord(const char* line);
    void ParsePlyRecord(const char* line);
    void ParseDtmRecord(const char* line);
    void ParseCphRecord(const char* line);
    void ParseEcrRecord(const char* line);
    static void ParsePolynomialRecord(const char* line, int* order, int* count, double* coefficients);


public:
    // File access.
    std::unique_ptr<HeaderStream> m_header_stream;

    // Raster layout.
    int m_size_x;
    int m_size_y;
    int m_region3_offset;
    int m_region3_length;
    ChartRaster m_raster;

    // Colour.
    ChartPalettes m_palettes;
    int m_color_scheme;

    // Georeference input from the header.
    std::vector<ReferencePoint> m_ref_points;

    // Georeference.
    ChartGeoreference m_georef;

    // Coverage and extent.
    // Each table: (latitude, longitude) pairs.
    std::vector<std::vector<float>> m_covr_tables;
    float m_min_lat, m_max_lat, m_min_lon, m_max_lon;

    // View and rendering.
    std::unique_ptr<PixelCache> m_pixel_cache;
    wxRect cache_rect;
    bool cache_valid;
    double m_render_ppm;
    wxRect m_render_rect;
    wxRegion m_render_region;
    wxRect m_source_rect;
    double m_raster_scale_factor;
    int m_max_smoothing_factor;
    int m_debug;
    std::unique_ptr<wxBitmap> m_thumbnail;
    int m_thumbnail_scheme;

    // The cache image holds exactly what a fresh fill of cache_rect would
    // draw now (same colour table and method, every line read): a pan may
    // then average only the newly exposed columns instead of whole rows,
    // with the same pixels.
    bool m_cache_exact = false;
    const uint32_t* m_cache_color_table = nullptr;
    int m_cache_scale_type = -1;

    // Coverage polygon points collected while the header is read.
    std::vector<float> m_ply_points;

};
