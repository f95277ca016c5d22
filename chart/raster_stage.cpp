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
#include "georef/datum_aliases.h"
#include "messages/translate.h"
#include "raster/line_cache_budget.h"

namespace {

constexpr unsigned char kEndOfHeader = 0x1A;

int32_t BigEndian32(const unsigned char* p) {
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]));
}

}  // namespace

int ChartOrvik::OpenRaster() {
    unsigned char b1 = m_header_stream->ReadHeaderByte();
    unsigned char b2 = m_header_stream->ReadHeaderByte();
    bool corrupt = false;
    if (b2 == 0x0D) {
        const unsigned char b3 = m_header_stream->ReadHeaderByte();
        const unsigned char b4 = m_header_stream->ReadHeaderByte();
        b2 = m_header_stream->ReadHeaderByte();
        corrupt = b3 != 0x0A || b4 != kEndOfHeader;
    }
    if (corrupt || b1 != kEndOfHeader || b2 != 0x00) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File RLL data corrupt on chart "), m_full_path);
        return 2;
    }

    const int depth = static_cast<signed char>(m_header_stream->ReadHeaderByte());
    m_raster.SetLayout(m_size_x, m_size_y, depth);
    // Run bytes carry 1 to 7 bits of palette index; any other depth leaves
    // the raster undecodable.
    if (depth < 1 || depth > 7) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File color bit depth not supported on chart "), m_full_path);
        return 2;
    }
    // Larger rasters are refused rather than trusted: their buffers and
    // indices would be sized by the file's own numbers.
    if (m_size_x > kMaxChartDimension || m_size_y > kMaxChartDimension) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File size exceeds the supported limit on chart "), m_full_path);
        return 2;
    }

    if (m_region3_length != 0 && !ReadLineIndexRegion(*m_header_stream)) return 2;
    return PostInit();
}

bool ChartOrvik::ReadLineIndexRegion(HeaderStream& stream) {
    const int64_t n = m_size_y;
    const int64_t offset = m_region3_offset;
    const int64_t length = m_region3_length;
    auto refuse = [this]() {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File ECR3 region corrupt on chart "), m_full_path);
        return false;
    };
    // The region must lie inside the file and hold every line offset, the
    // head size and every line's head bytes.
    if (offset < 0 || length < 0 || offset + length > stream.FileLength()) return refuse();
    if (length < 4 * n + 4) return refuse();

    std::vector<unsigned char> region;
    try {
        region.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    stream.SeekFromStart(offset);
    stream.Read(region.data(), static_cast<size_t>(length));

    if (length != 12 * n + 8)
        LogTranslatedChartMessage(ORVIK_TEXT("   ORVIK_PI: Warning:  ECR3 region length inconsistent: "), m_full_path);

    const int64_t head_size = BigEndian32(region.data() + 4 * n);
    // Head bytes replace the start of a line in the line buffer, so they
    // must fit in it.
    if (head_size < 0 || head_size > 4 * static_cast<int64_t>(m_size_x)) return refuse();
    if (4 * n + 4 + head_size * n > length) return refuse();

    std::vector<int> offsets;
    std::vector<unsigned char> heads;
    try {
        offsets.resize(static_cast<size_t>(n) + 1);
        heads.assign(region.begin() + 4 * n + 4, region.begin() + 4 * n + 4 + head_size * n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t i = 0; i < n; i++) offsets[static_cast<size_t>(i)] = BigEndian32(region.data() + 4 * i);
    offsets[static_cast<size_t>(n)] = m_region3_offset;
    m_raster.SetIndex(LineIndex(std::move(offsets), std::move(heads), static_cast<int>(head_size)));
    return true;
}

int ChartOrvik::PostInit() {
    const int n = m_size_y;

    // Decoding needs a colour table in every scheme; every other palette
    // defaults to the "RGB" one, so without it nothing can be coloured.
    if (!m_palettes.Slot(0)) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File has no RGB palette on chart "), m_full_path);
        return 2;
    }
    if (!m_palettes.FillEmptySlots()) return 2;

    m_palettes.SetBgrOrder(false);  // the view cache image is R,G,B
    SetColorScheme(m_color_scheme, false);

    if (!m_raster.PrepareReader()) return 2;
    RasterFile* file = m_raster.File();

    if (m_region3_length == 0) {
        // The index must fit in the file before anything is allocated for it.
        const int64_t file_length = file ? file->Length() : -1;
        const int64_t index_bytes = 4 * static_cast<int64_t>(n) + 4;
        const int64_t index_start = file_length - index_bytes;
        if (file_length < 0 || index_start < 0 || index_start > std::numeric_limits<int32_t>::max() ||
            !file->IsOk()) {
            LogTranslatedChartMessage(ORVIK_TEXT("   Chart File corrupt in PostInit() on chart "), m_full_path);
            return 2;
        }
        std::vector<int> offsets;
        std::vector<unsigned char> bytes;
        try {
            offsets.resize(static_cast<size_t>(n) + 1);
            bytes.resize(static_cast<size_t>(4) * n);
        } catch (const std::bad_alloc&) {
            return 2;
        }
        // A short read leaves the missing offsets 0: such lines read as
        // missing.
        file->ReadUpTo(index_start, bytes.data(), bytes.size());
        offsets[static_cast<size_t>(n)] = static_cast<int>(index_start);
        for (int i = 0; i < n; i++) offsets[static_cast<size_t>(i)] = BigEndian32(bytes.data() + 4 * i);
        m_raster.SetIndex(LineIndex(std::move(offsets), {}, 0));
    }

    const LineIndex& index = m_raster.Index();
    for (int i = 0; i < n - 1; i++) {
        // The messages below must reach the log; only the seek's own
        // report is silenced.
        if (!file || !file->CanPositionAt(index.Offset(i))) {
            LogTranslatedChartMessage(ORVIK_TEXT("   Chart File corrupt in PostInit() on chart "), m_full_path);
            return 2;
        }
        const int64_t length = static_cast<int64_t>(index.Offset(i + 1)) - index.Offset(i);
        if (length < 0) {
            LogTranslatedChartMessage(ORVIK_TEXT("   Chart File corrupt in PostInit() on chart "), m_full_path);
            return 2;
        }
        if (length > m_raster.Reader().BufferSize()) {
            LogChartMessage("   ifs_bufsize too small PostInit() on chart ", m_full_path);
            return 2;
        }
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
    const int placed = m_georef.Setup(m_ref_points, m_full_path, report);
    if (!report.extra_info.empty()) m_extra_info = report.extra_info;
    if (!datum_warning.empty()) m_extra_info = m_extra_info.empty() ? datum_warning : m_extra_info + " " + datum_warning;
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
