/*
 * Copies a chart's attributes into a plain struct in one pass, then writes that struct as aligned
 * text or as a JSON object. The two formatters never touch the chart, so reading comes first and
 * either format can follow. Both take the same full switch, which adds the values about rendering.
 */
#include "loader/chart_report.h"

#include <cstdio>

#include "loader/json_text.h"

namespace {

// The buffer utf8_str returns is temporary, so the bytes are copied into a string before it goes.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The values are all doubles, so format may hold only floating-point conversions, four at most.
// Those it does not use are ignored, and text beyond 255 characters is cut.
std::string Printf(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

ChartReport ReadChartReport(PlugInChartBase& chart) {
    ChartReport r;
    r.path = Utf8(chart.GetFullPath());
    r.name = Utf8(chart.GetName());
    r.number = Utf8(chart.GetID());
    r.scale = chart.GetNativeScale();
    r.skew = chart.GetChartSkew();
    r.projection = chart.GetChartProjection();
    r.datum = Utf8(chart.GetDatumString());
    r.soundings_datum = Utf8(chart.GetSoundingsDatum());
    r.depth_units = Utf8(chart.GetDepthUnits());
    wxDateTime edition = chart.GetEditionDate();
    // An invalid wxDateTime must not be formatted, so a chart without a usable edition date gets
    // an empty text here.
    r.edition_date = edition.IsValid() ? Utf8(edition.FormatISODate()) : std::string();
    r.pub_date = Utf8(chart.GetPubDate());
    r.se = Utf8(chart.GetSE());
    r.width = chart.GetSize_X();
    r.height = chart.GetSize_Y();
    chart.GetChartExtent(&r.extent);
    // Counts the points of the first coverage polygon alone. Index 0 exists only when the chart
    // has an entry, hence the test before the call.
    r.coverage_points = chart.GetCOVREntries() > 0 ? chart.GetCOVRTablenPoints(0) : 0;
    r.extra_info = Utf8(chart.GetExtraInfo());
    r.ready_to_render = chart.IsReadyToRender();
    r.error_factor = chart.GetChartErrorFactor();
    r.depth_unit_id = chart.GetDepthUnitId();
    // These three values depend on the chart's resolution and are asked for only when the chart
    // says it is ready to render.
    if (r.ready_to_render) {
        r.chart_ppm = NativeResolution(chart);
        r.normal_scale_min = chart.GetNormalScaleMin(kDisplayPixelsPerMetre, false);
        r.normal_scale_max = chart.GetNormalScaleMax(kDisplayPixelsPerMetre, 0);
    }
    return r;
}

// The result is a 64th of what the chart answers to a request for 1e300 pixels per metre: an
// answer of 12.8 gives 0.2.
double NativeResolution(PlugInChartBase& chart) { return chart.GetNearestPreferredScalePPM(1e300) / 64.0; }

// A projection outside the three listed is not an error. Both reports print its number as well, so
// it can still be told apart.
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
    auto line = [&out](const char* label, const std::string& value) {
        char head[32];
        // Pads the label to 20 columns so that the values line up: "Name:" gets 15 blanks after
        // it. A label of 20 characters or more would push its value to the right.
        std::snprintf(head, sizeof head, "%-20s", label);
        out += head + value + "\n";
    };
    line("Chart:", r.path);
    line("Name:", r.name);
    line("Number:", r.number);
    line("Scale:", "1:" + std::to_string(r.scale));
    line("Skew:", Printf("%g", r.skew));
    line("Projection:", ProjectionName(r.projection) + " (" + std::to_string(r.projection) + ")");
    line("Datum:", r.datum);
    line("Soundings datum:", r.soundings_datum);
    line("Depth units:", r.depth_units);
    line("Edition date:", r.edition_date);
    line("Publication date:", r.pub_date);
    line("SE:", r.se);
    line("Size:", std::to_string(r.width) + " x " + std::to_string(r.height) + " pixels");
    // Six decimals of a degree are about 0.11 m of latitude.
    line("Extent:", Printf("lat %.6f to %.6f, lon %.6f to %.6f", r.extent.SLAT, r.extent.NLAT,
                           r.extent.WLON, r.extent.ELON));
    line("Coverage points:", std::to_string(r.coverage_points));
    line("Extra information:", r.extra_info);
    if (full) {
        line("Ready to render:", r.ready_to_render ? "yes" : "no");
        line("Error factor:", Printf("%g", r.error_factor));
        line("Depth unit id:", std::to_string(r.depth_unit_id));
        line("Native resolution:", Printf("%.9g chart pixels per metre", r.chart_ppm));
        line("Normal scales:", Printf("1:%.0f to 1:%.0f (96 dpi display)", r.normal_scale_min, r.normal_scale_max));
    }
    return out;
}

std::string FormatReportJson(const ChartReport& r, bool full) {
    std::string out = "{\n";
    // The value must already be JSON, so text goes through JsonString first and numbers do not get
    // quotes. The last field leaves out the comma, which JSON does not allow before the closing
    // brace.
    auto field = [&out](const char* key, const std::string& json, bool last = false) {
        out += std::string("  ") + JsonString(std::string(key)) + ": " + json + (last ? "\n" : ",\n");
    };
    field("path", JsonString(r.path));
    field("name", JsonString(r.name));
    field("number", JsonString(r.number));
    field("scale", std::to_string(r.scale));
    field("skew", JsonNumber(r.skew));
    field("projection", std::to_string(r.projection));
    field("projection_name", JsonString(ProjectionName(r.projection)));
    field("datum", JsonString(r.datum));
    field("soundings_datum", JsonString(r.soundings_datum));
    field("depth_units", JsonString(r.depth_units));
    field("edition_date", JsonString(r.edition_date));
    field("publication_date", JsonString(r.pub_date));
    field("se", JsonString(r.se));
    field("width", std::to_string(r.width));
    field("height", std::to_string(r.height));
    field("extent", "{\"south\": " + JsonNumber(r.extent.SLAT) + ", \"west\": " + JsonNumber(r.extent.WLON) +
                        ", \"north\": " + JsonNumber(r.extent.NLAT) + ", \"east\": " + JsonNumber(r.extent.ELON) +
                        "}");
    field("coverage_points", std::to_string(r.coverage_points));
    if (full) {
        field("ready_to_render", r.ready_to_render ? "true" : "false");
        field("error_factor", JsonNumber(r.error_factor));
        field("depth_unit_id", std::to_string(r.depth_unit_id));
        field("chart_ppm", JsonNumber(r.chart_ppm));
        field("normal_scale_min", JsonNumber(r.normal_scale_min));
        field("normal_scale_max", JsonNumber(r.normal_scale_max));
    }
    // Written after the optional block, so the field without a comma is the last one whether full
    // is set or not.
    field("extra_info", JsonString(r.extra_info), true);
    return out + "}\n";
}
