// The check of one chart file: everything the check reads of it, and the
// findings of every part, in the order of the parts.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "check/finding.h"

struct ChartCheck {
    std::string file;  // the bytes of its name as given (the printers show it)
    std::vector<Finding> findings;
    int width = 0, height = 0;
    int lines_decoded = 0;
    double error_factor = -1;  // -1: the accuracy check did not run
    double seconds = 0;

    int Count(Severity severity) const;
};

// path: the chart file; file: its name as given, the bytes.
ChartCheck CheckChart(const wxString& path, const std::string& file);
