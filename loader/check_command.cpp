// orvik check CHART|DIR ...: the chart check (check/) over the charts given,
// on all the CPUs the process may use, each chart's findings printed
// together in the order given.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "check/check_codes.h"
#include "check/check_printers.h"
#include "check/check_run.h"
#include "loader/commands.h"
#include "toolkit/chart_open.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/chart_inputs.h"
#include "toolkit/folder_scan.h"
#include "toolkit/progress_line.h"
#include "toolkit/ui_text.h"

namespace {

// The leading :: is needed: inside this namespace the plain name would find only this one-argument
// function.
int Mistake(const std::string& what) { return ::Mistake(what, "check"); }

// The codes of --only, or an empty set with *bad naming a word that is none.
std::set<std::string> OnlyCodes(const std::string& list, std::string* bad) {
    std::set<std::string> codes;
    size_t start = 0;
    while (start <= list.size()) {
        // The last word has no comma after it, so find gives npos and min turns that into the end
        // of the list. "A,,B" yields "A", an empty word that is skipped, and "B"; start then
        // becomes 5, past the size of 4, and the loop ends.
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string code = list.substr(start, comma - start);
        if (!code.empty()) {
            if (!FindCheckCode(code)) {
                *bad = code;
                // The set is empty here and also for a list of commas alone, so the caller must
                // look at *bad first to tell the two apart.
                return {};
            }
            codes.insert(code);
        }
        start = comma + 1;
    }
    return codes;
}

}  // namespace

// The check's codes, severities and meanings, for its help.
std::string CheckCodesHelp() {
    std::string out;
    for (const CheckCode& code : CheckCodes()) {
        const char* severity = code.severity == Severity::kError     ? UI_TEXT("error")
                               : code.severity == Severity::kWarning ? UI_TEXT("warning")
                                                                     : UI_TEXT("note");
        out += "  " + std::string(code.code) + " (" + UiUtf8(severity) + "): " + UiUtf8(code.meaning) + "\n";
    }
    return out;
}

// Mistakes in the options end the run before a folder is scanned or a chart checked. Later
// failures are gathered and decide the exit status at the end.
int RunCheck(CommandContext& c) {
    const bool json = c.args.Has("--json"), csv = c.args.Has("--csv");
    if (json && csv) return Mistake(UiUtf8("give --json or --csv, not both"));
    if (c.args.values.empty()) return Mistake(UiUtf8("check takes CHART or DIR"));
    RunOptions options;
    if (c.args.Has("--only")) {
        std::string bad;
        options.only = OnlyCodes(c.args.Get("--only"), &bad);
        if (!bad.empty()) return Mistake(UiUtf8("unknown code") + " " + bad);
        if (options.only.empty()) return Mistake(UiUtf8("--only needs codes"));
    }
    // getenv gives null when the variable is not set, and that is passed on as it is.
    options.threads = CheckThreadCount(std::getenv("ORVIK_THREADS"));

    std::vector<CheckTarget> targets;
    // What a folder scan cannot look into is named, and fails the run.
    bool scan_failed = false;
    for (const FoundFile& f : ExpandChartInputs(c, c.args.values)) {
        if (f.failure.empty()) {
            targets.push_back({PathFromBytes(f.path), f.path});
        } else {
            // The failure is reported at once, but the charts that were found are still checked.
            Fail(kExitFailed, f.path + ": " + f.failure);
            scan_failed = true;
        }
    }

    ProgressLine progress(stderr, ProgressLine::IsTerminal(stderr), static_cast<long>(targets.size()),
                          UiUtf8("charts").c_str());
    // Only when both streams are terminals can a result land on top of the progress line, which
    // then has to be cleared first.
    const bool results_on_terminal = progress.enabled() && ProgressLine::IsTerminal(stdout);
    size_t shown = 0;
    if (csv) std::fputs(CsvHeader().c_str(), stdout);
    // Called one chart at a time, in the order given.
    const RunSummary summary = CheckCharts(targets, options, [&](const ChartCheck& chart) {
        if (results_on_terminal) progress.Clear();
        const std::string text = json ? ChartJsonLines(chart) : csv ? ChartCsvRows(chart) : ChartText(chart);
        std::fputs(text.c_str(), stdout);
        if (progress.enabled()) {
            // stdout is buffered apart from stderr, so the findings are pushed out before the
            // progress line is drawn again.
            std::fflush(stdout);
            // After 3 of 10 charts shown is 3, so the line gives chart 4 with 3 done and names
            // targets[3]. After the last chart that index would be past the end.
            if (++shown < targets.size())
                progress.Show(static_cast<long>(shown) + 1, static_cast<long>(shown), PrintableName(targets[shown].file));
        }
    });
    progress.Clear();
    // With --csv the summary goes to stderr, which leaves only the header and the rows on stdout.
    if (json)
        std::fputs(RunSummaryJson(summary).c_str(), stdout);
    else
        std::fputs(RunSummaryText(summary).c_str(), csv ? stderr : stdout);
    const bool failed = scan_failed || summary.errors > 0 || (c.args.Has("--strict") && summary.warnings > 0);
    return failed ? kExitFailed : kExitOk;
}

ORVIK_COMMAND(check, RunCheck)

ORVIK_COMMAND_HELP(check) {
    // Static because the caller gets a pointer into it. The next call assigns the string again, so
    // an earlier pointer should not be kept.
    static std::string help;
    help = CheckCodesHelp();
    return help.c_str();
}
