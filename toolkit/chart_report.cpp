#include "toolkit/chart_report.h"

#include <cmath>

#include <wx/log.h>

#include "chart/header_file.h"
#include "toolkit/chart_positions.h"
#include "toolkit/file_names.h"
#include "toolkit/json_output.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"

namespace {

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

ChartReport ReadChartReport(PlugInChartBase& chart, const ChartQuery* query, const std::string& path, bool decode) {
    ChartReport r;
    r.path = PrintableName(chart.GetFullPath());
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

std::string FormatReportText(const ChartReport& r, bool full) {
    std::string out;
    // Labels in the user's language, padded to one column.
    auto line = [&out](const char* label, const std::string& value) {
        const wxString text = UiText(label);
        const size_t pad = text.length() < 20 ? 20 - text.length() : 1;
        out += std::string(text.utf8_str()) + std::string(pad, ' ') + value + "\n";
    };
    line(UI_TEXT("Chart:"), r.path);
    line(UI_TEXT("Name:"), r.name);
    line(UI_TEXT("Number:"), r.number);
    line(UI_TEXT("Scale:"), "1:" + std::to_string(r.scale));
    line(UI_TEXT("Skew:"), fmt::format("{:g}", r.skew));
    line(UI_TEXT("Projection:"), ProjectionName(r.projection) + " (" + std::to_string(r.projection) + ")");
    line(UI_TEXT("Datum:"), r.datum);
    line(UI_TEXT("Soundings datum:"), r.soundings_datum);
    line(UI_TEXT("Depth units:"), r.depth_units);
    line(UI_TEXT("Edition date:"), r.edition_date);
    line(UI_TEXT("Publication date:"), r.pub_date);
    line(UI_TEXT("SE:"), r.se);
    line(UI_TEXT("Size:"), std::to_string(r.width) + " x " + std::to_string(r.height) + " pixels");
    line(UI_TEXT("Extent:"), fmt::format("lat {:.6f} to {:.6f}, lon {:.6f} to {:.6f}", r.extent.SLAT, r.extent.NLAT,
                                         r.extent.WLON, r.extent.ELON));
    line(UI_TEXT("Coverage points:"), std::to_string(r.coverage_points));
    const ChartHeader& h = r.header;
    if (h.records.projection_parameter_given)
        line(UI_TEXT("Projection parameter:"), fmt::format("{:g}", h.records.projection_parameter));
    if (h.has_dx || h.has_dy)
        line(UI_TEXT("DX / DY:"), fmt::format("{:g} / {:g}", h.has_dx ? h.dx : NAN, h.has_dy ? h.dy : NAN));
    std::string palettes;
    for (const auto& [tag, count] : PaletteRecordCounts(h))
        palettes += (palettes.empty() ? "" : ", ") + tag + " (" + std::to_string(count) + ")";
    if (!palettes.empty()) line(UI_TEXT("Palettes:"), palettes);
    line(UI_TEXT("Extra information:"), r.extra_info);
    auto position = [](double lat, double lon) {
        return fmt::format("{:.6f} {:.6f}", lat, lon) + "  (" + FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
               FormatDegreesMinutes(lon, Axis::kLongitude) + ")";
    };
    for (const ReferenceRecord& ref : h.reference_records)
        line(UI_TEXT("Reference point:"),
             fmt::format("{:g}: pixel {:g}, {:g}", static_cast<double>(ref.index), ref.x, ref.y) + " at " + position(ref.lat, ref.lon));
    for (size_t i = 0; i < h.coverage_records.size(); i++)
        line(UI_TEXT("Coverage:"), std::to_string(i + 1) + ": " + position(h.coverage_records[i].lat, h.coverage_records[i].lon));
    if (full) {
        line(UI_TEXT("Ready to render:"), r.ready_to_render ? "yes" : "no");
        line(UI_TEXT("Error factor:"), fmt::format("{:g}", r.error_factor));
        line(UI_TEXT("Depth unit id:"), std::to_string(r.depth_unit_id));
        line(UI_TEXT("Native resolution:"), fmt::format("{:.9g} chart pixels per metre", r.chart_ppm));
        line(UI_TEXT("Normal scales:"), fmt::format("1:{:.0f} to 1:{:.0f} (96 dpi display)", r.normal_scale_min, r.normal_scale_max));
        static const char* const kCorner[4] = {UI_TEXT("North-west corner:"), UI_TEXT("North-east corner:"),
                                               UI_TEXT("South-east corner:"), UI_TEXT("South-west corner:")};
        if (r.have_corners)
            for (int i = 0; i < 4; i++) line(kCorner[i], position(r.corners[i][0], r.corners[i][1]));
        if (r.undecodable_lines == 0)
            line(UI_TEXT("Lines:"), std::to_string(r.height) + " " + UiUtf8("lines, all decode"));
        else if (r.undecodable_lines > 0)
            line(UI_TEXT("Lines:"), std::to_string(r.undecodable_lines) + " / " + std::to_string(r.height) + " " +
                               UiUtf8("lines do not decode"));
    }
    return out;
}

Json ReportJson(const ChartReport& r, bool full) {
    Json j;
    j["path"] = r.path;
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
