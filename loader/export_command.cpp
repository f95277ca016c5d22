// orvik export: each chart as a georeferenced GeoTIFF (with --cog a cloud
// optimized one), read band by band through the host's pixel requests,
// into a temporary file that replaces the output only when it is complete.
// Several charts, or a folder of them, go into a folder of outputs, one a
// chart under the chart's base name.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <sys/stat.h>

#include "export/colour_index.h"
#include "export/cog_file.h"
#include "export/geotiff_file.h"
#include "loader/commands.h"
#include "loader/export_georef.h"
#include "toolkit/chart_inputs.h"
#include "toolkit/chart_locator.h"
#include "toolkit/chart_open.h"
#include "toolkit/chart_rows.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/output_file.h"
#include "toolkit/ui_text.h"
#include "toolkit/worker_threads.h"

namespace {

using orvik_export::CogFile;
using orvik_export::ColourIndex;
using orvik_export::GeoTiffFile;

// The band buffers' bound: B,G,R from the chart and the file's own
// pixels, 256 rows of as many whole tiles as fit (at least one).
constexpr size_t kExportBandBytes = size_t{64} << 20;

int ExportPartColumns(int width, int samples) {
    const size_t per_column = static_cast<size_t>(GeoTiffFile::kTileSize) * (3 + samples);
    const size_t tiles = std::max<size_t>(1, kExportBandBytes / per_column / GeoTiffFile::kTileSize);
    return static_cast<int>(std::min<size_t>(tiles * GeoTiffFile::kTileSize, static_cast<size_t>(width)));
}

std::string PlacementText(const ChartLocator& chart, double difference, size_t references) {
    std::string text = UiFormat("Bounds (left,bottom,right,top): {:.7f},{:.7f},{:.7f},{:.7f}\n", chart.west(),
                                chart.south(), chart.east(), chart.north());
    if (difference < 0)
        text += UiUtf8("The chart has no reference points to check against.") + "\n";
    else
        text += UiFormat("Largest difference from the chart's own conversion at its {} reference points: {:.4f} m\n",
                         references, difference);
    return text;
}

struct ExportSettings {
    int scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    bool rgb = false, cog = false, force = false, allow_damaged = false, quiet = false;
    bool many = false;  // several charts: each failure names its chart

    // "CHART: " before a line of several charts' run (one chart: nothing).
    std::string Named(const std::string& path) const { return many ? path + ": " : std::string(); }
    WorkerThreads* threads = nullptr;
};

// A chart opened and checked, ready to be written: what every chart of a
// run must pass before the run writes anything.
struct PreparedChart {
    ChartHandle chart;
    std::unique_ptr<ChartLocator> locator;
    orvik_export::GeoTiffGeoreference georef;
    double difference = -1;
};

// One chart's failure: the line and the exit status it would end the run
// with.
struct ChartFailure {
    int status = kExitFailed;
    std::string line;
};

bool Prepare(CommandContext& c, const std::string& path, const ExportSettings& s, PreparedChart* p,
             ChartFailure* failure) {
    std::string error;
    p->chart = TryOpenChart(c, path, 0, &error);
    if (!p->chart) {
        failure->line = error;
        return false;
    }
    p->locator = ChartLocator::Make(*p->chart, c.loader.query(), &error);
    if (!p->locator) {
        failure->line = path + ": " + error;
        return false;
    }
    // The georeference and its check come first: a file that would put the
    // chart more than a pixel from where the chart itself does is not
    // written at all without --force.
    p->georef = BuildGeoTiffGeoreference(*p->locator);
    p->difference = LargestReferenceDifference(*p->locator, p->georef);
    if (p->difference > p->locator->pixel_metres() && !s.force) {
        std::fputs(PlacementText(*p->locator, p->difference, p->locator->reference_pixels().size()).c_str(), stdout);
        failure->line = s.Named(path) +
                        UiFormat("the written georeference would be {:.1f} chart pixels from the chart's own at a "
                                 "reference point: nothing written (--force writes it anyway)",
                                 p->difference / p->locator->pixel_metres());
        return false;
    }
    if (s.cog && CogFile::BandBytes(p->locator->width(), p->locator->height(), s.rgb ? 3 : 1) > CogFile::kMaxBandBytes) {
        failure->line = path + ": " +
                        UiFormat("the chart claims {} pixels a row: a cloud optimized GeoTIFF of it would hold more "
                                 "than {} MiB of bands (export it without --cog)",
                                 p->locator->width(), static_cast<int>(CogFile::kMaxBandBytes / (1 << 20)));
        return false;
    }
    return true;
}

// The unreadable lines of a written chart: a failure without
// --allow-damaged, else said and marked.
bool CheckDamage(const std::string& name, const ChartRows& rows, int height, const ExportSettings& s,
                 ChartFailure* failure) {
    const std::vector<int> unreadable = rows.UnreadableRows();
    if (unreadable.empty()) return true;
    const std::string lines = DamagedLinesText(name, unreadable, height);
    if (!s.allow_damaged) {
        failure->line = lines + ": " + UiUtf8("nothing written (--allow-damaged writes them as no data)");
        return false;
    }
    std::fputs((PrintableName(lines + ": " + UiUtf8("written as no data (the file's mask)")) + "\n").c_str(), stderr);
    return true;
}

// The chart into the temporary file of out: a tiled GeoTIFF with the
// unreadable lines in its mask.
bool WriteTiled(PreparedChart& p, const std::string& name, const OutputFile& out, const ExportSettings& s,
                ChartFailure* failure) {
    std::string error;
    const std::string& path = out.path();
    const std::string cannot_write = UiUtf8("cannot write") + " " + out.target() + ": ";
    const int width = p.locator->width(), height = p.locator->height();
    GeoTiffFile tiff;
    if (!tiff.Open(path, width, height, s.rgb ? 3 : 1, &error)) {
        failure->line = cannot_write + error;
        return false;
    }
    // A band is a row of the file's tiles, read in parts of whole tiles that
    // keep its buffers within kExportBandBytes whatever width the chart
    // claims.
    const int band = GeoTiffFile::kTileSize;
    const int part = ExportPartColumns(width, s.rgb ? 3 : 1);
    std::vector<uint8_t> bgr(static_cast<size_t>(part) * band * 3);
    std::vector<uint8_t> pixels(static_cast<size_t>(part) * band * (s.rgb ? 3 : 1));
    ColourIndex colours;
    ChartRows rows_of_chart(*p.chart);
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        for (int x = 0; x < width; x += part) {
            const int columns = std::min(part, width - x);
            rows_of_chart.Read(x, y, columns, rows, bgr.data());
            const size_t n = static_cast<size_t>(columns) * rows;
            if (s.rgb) {
                for (size_t i = 0; i < n; i++) {
                    pixels[3 * i] = bgr[3 * i + 2];
                    pixels[3 * i + 1] = bgr[3 * i + 1];
                    pixels[3 * i + 2] = bgr[3 * i];
                }
            } else if (!colours.Map(bgr.data(), n, pixels.data())) {
                failure->line = s.Named(name) + UiUtf8("the chart has more than 256 colours: use --rgb");
                return false;
            }
            if (!tiff.WriteBandPart(pixels.data(), x, columns, rows, &error)) {
                failure->line = cannot_write + error;
                return false;
            }
        }
    }
    // Unreadable lines are no data, never another row's pixels.
    if (!CheckDamage(name, rows_of_chart, height, s, failure)) return false;
    tiff.SetRowsWithoutData(rows_of_chart.UnreadableRows());
    if (!s.rgb) tiff.SetPalette(colours.colours());
    if (!tiff.Finish(p.georef, &error)) {
        failure->line = cannot_write + error;
        return false;
    }
    return true;
}

// The same as a cloud optimized GeoTIFF: whole-width bands, the overviews
// summed and the tiles compressed on the worker threads.
bool WriteCloudOptimized(PreparedChart& p, const std::string& name, const OutputFile& out,
                         const ExportSettings& s, int* overviews, ChartFailure* failure) {
    std::string error;
    const std::string cannot_write = UiUtf8("cannot write") + " " + out.target() + ": ";
    const int width = p.locator->width(), height = p.locator->height();
    CogFile cog;
    if (!cog.Open(out.path(), width, height, s.rgb ? 3 : 1, s.threads, &error)) {
        failure->line = cannot_write + error;
        return false;
    }
    const int band = CogFile::kTileSize;
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * band * 3);
    std::vector<uint8_t> without(static_cast<size_t>(band));
    ChartRows rows_of_chart(*p.chart);
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        rows_of_chart.Read(0, y, width, rows, bgr.data());
        for (int r = 0; r < rows; r++) without[static_cast<size_t>(r)] = rows_of_chart.Unreadable(y + r) ? 1 : 0;
        if (!cog.WriteBand(bgr.data(), rows, without.data(), &error)) {
            failure->line = cog.colours_exceeded() ? s.Named(name) + UiUtf8("the chart has more than 256 colours: use --rgb")
                                                   : cannot_write + error;
            return false;
        }
    }
    if (!CheckDamage(name, rows_of_chart, height, s, failure)) return false;
    if (!cog.Finish(p.georef, &error)) {
        failure->line = cannot_write + error;
        return false;
    }
    *overviews = cog.overview_levels();
    return true;
}

// One chart into out, which is open; the report of what was written.
bool ExportChart(PreparedChart& p, const std::string& path, OutputFile& out, const ExportSettings& s,
                 std::string* report, ChartFailure* failure) {
    const std::string& name = path;  // escaped where it is shown
    // What the chart tells a host about itself, the tools tell too (not
    // with --quiet, which shows the results alone).
    if (!p.locator->warning().empty() && !s.quiet)
        std::fputs((PrintableName(name + ": " + p.locator->warning()) + "\n").c_str(), stderr);
    p.chart->SetColorScheme(s.scheme, true);
    int overviews = 0;
    const bool written = s.cog ? WriteCloudOptimized(p, name, out, s, &overviews, failure)
                               : WriteTiled(p, name, out, s, failure);
    if (!written) return false;
    const int width = p.locator->width(), height = p.locator->height();
    *report = PrintableName(out.target()) + ": " + UiFormat("{} x {} pixels, {}\n", width, height,
                                                           s.rgb ? UiUtf8("R,G,B") : UiUtf8("palette of the chart's colours"));
    if (s.cog) *report += UiFormat("Cloud optimized: {} overviews by box average, tiles deflated\n", overviews);
    *report += UiFormat("Georeference: {}\n", DescribeGeoreference(p.georef));
    *report += PlacementText(*p.locator, p.difference, p.locator->reference_pixels().size());
    return true;
}

// The outputs of several charts: FOLDER/NAME.tif, NAME the chart file's
// name without its extension. Empty when two charts would share one.
std::vector<std::string> OutputNames(const std::string& folder, const std::vector<std::string>& charts,
                                     std::string* clash) {
    std::vector<std::string> names;
    std::map<std::string, std::string> seen;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& chart : charts) {
        std::string base = chart.substr(chart.find_last_of('/') + 1);
        const size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && dot > 0) base.resize(dot);
        const std::string name = prefix + base + ".tif";
        auto [it, fresh] = seen.emplace(name, chart);
        if (!fresh) {
            *clash = UiFormat("{} and {} would both be written as {}: export them apart", it->second, chart, name);
            return {};
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace

int RunExport(CommandContext& c) {
    if (c.args.values.empty())
        return Fail(kExitMistake, UiUtf8("usage: orvik export CHART|DIR ... -o chart.tif|FOLDER/ [--cog] [--scheme "
                                         "day|dusk|night] [--rgb]"));
    const auto start = std::chrono::steady_clock::now();
    ExportSettings s;
    s.scheme = c.args.Has("--scheme") ? c.args.First("--scheme") : PI_GLOBAL_COLOR_SCHEME_DAY;
    s.force = c.args.Has("--force");
    s.rgb = c.args.Has("--rgb");
    s.cog = c.args.Has("--cog");
    s.allow_damaged = c.args.Has("--allow-damaged");
    s.quiet = c.args.Has("--quiet");
    const bool skip_bad = c.args.Has("--skip-bad");

    // What the values name: chart files, and what folder scans could not
    // look into (a failure like a chart that does not open).
    std::vector<std::string> charts;
    std::vector<ChartFailure> scan_failures;
    for (const FoundFile& f : ExpandChartInputs(c, c.args.values)) {
        if (f.failure.empty()) charts.push_back(f.path);
        else scan_failures.push_back({kExitFailed, f.path + ": " + f.failure});
    }
    if (charts.empty() && scan_failures.empty()) return Fail(kExitFailed, UiUtf8("no chart to export: nothing written"));
    const std::string target = c.args.Get("-o", "chart.tif");
    // Only a name ending in "/" is a folder of outputs: "-o NAME" that
    // happens to be a folder stays a refused output, as for every command.
    struct stat st;
    const bool to_folder = !target.empty() && target.back() == '/';
    const bool many = charts.size() + scan_failures.size() > 1 || AnyFolder(c.args.values);
    s.many = many;
    if (many && !to_folder)
        return Mistake(UiUtf8("several charts or a folder are written into a folder: give -o FOLDER/"), "export");
    std::vector<std::string> outputs;
    if (to_folder) {
        std::string clash;
        outputs = OutputNames(target, charts, &clash);
        if (!clash.empty()) return Mistake(clash, "export");
        if (stat(target.c_str(), &st) != 0 && mkdir(target.c_str(), 0777) != 0)
            return Fail(kExitFailed, UiFormat("cannot make the folder {}", target) + ": " + std::strerror(errno));
    } else {
        outputs.assign(charts.size(), target);
    }
    WorkerThreads threads(s.cog ? WorkerThreads::ForCommand() : 1);
    s.threads = &threads;

    int failed = 0, written = 0;
    int status = kExitOk;
    auto report_failure = [&](const ChartFailure& f) {
        Fail(f.status, f.line + (skip_bad ? " (" + UiUtf8("skipped") + ")" : std::string()));
        failed++;
        if (status == kExitOk || f.status == kExitMistake) status = f.status;
    };
    auto summary = [&]() {
        if (!many) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fputs(UiFormat("Summary: {} charts, {} written, {} failed, {:.1f} s\n", charts.size() + scan_failures.size(),
                            written, failed, seconds)
                       .c_str(),
                   stderr);
    };
    for (const ChartFailure& f : scan_failures) report_failure(f);
    // Without --skip-bad every chart is opened and checked, and its output
    // too, before the first file is written: any that fails (all are named)
    // stops the run with nothing written.
    if (!skip_bad && (failed > 0 || charts.size() > 1)) {
        for (size_t i = 0; i < charts.size(); i++) {
            PreparedChart p;
            ChartFailure f;
            OutputFile probe;
            std::string error;
            if (const int refused = probe.Open(outputs[i], charts, s.force, &error)) report_failure({refused, error});
            else if (!Prepare(c, charts[i], s, &p, &f)) report_failure(f);
        }
        if (failed > 0) {
            Fail(status, UiUtf8("nothing written (--skip-bad writes the other charts)"));
            summary();
            return status;
        }
    }
    for (size_t i = 0; i < charts.size(); i++) {
        OutputFile out;
        std::string error, report;
        ChartFailure f;
        PreparedChart p;
        if (const int refused = out.Open(outputs[i], charts, s.force, &error)) {
            report_failure({refused, error});
        } else if (!Prepare(c, charts[i], s, &p, &f) || !ExportChart(p, charts[i], out, s, &report, &f)) {
            report_failure(f);
        } else if (!out.Commit(&error)) {
            report_failure({kExitFailed, error});
        } else {
            written++;
            std::fputs(report.c_str(), stdout);
            std::fflush(stdout);
            continue;
        }
        // A failure found while a chart is read (its lines, its colours, the
        // disk) stops the run there unless --skip-bad; the files written
        // before it are complete.
        if (!skip_bad) {
            if (written > 0)
                Fail(status, UiFormat("stopped: {} of {} charts written before this one", written, charts.size()));
            summary();
            return status;
        }
    }
    summary();
    return status;
}

ORVIK_COMMAND(export, RunExport)
