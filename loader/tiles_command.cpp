// orvik tiles: Web Mercator tiles of one or more charts in an MBTiles file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "export/mbtiles_file.h"
#include "export/tile_set.h"
#include "loader/commands.h"
#include "toolkit/chart_inputs.h"
#include "toolkit/chart_locator.h"
#include "toolkit/chart_open.h"
#include "toolkit/chart_rows.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/geodesy.h"
#include "toolkit/output_file.h"
#include "toolkit/progress_line.h"
#include "toolkit/ui_text.h"
#include "toolkit/worker_threads.h"

namespace {

using orvik_export::TileChart;

// One chart as the tile maker sees it, over the plug-in's conversions and
// pixel requests.
class PluginTileChart : public TileChart {
public:
    PluginTileChart(ChartHandle chart, std::unique_ptr<ChartLocator> locator)
        : m_chart(std::move(chart)), m_locator(std::move(locator)), m_rows(*m_chart) {
        name = PathToBytes(m_chart->GetFullPath());  // escaped where it is shown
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
    void ReadRect(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable) override {
        m_rows.Read(x, y, columns, rows, rgb);
        for (int r = 0; r < rows; r++) unreadable[r] = m_rows.Unreadable(y + r) ? 1 : 0;
        // The host's buffer is B,G,R.
        for (size_t i = 0, n = static_cast<size_t>(columns) * rows; i < n; i++) std::swap(rgb[3 * i], rgb[3 * i + 2]);
    }
    ChartLocator& locator() { return *m_locator; }
    PlugInChartBase& chart() { return *m_chart; }

private:
    ChartHandle m_chart;
    std::unique_ptr<ChartLocator> m_locator;
    ChartRows m_rows;
};

// More tiles than this are made only with --force: a deep zoom range
// multiplies them by four a zoom (zoom 24 of an 8000 x 6000 chart is some
// 10^9 tiles).
constexpr long kMaxTilesWithoutForce = 1000000;

// --memory: a whole number with an optional unit (K, M, G; M when none),
// from 16 MiB to 1 TiB.
bool ParseMemory(const std::string& text, size_t* bytes) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || text[0] == '-') return false;
    std::string unit(end);
    if (!unit.empty() && (unit.back() == 'B' || unit.back() == 'b')) unit.pop_back();
    if (unit.size() == 2 && (unit[1] == 'i' || unit[1] == 'I')) unit.pop_back();
    int shift = 20;
    if (unit == "K" || unit == "k") shift = 10;
    else if (unit == "G" || unit == "g") shift = 30;
    else if (!(unit.empty() || unit == "M" || unit == "m")) return false;
    if (n > (1ULL << (40 - shift))) return false;
    *bytes = static_cast<size_t>(n) << shift;
    return *bytes >= (size_t{16} << 20);
}

// Each open chart keeps a cache of decoded lines; within the bound the
// charts share a quarter of it (unless ORVIK_LINE_CACHE_MB says otherwise).
void ShareLineCaches(size_t memory_bytes, size_t charts) {
    if (std::getenv("ORVIK_LINE_CACHE_MB")) return;
    const size_t each = memory_bytes / 4 / std::max<size_t>(1, charts) >> 20;
    setenv("ORVIK_LINE_CACHE_MB", std::to_string(each).c_str(), 1);
}

// A run over folders and lists of charts: what failed and was skipped
// (--skip-bad), for the summary.
struct TilesRun {
    bool skip_bad = false;
    bool many = false;  // several charts or a folder: a summary at the end
    size_t given = 0;   // charts and scan failures
    int failed = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

void PrintTilesSummary(const TilesRun& run, long tiles, int min_zoom, int max_zoom) {
    if (!run.many) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    std::fputs(UiFormat("Summary: {} charts, {} failed, {} tiles at zooms {} to {}, {:.1f} s\n", run.given, run.failed,
                        tiles, min_zoom, max_zoom, seconds)
                   .c_str(),
               stderr);
}

// A chart that cannot be tiled: named, and skipped with --skip-bad.
void ChartFailed(TilesRun* run, const std::string& line) {
    run->failed++;
    Fail(kExitFailed, run->skip_bad ? line + " (" + UiUtf8("skipped") + ")" : line);
}

// Without --skip-bad a chart that failed ends the run with nothing
// written (every chart named first).
int EndUnlessSkipping(const TilesRun& run) {
    if (run.failed == 0 || run.skip_bad) return kExitOk;
    if (!run.many) return kExitFailed;
    Fail(kExitFailed, UiUtf8("nothing written (--skip-bad tiles the other charts)"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    std::fputs(UiFormat("Summary: {} charts, {} failed, nothing written, {:.1f} s\n", run.given, run.failed, seconds)
                   .c_str(),
               stderr);
    return kExitFailed;
}

// The charts of the command's values (folders searched below: files), opened in
// the scheme; 0, or the exit status that ends the run.
int OpenTileCharts(CommandContext& c, const std::vector<FoundFile>& files, int scheme, TilesRun* run,
                   std::vector<std::unique_ptr<PluginTileChart>>* charts) {
    run->given = files.size();
    run->many = files.size() > 1 || AnyFolder(c.args.values);
    for (const FoundFile& f : files) {
        const std::string& name = f.path;  // escaped where it is shown
        std::string error;
        ChartHandle chart = f.failure.empty() ? TryOpenChart(c, f.path, 0, &error) : nullptr;
        std::unique_ptr<ChartLocator> locator = chart ? ChartLocator::Make(*chart, c.loader.query(), &error) : nullptr;
        if (!locator) {
            const std::string line = !f.failure.empty() ? name + ": " + f.failure : chart ? name + ": " + error : error;
            ChartFailed(run, line);
            continue;
        }
        if (!locator->warning().empty() && !c.args.Has("--quiet"))
            std::fputs((PrintableName(name + ": " + locator->warning()) + "\n").c_str(), stderr);
        chart->SetColorScheme(scheme, true);
        charts->push_back(std::make_unique<PluginTileChart>(std::move(chart), std::move(locator)));
    }
    if (const int status = EndUnlessSkipping(*run)) return status;
    if (charts->empty()) return Fail(kExitFailed, UiUtf8("no chart to tile: nothing written"));
    return kExitOk;
}

// How far the tiles put a chart's pixels from its own conversion at its
// reference points, at every zoom it is tiled at (in the pixels drawn).
orvik_export::TilePlacement PlacementOf(PluginTileChart& t, int min_zoom, int top_zoom) {
    ChartLocator& l = t.locator();
    std::vector<orvik_export::ReferencePoint> points;
    for (const auto& ref : l.reference_pixels()) {
        const ChartLocator::Sample s = l.PixelToLatLon(ref.first, ref.second);
        points.push_back({s.x, s.y, s.lat, s.lon});
    }
    return orvik_export::MeasureTilePlacement(t, points, min_zoom, top_zoom);
}

std::string OffPlaceLine(const std::string& name, const orvik_export::TilePlacement& p) {
    return UiFormat("{}: the tiles would be {:.1f} chart pixels ({:.1f} of their own pixels, at zoom {}) from the "
                    "chart's own conversion at a reference point: nothing written (--force writes them anyway)",
                    name, p.chart_pixels, p.drawn_pixels, p.zoom);
}

// With --skip-bad, the charts whose tiles would be more than a pixel from
// their own conversion are left out (and named) rather than ending the run.
int DropChartsOffTheirPlace(TilesRun* run, std::vector<std::unique_ptr<PluginTileChart>>* charts,
                            std::vector<TileChart*>* pointers, int min_zoom, int max_zoom) {
    std::vector<std::unique_ptr<PluginTileChart>> kept;
    const std::vector<int> top = orvik_export::TopZooms(*pointers, min_zoom, max_zoom);
    for (size_t n = 0; n < charts->size(); n++) {
        auto& t = (*charts)[n];
        const orvik_export::TilePlacement p = PlacementOf(*t, min_zoom, top[n]);
        if (p.drawn_pixels > 1) {
            ChartFailed(run, OffPlaceLine(t->name, p));
            continue;
        }
        kept.push_back(std::move(t));
    }
    *charts = std::move(kept);
    pointers->clear();
    for (const auto& t : *charts) pointers->push_back(t.get());
    if (charts->empty()) return Fail(kExitFailed, UiUtf8("no chart to tile: nothing written"));
    return kExitOk;
}

// The box of the charts kept, as the report's loop finds it for all.
void ChartsBounds(const std::vector<std::unique_ptr<PluginTileChart>>& charts, double* south, double* north,
                  double* west, double* east, bool* across_180) {
    *south = 90, *north = -90, *west = 1e9, *east = -1e9;
    *across_180 = false;
    for (const auto& t : charts) {
        ChartLocator& l = t->locator();
        *south = std::min(*south, l.south());
        *north = std::max(*north, l.north());
        *west = std::min(*west, l.west());
        *east = std::max(*east, l.east());
        *across_180 = *across_180 || l.east() > 180;
    }
}

}  // namespace

int RunTiles(CommandContext& c) {
    if (c.args.values.empty())
        return Fail(kExitMistake, UiUtf8("usage: orvik tiles CHART... -o charts.mbtiles [--zoom MIN-MAX] "
                                         "[--scheme day|dusk|night] [--format png|webp]"));
    const int scheme = c.args.Has("--scheme") ? c.args.First("--scheme") : PI_GLOBAL_COLOR_SCHEME_DAY;
    orvik_export::TileSetOptions options;
    const std::string format = c.args.Get("--format", "png");
    options.format = format == "webp" ? orvik_export::TileFormat::kWebp : orvik_export::TileFormat::kPng;
    const bool zooms_given = c.args.Has("--zoom");
    if (zooms_given) {
        options.min_zoom = c.args.First("--zoom");
        options.max_zoom = c.args.Second("--zoom");
    }
    const bool force = c.args.Has("--force");
    if (c.args.Has("--memory") && !ParseMemory(c.args.Get("--memory"), &options.memory_bytes))
        return Fail(kExitMistake, UiUtf8("--memory takes a size from 16M to 1024G (512M, 2G)"));
    OutputFile out;
    std::string error;
    // The charts of folders are inputs too: the output is never one of them.
    const std::vector<FoundFile> files = ExpandChartInputs(c, c.args.values);
    ShareLineCaches(options.memory_bytes, files.size());
    if (const int status = out.Open(c.args.Get("-o", "charts.mbtiles"), ChartPaths(files), force, &error))
        return Fail(status, error);

    std::vector<std::unique_ptr<PluginTileChart>> charts;
    std::vector<TileChart*> pointers;
    std::string names;
    TilesRun run;
    run.skip_bad = c.args.Has("--skip-bad");
    if (const int status = OpenTileCharts(c, files, scheme, &run, &charts)) return status;
    for (const auto& t : charts) pointers.push_back(t.get());
    int default_min = 0, default_max = 0;
    orvik_export::DefaultZooms(pointers, &default_min, &default_max);
    if (!zooms_given) {
        options.min_zoom = default_min;
        options.max_zoom = default_max;
    }
    std::string report = UiFormat("Zoom {} to {} (for these charts: {} to {}, the highest as fine as the finest chart at "
                                  "its centre)\n",
                                  options.min_zoom, options.max_zoom, default_min, default_max);

    double south = 90, north = -90, west = 1e9, east = -1e9;
    bool across_180 = false;
    orvik_export::TilePlacement worst;
    worst.drawn_pixels = 0;
    std::string worst_chart;
    const std::vector<int> top_zooms = orvik_export::TopZooms(pointers, options.min_zoom, options.max_zoom);
    for (size_t n = 0; n < charts.size(); n++) {
        const auto& t = charts[n];
        ChartLocator& l = t->locator();
        const std::string name = PathToBytes(t->chart().GetFullPath());
        report += PrintableName(name) + ": " +
                  UiFormat("bounds (left,bottom,right,top) {:.7f},{:.7f},{:.7f},{:.7f}\n", l.west(), l.south(), l.east(),
                           l.north());
        report += UiFormat("  tiled at zooms {} to {}\n", options.min_zoom, top_zooms[n]);
        const orvik_export::TilePlacement p = PlacementOf(*t, options.min_zoom, top_zooms[n]);
        if (p.top_zoom_pixels >= 0)
            report += UiFormat("  largest difference from the chart's own conversion at its {} reference points: {:.4f} m\n",
                               l.reference_pixels().size(), p.top_zoom_pixels * l.pixel_metres());
        if (p.drawn_pixels > worst.drawn_pixels) {
            worst = p;
            worst_chart = name;
        }
        south = std::min(south, l.south());
        north = std::max(north, l.north());
        west = std::min(west, l.west());
        east = std::max(east, l.east());
        across_180 = across_180 || l.east() > 180;
    }
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    // Tiles that would put a chart's pixels more than a drawn pixel from
    // where the chart itself does are not written at all without --force.
    if (worst.drawn_pixels > 1 && !force && run.skip_bad) {
        if (const int status = DropChartsOffTheirPlace(&run, &charts, &pointers, options.min_zoom, options.max_zoom))
            return status;
        ChartsBounds(charts, &south, &north, &west, &east, &across_180);
    } else if (worst.drawn_pixels > 1 && !force)
        return Fail(kExitFailed, OffPlaceLine(worst_chart, worst));

    // The count first: a zoom range that would take hours says so before
    // anything is made.
    const long count = orvik_export::CountTiles(pointers, options.min_zoom, options.max_zoom);
    std::fputs(UiFormat("{} tiles to visit at zooms {} to {}\n", count, options.min_zoom, options.max_zoom).c_str(), stdout);
    std::fflush(stdout);
    if (count > kMaxTilesWithoutForce && !force)
        return Fail(kExitFailed, UiFormat("{} tiles are more than {} (--force makes them; a narrower --zoom fewer)", count,
                                          kMaxTilesWithoutForce));

    orvik_export::MbtilesFile file;
    const std::string cannot_write = UiUtf8("cannot write") + " " + out.target() + ": ";
    if (!file.Create(out.path(), &error)) return Fail(kExitFailed, cannot_write + error);
    WorkerThreads threads(WorkerThreads::ForCommand());
    std::fputs(UiFormat("{} threads, memory bound {} MiB\n", threads.threads(), options.memory_bytes >> 20).c_str(), stdout);
    options.threads = &threads;
    ProgressLine progress(stderr, ProgressLine::IsTerminal(stderr), 0, UiUtf8("tiles").c_str());
    options.progress = [&progress](long done, long total) {
        progress.set_total(total);
        progress.Show(done, done, "");
    };
    orvik_export::TileSetResult result;
    const bool written = orvik_export::WriteTileSet(pointers, options, file, &result, &error);
    progress.Clear();
    if (!written) return Fail(kExitFailed, cannot_write + error);
    // Unreadable lines are transparent, never another row's pixels; without
    // --allow-damaged nothing is written.
    bool damaged = false;
    for (size_t n = 0; n < charts.size(); n++) {
        const std::vector<int>& rows = result.unreadable_rows[n];
        if (rows.empty()) continue;
        damaged = true;
        const std::string lines = PrintableName(DamagedLinesText(charts[n]->name, rows, charts[n]->height));
        if (c.args.Has("--allow-damaged"))
            std::fputs((lines + ": " + UiUtf8("left transparent") + "\n").c_str(), stderr);
        else
            std::fputs(("orvik: " + lines + "\n").c_str(), stderr);
    }
    if (damaged && !c.args.Has("--allow-damaged"))
        return Fail(kExitFailed, UiUtf8("nothing written (--allow-damaged writes the tiles with those lines transparent)"));

    // The bounds of a set that crosses 180 degrees take the whole width of
    // the world: MBTiles has no form for a box whose left exceeds its right.
    const double lat_limit = orvik_export::kWebMercatorMaxLat;
    const double left = across_180 ? -180.0 : west, right = across_180 ? 180.0 : east;
    const double bottom = std::max(south, -lat_limit), top = std::min(north, lat_limit);
    const double centre_lon = orvik_geodesy::WrapLongitude((west + east) / 2);
    for (const auto& t : charts) names += (names.empty() ? "" : ", ") + std::string(t->chart().GetName().utf8_str());
    const std::vector<std::pair<std::string, std::string>> metadata = {
        {"name", names},
        {"format", orvik_export::TileFormatName(options.format)},
        {"bounds", fmt::format("{:.7f},{:.7f},{:.7f},{:.7f}", left, bottom, right, top)},
        {"center", fmt::format("{:.7f},{:.7f},{}", centre_lon, (bottom + top) / 2, options.min_zoom)},
        {"minzoom", std::to_string(options.min_zoom)},
        {"maxzoom", std::to_string(options.max_zoom)},
        {"type", "overlay"},
        {"version", "1.3"},
        {"description", "Raster charts drawn by orvik through their own georeference"},
    };
    if (!file.SetMetadata(metadata, &error) || !file.Commit(&error) || !file.Close(&error))
        return Fail(kExitFailed, cannot_write + error);
    if (!out.Commit(&error)) return Fail(kExitFailed, error);
    std::fputs((PrintableName(out.target()) + ": " +
                UiPlural("{} tile ({}), bounds {}", "{} tiles ({}), bounds {}", static_cast<unsigned long>(result.tiles_written),
                         result.tiles_written, format, metadata[2].second) +
                "\n")
                   .c_str(),
               stdout);
    PrintTilesSummary(run, static_cast<long>(result.tiles_written), options.min_zoom, options.max_zoom);
    return run.failed > 0 ? kExitFailed : kExitOk;
}

ORVIK_COMMAND(tiles, RunTiles)
