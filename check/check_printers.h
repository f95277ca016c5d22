// The check's output: text for people, JSON lines and CSV for programs
// (keys, column names, severities and codes never translated).
#pragma once

#include <string>

#include "check/chart_check.h"
#include "check/check_run.h"

// A chart's findings, one a line, then its summary line.
std::string ChartText(const ChartCheck& chart);
std::string RunSummaryText(const RunSummary& summary);

// One JSON object a finding, then the chart's summary object, one a line.
std::string ChartJsonLines(const ChartCheck& chart);
std::string RunSummaryJson(const RunSummary& summary);

// The CSV header line, and one row a finding.
std::string CsvHeader();
std::string ChartCsvRows(const ChartCheck& chart);
