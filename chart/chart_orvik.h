// ChartOrvik: one raster chart file ("BSB Version 4") opened for the host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/region.h>
#include <wx/string.h>

#include "chart/chart_header.h"
#include "chart/chart_query.h"
#include "chart/header_reader.h"
#include "raster/chart_palettes.h"
#include "georef/chart_georeference.h"
#include "georef/reference_point.h"
#include "raster/chart_raster.h"
#include "raster/raster_limits.h"
#include "render/chart_view.h"
#include "tolvar_plugin.h"

class HeaderStream;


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

    // The chart's own conversions, after the host's slots: with the datum
    // offsets and source rectangle of the view set up last (programs use
    // ViewPixelToPosition and PositionToViewPixel through the chart query).
    virtual int latlong_to_viewpix(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp);
    virtual int viewpix_to_latlong(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon);

    // What the programs ask of a fully opened chart (chart/chart_query.h).
    // They only read the chart, and depend on no view set up before.
    bool DescribeGeoreference(OrvikChartGeoreference* out) const;
    bool PositionToPixel(double lat, double lon, double* x, double* y) const;
    bool PixelToPosition(double x, double y, double* lat, double* lon) const;
    bool DatumOffsetsAt(double lat, double lon, double* lat_offset, double* lon_offset) const;
    // View pixels of vp and positions, as drawing vp sets them up.
    bool ViewPixelToPosition(const PlugIn_ViewPort& vp, int x, int y, double* lat, double* lon) const;
    bool PositionToViewPixel(const PlugIn_ViewPort& vp, double lat, double lon, int* x, int* y) const;

    // The chart's parts as they stand, for the tests of the chart object (a
    // part's own behaviour is tested on the part, built directly). Programs
    // ask through chart/chart_query.h instead: these read the chart's
    // layout, which is the plug-in's own.
    const ChartRaster& Raster() const { return m_raster; }
    const ChartView& View() const { return m_view; }
    const ChartPalettes& Palettes() const { return m_header.palettes; }
    const ChartGeoreference& Georef() const { return m_georef; }

    // The parsed header as the chart keeps it (its georeference records
    // handed to the georeference, its polygon become the coverage table).
    const ChartHeader& Header() const { return m_header; }
    const std::vector<ReferencePoint>& ReferencePoints() const { return m_header.ref_points; }
    const HeaderStream* Stream() const { return m_header_stream.get(); }
    int ColorScheme() const { return m_color_scheme; }

protected:
    // Raster stage of a full open.
    int OpenRaster();
    bool ReadLineIndexRegion(HeaderStream& stream);
    int PostInit();

private:
    // File access.
    std::unique_ptr<HeaderStream> m_header_stream;

    // The parsed header: names, sizes, reference points, palettes; the
    // host's attributes are set from it.
    ChartHeader m_header;
    // Sets the host's attributes (the base class's members) from m_header.
    void ShowHeaderAttributes();
    // The extra information's word on a projection the header names but the
    // plug-in does not know, or empty.
    wxString ProjectionWarning() const;

    // The file, line index, line reader and line cache.
    ChartRaster m_raster;

    // The datum name (or a common alias of it) is one the plug-in knows.
    bool m_datum_known = false;

    // Colour: the header's palettes, the scheme last set.
    int m_color_scheme;

    // Georeference.
    ChartGeoreference m_georef;

    // Coverage and extent.
    // Each table: (latitude, longitude) pairs.
    std::vector<std::vector<float>> m_covr_tables;
    float m_min_lat, m_max_lat, m_min_lon, m_max_lon;

    // Drawing, from the raster, palettes and georeference above.
    ChartView m_view{m_raster, m_header.palettes, m_georef};
};
