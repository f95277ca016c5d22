// The attributes of an opened chart, as the loading program prints them.
#pragma once

#include <string>
#include <vector>

#include "tolvar_plugin.h"

// Holds copies and no pointer to the chart, so a report can still be formatted after its chart is
// closed.
struct ChartReport {
    std::string path;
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
};

ChartReport ReadChartReport(PlugInChartBase& chart);
std::string ProjectionName(int projection);
// The text ends with a newline and is returned, not printed; full adds rows and changes none of
// the others.
std::string FormatReportText(const ChartReport& report, bool full);
std::string FormatReportJson(const ChartReport& report, bool full);
