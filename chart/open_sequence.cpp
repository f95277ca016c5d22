// Init: opens a chart file for its header, checks that the header describes
// a usable chart and builds the coverage table and extent; a full open goes
// on to the raster stage.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <wx/log.h>

#include "messages/chart_log.h"
#include "chart/chart_orvik.h"
#include "chart/coverage_extent.h"
#include "chart/header_parser.h"
#include "chart/header_stream.h"
#include "messages/translate.h"

namespace {
constexpr int kMinimumPlyPoints = 3;

// A latitude within ±90 and a longitude that single precision holds; false
// for NaN too.
bool IsPosition(double lat, double lon) {
    return std::fabs(lat) <= 90.0 && std::fabs(lon) <= std::numeric_limits<float>::max();
}
}  // namespace

int ChartOrvik::Init(const wxString& full_path, int init_flags) {
    m_color_scheme = 1;

    m_header_stream = std::make_unique<HeaderStream>(full_path);
    if (!m_header_stream->IsOk()) return 2;

    m_full_path = full_path;
    m_description = full_path;
    // A chart opened before reads its lines from the file as it is now.
    if (m_raster.File()) m_raster.OpenFile(full_path);

    // The records continue what the chart holds; only the coefficients, the
    // size and the polygon start afresh.
    ChartHeader start = std::move(m_header);
    start.records = m_georef.Records();
    for (double* coefficients : {start.records.wpx, start.records.wpy, start.records.pwx, start.records.pwy})
        std::fill(coefficients, coefficients + kGeorefCoefficientCount, 0.0);
    m_header_stream->SeekFromStart(0);
    start.size_x = start.size_y = 0;
    start.ply_points.clear();

    // The "PLY" points belong to this call until they become the coverage
    // table; whatever happens, they do not outlive it.
    struct ReleasePlyPoints {
        std::vector<float>& points;
        ~ReleasePlyPoints() { std::vector<float>().swap(points); }
    } release_ply{m_header.ply_points};

    HeaderParser parser(m_full_path, std::move(start));
    ReadHeaderRecords(*m_header_stream, parser);
    m_header = parser.TakeHeader();
    ShowHeaderAttributes();
    // The georeference records go to the georeference, which reads them
    // from now on.
    m_georef.Records() = m_header.records;
    m_header.records = GeorefRecords();
    // A projection named but not known is assumed (Mercator): said in the
    // extra information, which the host shows, from the header on.
    m_extra_info = ProjectionWarning();
    const GeorefRecords& records = m_georef.Records();

    const unsigned char next = m_header_stream->ReadHeaderByte();
    m_header_stream->UnreadHeaderByte(next);
    if (next != header_reading::kEndOfHeader) return 2;

    m_georef.FinishHeader(m_projection);

    // A negative size is as unusable as none, and would reach allocations.
    if (m_header.size_x <= 0 || m_header.size_y <= 0) return 2;

    const size_t ply_count = m_header.ply_points.size() / 2;
    if (ply_count < kMinimumPlyPoints) {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File contains less than 3 PLY points: "), m_full_path);
        return 2;
    }
    if (ply_count > static_cast<size_t>(std::numeric_limits<int>::max() / 2)) return 2;

    try {
        m_covr_tables.assign(1, std::vector<float>());
    } catch (const std::bad_alloc&) {
        return 2;
    }
    m_covr_tables[0].swap(m_header.ply_points);

    // Checked in the header stage, so that a header-only open gives no
    // extent rather than a false one.
    const auto refuse_coordinates = [this] {
        LogTranslatedChartMessage(ORVIK_TEXT("   Chart File coordinates not finite or out of range on chart "),
                                  m_full_path);
        return 2;
    };
    for (const ReferencePoint& point : m_header.ref_points) {
        if (!IsPosition(point.lat, point.lon)) return refuse_coordinates();
    }
    const int covr_points = GetCOVRTablenPoints(0);
    float* covr = GetCOVRTableHead(0);
    for (int i = 0; i < covr_points; i++) {
        const double lat = covr[2 * i] + records.dtm_lat / 3600.0;
        const double lon = covr[2 * i + 1] + records.dtm_lon / 3600.0;
        if (!IsPosition(lat, lon)) return refuse_coordinates();
        covr[2 * i] = static_cast<float>(lat);
        covr[2 * i + 1] = static_cast<float>(lon);
    }

    CoverageBounds bounds;
    if (!ComputeCoverageExtent(m_covr_tables[0], m_header.ref_points, &bounds)) return 2;
    m_min_lat = bounds.min_lat;
    m_max_lat = bounds.max_lat;
    m_min_lon = bounds.min_lon;
    m_max_lon = bounds.max_lon;

    // A header-only open reads no line: a new chart opens the file for its
    // lines only when they are wanted.
    if (init_flags == PI_HEADER_ONLY) return 0;
    if (!m_raster.File()) m_raster.OpenFile(full_path);
    return OpenRaster();
}
