// The programs' questions to a fully opened chart (chart/chart_query.h):
// the exported functions check the object's class before they touch it.
#include "chart/chart_query.h"

#include <algorithm>
#include <cstring>

#include "chart/chart_orvik.h"

// Default visibility keeps these functions in the library's dynamic symbol table, where dlsym
// looks, even when the rest is built with hidden visibility.
#define ORVIK_EXPORT __attribute__((visibility("default")))

namespace {

// The chart as this library's own ChartOrvik, or null: the class
// information must be this library's record, so that the layout is ours.
const ChartOrvik* OwnChart(const PlugInChartBase* chart) {
    // Class records are compared by address, so only the exact class passes: a subclass, or a
    // class of the same name from another library, has a record of its own and gives null. This
    // test is what makes the static_cast below valid.
    if (!chart || chart->GetClassInfo() != wxCLASSINFO(ChartOrvik)) return nullptr;
    return static_cast<const ChartOrvik*>(chart);
}

// UTF-8 of text into a buffer of capacity bytes, cut at a character's
// start so that what is kept stays valid.
void CopyUtf8(const wxString& text, char* out, size_t capacity) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // One byte stays free for the terminator. A capacity of 0 would wrap around here, so callers
    // must pass at least 1.
    size_t length = std::min(utf8.length(), capacity - 1);
    // The byte tested is the first one dropped: if it continues a character, the cut moves back to
    // that character's lead byte. With capacity 4, "abé" (61 62 C3 A9) starts at length 3, finds
    // A9, steps to 2, finds C3 and keeps "ab". Text that fits whole skips the loop.
    while (length > 0 && length < utf8.length() && (static_cast<unsigned char>(utf8.data()[length]) & 0xC0) == 0x80)
        length--;
    std::memcpy(out, utf8.data(), length);
    out[length] = '\0';
}

// Translates the georeference's own enumerators into the exported numbers one by one, so that
// reordering the internal enum cannot change what callers receive.
int QueryMode(ChartGeoreference::ConversionMode mode) {
    switch (mode) {
        case ChartGeoreference::ConversionMode::kHeaderPolynomials: return ORVIK_MODE_HEADER_POLYNOMIALS;
        case ChartGeoreference::ConversionMode::kTransverseMercator: return ORVIK_MODE_TRANSVERSE_MERCATOR;
        case ChartGeoreference::ConversionMode::kMercator: return ORVIK_MODE_MERCATOR;
        case ChartGeoreference::ConversionMode::kPolyconic: return ORVIK_MODE_POLYCONIC;
    }
    // Reached for a mode that matches none of the cases above.
    return ORVIK_MODE_NONE;
}

}  // namespace

bool ChartOrvik::DescribeGeoreference(OrvikChartGeoreference* out) const {
    constexpr size_t kVersion1Size = sizeof(OrvikChartGeoreference);
    if (!out || out->size < kVersion1Size || !m_ready_to_render) return false;
    // The answer is built in a local and copied out at the end, so a refused call leaves *out as
    // it was. Since the copy covers the caller's inputs too, size, reference_capacity and
    // reference_points must be carried over into d.
    OrvikChartGeoreference d{};
    d.size = out->size;
    d.version = ORVIK_CHART_QUERY_VERSION;
    d.mode = QueryMode(m_georef.Mode());
    d.projection = m_projection;
    d.projection_assumed = m_georef.Records().projection_known ? 0 : 1;
    d.projection_parameter = m_georef.Records().projection_parameter;
    d.reference_latitude = m_georef.ReferenceLatitude();
    d.reference_longitude = m_georef.ReferenceLongitude();
    d.pixels_per_metre = m_georef.PixelsPerMetre();
    d.crosses_180 = m_georef.Crosses180() ? 1 : 0;
    d.size_x = m_header.size_x;
    d.size_y = m_header.size_y;
    CopyUtf8(m_datum_name, d.datum_name, sizeof d.datum_name);
    d.datum_known = m_datum_known ? 1 : 0;
    d.datum_index = m_georef.DatumIndex();
    d.dtm_lat_seconds = m_georef.Records().dtm_lat;
    d.dtm_lon_seconds = m_georef.Records().dtm_lon;
    d.error_factor = m_chart_error_factor;
    CopyUtf8(m_extra_info, d.warning, sizeof d.warning);
    d.reference_count = static_cast<int>(m_header.ref_points.size());
    d.reference_capacity = out->reference_capacity;
    d.reference_points = out->reference_points;
    // A null array or a negative capacity leaves no room, yet reference_count still gives the
    // chart's full number. With capacity 2 and 5 points, 2 are written and the count says 5, so a
    // caller can ask first and allocate afterwards.
    const int room = d.reference_points ? std::max(0, d.reference_capacity) : 0;
    for (int i = 0; i < std::min(room, d.reference_count); i++) {
        const ReferencePoint& p = m_header.ref_points[static_cast<size_t>(i)];
        d.reference_points[i] = OrvikReferencePoint{p.x, p.y, p.lat, p.lon};
    }
    // A caller with a larger struct keeps the bytes beyond sizeof d unchanged.
    std::memcpy(out, &d, std::min<size_t>(out->size, sizeof d));
    return true;
}

// The ready flag and both pointers are tested before the georeference is asked, so it never
// receives a null output from here.
bool ChartOrvik::PositionToPixel(double lat, double lon, double* x, double* y) const {
    return m_ready_to_render && x && y && m_georef.ExactChartPixel(lat, lon, x, y);
}

bool ChartOrvik::PixelToPosition(double x, double y, double* lat, double* lon) const {
    return m_ready_to_render && lat && lon && m_georef.ExactPosition(x, y, lat, lon);
}

bool ChartOrvik::DatumOffsetsAt(double lat, double lon, double* lat_offset, double* lon_offset) const {
    if (!m_ready_to_render || !lat_offset || !lon_offset) return false;
    // Both offsets come from one call, so they belong to the same place.
    const DatumOffsets offsets = m_georef.OffsetsAt(lat, lon);
    *lat_offset = offsets.lat;
    *lon_offset = offsets.lon;
    return true;
}

// Unlike viewpix_to_latlong, this passes no source rectangle from m_view, so the last view set up
// has no influence.
bool ChartOrvik::ViewPixelToPosition(const PlugIn_ViewPort& vp, int x, int y, double* lat, double* lon) const {
    return m_ready_to_render && lat && lon && m_georef.ViewPixelPosition(vp, x, y, lat, lon);
}

bool ChartOrvik::PositionToViewPixel(const PlugIn_ViewPort& vp, double lat, double lon, int* x, int* y) const {
    return m_ready_to_render && x && y && m_georef.PositionViewPixel(vp, lat, lon, x, y);
}

extern "C" ORVIK_EXPORT bool orvik_chart_georeference(const PlugInChartBase* chart, OrvikChartGeoreference* out) {
    const ChartOrvik* orvik = OwnChart(chart);
    return orvik && orvik->DescribeGeoreference(out);
}

extern "C" ORVIK_EXPORT bool orvik_chart_position_to_pixel(const PlugInChartBase* chart, double lat, double lon,
                                                           double* x, double* y) {
    const ChartOrvik* orvik = OwnChart(chart);
    return orvik && orvik->PositionToPixel(lat, lon, x, y);
}

extern "C" ORVIK_EXPORT bool orvik_chart_pixel_to_position(const PlugInChartBase* chart, double x, double y,
                                                           double* lat, double* lon) {
    const ChartOrvik* orvik = OwnChart(chart);
    return orvik && orvik->PixelToPosition(x, y, lat, lon);
}

extern "C" ORVIK_EXPORT bool orvik_chart_datum_offsets(const PlugInChartBase* chart, double lat, double lon,
                                                       double* lat_offset, double* lon_offset) {
    const ChartOrvik* orvik = OwnChart(chart);
    return orvik && orvik->DatumOffsetsAt(lat, lon, lat_offset, lon_offset);
}

extern "C" ORVIK_EXPORT bool orvik_chart_view_pixel_to_position(const PlugInChartBase* chart, const PlugIn_ViewPort* vp,
                                                                int x, int y, double* lat, double* lon) {
    const ChartOrvik* orvik = OwnChart(chart);
    // vp is tested before it is dereferenced into the reference that the method takes.
    return orvik && vp && orvik->ViewPixelToPosition(*vp, x, y, lat, lon);
}

extern "C" ORVIK_EXPORT bool orvik_chart_position_to_view_pixel(const PlugInChartBase* chart, const PlugIn_ViewPort* vp,
                                                                double lat, double lon, int* x, int* y) {
    const ChartOrvik* orvik = OwnChart(chart);
    return orvik && vp && orvik->PositionToViewPixel(*vp, lat, lon, x, y);
}
