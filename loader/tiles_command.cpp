// orvik tiles: Web Mercator tiles of one or more charts in an MBTiles file.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "chart/header_line_count.h"
#include "chart/header_stream.h"
#include "export/chart_editions.h"
#include "export/mbtiles_file.h"
#include "export/tile_merge.h"
#include "export/tile_metadata.h"
#include "export/tile_set.h"
#include "export/tile_shard.h"
#include "loader/commands.h"
#include "loader/tile_chart_fields.h"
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
        TakeTileChartFields(*m_chart, *m_locator, this);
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
                            std::vector<TileChart*>* pointers, bool zooms_given, orvik_export::TileSetOptions* options) {
    const int min_zoom = options->min_zoom, max_zoom = options->max_zoom;
    const std::vector<size_t> kept = orvik_export::KeepChartsInPlace(
        *pointers, zooms_given, &options->min_zoom, &options->max_zoom, [&](size_t n, int lowest, int top) {
            const orvik_export::TilePlacement p = PlacementOf(*(*charts)[n], lowest, top);
            if (p.drawn_pixels <= 1) return true;
            ChartFailed(run, OffPlaceLine((*charts)[n]->name, p));
            return false;
        });
    std::vector<std::unique_ptr<PluginTileChart>> in_place;
    for (size_t n : kept) in_place.push_back(std::move((*charts)[n]));
    *charts = std::move(in_place);
    pointers->clear();
    for (const auto& t : *charts) pointers->push_back(t.get());
    if (charts->empty()) return Fail(kExitFailed, UiUtf8("no chart to tile: nothing written"));
    if (options->min_zoom != min_zoom || options->max_zoom != max_zoom) {
        std::fputs(UiFormat("Zoom {} to {} for the charts kept\n", options->min_zoom, options->max_zoom).c_str(), stdout);
        std::fflush(stdout);
    }
    return kExitOk;
}

// ---- The charts table, the metadata, --update and --merge ----

using orvik_export::ChartRecord;
using orvik_export::MbtilesFile;
using orvik_export::TileBounds;
using orvik_export::TileRect;

const char* const kSchemeNames[] = {"rgb", "day", "dusk", "night"};

// The CRR records' text (the chart's copyright line), through the header
// library; empty when the chart has none.
std::string CopyrightText(const std::string& path) {
    HeaderStream stream(wxString::FromUTF8(path));
    if (!stream.IsOk()) return "";
    LineCountingSource<HeaderStream> source(stream);
    HeaderParser parser(wxString::FromUTF8(path));
    ReadNumberedHeaderRecords(source, parser);
    std::string text;
    for (const HeaderRecordLine& line : parser.TakeHeader().lines) {
        if (line.Tag() != "CRR" || line.text.size() < 4) continue;
        if (!text.empty()) text += " ";
        text += line.text.substr(4);
    }
    return text;
}

ChartRecord RecordOf(PluginTileChart& t) {
    PlugInChartBase& chart = t.chart();
    const std::string path = PathToBytes(chart.GetFullPath());
    ChartLocator& l = t.locator();
    ChartRecord r;
    r.number = std::string(chart.GetID().utf8_str());
    if (r.number.empty()) r.number = std::filesystem::path(path).filename().string();
    r.name = std::string(chart.GetName().utf8_str());
    const wxDateTime edition = chart.GetEditionDate();
    r.edition = edition.IsValid() ? std::string(edition.FormatISODate().utf8_str()) : std::string();
    r.source_edition = std::string(chart.GetSE().utf8_str());
    r.scale = chart.GetNativeScale();
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    r.path = failed ? path : absolute.lexically_normal().string();
    r.west = l.west();
    r.south = l.south();
    r.east = l.east();
    r.north = l.north();
    for (const auto& p : l.CoveragePixels()) {
        const ChartLocator::Sample s = l.PixelToLatLon(p.first, p.second);
        r.coverage += fmt::format("{}{:.7f},{:.7f}", r.coverage.empty() ? "" : " ", s.lat, s.lon);
    }
    r.copyright = CopyrightText(path);
    return r;
}

TileBounds BoxOf(const ChartRecord& r) { return {r.west, r.south, r.east, r.north}; }

// The metadata of the charts in the file: bounds over their boxes (the
// whole width of the world for a set across 180 degrees: MBTiles has no
// form for a box whose left exceeds its right), the centre on a tile that
// exists, the copyright texts, the revision.
bool WriteMetadata(MbtilesFile& file, const std::vector<ChartRecord>& charts, const std::string& format,
                   const std::string& scheme, int min_zoom, int max_zoom, int version, std::string* error) {
    double south = 90, north = -90, west = 1e9, east = -1e9;
    bool across_180 = false;
    std::string names;
    std::vector<std::string> seen;
    for (const ChartRecord& r : charts) {
        south = std::min(south, r.south);
        north = std::max(north, r.north);
        west = std::min(west, r.west);
        east = std::max(east, r.east);
        across_180 = across_180 || r.east > 180;
        // Each name once, as a merge joins them.
        if (std::find(seen.begin(), seen.end(), r.name) != seen.end()) continue;
        seen.push_back(r.name);
        names += (names.empty() ? "" : ", ") + r.name;
    }
    const double lat_limit = orvik_export::kWebMercatorMaxLat;
    const TileBounds bounds{across_180 ? -180.0 : west, std::max(south, -lat_limit), across_180 ? 180.0 : east,
                            std::min(north, lat_limit)};
    std::vector<std::pair<std::string, std::string>> metadata = {
        {"name", names},
        {"format", format},
        {"bounds", orvik_export::BoundsText(bounds)},
        {"center", orvik_export::CentreOnTile(file, bounds, orvik_geodesy::WrapLongitude((west + east) / 2),
                                              (bounds.south + bounds.north) / 2, min_zoom)},
        {"minzoom", std::to_string(min_zoom)},
        {"maxzoom", std::to_string(max_zoom)},
        {"type", "overlay"},
        {"version", std::to_string(version)},
        {"description", "Raster charts drawn by orvik through their own georeference"},
        {"scheme", scheme},
    };
    const std::string attribution = orvik_export::JoinedCopyright(charts);
    if (!attribution.empty()) metadata.push_back({"attribution", attribution});
    return file.SetMetadata(metadata, error);
}

// Opens the charts of --update and the charts beside them, in the scheme,
// with their georeference; any that fails ends the run (0 or the exit
// status).
int OpenChartsAt(CommandContext& c, const std::vector<FoundFile>& files, int scheme,
                 std::vector<std::unique_ptr<PluginTileChart>>* charts) {
    for (const FoundFile& f : files) {
        if (!f.failure.empty()) return Fail(kExitFailed, f.path + ": " + f.failure);
        std::string error;
        ChartHandle chart = TryOpenChart(c, f.path, 0, &error);
        std::unique_ptr<ChartLocator> locator = chart ? ChartLocator::Make(*chart, c.loader.query(), &error) : nullptr;
        if (!locator) return Fail(kExitFailed, chart ? f.path + ": " + error : error);
        if (!locator->warning().empty() && !c.args.Has("--quiet"))
            std::fputs((PrintableName(f.path + ": " + locator->warning()) + "\n").c_str(), stderr);
        chart->SetColorScheme(scheme, true);
        charts->push_back(std::make_unique<PluginTileChart>(std::move(chart), std::move(locator)));
    }
    return 0;
}

// A chart whose tiles would put its pixels more than a drawn pixel from its
// own conversion is not tiled without --force (measured at the zooms it is
// tiled at among the charts given); 0 or the exit status.
int CheckPlacement(CommandContext& c, const std::vector<std::unique_ptr<PluginTileChart>>& charts, int min_zoom,
                   int max_zoom) {
    std::vector<TileChart*> pointers;
    for (const auto& t : charts) pointers.push_back(t.get());
    const std::vector<int> top = orvik_export::TopZooms(pointers, min_zoom, max_zoom);
    for (size_t n = 0; n < charts.size(); n++) {
        const orvik_export::TilePlacement p = PlacementOf(*charts[n], min_zoom, top[n]);
        if (p.drawn_pixels > 1 && !c.args.Has("--force")) return Fail(kExitFailed, OffPlaceLine(charts[n]->name, p));
    }
    return 0;
}

// Names the charts' unreadable lines; true when the tiles may be kept.
bool AcceptDamage(CommandContext& c, const std::vector<PluginTileChart*>& charts,
                  const orvik_export::TileSetResult& result) {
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
    return !damaged || c.args.Has("--allow-damaged");
}

int MetadataNumber(const std::map<std::string, std::string>& m, const std::string& key) {
    const auto it = m.find(key);
    if (it == m.end() || it->second.empty() || it->second.size() > 9 ||
        it->second.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(it->second);
}

// orvik tiles --update FILE CHART...: each chart in a transaction of its
// own, so that an interruption leaves the file as it was before that chart
// or with it in whole. The tiles a chart's box meets (of the new edition
// and of the one it replaces) are removed and drawn again from every chart
// of the file that meets them, opened at the path the charts table keeps:
// each tile as a run over all the charts would draw it.
int RunTilesUpdate(CommandContext& c) {
    const std::string target = c.args.Get("--update");
    if (c.args.values.empty())
        return Fail(kExitMistake, UiUtf8("usage: orvik tiles --update FILE.mbtiles CHART..."));
    for (const char* fixed : {"--zoom", "--format", "--scheme", "--shard", "-o"})
        if (c.args.Has(fixed))
            return Fail(kExitMistake, UiFormat("--update keeps the file's zooms, format and scheme, and writes the file "
                                               "in place: {} is not taken with it",
                                               fixed));
    MbtilesFile file;
    std::string error;
    if (!file.Open(target, true, &error)) return Fail(kExitFailed, error);
    std::map<std::string, std::string> metadata;
    std::vector<ChartRecord> records;
    if (!file.ReadMetadata(&metadata, &error)) return Fail(kExitFailed, target + ": " + error);
    if (!file.ReadCharts(&records, &error))
        return Fail(kExitFailed,
                    target + ": " +
                        (error.empty() ? UiUtf8("no charts table: the file was not made by orvik tiles") : error));
    orvik_export::TileSetOptions options;
    options.min_zoom = MetadataNumber(metadata, "minzoom");
    options.max_zoom = MetadataNumber(metadata, "maxzoom");
    const std::string format = metadata["format"];
    int scheme = -1;
    for (int s = 0; s < 4; s++)
        if (metadata["scheme"] == kSchemeNames[s]) scheme = s;
    if (options.min_zoom < 0 || options.max_zoom > 24 || options.min_zoom > options.max_zoom || scheme < 0 ||
        (format != "png" && format != "webp"))
        return Fail(kExitFailed,
                    target + ": " + UiUtf8("its metadata give no zooms, format or scheme orvik tiles writes"));
    options.format = format == "webp" ? orvik_export::TileFormat::kWebp : orvik_export::TileFormat::kPng;
    if (c.args.Has("--memory") && !ParseMemory(c.args.Get("--memory"), &options.memory_bytes))
        return Fail(kExitMistake, UiUtf8("--memory takes a size from 16M to 1024G (512M, 2G)"));

    std::vector<std::unique_ptr<PluginTileChart>> added;
    const std::vector<FoundFile> inputs = ExpandChartInputs(c, c.args.values);
    ShareLineCaches(options.memory_bytes, inputs.size() + records.size());
    if (const int status = OpenChartsAt(c, inputs, scheme, &added)) return status;
    if (const int status = CheckPlacement(c, added, options.min_zoom, options.max_zoom)) return status;
    // The charts to apply, in the order given; an edition not newer than
    // the file's is said and skipped.
    std::map<std::string, ChartRecord> in_file;
    for (const ChartRecord& r : records) in_file[r.number] = r;
    // Against the newest edition so far, the file's or one given before it:
    // an older edition given after a newer one does not undo it.
    std::map<std::string, ChartRecord> newest = in_file;
    std::vector<std::pair<PluginTileChart*, ChartRecord>> apply;
    for (size_t n = 0; n < added.size(); n++) {
        ChartRecord r = RecordOf(*added[n]);
        const auto it = newest.find(r.number);
        if (it != newest.end() && orvik_export::CompareEditions(r, it->second) <= 0) {
            std::fputs((PrintableName(UiFormat("{}: chart {} of edition {} is not newer than edition {}: skipped",
                                               added[n]->name, r.number, r.edition, it->second.edition)) +
                        "\n")
                           .c_str(),
                       stdout);
            continue;
        }
        newest[r.number] = r;
        apply.push_back({added[n].get(), std::move(r)});
    }
    if (apply.empty()) return kExitOk;

    // The charts of the file whose tiles meet a changed chart's, opened
    // before anything changes: one that cannot be opened stops the update.
    const auto at_min = [&](const ChartRecord& r) { return orvik_export::TileRectsOf(BoxOf(r), options.min_zoom); };
    std::vector<std::string> needed_paths;
    std::vector<std::string> needed_numbers;
    for (const ChartRecord& r : records) {
        // Charts being replaced are not drawn again.
        bool meets = false, replaced = false;
        for (const auto& a : apply) {
            replaced = replaced || a.second.number == r.number;
            const auto it = in_file.find(a.second.number);
            meets = meets || orvik_export::RectsMeet(at_min(r), at_min(a.second)) ||
                    (it != in_file.end() && orvik_export::RectsMeet(at_min(r), at_min(it->second)));
        }
        if (!meets || replaced) continue;
        needed_paths.push_back(r.path);
        needed_numbers.push_back(r.number);
    }
    std::vector<std::unique_ptr<PluginTileChart>> neighbours;
    std::vector<FoundFile> beside;
    for (const std::string& path : needed_paths) beside.push_back({path, ""});
    if (const int status = OpenChartsAt(c, beside, scheme, &neighbours)) {
        std::fputs(("orvik: " +
                    PrintableName(UiFormat("the tiles {} shares with the charts beside it are drawn again from them: "
                                           "nothing changed",
                                           target)) +
                    "\n")
                       .c_str(),
                   stderr);
        return status;
    }
    std::map<std::string, PluginTileChart*> drawn;  // by number: the charts of the file as it grows
    for (size_t n = 0; n < neighbours.size(); n++) {
        // A chart file replaced by another edition since: its tiles beside
        // the changed chart would show that edition, the rest the old one.
        const ChartRecord now = RecordOf(*neighbours[n]);
        const ChartRecord& kept = in_file[needed_numbers[n]];
        const bool same_number = kept.number == now.number || kept.number == now.number + " (" + now.path + ")";
        if (!same_number || orvik_export::CompareEditions(now, kept) != 0)
            return Fail(kExitFailed, UiFormat("{}: the file holds chart {} of edition {} from there, the file there now "
                                              "is chart {} of edition {}: nothing changed (give it to --update too)",
                                              needed_paths[n], kept.number, kept.edition, now.number, now.edition));
        drawn[needed_numbers[n]] = neighbours[n].get();
    }

    // The tiles to draw again, counted before anything changes: the bound
    // of a fresh run holds for an update too.
    // What a chart applied changes: its box and that of the edition it
    // replaces.
    const auto changed_boxes = [&in_file](const ChartRecord& record) {
        std::vector<TileBounds> boxes = {BoxOf(record)};
        const auto old = in_file.find(record.number);
        if (old != in_file.end()) boxes.push_back(BoxOf(old->second));
        return boxes;
    };
    long count = 0;
    for (const auto& a : apply) {
        const std::vector<TileBounds> boxes = changed_boxes(a.second);
        for (int z = options.min_zoom; z <= options.max_zoom; z++)
            for (const TileBounds& box : boxes)
                for (const TileRect& r : orvik_export::TileRectsOf(box, z))
                    count += (r.x_last - r.x_first + 1L) * (r.y_last - r.y_first + 1L);
    }
    if (count > kMaxTilesWithoutForce && !c.args.Has("--force"))
        return Fail(kExitFailed, UiFormat("{} tiles to draw again are more than {}: nothing changed (--force draws them)",
                                          count, kMaxTilesWithoutForce));

    int version = std::max(1, MetadataNumber(metadata, "version"));
    WorkerThreads threads(WorkerThreads::ForCommand());
    options.threads = &threads;
    for (auto& [chart, record] : apply) {
        const auto old = in_file.find(record.number);
        const std::vector<TileBounds> boxes = changed_boxes(record);
        drawn[record.number] = chart;
        if (!file.Begin(&error)) return Fail(kExitFailed, error);
        std::vector<std::vector<TileRect>> footprint(static_cast<size_t>(options.max_zoom) + 1);
        for (int z = options.min_zoom; z <= options.max_zoom; z++)
            for (const TileBounds& box : boxes)
                for (const TileRect& r : orvik_export::TileRectsOf(box, z)) {
                    footprint[static_cast<size_t>(z)].push_back(r);
                    if (!file.DeleteTiles(z, r.x_first, r.x_last, r.y_first, r.y_last, &error))
                        return Fail(kExitFailed, error);
                }
        options.tile_filter = [&footprint](int zoom, int x, int y) {
            return orvik_export::RectsHold(footprint[static_cast<size_t>(zoom)], x, y);
        };
        std::vector<PluginTileChart*> set;
        std::vector<TileChart*> pointers;
        for (const auto& entry : drawn) {
            set.push_back(entry.second);
            pointers.push_back(entry.second);
        }
        orvik_export::TileSetResult result;
        if (!orvik_export::WriteTileSet(pointers, options, file, &result, &error)) return Fail(kExitFailed, error);
        if (!AcceptDamage(c, set, result))
            return Fail(kExitFailed, UiUtf8("nothing written (--allow-damaged writes the tiles with those lines transparent)"));
        const std::string what = old == in_file.end()
                                     ? UiFormat("added (edition {})", record.edition)
                                     : UiFormat("edition {} replaces {}", record.edition, old->second.edition);
        in_file[record.number] = record;
        std::vector<ChartRecord> all;
        for (const auto& entry : in_file) all.push_back(entry.second);
        if (!file.PutChart(record, &error) ||
            !WriteMetadata(file, all, format, kSchemeNames[scheme], options.min_zoom, options.max_zoom, ++version,
                           &error) ||
            !file.Commit(&error))
            return Fail(kExitFailed, error);
        std::fputs((PrintableName(UiFormat("{}: chart {} {}; {} tiles drawn, revision {}", chart->name, record.number,
                                           what, result.tiles_written, version)) +
                    "\n")
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    if (!file.Close(&error)) return Fail(kExitFailed, error);
    return kExitOk;
}

// orvik tiles --merge A B ... -o ALL: the parts joined into a new file.
int RunTilesMerge(CommandContext& c) {
    if (c.args.values.empty()) return Fail(kExitMistake, UiUtf8("usage: orvik tiles --merge A.mbtiles B.mbtiles ... -o all.mbtiles"));
    for (const char* drawing : {"--zoom", "--format", "--scheme", "--shard", "--update"})
        if (c.args.Has(drawing))
            return Fail(kExitMistake, UiFormat("--merge joins tiles as they are: {} is not taken with it", drawing));
    OutputFile out;
    std::string error;
    if (const int status = out.Open(c.args.Get("-o", "charts.mbtiles"), c.args.values, c.args.Has("--force"), &error))
        return Fail(status, error);
    long tiles = 0;
    if (!orvik_export::MergeTileSets(c.args.values, out.path(), &tiles, &error) || !out.Commit(&error))
        return Fail(kExitFailed, error);
    std::fputs((PrintableName(out.target()) + ": " + UiFormat("{} tiles from {} files", tiles, c.args.values.size()) +
                "\n")
                   .c_str(),
               stdout);
    return kExitOk;
}

}  // namespace

int RunTiles(CommandContext& c) {
    if (c.args.Has("--merge")) return RunTilesMerge(c);
    if (c.args.Has("--update")) return RunTilesUpdate(c);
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
    int shard_k = 1, shard_n = 1;
    if (c.args.Has("--memory") && !ParseMemory(c.args.Get("--memory"), &options.memory_bytes))
        return Fail(kExitMistake, UiUtf8("--memory takes a size from 16M to 1024G (512M, 2G)"));
    std::string error;
    if (c.args.Has("--shard") && !orvik_export::TileShard::Parse(c.args.Get("--shard"), &shard_k, &shard_n, &error))
        return Fail(kExitMistake, error);
    OutputFile out;
    // The charts of folders are inputs too: the output is never one of them.
    const std::vector<FoundFile> files = ExpandChartInputs(c, c.args.values);
    ShareLineCaches(options.memory_bytes, files.size());
    if (const int status = out.Open(c.args.Get("-o", "charts.mbtiles"), ChartPaths(files), force, &error))
        return Fail(status, error);

    std::vector<std::unique_ptr<PluginTileChart>> charts;
    std::vector<TileChart*> pointers;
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
    }
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    // Tiles that would put a chart's pixels more than a drawn pixel from
    // where the chart itself does are not written at all without --force.
    if (worst.drawn_pixels > 1 && !force && run.skip_bad) {
        if (const int status = DropChartsOffTheirPlace(&run, &charts, &pointers, zooms_given, &options))
            return status;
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
    std::unique_ptr<orvik_export::TileShard> shard;
    if (shard_n > 1) {
        shard = std::make_unique<orvik_export::TileShard>(pointers, options.max_zoom, shard_k, shard_n);
        const orvik_export::TileShard* part = shard.get();
        options.tile_filter = [part](int zoom, int x, int y) { return part->Contains(zoom, x, y); };
    }
    orvik_export::TileSetResult result;
    const bool written = orvik_export::WriteTileSet(pointers, options, file, &result, &error);
    progress.Clear();
    if (!written) return Fail(kExitFailed, cannot_write + error);
    // Unreadable lines are transparent, never another row's pixels; without
    // --allow-damaged nothing is written.
    std::vector<PluginTileChart*> drawn;
    for (const auto& t : charts) drawn.push_back(t.get());
    if (!AcceptDamage(c, drawn, result))
        return Fail(kExitFailed, UiUtf8("nothing written (--allow-damaged writes the tiles with those lines transparent)"));

    // The charts table, so that --update knows each chart's edition and
    // where the charts beside a changed one are.
    std::vector<ChartRecord> records;
    for (const auto& t : charts) {
        records.push_back(RecordOf(*t));
        // Two charts of one number (copies, editions, or charts numbered
        // alike) are both drawn; the second keeps its row under its number
        // and path, which --update never matches.
        for (size_t n = 0; n + 1 < records.size(); n++)
            if (records[n].number == records.back().number) {
                records.back().number += " (" + records.back().path + ")";
                break;
            }
        if (!file.PutChart(records.back(), &error)) return Fail(kExitFailed, cannot_write + error);
    }
    std::map<std::string, std::string> metadata;
    if (!WriteMetadata(file, records, orvik_export::TileFormatName(options.format), kSchemeNames[scheme],
                       options.min_zoom, options.max_zoom, 1, &error) ||
        !file.ReadMetadata(&metadata, &error) || !file.Commit(&error) || !file.Close(&error))
        return Fail(kExitFailed, cannot_write + error);
    if (!out.Commit(&error)) return Fail(kExitFailed, error);
    std::fputs((PrintableName(out.target()) + ": " +
                UiPlural("{} tile ({}), bounds {}", "{} tiles ({}), bounds {}", static_cast<unsigned long>(result.tiles_written),
                         result.tiles_written, format, metadata["bounds"]) +
                "\n")
                   .c_str(),
               stdout);
    PrintTilesSummary(run, static_cast<long>(result.tiles_written), options.min_zoom, options.max_zoom);
    return run.failed > 0 ? kExitFailed : kExitOk;
}

ORVIK_COMMAND(tiles, RunTiles)
