// A chart's parts built directly from its bytes, without the chart object:
// the parsed header, the raster over the file with its line index and line
// cache, the georeference set up from the reference points, and the view
// over them, each as the open sequence leaves it. For the tests of one
// part, which then drive the part itself. Header-only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include "chart/chart_header.h"
#include "chart/coverage_extent.h"
#include "chart/header_parser.h"
#include "chart/header_stream.h"
#include "chart/raster_start.h"
#include "georef/chart_georeference.h"
#include "georef/datum_aliases.h"
#include "raster/chart_raster.h"
#include "raster/line_cache_budget.h"
#include "raster/line_cache_call.h"
#include "raster/line_index_reading.h"
#include "raster/raster_file.h"
#include "render/chart_view.h"
#include "support/temp_chart_file.h"

struct ChartParts {
    std::unique_ptr<TempChartFile> file;
    ChartHeader header;
    ChartRaster raster;
    ChartGeoreference georef;
    ChartView view{raster, header.palettes, georef};
    // Coverage table 0: the polygon's (latitude, longitude) pairs, moved by
    // the header's "DTM" shift as the open moves them.
    std::vector<float> coverage;
    CoverageBounds bounds;  // the chart's extent
    bool ready = false;  // every part set up, as a full open leaves them

    ChartParts() = default;
    ChartParts(const ChartParts&) = delete;
    ChartParts& operator=(const ChartParts&) = delete;

    // The host's requests as the chart object hands them to its parts.
    bool AdjustVP(PlugIn_ViewPort& last, PlugIn_ViewPort& proposed) {
        return view.AdjustVP(coverage.data(), static_cast<int>(coverage.size() / 2), last, proposed);
    }
    wxBitmap& Render(const PlugIn_ViewPort& vp, const wxRegion& region) {
        return view.RenderRegionView(ready, vp, region);
    }
    void ValidRegion(const PlugIn_ViewPort& vp, wxRegion* region) { view.GetValidCanvasRegion(ready, vp, region); }
    void SetColorScheme(int cs, bool apply_now) {
        header.palettes.SelectScheme(cs);
        scheme = cs;
        if (apply_now) view.RedrawNextView();
    }
    wxBitmap* Thumbnail(int tnx, int tny, int cs) { return view.GetThumbnail(ready, scheme, tnx, tny, cs); }
    // B,G,R pixels of a chart rectangle, as the host receives them.
    void ChartBits(const wxRect& source, unsigned char* pixels, int step) {
        const LineCacheCall call(raster.Cache());
        header.palettes.SetBgrOrder(true);
        view.FetchRectPixels(source, pixels, step);
        header.palettes.SetBgrOrder(false);
    }
    // The conversions as the chart object makes them for the host: the
    // view pixels count from the source rectangle the view set up last.
    void latlong_to_chartpix(double lat, double lon, double& x, double& y) const { georef.ToChartPixel(lat, lon, x, y); }
    int latlong_to_viewpix(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp) const {
        georef.ToViewPixel(lat, lon, vp, view.SourceRect().GetPosition(), vx, vy);
        return 0;
    }
    int viewpix_to_latlong(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) const {
        georef.ToPosition(vp, view.SourceRect().GetPosition(), vx, vy, lat, lon);
        return 0;
    }
    int ColorScheme() const { return scheme; }
    int scheme = 1;  // the colour scheme last set (the open sets day)

    // The same under the host's names, so that code drawing like the host
    // serves the chart object and its parts alike.
    int GetSize_X() const { return header.size_x; }
    int GetSize_Y() const { return header.size_y; }
    bool GetChartExtent(_ExtentPI* extent) const {
        extent->SLAT = bounds.min_lat;
        extent->WLON = bounds.min_lon;
        extent->NLAT = bounds.max_lat;
        extent->ELON = bounds.max_lon;
        return true;
    }
    bool GetChartBits(wxRect& source, unsigned char* pixels, int step) {
        if (!ready) {
            if (source.width > 0 && source.height > 0)
                std::memset(pixels, 0, static_cast<size_t>(3) * source.width * static_cast<size_t>(source.height));
            return true;
        }
        ChartBits(source, pixels, step);
        return true;
    }
    wxBitmap* GetThumbnail(int tnx, int tny, int cs) { return Thumbnail(tnx, tny, cs); }
    wxBitmap& RenderRegionView(const PlugIn_ViewPort& vp, const wxRegion& region) { return Render(vp, region); }
    void GetValidCanvasRegion(const PlugIn_ViewPort& vp, wxRegion* region) { ValidRegion(vp, region); }
};

// The parts of the chart file at path; ready is false (and the parts as far
// as they came) where a full open would fail.
inline void OpenPartsInto(ChartParts& into, const wxString& path) {
    ChartParts* parts = &into;
    wxLogNull quiet;

    HeaderStream stream(path);
    if (!stream.IsOk()) return;
    HeaderParser parser(path);
    ReadHeaderRecords(stream, parser);
    parts->header = parser.TakeHeader();
    ChartHeader& h = parts->header;
    const RasterStart start = ReadRasterStart(stream);
    if (!start.terminator_ok || h.size_x <= 0 || h.size_y <= 0) return;

    ChartRaster& raster = parts->raster;
    raster.OpenFile(path);
    raster.SetLayout(h.size_x, h.size_y, start.depth);
    if (!raster.File() || !raster.PrepareReader()) return;
    LineIndex index;
    LineIndexRead read = LineIndexRead::kCorrupt;
    if (h.region3_length != 0) {
        std::vector<unsigned char> region(static_cast<size_t>(h.region3_length));
        raster.File()->ReadUpTo(h.region3_offset, region.data(), region.size());
        read = ParseLineIndexRegion(region, h.size_y, h.size_x, h.region3_offset, &index);
    } else {
        read = ReadTrailingLineIndex(*raster.File(), h.size_y, &index);
    }
    if (read != LineIndexRead::kOk) return;
    raster.SetIndex(std::move(index));
    raster.MakeLineCache(DefaultLineCacheBudget());

    if (!h.palettes.Slot(0) || !h.palettes.FillEmptySlots()) return;
    h.palettes.SetBgrOrder(false);
    h.palettes.SelectScheme(1);

    for (size_t i = 0; i + 1 < h.ply_points.size(); i += 2) {
        parts->coverage.push_back(static_cast<float>(h.ply_points[i] + h.records.dtm_lat / 3600.0));
        parts->coverage.push_back(static_cast<float>(h.ply_points[i + 1] + h.records.dtm_lon / 3600.0));
    }
    if (!ComputeCoverageExtent(parts->coverage, h.ref_points, &parts->bounds)) return;

    ChartGeoreference& georef = parts->georef;
    georef.Records() = h.records;
    georef.FinishHeader(h.projection);
    const wxCharBuffer narrow = h.datum_name.mb_str(wxConvLibc);
    georef.SetDatumIndex(ChooseDatum(narrow.data() ? narrow.data() : "", h.records.dtm_lat, h.records.dtm_lon).row);
    GeorefSetupReport report;
    if (georef.Setup(h.ref_points, path, report) != 0) return;
    if (report.checked) parts->view.PrepareViewPort(report.checked_view);
    georef.UseHeaderOffsets();
    parts->ready = true;
}

inline std::unique_ptr<ChartParts> OpenPartsAt(const wxString& path) {
    auto parts = std::make_unique<ChartParts>();
    OpenPartsInto(*parts, path);
    return parts;
}

// The parts of the chart in bytes, written to a file of their own.
inline std::unique_ptr<ChartParts> OpenParts(const std::vector<uint8_t>& bytes) {
    auto parts = std::make_unique<ChartParts>();
    parts->file = std::make_unique<TempChartFile>(std::string(bytes.begin(), bytes.end()));
    OpenPartsInto(*parts, wxString::FromUTF8(parts->file->path()));
    return parts;
}
