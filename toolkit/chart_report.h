// The attributes of an opened chart, as the loading program prints them.
#pragma once

#include <map>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_header.h"
#include "toolkit/json_output.h"
#include "toolkit/plugin_loader.h"
#include "tolvar_plugin.h"

struct ChartReport {
    std::string path;               // the file system's bytes of the chart's path
    std::string name, number, datum, soundings_datum, depth_units, edition_date, pub_date, se,
        extra_info;
    int scale = 0;
    double skew = 0;
    int projection = 0;
    int width = 0, height = 0;
    _ExtentPI extent;
    int coverage_points = 0;
    bool ready_to_render = false;
    double error_factor = 0;
    int depth_unit_id = 0;
    double chart_ppm = 0;           // native resolution, chart pixels per metre
    double normal_scale_min = 0;    // scale denominators on a 96 dpi display
    double normal_scale_max = 0;
    // The header as the plug-in's own parser reads it (the header library),
    // when the report was given the chart's path; its records as written
    // (reference points, coverage, PP, DX/DY, palettes) go beyond the host's
    // attributes.
    ChartHeader header;
    bool have_corners = false;      // after a full open with a georeference
    double corners[4][2] = {};      // lat, lon of the raster's NW, NE, SE, SW corners (its outer edge)
    int undecodable_lines = -1;     // -1: not checked (only --full decodes)
    // After a full open: how far the chart's own conversion puts its
    // reference points from the positions they give, at worst, in metres
    // on the ground, and the metres of a chart pixel; -1: not known.
    double worst_reference_metres = -1;
    double pixel_metres = -1;
};

// A line of a report as people read it: a label in their language and its
// value, shown through PrintableName.
struct ReportLine {
    std::string label, value;
};

// Pixels per metre of a 96 dpi display: the canvas factor for which the
// normal scale range is reported.
constexpr double kDisplayPixelsPerMetre = 96.0 / 0.0254;

// The chart's native resolution as the host can learn it: the preferred
// scale for an enormous target is the largest power-of-two multiple, 64
// times the native resolution, and the division by 64 is exact.
double NativeResolution(PlugInChartBase& chart);

// path: the file system's bytes of the chart's file (for the header).
// decode: check that every line decodes (a full open). query: the
// plug-in's chart query, for the corners (null: none).
ChartReport ReadChartReport(PlugInChartBase& chart, const ChartQuery* query, const std::string& path = "",
                            bool decode = false);
// The projection's name for JSON and CSV ("Transverse Mercator"), never
// translated; ProjectionText gives it in the user's language.
std::string ProjectionName(int projection);
// The header's coverage records as (lat, lon) pairs, in file order.
std::vector<std::pair<double, double>> CoveragePoints(const ChartHeader& header);
// The records of each palette tag the header gives, by tag.
std::map<std::string, int> PaletteRecordCounts(const ChartHeader& header);
std::string ProjectionText(int projection);

// What a sailor reads of a chart: name, number, scale, edition, datum,
// projection, soundings and depth units, and whether its positions can be
// trusted.
std::vector<ReportLine> SailorLines(const ChartReport& report);
// Every attribute, as orvik info prints them (with full: what a full open
// adds).
std::vector<ReportLine> ReportLines(const ChartReport& report, bool full);
// Lines as text: each label padded to column (or to the longest label, if
// that is longer), then the value shown through PrintableName.
std::string FormatLines(const std::vector<ReportLine>& lines, size_t column = 0);
// The column after the longest of labels in the user's language: the
// values of a kind of report stand in one column whatever lines it has.
size_t LabelColumn(std::initializer_list<const char*> labels);
// The column of orvik info's report in the user's language.
size_t ReportColumn();
std::string FormatReportText(const ChartReport& report, bool full);
// The report as one JSON object (members in this order: what scripts see).
Json ReportJson(const ChartReport& report, bool full);
// The same as text, one member a line.
std::string FormatReportJson(const ChartReport& report, bool full);
