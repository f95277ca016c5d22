// The raster stage of a full open: the bytes that end the header, the colour
// bit depth, the line index and the buffers that decoding works with.
//
//   ... header text | 1A 00 (or 1A 0D 0A 1A 00) | bit depth | scan lines ...
//   line index, either
//     trailing:  N big-endian offsets + 4 bytes, at the end of the file
//     type 3:    region named by "ECR": N offsets | head size h | h × N heads
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "messages/chart_log.h"
#include "chart/chart_orvik.h"
#include "chart/header_stream.h"
#include "chart/raster_start.h"
#include "georef/datum_aliases.h"
#include "messages/translate.h"
#include "raster/line_cache_budget.h"
#include "raster/line_index_reading.h"

int ChartOrvik::OpenRaster() {
    const RasterStart start = ReadRasterStart(*m_header_stream);
    if (!start.terminator_ok) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File RLL data corrupt on chart "), m_full_path);
        return 2;
    }

    const int depth = start.depth;
    m_raster.SetLayout(m_header.size_x, m_header.size_y, depth);
    // Run bytes carry 1 to 7 bits of palette index; any other depth leaves
    // the raster undecodable.
    if (depth < 1 || depth > 7) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File color bit depth not supported on chart "), m_full_path);
        return 2;
    }
    // Larger rasters are refused rather than trusted: their buffers and
    // indices would be sized by the file's own numbers.
    if (m_header.size_x > kMaxChartDimension || m_header.size_y > kMaxChartDimension) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File size exceeds the supported limit on chart "), m_full_path);
        return 2;
    }

    if (m_header.region3_length != 0 && !ReadLineIndexRegion(*m_header_stream)) return 2;
    return PostInit();
}

bool ChartOrvik::ReadLineIndexRegion(HeaderStream& stream) {
    const int64_t n = m_header.size_y;
    const int64_t offset = m_header.region3_offset;
    const int64_t length = m_header.region3_length;
    auto refuse = [this]() {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File ECR3 region corrupt on chart "), m_full_path);
        return false;
    };
    // The region must lie inside the file and hold every line offset, the
    // head size and every line's head bytes.
    if (!Region3Fits(offset, length, n, stream.FileLength())) return refuse();

    std::vector<unsigned char> region;
    try {
        region.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    stream.SeekFromStart(offset);
    stream.Read(region.data(), static_cast<size_t>(length));

    if (!Region3LengthConventional(length, n))
        LogTranslatedChartMessage(ORVIK_TEXT("   ORVIK_PI: Warning:  ECR3 region length inconsistent: "), m_full_path);

    LineIndex index;
    switch (ParseLineIndexRegion(region, m_header.size_y, m_header.size_x, m_header.region3_offset, &index)) {
        case LineIndexRead::kOk: break;
        case LineIndexRead::kCorrupt: return refuse();
        case LineIndexRead::kNoMemory: return false;
    }
    m_raster.SetIndex(std::move(index));
    return true;
}

int ChartOrvik::PostInit() {
    const int n = m_header.size_y;

    // Decoding needs a colour table in every scheme; every other palette
    // defaults to the "RGB" one, so without it nothing can be coloured.
    if (!m_header.palettes.Slot(0)) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File has no RGB palette on chart "), m_full_path);
        return 2;
    }
    if (!m_header.palettes.FillEmptySlots()) return 2;

    m_header.palettes.SetBgrOrder(false);  // the view cache image is R,G,B
    SetColorScheme(m_color_scheme, false);

    if (!m_raster.PrepareReader()) return 2;
    RasterFile* file = m_raster.File();

    if (m_header.region3_length == 0) {
        LineIndex index;
        switch (file ? ReadTrailingLineIndex(*file, n, &index) : LineIndexRead::kCorrupt) {
            case LineIndexRead::kOk: break;
            case LineIndexRead::kCorrupt:
                LogTranslatedChartMessage(ORVIK_TEXT("   Chart File corrupt in PostInit() on chart "), m_full_path);
                return 2;
            case LineIndexRead::kNoMemory: return 2;
        }
        m_raster.SetIndex(std::move(index));
    }

    // The messages below must reach the log; only the seek's own report is
    // silenced.
    const LineLayoutCheck layout = CheckLineLayout(file, m_raster.Index(), n, m_raster.Reader().BufferSize());
    if (layout.fault == LineLayoutFault::kCorrupt) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File corrupt in PostInit() on chart "), m_full_path);
        return 2;
    }
    if (layout.fault == LineLayoutFault::kTooLong) {
        LogChartMessage("   ifs_bufsize too small PostInit() on chart ", m_full_path);
        return 2;
    }

    // Without memory for its table the chart decodes every line afresh.
    m_raster.MakeLineCache(DefaultLineCacheBudget());

    const wxString units = m_depth_units.Upper();
    if (units == "FEET")
        m_depth_unit_id = PI_DEPTH_UNIT_FEET;
    else if (units == "METERS" || units == "METRES")
        m_depth_unit_id = PI_DEPTH_UNIT_METERS;
    else if (units == "FATHOMS" || units.Contains("FATHOMS"))
        m_depth_unit_id = PI_DEPTH_UNIT_FATHOMS;
    else if (units.Contains("METERS"))
        m_depth_unit_id = PI_DEPTH_UNIT_METERS;

    wxString datum_warning;
    {
        const wxCharBuffer narrow = m_datum_name.mb_str(wxConvLibc);
        char name[100] = {};
        if (narrow.data()) strncpy(name, narrow.data(), sizeof name - 1);
        const GeorefRecords& records = m_georef.Records();
        const DatumChoice datum = ChooseDatum(name, records.dtm_lat, records.dtm_lon);
        m_georef.SetDatumIndex(datum.row);
        m_datum_known = datum.known;
        // Neither the table nor a shift of the chart's own: positions are
        // taken as WGS 84, which they may not be.
        if (datum.unplaced) {
            LogTranslatedChartMessage(ORVIK_TEXT("   Chart datum is UNKNOWN, positions may be off by its shift, on chart "),
                                      m_full_path, m_datum_name);
            datum_warning = OrvikTranslate(ORVIK_TEXT("---<<< Warning:  Chart datum unknown, positions may be off. >>>---"));
        }
    }

    GeorefSetupReport report;
    const int placed = m_georef.Setup(m_header.ref_points, m_full_path, report);
    // Every warning the host should show, one after another.
    m_extra_info.clear();
    for (const wxString& warning : {ProjectionWarning(), report.extra_info, datum_warning}) {
        if (warning.empty()) continue;
        if (!m_extra_info.empty()) m_extra_info += wxS(" ");
        m_extra_info += warning;
    }
    if (report.checked) {
        m_chart_error_factor = report.error_factor;
        // The check leaves the view it ran on set up, as any view is.
        m_view.PrepareViewPort(report.checked_view);
    }
    if (placed != 0) return 2;
    m_ready_to_render = true;
    m_georef.UseHeaderOffsets();
    return 0;
}
