// orvik info CHART|DIR ...: a chart's attributes, or a scan of many charts
// as text lines, JSON lines, GeoJSON or CSV, with a summary.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "loader/chart_open.h"
#include "loader/chart_report.h"
#include "loader/commands.h"
#include "loader/coverage_geojson.h"
#include "loader/file_names.h"
#include "loader/folder_scan.h"
#include "loader/json_text.h"
#include "loader/scan_progress.h"
#include "loader/ui_text.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// Ctrl-C during a scan ends it after the current chart; a second one ends
// the program at once, as usual.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_old);
    }
    ~InterruptGuard() { sigaction(SIGINT, &m_old, nullptr); }

private:
    struct sigaction m_old;
};

enum class Format { kText, kJson, kGeoJson, kCsv };

struct ScanTotals {
    int charts = 0, opened = 0, failed = 0;
    int scale_min = 0, scale_max = 0;
    std::string oldest, newest;  // edition dates, ISO form
    bool interrupted = false;
    double seconds = 0;

    void Add(const ChartReport* r) {
        charts++;
        if (!r) {
            failed++;
            return;
        }
        opened++;
        if (r->scale > 0) {
            scale_min = scale_min == 0 ? r->scale : std::min(scale_min, r->scale);
            scale_max = std::max(scale_max, r->scale);
        }
        if (!r->edition_date.empty()) {
            if (oldest.empty() || r->edition_date < oldest) oldest = r->edition_date;
            if (newest.empty() || r->edition_date > newest) newest = r->edition_date;
        }
    }
};

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

const char kCsvHeader[] =
    "file,status,reason,name,number,scale,edition_date,width,height,south,west,north,east,projection,datum\n";

std::string SummaryText(const ScanTotals& t) {
    char line[512];
    std::snprintf(line, sizeof line, UiUtf8("%d charts: %d opened, %d failed").c_str(), t.charts, t.opened, t.failed);
    std::string out = line;
    if (t.scale_max > 0) {
        std::snprintf(line, sizeof line, UiUtf8(", scales 1:%d to 1:%d").c_str(), t.scale_min, t.scale_max);
        out += line;
    }
    if (!t.newest.empty()) {
        std::snprintf(line, sizeof line, UiUtf8(", editions %s to %s").c_str(), t.oldest.c_str(), t.newest.c_str());
        out += line;
    }
    std::snprintf(line, sizeof line, ", %.3f s", t.seconds);
    out += line;
    if (t.interrupted) out += UiUtf8(" (interrupted)");
    return out + "\n";
}

std::string SummaryJson(const ScanTotals& t) {
    return "{\"summary\": true, \"charts\": " + std::to_string(t.charts) + ", \"opened\": " +
           std::to_string(t.opened) + ", \"failed\": " + std::to_string(t.failed) + ", \"scale_min\": " +
           (t.scale_max > 0 ? std::to_string(t.scale_min) : "null") + ", \"scale_max\": " +
           (t.scale_max > 0 ? std::to_string(t.scale_max) : "null") + ", \"oldest_edition\": " +
           (t.oldest.empty() ? "null" : JsonString(t.oldest)) + ", \"newest_edition\": " +
           (t.newest.empty() ? "null" : JsonString(t.newest)) + ", \"seconds\": " + JsonNumber(t.seconds) +
           ", \"interrupted\": " + (t.interrupted ? "true" : "false") + "}";
}

// One chart of a scan in the chosen format (without the line's end for
// JSON and GeoJSON, which the caller joins).
std::string ScanEntry(Format format, const std::string& file, const ChartReport* r, const std::string& reason) {
    switch (format) {
        case Format::kText: {
            char line[64];
            if (!r) return UiUtf8("failed") + "  " + file + "  " + reason + "\n";
            std::snprintf(line, sizeof line, "  1:%d  %dx%d", r->scale, r->width, r->height);
            std::string status = "ok      ";
            if (r->undecodable_lines > 0) status = UiUtf8("damaged") + " ";
            return status + file + "  " + r->name + line + "\n";
        }
        case Format::kJson: {
            std::string json = "{\"file\": " + JsonString(file) + ", \"status\": " + (r ? "\"ok\"" : "\"failed\"");
            if (!r) return json + ", \"reason\": " + JsonString(reason) + "}";
            std::string full = FormatReportJson(*r, r->ready_to_render);
            // The report's own object, on one line, after file and status.
            for (size_t at; (at = full.find(",\n  ")) != std::string::npos;) full.replace(at, 4, ", ");
            full.erase(std::remove(full.begin(), full.end(), '\n'), full.end());
            return json + ", " + full.substr(full.find('"'));
        }
        case Format::kGeoJson: {
            std::string properties = "{\"file\": " + JsonString(file) + ", \"status\": " + (r ? "\"ok\"" : "\"failed\"");
            if (!r) return "{\"type\": \"Feature\", \"geometry\": null, \"properties\": " + properties +
                           ", \"reason\": " + JsonString(reason) + "}}";
            properties += ", \"name\": " + JsonString(r->name) + ", \"number\": " + JsonString(r->number) +
                          ", \"scale\": " + std::to_string(r->scale) + ", \"edition_date\": " +
                          (r->edition_date.empty() ? "null" : JsonString(r->edition_date)) + "}";
            return "{\"type\": \"Feature\", \"geometry\": " + GeometryJson(CoverageRings(r->header.coverage)) +
                   ", \"properties\": " + properties + "}";
        }
        case Format::kCsv: {
            if (!r) return CsvField(file) + ",failed," + CsvField(reason) + ",,,,,,,,,,,,\n";
            const std::string status = r->undecodable_lines > 0 ? "damaged" : "ok";
            const std::string reason_text =
                r->undecodable_lines > 0 ? std::to_string(r->undecodable_lines) + " lines do not decode" : "";
            return CsvField(file) + "," + status + "," + CsvField(reason_text) + "," + CsvField(r->name) + "," +
                   CsvField(r->number) + "," + std::to_string(r->scale) + "," + r->edition_date + "," +
                   std::to_string(r->width) + "," + std::to_string(r->height) + "," + JsonNumber(r->extent.SLAT) +
                   "," + JsonNumber(r->extent.WLON) + "," + JsonNumber(r->extent.NLAT) + "," +
                   JsonNumber(r->extent.ELON) + "," + CsvField(ProjectionName(r->projection)) + "," +
                   CsvField(r->datum) + "\n";
        }
    }
    return "";
}

int InfoChart(CommandContext& c, const std::string& path) {
    const bool full = c.args.Has("--full");
    ChartHandle chart = OpenChart(c, path, full ? 0 : PI_HEADER_ONLY);
    if (!chart) return 1;
    const ChartReport report = ReadChartReport(*chart, path, full);
    const std::string text = c.args.Has("--json") ? FormatReportJson(report, full) : FormatReportText(report, full);
    std::fputs(text.c_str(), stdout);
    return report.undecodable_lines > 0 ? 1 : 0;
}

int InfoMany(CommandContext& c, const std::vector<std::string>& files, Format format) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool full = c.args.Has("--full");
    ScanTotals totals;
    // A progress line on standard error when it is a terminal. The
    // plug-in's messages (--verbose) are held back while it is drawn and
    // shown after the line is cleared, so that neither breaks into the other.
    ScanProgress progress(stderr, ScanProgress::IsTerminal(stderr), files.size());
    const bool hold = progress.enabled();
    const bool echo = c.args.Has("--verbose");
    const bool results_on_terminal = hold && ScanProgress::IsTerminal(stdout);
    if (hold) c.log.set_echo(false);
    auto show_held = [&]() {
        if (!hold) return;
        if (echo && !c.log.messages().empty()) {
            progress.Clear();
            for (const wxString& m : c.log.messages()) std::fprintf(stderr, "%s\n", PrintableName(m).c_str());
        }
        c.log.Clear();
    };
    if (format == Format::kCsv) std::fputs(kCsvHeader, stdout);
    if (format == Format::kGeoJson) std::fputs("{\"type\": \"FeatureCollection\", \"features\": [\n", stdout);
    InterruptGuard interrupt_guard;
    bool any_failed = false;
    for (size_t i = 0; i < files.size(); i++) {
        if (g_interrupted) {
            totals.interrupted = true;
            break;
        }
        const std::string& path = files[i];
        const std::string file = PrintableName(path);
        progress.Show(i, file);
        std::string entry;
        {
            std::string reason;
            ChartHandle chart = TryOpenChart(c, path, full ? 0 : PI_HEADER_ONLY, &reason);
            if (chart) {
                // Only the JSON and GeoJSON lines show what the loader reads
                // from the header text itself; text and CSV lines skip that
                // second read of every file.
                const bool header_fields = format == Format::kJson || format == Format::kGeoJson;
                const ChartReport report = ReadChartReport(*chart, header_fields ? path : std::string(), full);
                totals.Add(&report);
                if (report.undecodable_lines > 0) any_failed = true;
                entry = ScanEntry(format, file, &report, reason);
            } else {
                totals.Add(nullptr);
                any_failed = true;
                entry = ScanEntry(format, file, nullptr, reason);
            }
            show_held();
        }
        show_held();  // the chart's closing message
        if (results_on_terminal) progress.Clear();
        if (format == Format::kJson) entry += "\n";
        if (format == Format::kGeoJson) entry = (i ? ",\n" : "") + entry;
        std::fputs(entry.c_str(), stdout);
        if (hold) std::fflush(stdout);
    }
    progress.Clear();
    if (hold) c.log.set_echo(echo);
    totals.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    switch (format) {
        case Format::kText: std::fputs(SummaryText(totals).c_str(), stdout); break;
        case Format::kJson: std::printf("%s\n", SummaryJson(totals).c_str()); break;
        // A foreign member of the collection (RFC 7946, section 6.1).
        case Format::kGeoJson: std::printf("\n], \"summary\": %s}\n", SummaryJson(totals).c_str()); break;
        // CSV has no room for it: the summary goes to standard error.
        case Format::kCsv: std::fputs(SummaryText(totals).c_str(), stderr); break;
    }
    if (totals.interrupted) return 130;
    return any_failed ? 1 : 0;
}

}  // namespace

int RunInfo(CommandContext& c) {
    const int formats = c.args.Has("--json") + c.args.Has("--geojson") + c.args.Has("--csv");
    if (c.args.values.empty() || formats > 1) {
        std::fprintf(stderr, "orvik: %s (see orvik info --help)\n",
                     UiUtf8(formats > 1 ? UI_TEXT("give one of --json, --geojson and --csv") : UI_TEXT("info takes CHART or DIR"))
                         .c_str());
        return 2;
    }
    const Format format = c.args.Has("--geojson") ? Format::kGeoJson
                          : c.args.Has("--csv")   ? Format::kCsv
                          : c.args.Has("--json")  ? Format::kJson
                                                  : Format::kText;
    // One chart: all its attributes (JSON as one object). Anything more, a
    // folder, or a list format: one entry a chart and a summary.
    if (c.args.values.size() == 1 && !IsDirectory(c.args.values[0]) && format != Format::kGeoJson &&
        format != Format::kCsv)
        return InfoChart(c, c.args.values[0]);
    std::string mask = "*.CAP";
    {
        ChartHandle probe(c.loader.CreateChart());
        if (probe) mask = PathToBytes(probe->GetFileSearchMask());
    }
    std::vector<std::string> files;
    for (const std::string& target : c.args.values) {
        if (IsDirectory(target)) {
            const std::vector<std::string> found = FindChartFiles(target, mask);
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(target);
        }
    }
    return InfoMany(c, files, format);
}
