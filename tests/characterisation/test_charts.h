// The writer-made charts of the characterisation cases: small, fully
// determined by the code below, and together covering both kinds of line
// index, colour bit depths 1, 4 and 7, Mercator, Transverse Mercator, header
// polynomials, datum shifts and charts across 180°.
#pragma once

#include <string>
#include <vector>

#include "support/synthetic_charts.h"
#include "tolvar_plugin.h"

struct TestChart {
    std::string name;
    synthetic::Chart chart;
    orvik::writer::WriteOptions options;
    std::vector<uint8_t> bytes;
    orvik::writer::ChartLayout layout;  // where the writer put things

    int width() const { return chart.layout().width; }
    int height() const { return chart.layout().height; }

    // A view of w x h view pixels at f chart pixels per view pixel whose
    // source rectangle starts near chart pixel (sx, sy); scale from the
    // chart's native resolution as the plug-in reports it.
    PlugIn_ViewPort ViewAt(double native_ppm, double sx, double sy, double f, int w, int h) const;
};

// Every chart, in a fixed order; made once.
const std::vector<TestChart>& TestCharts();
const TestChart& TestChartNamed(const std::string& name);

// The reductions (chart pixels per view pixel) that the view cases cover.
const std::vector<double>& Reductions();
std::string ReductionName(double f);
