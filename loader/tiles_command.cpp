// orvik tiles: Web Mercator tiles of one or more charts in an MBTiles file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "export/mbtiles_file.h"
#include "export/tile_set.h"
#include "loader/chart_locator.h"
#include "loader/chart_open.h"
#include "loader/commands.h"
#include "loader/export_text.h"
#include "loader/view_options.h"

namespace {

using orvik_export::TileChart;

// One chart as the tile maker sees it, over the plug-in's conversions and
// pixel requests.
class PluginTileChart : public TileChart {
public:
    PluginTileChart(ChartHandle chart, std::unique_ptr<ChartLocator> locator)
        : m_chart(std::move(chart)), m_locator(std::move(locator)) {
        width = m_locator->width();
        height = m_locator->height();
        scale = m_chart->GetNativeScale();
        pixel_metres = m_locator->pixel_metres();
        centre_lat = m_locator->centre_lat();
        centre_lon = m_locator->centre_lon();
        south = m_locator->south();
        north = m_locator->north();
        west = m_locator->west();
        east = m_locator->east();
        coverage = m_locator->CoveragePixels();
    }
    void ChartPixel(double lat, double lon, double* x, double* y) const override {
        m_locator->LatLonToPixel(lat, lon, x, y);
    }
    bool ReadRows(int first, int count, uint8_t* rgb) override {
        wxRect rect(0, first, width, count);
        if (!m_chart->GetChartBits(rect, rgb, 1)) return false;
        // The host's buffer is B,G,R.
        for (size_t i = 0, n = static_cast<size_t>(width) * count; i < n; i++) std::swap(rgb[3 * i], rgb[3 * i + 2]);
        return true;
    }
    ChartLocator& locator() { return *m_locator; }
    PlugInChartBase& chart() { return *m_chart; }

private:
    ChartHandle m_chart;
    std::unique_ptr<ChartLocator> m_locator;
};

bool ParseZooms(const std::string& text, int* min_zoom, int* max_zoom) {
    int z[2] = {0, 0};
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    std::string both = text;
    both[dash] = ',';
    if (!ParseInts(both, z, 2) || z[0] < 0 || z[1] > 24 || z[0] > z[1]) return false;
    *min_zoom = z[0];
    *max_zoom = z[1];
    return true;
}

// How far the tiles put each reference point from where the chart's own
// conversion puts it: the reference pixel's position from the chart, then
// back to a chart pixel through the tiles' interpolated grid at max_zoom.
double LargestTileDifference(PluginTileChart& t, int max_zoom) {
    double largest = -1;
    ChartLocator& l = t.locator();
    for (const auto& ref : l.reference_pixels()) {
        const int col = std::clamp(static_cast<int>(std::lround(ref.first)), 0, l.width() - 1);
        const int row = std::clamp(static_cast<int>(std::lround(ref.second)), 0, l.height() - 1);
        const ChartLocator::Sample s = l.PixelToLatLonViewedThere(col, row);
        double lon = s.lon > 180 ? s.lon - 360 : (s.lon < -180 ? s.lon + 360 : s.lon);
        const double wx = orvik_export::LonToWorldX(lon, max_zoom), wy = orvik_export::LatToWorldY(s.lat, max_zoom);
        const int tx = static_cast<int>(std::floor(wx / orvik_export::kTileSize));
        const int ty = static_cast<int>(std::floor(wy / orvik_export::kTileSize));
        orvik_export::TileGrid grid;
        orvik_export::ComputeTileGrid(t, max_zoom, tx, ty, &grid);
        double x = 0, y = 0;
        orvik_export::InterpolateTileGrid(grid, wx - tx * orvik_export::kTileSize, wy - ty * orvik_export::kTileSize,
                                          &x, &y);
        largest = std::max(largest, std::hypot(x - s.x, y - s.y) * l.pixel_metres());
    }
    return largest;
}

class ProgressBar {
public:
    ProgressBar() : m_terminal(isatty(STDERR_FILENO) != 0) {}
    void Show(long done, long total) {
        if (!m_terminal || total <= 0) return;
        const int width = 40, filled = static_cast<int>(width * done / total);
        std::fprintf(stderr, "\r[%s%s] %3d%% %ld/%ld", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), static_cast<int>(100 * done / total), done, total);
        std::fflush(stderr);
        m_shown = true;
    }
    // Ends the bar's line, before anything else is printed.
    void Finish() {
        if (m_shown) std::fputc('\n', stderr);
        m_shown = false;
    }
    ~ProgressBar() { Finish(); }

private:
    bool m_terminal;
    bool m_shown = false;
};

std::string Printf(const char* format, double a, double b, double c, double d) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

int RunTiles(CommandContext& c) {
    if (c.args.values.empty()) {
        std::fprintf(stderr, "%s\n",
                     ExportText(ORVIK_TEXT("usage: orvik tiles CHART... -o charts.mbtiles [--zoom MIN-MAX] "
                                           "[--scheme day|dusk|night] [--format png|webp]"))
                         .c_str());
        return 2;
    }
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    if (!ReadExportScheme(c.args, &scheme)) return 2;
    orvik_export::TileSetOptions options;
    const std::string format = c.args.Get("--format", "png");
    if (format == "png") options.format = orvik_export::TileFormat::kPng;
    else if (format == "webp") options.format = orvik_export::TileFormat::kWebp;
    else {
        std::fprintf(stderr, "orvik: %s\n", ExportText(ORVIK_TEXT("--format takes png or webp")).c_str());
        return 2;
    }
    const bool zooms_given = c.args.Has("--zoom");
    if (zooms_given && !ParseZooms(c.args.Get("--zoom"), &options.min_zoom, &options.max_zoom)) {
        std::fprintf(stderr, "orvik: %s\n", ExportText(ORVIK_TEXT("--zoom takes MIN-MAX, from 0 to 24")).c_str());
        return 2;
    }
    const std::string out = c.args.Get("-o", "charts.mbtiles");

    std::vector<std::unique_ptr<PluginTileChart>> charts;
    std::vector<TileChart*> pointers;
    std::string names;
    for (const std::string& path : c.args.values) {
        ChartHandle chart = OpenChart(c, path, 0);
        if (!chart) return 1;
        std::string error;
        std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, &error);
        if (!locator) {
            std::fprintf(stderr, "orvik: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        chart->SetColorScheme(scheme, true);
        if (!names.empty()) names += ", ";
        names += std::string(chart->GetName().utf8_str());
        charts.push_back(std::make_unique<PluginTileChart>(std::move(chart), std::move(locator)));
        pointers.push_back(charts.back().get());
    }
    int default_min = 0, default_max = 0;
    orvik_export::DefaultZooms(pointers, &default_min, &default_max);
    if (!zooms_given) {
        options.min_zoom = default_min;
        options.max_zoom = default_max;
    }
    std::printf(ExportText(ORVIK_TEXT("Zoom %d to %d (for these charts: %d to %d, the highest as fine as the finest "
                                      "chart at its centre)\n"))
                    .c_str(),
                options.min_zoom, options.max_zoom, default_min, default_max);

    double south = 90, north = -90, west = 1e9, east = -1e9;
    bool across_180 = false;
    for (const auto& t : charts) {
        ChartLocator& l = t->locator();
        std::printf(ExportText(ORVIK_TEXT("%s: bounds (left,bottom,right,top) %.7f,%.7f,%.7f,%.7f\n")).c_str(),
                    std::string(t->chart().GetFullPath().utf8_str()).c_str(), l.west(), l.south(), l.east(),
                    l.north());
        const double difference = LargestTileDifference(*t, options.max_zoom);
        if (difference >= 0)
            std::printf(ExportText(ORVIK_TEXT("  largest difference from the chart's own conversion at its %d "
                                              "reference points: %.4f m\n"))
                            .c_str(),
                        static_cast<int>(l.reference_pixels().size()), difference);
        south = std::min(south, l.south());
        north = std::max(north, l.north());
        west = std::min(west, l.west());
        east = std::max(east, l.east());
        across_180 = across_180 || l.east() > 180;
    }

    orvik_export::MbtilesFile file;
    std::string error;
    if (!file.Create(out, &error)) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    ProgressBar bar;
    options.progress = [&bar](long done, long total) { bar.Show(done, total); };
    orvik_export::TileSetResult result;
    const bool written = orvik_export::WriteTileSet(pointers, options, file, &result, &error);
    bar.Finish();
    if (!written) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }

    // The bounds of a set that crosses 180 degrees take the whole width of
    // the world: MBTiles has no form for a box whose left exceeds its right.
    const double lat_limit = orvik_export::kWebMercatorMaxLat;
    const double left = across_180 ? -180.0 : west, right = across_180 ? 180.0 : east;
    const double bottom = std::max(south, -lat_limit), top = std::min(north, lat_limit);
    double centre_lon = (west + east) / 2;
    if (centre_lon > 180) centre_lon -= 360;
    const std::vector<std::pair<std::string, std::string>> metadata = {
        {"name", names},
        {"format", orvik_export::TileFormatName(options.format)},
        {"bounds", Printf("%.7f,%.7f,%.7f,%.7f", left, bottom, right, top)},
        {"center", Printf("%.7f,%.7f,%.0f", centre_lon, (bottom + top) / 2, options.min_zoom, 0)},
        {"minzoom", std::to_string(options.min_zoom)},
        {"maxzoom", std::to_string(options.max_zoom)},
        {"type", "overlay"},
        {"version", "1.3"},
        {"description", "Raster charts drawn by orvik through their own georeference"},
    };
    if (!file.SetMetadata(metadata, &error) || !file.Commit(&error)) {
        std::fprintf(stderr, "orvik: %s\n", error.c_str());
        return 1;
    }
    std::printf(ExportText(ORVIK_TEXT("%s: %ld tiles (%s), bounds %s\n")).c_str(), out.c_str(), result.tiles_written,
                format.c_str(), metadata[2].second.c_str());
    return 0;
}
