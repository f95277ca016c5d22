// The chart's own conversions between view pixels and positions follow the
// host's slots in its virtual table; the loading program reaches them once
// it has checked that the object is of the plug-in's chart class.
#pragma once

#include "chart/chart_orvik.h"

// The chart as a ChartOrvik, or null when it is of another class.
inline ChartOrvik* AsOrvikChart(PlugInChartBase* chart) {
    if (!chart || !chart->GetClassInfo() || wxString(chart->GetClassInfo()->GetClassName()) != "ChartOrvik")
        return nullptr;
    return static_cast<ChartOrvik*>(chart);
}
