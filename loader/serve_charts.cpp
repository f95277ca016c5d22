/*
 * Finds the chart files under the folders it is given, reads each one's header into a catalogue
 * entry, and later opens a chart in full so that tiles can draw pixel rows from it. The opener and
 * the charts it hands out share one mutex, which also guards opening and closing them. A full open
 * pairs the chart with a locator: the locator turns positions into pixels, the chart supplies the
 * colours of those pixels.
 */
#include "loader/serve_charts.h"

#include <cmath>

#include "export/web_mercator.h"
#include "georef/wgs84.h"
#include "loader/tile_chart_fields.h"
#include "toolkit/chart_locator.h"
#include "toolkit/chart_open.h"
#include "toolkit/coverage_geojson.h"
#include "toolkit/file_names.h"
#include "toolkit/folder_scan.h"
#include "toolkit/ui_text.h"

namespace {

using orvik_serve::Scheme;

// Values other than dusk and night are drawn as day.
int PluginScheme(Scheme scheme) {
    switch (scheme) {
        case Scheme::kDusk: return PI_GLOBAL_COLOR_SCHEME_DUSK;
        case Scheme::kNight: return PI_GLOBAL_COLOR_SCHEME_NIGHT;
        default: return PI_GLOBAL_COLOR_SCHEME_DAY;
    }
}

// A fully open chart as the tiles draw it, over the plug-in's conversions
// and pixel requests.
class PluginDrawableChart : public orvik_serve::DrawableChart {
public:
    // Calls into the plug-in without taking the lock: the creator already holds it, and a
    // std::mutex must not be locked twice by one thread.
    PluginDrawableChart(std::mutex& lock, ChartHandle chart, std::unique_ptr<ChartLocator> locator)
        : m_lock(lock), m_chart(std::move(chart)), m_locator(std::move(locator)) {
        TakeTileChartFields(*m_chart, *m_locator, this);
    }
    // The resets are done in the body because members are destroyed after it, when the lock is
    // already released. The locator, made from the chart, goes first.
    ~PluginDrawableChart() override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_locator.reset();
        m_chart.reset();
    }
    void ChartPixel(double lat, double lon, double* x, double* y) const override {
        m_locator->LatLonToPixel(lat, lon, x, y);
    }
    bool ReadSchemeRows(Scheme scheme, int left, int first, int columns, int rows, uint8_t* rgb) override {
        std::lock_guard<std::mutex> lock(m_lock);
        const int wanted = PluginScheme(scheme);
        // The chart keeps its scheme between calls, so it is switched only on a change; -1 means
        // none has been set yet.
        if (wanted != m_scheme) {
            m_chart->SetColorScheme(wanted, true);
            m_scheme = wanted;
        }
        // In chart pixels; rgb must have room for 3 * columns * rows bytes.
        wxRect rect(left, first, columns, rows);
        if (!m_chart->GetChartBits(rect, rgb, 1)) return false;
        // The host's buffer is B,G,R.
        for (size_t i = 0, n = static_cast<size_t>(columns) * rows; i < n; i++) std::swap(rgb[3 * i], rgb[3 * i + 2]);
        return true;
    }

private:
    // Belongs to the opener, which must therefore outlive this chart.
    std::mutex& m_lock;
    ChartHandle m_chart;
    std::unique_ptr<ChartLocator> m_locator;
    int m_scheme = -1;
};

}  // namespace

// Only folders are filtered by pattern. Any other path is passed on unchecked, so a missing file
// shows up when its header is read, and a file given both by name and through its folder is listed
// twice.
std::vector<std::string> PluginChartOpener::FindCharts(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const std::string& f : folders) {
        if (!IsDirectory(f)) {
            out.push_back(f);
            continue;
        }
        // What the scan cannot look into is no chart the server could open.
        for (const FoundFile& found : FindChartFiles(f, "*.CAP"))
            if (found.failure.empty()) out.push_back(found.path);
    }
    return out;
}

bool PluginChartOpener::ReadHeader(const std::string& path, orvik_serve::ChartInfo* info, std::string* reason) {
    // Declared before the chart, so on every return the chart is released while the lock is still
    // held.
    std::lock_guard<std::mutex> lock(m_lock);
    ChartHandle chart = TryOpenChart(m_context, path, PI_HEADER_ONLY, reason);
    if (!chart) return false;
    info->printable_path = PrintableName(path);
    info->name = std::string(chart->GetName().utf8_str());
    info->number = std::string(chart->GetID().utf8_str());
    info->scale = chart->GetNativeScale();
    const wxDateTime edition = chart->GetEditionDate();
    info->edition = edition.IsValid() ? std::string(edition.FormatISODate().utf8_str()) : std::string();
    info->width = chart->GetSize_X();
    info->height = chart->GetSize_Y();
    _ExtentPI extent;
    chart->GetChartExtent(&extent);
    info->south = extent.SLAT;
    info->north = extent.NLAT;
    info->west = extent.WLON;
    info->east = extent.ELON;
    // A box across 180 degrees gets an east beyond 180: west 170 and east -170 become 170 and 190,
    // 20 degrees wide.
    if (info->east < info->west) info->east += 360;
    std::vector<std::pair<double, double>> coverage;
    // Only the first coverage table is used; a null table leaves the outline without points.
    if (chart->GetCOVREntries() > 0) {
        const int n = chart->GetCOVRTablenPoints(0);
        const float* p = chart->GetCOVRTableHead(0);
        for (int i = 0; p && i < n; i++) coverage.emplace_back(p[2 * i], p[2 * i + 1]);
    }
    info->geometry_json = GeometryJson(CoverageRings(coverage));
    // Ground metres of a pixel from the box, for the default zooms only.
    const double lat = (info->south + info->north) / 2;
    // 111320 is metres per degree: 0.1 degree over 11132 rows gives 1 metre a pixel.
    const double metres_y = (info->north - info->south) * 111320.0 / std::max(1, info->height);
    const double metres_x =
        (info->east - info->west) * 111320.0 * std::cos(lat * kPi / 180) / std::max(1, info->width);
    // Geometric mean of both directions: 4 and 9 metres give 6. The floor keeps an empty box from
    // yielding zero.
    info->pixel_metres = std::sqrt(std::max(metres_x, 1e-6) * std::max(metres_y, 1e-6));
    // By now info is already filled in, so a caller must ignore it when this returns false.
    if (!std::isfinite(info->south) || !std::isfinite(info->north) || !std::isfinite(info->west) ||
        !std::isfinite(info->east)) {
        *reason = path + ": " + UiUtf8("no usable extent");
        return false;
    }
    return true;
}

std::unique_ptr<orvik_serve::DrawableChart> PluginChartOpener::OpenFully(const std::string& path,
                                                                         std::string* reason) {
    std::lock_guard<std::mutex> lock(m_lock);
    ChartHandle chart = TryOpenChart(m_context, path, 0, reason);
    if (!chart) return nullptr;
    std::string error;
    std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, m_context.loader.query(), &error);
    if (!locator) {
        *reason = path + ": " + error;  // Fail escapes the line
        return nullptr;
    }
    return std::make_unique<PluginDrawableChart>(m_lock, std::move(chart), std::move(locator));
}
