#include "toolkit/chart_report.h"

#include <algorithm>
#include <cmath>

#include <wx/log.h>

#include "chart/header_file.h"
#include "toolkit/chart_positions.h"
#include "toolkit/file_names.h"
#include "toolkit/geodesy.h"
#include "toolkit/json_output.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"

namespace {

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

ChartReport ReadChartReport(PlugInChartBase& chart, const ChartQuery* query, const std::string& path, bool decode) {
    ChartReport r;
    r.path = PathToBytes(chart.GetFullPath());
    r.name = Utf8(chart.GetName());
    r.number = Utf8(chart.GetID());
    r.scale = chart.GetNativeScale();
    r.skew = chart.GetChartSkew();
    r.projection = chart.GetChartProjection();
    r.datum = Utf8(chart.GetDatumString());
    r.soundings_datum = Utf8(chart.GetSoundingsDatum());
    r.depth_units = Utf8(chart.GetDepthUnits());
    wxDateTime edition = chart.GetEditionDate();
    r.edition_date = edition.IsValid() ? Utf8(edition.FormatISODate()) : std::string();
    r.pub_date = Utf8(chart.GetPubDate());
    r.se = Utf8(chart.GetSE());
    r.width = chart.GetSize_X();
    r.height = chart.GetSize_Y();
    chart.GetChartExtent(&r.extent);
    r.coverage_points = chart.GetCOVREntries() > 0 ? chart.GetCOVRTablenPoints(0) : 0;
    r.extra_info = Utf8(chart.GetExtraInfo());
    r.ready_to_render = chart.IsReadyToRender();
    r.error_factor = chart.GetChartErrorFactor();
    r.depth_unit_id = chart.GetDepthUnitId();
    if (r.ready_to_render) {
        r.chart_ppm = NativeResolution(chart);
        r.normal_scale_min = chart.GetNormalScaleMin(kDisplayPixelsPerMetre, false);
        r.normal_scale_max = chart.GetNormalScaleMax(kDisplayPixelsPerMetre, 0);
        // The raster's outer corners: half a pixel beyond the corner
        // pixels' centres.
        const double w = r.width - 0.5, h = r.height - 0.5;
        const double corner_pixels[4][2] = {{-0.5, -0.5}, {w, -0.5}, {w, h}, {-0.5, h}};
        r.have_corners = query != nullptr;
        for (int i = 0; i < 4 && r.have_corners; i++)
            r.have_corners = ChartPixelPosition(chart, *query, corner_pixels[i][0], corner_pixels[i][1], &r.corners[i][0],
                                                &r.corners[i][1]);
        if (decode) r.undecodable_lines = CountUndecodableLines(chart);
    }
    if (!path.empty()) {
        // The plug-in's open has said what its parser says of the header
        // already.
        wxLogNull quiet;
        ReadHeaderFile(PathFromBytes(path), &r.header);
    }
    if (r.ready_to_render && query && r.chart_ppm > 0) {
        // Each reference pixel's position through the chart, against the
        // position the reference point gives: what a sailor's fix meets.
        r.pixel_metres = 1 / r.chart_ppm;
        for (const ReferenceRecord& ref : r.header.reference_records) {
            double lat = 0, lon = 0;
            if (!ChartPixelPosition(chart, *query, ref.x, ref.y, &lat, &lon)) continue;
            r.worst_reference_metres =
                std::max(r.worst_reference_metres, orvik_geodesy::GroundDistance(lat, lon, ref.lat, ref.lon));
        }
    }
    return r;
}

std::vector<std::pair<double, double>> CoveragePoints(const ChartHeader& header) {
    std::vector<std::pair<double, double>> points;
    points.reserve(header.coverage_records.size());
    for (const CoverageRecord& p : header.coverage_records) points.emplace_back(p.lat, p.lon);
    return points;
}

std::map<std::string, int> PaletteRecordCounts(const ChartHeader& header) {
    std::map<std::string, int> counts;
    for (int slot = 0; slot < kPaletteSlotCount; slot++)
        if (header.palette_records[slot] > 0) counts[kPaletteTags[slot]] = header.palette_records[slot];
    return counts;
}

double NativeResolution(PlugInChartBase& chart) { return chart.GetNearestPreferredScalePPM(1e300) / 64.0; }

std::string ProjectionName(int projection) {
    switch (projection) {
        case PI_PROJECTION_MERCATOR: return "Mercator";
        case PI_PROJECTION_TRANSVERSE_MERCATOR: return "Transverse Mercator";
        case PI_PROJECTION_POLYCONIC: return "Polyconic";
        default: return "unknown";
    }
}

std::string ProjectionText(int projection) {
    switch (projection) {
        case PI_PROJECTION_MERCATOR: return UiUtf8("Mercator");
        case PI_PROJECTION_TRANSVERSE_MERCATOR: return UiUtf8("Transverse Mercator");
        case PI_PROJECTION_POLYCONIC: return UiUtf8("Polyconic");
        default: return UiUtf8("unknown");
    }
}

namespace {

std::string Position(double lat, double lon) {
    return fmt::format("{:.6f} {:.6f}", lat, lon) + "  (" + FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
           FormatDegreesMinutes(lon, Axis::kLongitude) + ")";
}

// Whether a sailor may trust the chart's positions: its own conversion
// against its reference points, judged by the chart's pixel (a position is
// never finer than that).
std::string PositionsText(const ChartReport& r) {
    if (r.worst_reference_metres < 0 || r.pixel_metres <= 0) return UiUtf8("not checked (no reference points)");
    const size_t n = r.header.reference_records.size();
    const double metres = r.worst_reference_metres;
    if (metres <= 2 * r.pixel_metres)
        return UiPlural("good: within {:.1f} m of the chart's {} reference point",
                        "good: within {:.1f} m of the chart's {} reference points", n, metres, n);
    return UiPlural("doubtful: up to {:.0f} m off at the chart's {} reference point",
                    "doubtful: up to {:.0f} m off at one of the chart's {} reference points", n, metres, n);
}

}  // namespace

std::vector<ReportLine> SailorLines(const ChartReport& r) {
    std::vector<ReportLine> lines;
    auto add = [&lines](const char* label, const std::string& value) { lines.push_back({UiUtf8(label), value}); };
    add(UI_TEXT("Name:"), r.name);
    add(UI_TEXT("Number:"), r.number);
    add(UI_TEXT("Scale:"), "1:" + std::to_string(r.scale));
    add(UI_TEXT("Edition date:"), r.edition_date);
    add(UI_TEXT("Datum:"), r.datum);
    add(UI_TEXT("Projection:"), ProjectionText(r.projection));
    add(UI_TEXT("Soundings datum:"), r.soundings_datum);
    add(UI_TEXT("Depth units:"), r.depth_units);
    if (r.ready_to_render) add(UI_TEXT("Positions:"), PositionsText(r));
    return lines;
}

std::vector<ReportLine> ReportLines(const ChartReport& r, bool full) {
    std::vector<ReportLine> lines;
    auto add = [&lines](const char* label, const std::string& value) { lines.push_back({UiUtf8(label), value}); };
    add(UI_TEXT("Chart:"), r.path);
    add(UI_TEXT("Name:"), r.name);
    add(UI_TEXT("Number:"), r.number);
    add(UI_TEXT("Scale:"), "1:" + std::to_string(r.scale));
    add(UI_TEXT("Skew:"), fmt::format("{:g}", r.skew));
    add(UI_TEXT("Projection:"), ProjectionText(r.projection) + " (" + std::to_string(r.projection) + ")");
    add(UI_TEXT("Datum:"), r.datum);
    add(UI_TEXT("Soundings datum:"), r.soundings_datum);
    add(UI_TEXT("Depth units:"), r.depth_units);
    add(UI_TEXT("Edition date:"), r.edition_date);
    add(UI_TEXT("Publication date:"), r.pub_date);
    add(UI_TEXT("SE:"), r.se);
    add(UI_TEXT("Size:"), UiFormat("{} x {} pixels", r.width, r.height));
    add(UI_TEXT("Extent:"), UiFormat("lat {:.6f} to {:.6f}, lon {:.6f} to {:.6f}", r.extent.SLAT, r.extent.NLAT,
                                     r.extent.WLON, r.extent.ELON));
    add(UI_TEXT("Coverage points:"), std::to_string(r.coverage_points));
    const ChartHeader& h = r.header;
    if (h.records.projection_parameter_given)
        add(UI_TEXT("Projection parameter:"), fmt::format("{:g}", h.records.projection_parameter));
    if (h.has_dx || h.has_dy)
        add(UI_TEXT("DX / DY:"), fmt::format("{:g} / {:g}", h.has_dx ? h.dx : NAN, h.has_dy ? h.dy : NAN));
    std::string palettes;
    for (const auto& [tag, count] : PaletteRecordCounts(h))
        palettes += (palettes.empty() ? "" : ", ") + tag + " (" + std::to_string(count) + ")";
    if (!palettes.empty()) add(UI_TEXT("Palettes:"), palettes);
    add(UI_TEXT("Extra information:"), r.extra_info);
    for (const ReferenceRecord& ref : h.reference_records)
        add(UI_TEXT("Reference point:"), UiFormat("{}: pixel {:g}, {:g} at {}", ref.index, ref.x, ref.y,
                                                  Position(ref.lat, ref.lon)));
    for (size_t i = 0; i < h.coverage_records.size(); i++)
        add(UI_TEXT("Coverage:"),
            std::to_string(i + 1) + ": " + Position(h.coverage_records[i].lat, h.coverage_records[i].lon));
    if (full) {
        add(UI_TEXT("Ready to render:"), UiUtf8(r.ready_to_render ? UI_TEXT("yes") : UI_TEXT("no")));
        add(UI_TEXT("Error factor:"), fmt::format("{:g}", r.error_factor));
        if (r.ready_to_render) add(UI_TEXT("Positions:"), PositionsText(r));
        add(UI_TEXT("Depth unit id:"), std::to_string(r.depth_unit_id));
        add(UI_TEXT("Native resolution:"), UiFormat("{:.9g} chart pixels per metre", r.chart_ppm));
        add(UI_TEXT("Normal scales:"),
            UiFormat("1:{:.0f} to 1:{:.0f} (96 dpi display)", r.normal_scale_min, r.normal_scale_max));
        static const char* const kCorner[4] = {UI_TEXT("North-west corner:"), UI_TEXT("North-east corner:"),
                                               UI_TEXT("South-east corner:"), UI_TEXT("South-west corner:")};
        if (r.have_corners)
            for (int i = 0; i < 4; i++) add(kCorner[i], Position(r.corners[i][0], r.corners[i][1]));
        if (r.undecodable_lines == 0)
            add(UI_TEXT("Lines:"), UiPlural("{} line, it decodes", "{} lines, all decode", r.height, r.height));
        else if (r.undecodable_lines > 0)
            add(UI_TEXT("Lines:"), UiFormat("{} / {} lines do not decode", r.undecodable_lines, r.height));
    }
    return lines;
}

namespace {
size_t TextWidth(const std::string& s) { return wxString::FromUTF8(s.c_str()).length(); }
}  // namespace

size_t LabelColumn(std::initializer_list<const char*> labels) {
    size_t column = 0;
    for (const char* label : labels) column = std::max(column, TextWidth(UiUtf8(label)) + 1);
    return column;
}

std::string FormatLines(const std::vector<ReportLine>& lines, size_t column) {
    // Counted in characters, not bytes.
    auto width = TextWidth;
    for (const ReportLine& l : lines) column = std::max(column, width(l.label) + 1);
    std::string out;
    for (const ReportLine& l : lines)
        out += l.label + std::string(column - width(l.label), ' ') + PrintableName(l.value) + "\n";
    return out;
}

size_t ReportColumn() {
    // Every label a report may hold: the values stand in one column for the
    // language, whichever lines a chart has.
    return LabelColumn({UI_TEXT("Chart:"), UI_TEXT("Name:"), UI_TEXT("Number:"), UI_TEXT("Scale:"), UI_TEXT("Skew:"),
                        UI_TEXT("Projection:"), UI_TEXT("Datum:"), UI_TEXT("Soundings datum:"), UI_TEXT("Depth units:"),
                        UI_TEXT("Edition date:"), UI_TEXT("Publication date:"), UI_TEXT("SE:"), UI_TEXT("Size:"),
                        UI_TEXT("Extent:"), UI_TEXT("Coverage points:"), UI_TEXT("Projection parameter:"),
                        UI_TEXT("DX / DY:"), UI_TEXT("Palettes:"), UI_TEXT("Extra information:"),
                        UI_TEXT("Reference point:"), UI_TEXT("Coverage:"), UI_TEXT("Ready to render:"),
                        UI_TEXT("Error factor:"), UI_TEXT("Positions:"), UI_TEXT("Depth unit id:"),
                        UI_TEXT("Native resolution:"), UI_TEXT("Normal scales:"), UI_TEXT("North-west corner:"),
                        UI_TEXT("North-east corner:"), UI_TEXT("South-east corner:"), UI_TEXT("South-west corner:"),
                        UI_TEXT("Lines:")});
}

std::string FormatReportText(const ChartReport& r, bool full) { return FormatLines(ReportLines(r, full), ReportColumn()); }

Json ReportJson(const ChartReport& r, bool full) {
    Json j;
    SetJsonName(j, "path", r.path);
    j["name"] = r.name;
    j["number"] = r.number;
    j["scale"] = r.scale;
    j["skew"] = r.skew;
    j["projection"] = r.projection;
    j["projection_name"] = ProjectionName(r.projection);
    j["datum"] = r.datum;
    j["soundings_datum"] = r.soundings_datum;
    j["depth_units"] = r.depth_units;
    j["edition_date"] = r.edition_date;
    j["publication_date"] = r.pub_date;
    j["se"] = r.se;
    j["width"] = r.width;
    j["height"] = r.height;
    j["extent"] = {{"south", r.extent.SLAT}, {"west", r.extent.WLON}, {"north", r.extent.NLAT}, {"east", r.extent.ELON}};
    j["coverage_points"] = r.coverage_points;
    const ChartHeader& h = r.header;
    if (h.records.projection_parameter_given) j["projection_parameter"] = h.records.projection_parameter;
    if (h.has_dx) j["dx"] = h.dx;
    if (h.has_dy) j["dy"] = h.dy;
    Json references = Json::array();
    for (const ReferenceRecord& ref : h.reference_records)
        references.push_back({{"number", ref.index}, {"x", ref.x}, {"y", ref.y}, {"lat", ref.lat}, {"lon", ref.lon}});
    j["reference_points"] = references;
    Json coverage = Json::array();
    for (const CoverageRecord& p : h.coverage_records) coverage.push_back({p.lat, p.lon});
    j["coverage"] = coverage;
    Json palettes = Json::object();
    for (const auto& [tag, count] : PaletteRecordCounts(h)) palettes[tag] = count;
    j["palettes"] = palettes;
    if (full) {
        j["ready_to_render"] = r.ready_to_render;
        j["error_factor"] = r.error_factor;
        j["depth_unit_id"] = r.depth_unit_id;
        j["chart_ppm"] = r.chart_ppm;
        j["normal_scale_min"] = r.normal_scale_min;
        j["normal_scale_max"] = r.normal_scale_max;
        if (r.have_corners) {
            Json corners = Json::array();
            for (int i = 0; i < 4; i++) corners.push_back({r.corners[i][0], r.corners[i][1]});
            j["corners"] = corners;
        }
        if (r.undecodable_lines >= 0) j["undecodable_lines"] = r.undecodable_lines;
    }
    j["extra_info"] = r.extra_info;
    return j;
}

std::string FormatReportJson(const ChartReport& r, bool full) {
    JsonLayout layout;
    layout.lines = true;
    return WriteJson(ReportJson(r, full), layout) + "\n";
}
