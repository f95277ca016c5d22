// orvik info CHART|DIR ...: a chart's attributes, or a scan of many charts
// as text lines, JSON lines, GeoJSON or CSV, with a summary.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "loader/commands.h"
#include "toolkit/chart_open.h"
#include "toolkit/chart_report.h"
#include "toolkit/coverage_geojson.h"
#include "toolkit/csv_output.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/chart_inputs.h"
#include "toolkit/folder_scan.h"
#include "toolkit/json_output.h"
#include "toolkit/progress_line.h"
#include "toolkit/ui_text.h"

namespace {

// Written by the signal handler and read by the scan loop: sig_atomic_t can be stored from a
// handler without tearing, and volatile makes the loop read it afresh on each pass.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// Ctrl-C during a scan ends it after the current chart; a second one ends
// the program at once, as usual.
class InterruptGuard {
public:
    // Clears a flag left by an earlier scan before the handler goes in, and keeps the previous
    // SIGINT action for the destructor.
    InterruptGuard() {
        g_interrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        // SA_RESETHAND puts the default action back as the handler is entered, which is what lets
        // a second Ctrl-C end the program. SA_RESTART is not set, so the first one can make a
        // blocking system call return EINTR.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_old);
    }
    ~InterruptGuard() { sigaction(SIGINT, &m_old, nullptr); }

private:
    struct sigaction m_old;
};

enum class Format { kText, kJson, kGeoJson, kCsv };

// Running totals of a scan. Add keeps charts equal to opened + failed; a scale of 0 or an empty
// date means that no chart has given one yet.
struct ScanTotals {
    int charts = 0, opened = 0, failed = 0;
    int scale_min = 0, scale_max = 0;
    std::string oldest, newest;  // edition dates, ISO form
    bool interrupted = false;
    double seconds = 0;

    // A null report stands for a chart that did not open. One with undecodable lines has a report
    // and counts as opened, although InfoMany then returns a failure code.
    void Add(const ChartReport* r) {
        charts++;
        if (!r) {
            failed++;
            return;
        }
        opened++;
        if (r->scale > 0) {
            // The first scale is taken as it is, because a plain minimum would stay at the
            // starting 0. Scales 50000 and then 20000 give 20000 to 50000.
            scale_min = scale_min == 0 ? r->scale : std::min(scale_min, r->scale);
            scale_max = std::max(scale_max, r->scale);
        }
        if (!r->edition_date.empty()) {
            // ISO dates sort as text in date order, 1998-05-01 before 2004-01-15, so they are
            // compared without parsing.
            if (oldest.empty() || r->edition_date < oldest) oldest = r->edition_date;
            if (newest.empty() || r->edition_date > newest) newest = r->edition_date;
        }
    }
};

// The CSV columns, in order; a row names its fields.
const CsvTable& ScanCsv() {
    // Built on the first call and shared by the header line and the rows, so both follow one
    // column order.
    static const CsvTable table({"file", "status", "reason", "name", "number", "scale", "edition_date", "width",
                                 "height", "south", "west", "north", "east", "projection", "datum"});
    return table;
}

// Used for text output and, on standard error, for CSV. Each count is passed twice: once to choose
// the singular or plural form, once to fill the placeholder.
std::string SummaryText(const ScanTotals& t) {
    std::string out = UiPlural("{} chart", "{} charts", t.charts, t.charts) + ": " +
                      UiPlural("{} opened", "{} opened", t.opened, t.opened) + ", " +
                      UiPlural("{} failed", "{} failed", t.failed, t.failed);
    // A scale_max above 0 means that Add has seen a scale and has set scale_min with it.
    if (t.scale_max > 0) out += UiFormat(", scales 1:{} to 1:{}", t.scale_min, t.scale_max);
    if (!t.newest.empty()) out += UiFormat(", editions {} to {}", t.oldest, t.newest);
    out += UiFormat(", {:.3f} s", t.seconds);
    if (t.interrupted) out += UiUtf8(" (interrupted)");
    return out + "\n";
}

// The summary member tells this object from the chart entries when JSON lines are read one by one.
// Scales and editions that no chart gave become null, so they cannot be taken for real values.
Json SummaryJson(const ScanTotals& t) {
    Json j;
    j["summary"] = true;
    j["charts"] = t.charts;
    j["opened"] = t.opened;
    j["failed"] = t.failed;
    j["scale_min"] = t.scale_max > 0 ? Json(t.scale_min) : Json(nullptr);
    j["scale_max"] = t.scale_max > 0 ? Json(t.scale_max) : Json(nullptr);
    j["oldest_edition"] = t.oldest.empty() ? Json(nullptr) : Json(t.oldest);
    j["newest_edition"] = t.newest.empty() ? Json(nullptr) : Json(t.newest);
    j["seconds"] = t.seconds;
    j["interrupted"] = t.interrupted;
    return j;
}

// One chart of a scan in the chosen format (without the line's end for
// JSON and GeoJSON, which the caller joins).
std::string ScanEntry(Format format, const std::string& file, const ChartReport* r, const std::string& reason) {
    // file: the bytes of the name as found; text and CSV show it escaped,
    // JSON and GeoJSON exactly.
    switch (format) {
        case Format::kText: {
            if (!r) return UiUtf8("failed") + "  " + PrintableName(file) + "  " + PrintableName(reason) + "\n";
            const std::string status = r->undecodable_lines > 0 ? UiUtf8("damaged") : UiUtf8("ok");
            // Counted in characters, not bytes, since a translated status may hold multi-byte
            // letters. The names line up at column 8: "ok" gets 6 blanks, "damaged" gets 1, and a
            // status of 8 or more characters still gets 1.
            const size_t blanks = wxString::FromUTF8(status.c_str()).length();
            return status + std::string(blanks < 8 ? 8 - blanks : 1, ' ') + PrintableName(file) + "  " +
                   PrintableName(r->name) + fmt::format("  1:{}  {}x{}", r->scale, r->width, r->height) + "\n";
        }
        case Format::kJson: {
            Json j;
            SetJsonName(j, "file", file);
            j["status"] = r ? "ok" : "failed";
            if (!r) {
                j["reason"] = JsonText(reason);
            } else {
                // The report's own members after file and status.
                const Json report = ReportJson(*r, r->ready_to_render);
                for (const auto& [key, value] : report.items()) j[key] = value;
            }
            return WriteJson(j);
        }
        case Format::kGeoJson: {
            Json properties;
            SetJsonName(properties, "file", file);
            properties["status"] = r ? "ok" : "failed";
            Json feature;
            feature["type"] = "Feature";
            if (!r) {
                properties["reason"] = JsonText(reason);
                // GeoJSON wants a geometry member in each Feature and allows null for one without
                // a location, so a failed chart keeps its place in the collection.
                feature["geometry"] = nullptr;
            } else {
                properties["name"] = r->name;
                properties["number"] = r->number;
                properties["scale"] = r->scale;
                properties["edition_date"] = r->edition_date.empty() ? Json(nullptr) : Json(r->edition_date);
                feature["geometry"] = GeometryValue(CoverageRings(CoveragePoints(r->header)));
            }
            feature["properties"] = properties;
            JsonLayout layout;
            layout.compact_members = {"geometry"};
            return WriteJson(feature, layout);
        }
        case Format::kCsv: {
            const std::string shown = PrintableName(file);
            if (!r) return ScanCsv().Row({{"file", shown}, {"status", "failed"}, {"reason", PrintableName(reason)}});
            // Text and CSV have a third status for a chart that opened but has lines that do not
            // decode; the GeoJSON entry says "ok" for the same chart.
            const bool damaged = r->undecodable_lines > 0;
            const std::string why = damaged ? UiPlural("{} line does not decode", "{} lines do not decode",
                                                       r->undecodable_lines, r->undecodable_lines)
                                            : std::string();
            return ScanCsv().Row({{"file", shown},
                                  {"status", damaged ? "damaged" : "ok"},
                                  {"reason", why},
                                  {"name", PrintableName(r->name)},
                                  {"number", PrintableName(r->number)},
                                  {"scale", std::to_string(r->scale)},
                                  {"edition_date", r->edition_date},
                                  {"width", std::to_string(r->width)},
                                  {"height", std::to_string(r->height)},
                                  {"south", JsonNumber(r->extent.SLAT)},
                                  {"west", JsonNumber(r->extent.WLON)},
                                  {"north", JsonNumber(r->extent.NLAT)},
                                  {"east", JsonNumber(r->extent.ELON)},
                                  {"projection", ProjectionName(r->projection)},
                                  {"datum", PrintableName(r->datum)}});
        }
    }
    return "";
}

// Prints the report of a single chart, reading only the header unless --full is given. A chart
// with undecodable lines still has its report printed before the failure code is returned.
int InfoChart(CommandContext& c, const std::string& path) {
    const bool full = c.args.Has("--full");
    ChartHandle chart = OpenChart(c, path, full ? 0 : PI_HEADER_ONLY);
    if (!chart) return kExitFailed;
    const ChartReport report = ReadChartReport(*chart, &c.loader.query(), path, full);
    const std::string text = c.args.Has("--json") ? FormatReportJson(report, full) : FormatReportText(report, full);
    std::fputs(text.c_str(), stdout);
    return report.undecodable_lines > 0 ? kExitFailed : kExitOk;
}

// Writes one entry for each file, in the order given, then the summary, with one chart open at a
// time. A file that fails does not stop the scan but makes the result kExitFailed; an interruption
// takes precedence over that. An empty list still gets its header or opening bracket and a summary
// of 0 charts.
int InfoMany(CommandContext& c, const std::vector<FoundFile>& files, Format format) {
    using Clock = std::chrono::steady_clock;
    // A steady clock, so that a change of the system time during a long scan does not distort the
    // seconds reported.
    const auto start = Clock::now();
    const bool full = c.args.Has("--full");
    ScanTotals totals;
    // A progress line on standard error when it is a terminal. The
    // plug-in's messages (--verbose) are held back while it is drawn and
    // shown after the line is cleared, so that neither breaks into the other.
    ProgressLine progress(stderr, ProgressLine::IsTerminal(stderr), static_cast<long>(files.size()),
                          UiUtf8("charts").c_str());
    const bool hold = progress.enabled();
    const bool echo = c.args.Has("--verbose");
    // Results and the progress line get in each other's way only when both streams are terminals;
    // with standard output sent to a file the line can stay.
    const bool results_on_terminal = hold && ProgressLine::IsTerminal(stdout);
    if (hold) c.log.set_echo(false);
    // Shows the messages held so far, then empties the log. Without --verbose they are dropped
    // unseen, which also keeps them from piling up over a long scan.
    auto show_held = [&]() {
        if (!hold) return;
        if (echo && !c.log.messages().empty()) {
            progress.Clear();
            for (const wxString& m : c.log.messages()) std::fputs((PrintableName(m) + "\n").c_str(), stderr);
        }
        c.log.Clear();
    };
    if (format == Format::kCsv) std::fputs(ScanCsv().Header().c_str(), stdout);
    // The collection is opened by hand because entries are written as they are ready, not gathered
    // in memory. The end of the function closes it, after an interruption too, so the output is
    // still complete JSON.
    if (format == Format::kGeoJson) std::fputs("{\"type\": \"FeatureCollection\", \"features\": [\n", stdout);
    InterruptGuard interrupt_guard;
    bool any_failed = false;
    for (size_t i = 0; i < files.size(); i++) {
        // Looked at only between charts, so the chart in hand is finished and its entry written.
        // After the last chart there is no further look, and a Ctrl-C during it leaves the scan
        // counted as complete.
        if (g_interrupted) {
            totals.interrupted = true;
            break;
        }
        const std::string& path = files[i].path;
        const std::string& file = path;
        progress.Show(static_cast<long>(i) + 1, static_cast<long>(i), PrintableName(file));
        std::string entry;
        if (!files[i].failure.empty()) {
            // What the folder scan could not look into counts as a failed chart.
            totals.Add(nullptr);
            any_failed = true;
            entry = ScanEntry(format, file, nullptr, files[i].failure);
        } else {
            std::string reason;
            ChartHandle chart = TryOpenChart(c, path, full ? 0 : PI_HEADER_ONLY, &reason);
            if (chart) {
                // Only the JSON and GeoJSON lines show what the loader reads
                // from the header text itself; text and CSV lines skip that
                // second read of every file.
                const bool header_fields = format == Format::kJson || format == Format::kGeoJson;
                const ChartReport report = ReadChartReport(*chart, &c.loader.query(), header_fields ? path : std::string(), full);
                totals.Add(&report);
                if (report.undecodable_lines > 0) any_failed = true;
                entry = ScanEntry(format, file, &report, reason);
            } else {
                totals.Add(nullptr);
                any_failed = true;
                entry = ScanEntry(format, file, nullptr, reason);
            }
            // The chart is still open here and closes at the end of this block, so messages from
            // opening and reading are shown now and the closing one by the call below.
            show_held();
        }
        show_held();  // the chart's closing message
        if (results_on_terminal) progress.Clear();
        if (format == Format::kJson) entry += "\n";
        // The comma goes before each entry except the first, because the loop may stop after any
        // chart and JSON does not allow a trailing comma.
        if (format == Format::kGeoJson) entry = (i ? ",\n" : "") + entry;
        std::fputs(entry.c_str(), stdout);
        // Standard output is buffered; without the flush, entries would appear late and out of
        // step with the progress line.
        if (hold) std::fflush(stdout);
    }
    progress.Clear();
    // Comes after the line is cleared, so that messages echoed from here on do not land in it.
    if (hold) c.log.set_echo(echo);
    totals.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    switch (format) {
        case Format::kText: std::fputs(SummaryText(totals).c_str(), stdout); break;
        case Format::kJson: std::fputs((WriteJson(SummaryJson(totals)) + "\n").c_str(), stdout); break;
        // A foreign member of the collection (RFC 7946, section 6.1).
        case Format::kGeoJson:
            // Closes the array opened before the loop; with no entries it is simply empty and
            // still valid.
            std::fputs(("\n], \"summary\": " + WriteJson(SummaryJson(totals)) + "}\n").c_str(), stdout);
            break;
        // CSV has no room for it: the summary goes to standard error.
        case Format::kCsv: std::fputs(SummaryText(totals).c_str(), stderr); break;
    }
    if (totals.interrupted) return kExitInterrupted;
    return any_failed ? kExitFailed : kExitOk;
}

}  // namespace

int RunInfo(CommandContext& c) {
    // Each list option given adds one: none means text, and --json with --csv makes 2 and is
    // refused. Past this check at most one is set, so the order of the tests below does not
    // matter.
    const int formats = c.args.Has("--json") + c.args.Has("--geojson") + c.args.Has("--csv");
    if (c.args.values.empty() || formats > 1)
        return Mistake(UiUtf8(formats > 1 ? UI_TEXT("give one of --json, --geojson and --csv") : UI_TEXT("info takes CHART or DIR")),
                       "info");
    const Format format = c.args.Has("--geojson") ? Format::kGeoJson
                          : c.args.Has("--csv")   ? Format::kCsv
                          : c.args.Has("--json")  ? Format::kJson
                                                  : Format::kText;
    // One chart: all its attributes (JSON as one object). Anything more, a
    // folder, or a list format: one entry a chart and a summary.
    if (c.args.values.size() == 1 && !IsDirectory(c.args.values[0]) && format != Format::kGeoJson &&
        format != Format::kCsv)
        return InfoChart(c, c.args.values[0]);
    // A single file with --csv or --geojson comes here too and gets a list of one entry, while
    // with --json it has already been answered as one object without a summary.
    const std::vector<FoundFile> files = ExpandChartInputs(c, c.args.values);
    return InfoMany(c, files, format);
}

ORVIK_COMMAND(info, RunInfo)
