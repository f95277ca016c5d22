// One call on a chart, for its line cache: the lines a call uses stay kept
// until the outermost call returns, so that pointers into the cache stay
// valid while it runs (the scaler holds several rows at once).
#pragma once

#include "chart/chart_orvik.h"

class LineCacheCall {
public:
    explicit LineCacheCall(ChartOrvik& chart) : m_chart(chart) {
        if (m_chart.m_line_call_depth++ == 0) m_chart.m_line_call++;
    }
    // Outside any call no line is held by a caller.
    ~LineCacheCall() {
        if (--m_chart.m_line_call_depth == 0) m_chart.m_line_call++;
    }
    LineCacheCall(const LineCacheCall&) = delete;
    LineCacheCall& operator=(const LineCacheCall&) = delete;

private:
    ChartOrvik& m_chart;
};
