// The synthetic charts of support/synthetic_chart_layout.h opened as a
// ChartOrvik, with what the open logged. Header-only, for tests and
// benchmarks that link the chart.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/log.h>

#include "chart/chart_orvik.h"
#include "support/log_recorder.h"
#include "support/synthetic_chart_layout.h"
#include "support/temp_chart_file.h"

namespace synthetic {

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A chart opened from bytes written to a temporary file, with what Init
// logged. The closing message of the chart is not recorded.
struct OpenedChart {
    std::unique_ptr<TempChartFile> file;
    std::unique_ptr<ChartOrvik> chart;
    int result = -1;
    std::vector<std::string> messages;

    OpenedChart() = default;
    OpenedChart(OpenedChart&&) = default;
    OpenedChart& operator=(OpenedChart&&) = default;
    ~OpenedChart() {
        wxLogNull quiet;
        chart.reset();
    }
    std::string path() const { return file ? file->path() : std::string(); }
    bool Logged(const std::string& text) const {
        for (const std::string& m : messages)
            if (m == text) return true;
        return false;
    }
    bool LoggedStart(const std::string& prefix) const {
        for (const std::string& m : messages)
            if (m.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
};

inline OpenedChart OpenBytes(const std::string& bytes, int flags = 0) {
    OpenedChart o;
    o.file = std::make_unique<TempChartFile>(bytes);
    o.chart = std::make_unique<ChartOrvik>();
    LogRecorder log;
    o.result = o.chart->Init(wxString::FromUTF8(o.file->path()), flags);
    o.messages = log.messages;
    return o;
}

inline OpenedChart OpenBytes(const std::vector<uint8_t>& bytes, int flags = 0) {
    return OpenBytes(AsString(bytes), flags);
}

// A valid view port centred on (lat, lon).
inline PlugIn_ViewPort ViewAt(double lat, double lon, double scale_ppm, int w, int h, double rotation = 0) {
    PlugIn_ViewPort vp;
    vp.clat = lat;
    vp.clon = lon;
    vp.view_scale_ppm = scale_ppm;
    vp.rotation = rotation;
    vp.pix_width = w;
    vp.pix_height = h;
    vp.bValid = true;
    return vp;
}

}  // namespace synthetic
