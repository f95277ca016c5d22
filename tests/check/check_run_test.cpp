// A run over many charts: the same findings on 1 and 8 threads, in the
// order given; the JSON lines parse and carry every field; the CSV rows
// have the header's columns.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "check/check_printers.h"
#include "check/check_run.h"
#include "check_fixtures.h"

namespace {

using namespace check_fixtures;

// Charts of several kinds of damage, and a path that is no file.
class ChartFolder {
public:
    // Writes twelve charts, each of the six kinds twice: kind k is in charts k and k + 6. The path
    // without a file goes in at position 5, which makes 13 targets and moves chart5 to position 6.
    // The tests below count on these numbers, so a kind added or moved here changes their expected
    // values.
    ChartFolder() {
        const std::vector<std::function<void(Fixture&)>> kinds = {
            [](Fixture&) {},
            [](Fixture& f) { f.sample.description.references[4].x += 6; },
            [](Fixture& f) { f.sample.description.palettes.erase("NGT"); },
            [](Fixture& f) {
                f.damage = [](std::string& b, const ChartLayout& l) {
                    std::fill_n(b.begin() + l.line_offsets[100], 2000, '\0');
                };
            },
            [](Fixture& f) { f.sample.description.extra_lines = {"XYZ/1", "KNP/SC=1"}; },
            [](Fixture& f) { std::swap(f.sample.description.coverage[1], f.sample.description.coverage[2]); },
        };
        for (size_t i = 0; i < 12; i++) {
            Fixture f = CleanFixture();
            // The remainder picks the kind: chart 3 and chart 9 both take kinds[3], the zeroed
            // lines.
            kinds[i % kinds.size()](f);
            m_files.push_back(std::make_unique<TempChartFile>(Build(f), "chart" + std::to_string(i) + ".CAP"));
            m_targets.push_back({wxString::FromUTF8(m_files.back()->path()), "chart" + std::to_string(i) + ".CAP"});
        }
        // Uses the directory of a real chart, so that only the file is absent and not the folder
        // too.
        m_targets.insert(m_targets.begin() + 5, CheckTarget{wxString::FromUTF8(m_files[0]->dir() + "/none.CAP"), "none.CAP"});
    }
    const std::vector<CheckTarget>& targets() const { return m_targets; }

private:
    // The targets hold only paths, so the file objects are kept here to live as long as the folder
    // does.
    std::vector<std::unique_ptr<TempChartFile>> m_files;
    std::vector<CheckTarget> m_targets;
};

// Collects the charts in the order the callback receives them, which is what the order test
// compares. The callback appends without a lock, so it relies on being called for one chart at a
// time. An empty `only` keeps the findings of all codes.
std::vector<ChartCheck> RunCheck(const std::vector<CheckTarget>& targets, int threads, RunSummary* summary = nullptr,
                            std::set<std::string> only = {}) {
    RunOptions options;
    options.threads = threads;
    options.only = std::move(only);
    std::vector<ChartCheck> out;
    const RunSummary s = CheckCharts(targets, options, [&](const ChartCheck& c) { out.push_back(c); });
    if (summary) *summary = s;
    return out;
}

TEST(CheckRun, OneAndEightThreadsGiveTheSameFindingsInTheOrderGiven) {
    ChartFolder folder;
    RunSummary one_summary, eight_summary;
    const std::vector<ChartCheck> one = RunCheck(folder.targets(), 1, &one_summary);
    const std::vector<ChartCheck> eight = RunCheck(folder.targets(), 8, &eight_summary);
    // The sizes are asserted before the loops, since a shorter result would otherwise be read past
    // its end.
    ASSERT_EQ(one.size(), folder.targets().size());
    ASSERT_EQ(eight.size(), one.size());
    for (size_t i = 0; i < one.size(); i++) {
        EXPECT_EQ(one[i].file, folder.targets()[i].file);
        EXPECT_EQ(eight[i].file, one[i].file);
        ASSERT_EQ(eight[i].findings.size(), one[i].findings.size()) << one[i].file;
        for (size_t k = 0; k < one[i].findings.size(); k++) {
            const Finding &a = one[i].findings[k], &b = eight[i].findings[k];
            EXPECT_EQ(a.code, b.code);
            EXPECT_EQ(a.message, b.message);
            EXPECT_EQ(a.header_line, b.header_line);
            EXPECT_EQ(a.raster_line, b.raster_line);
            EXPECT_EQ(a.reference_point, b.reference_point);
        }
    }
    // Twelve charts and the path without a file, which counts as a chart of the run.
    EXPECT_EQ(one_summary.charts, 13);
    EXPECT_EQ(one_summary.errors, eight_summary.errors);
    EXPECT_EQ(one_summary.warnings, eight_summary.warnings);
    // A chart falls into exactly one of the three groups: one with both errors and warnings
    // counted twice would push the sum above 13.
    EXPECT_EQ(one_summary.with_errors + one_summary.with_warnings + one_summary.clean, 13);
    // Errors: the missing file and the two charts with zeroed lines.
    EXPECT_EQ(one_summary.with_errors, 3);
    // A file that cannot be opened gives this one finding and nothing that would follow from an
    // empty header.
    EXPECT_EQ(one[5].findings.size(), 1u);
    EXPECT_EQ(one[5].findings[0].code, "file-unreadable");
}

TEST(CheckRun, OnlyKeepsTheCodesAskedFor) {
    ChartFolder folder;
    RunSummary summary;
    const std::vector<ChartCheck> run = RunCheck(folder.targets(), 4, &summary, {"line-pixels", "record-unknown"});
    size_t kept = 0;
    for (const ChartCheck& c : run)
        for (const Finding& f : c.findings) {
            EXPECT_TRUE(f.code == "line-pixels" || f.code == "record-unknown") << f.code;
            kept++;
        }
    // Charts 3 and 9 give line-pixels, charts 4 and 10 record-unknown. The many zeroed lines of a
    // chart thus come to a single finding.
    EXPECT_EQ(kept, 4u);  // two charts of each
    // The two unknown records. The summary counts after the filter, so the warnings of other codes
    // are not in it.
    EXPECT_EQ(summary.warnings, 2);
}

TEST(CheckRun, JsonLinesParseAndCarryEveryField) {
    ChartFolder folder;
    RunSummary summary;
    const std::vector<ChartCheck> run = RunCheck(folder.targets(), 2, &summary);
    std::string text;
    for (const ChartCheck& c : run) text += ChartJsonLines(c);
    // The texts are joined with nothing between them, so each must end its own last line;
    // otherwise two objects would share a line and the parse would throw.
    text += RunSummaryJson(summary);
    std::istringstream lines(text);
    std::string line;
    size_t findings = 0, charts = 0, runs = 0;
    bool some_header_text = false, some_raster_line = false, some_ref = false;
    while (std::getline(lines, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);  // throws on a line that is not JSON
        ASSERT_TRUE(j.is_object());
        // Findings carry no "summary" key; the other two kinds of line are told apart by its
        // value, "chart" or "run".
        if (!j.contains("summary")) {
            findings++;
            for (const char* key : {"file", "severity", "code", "message", "header_line", "header_text", "raster_line",
                                    "reference_point"})
                EXPECT_TRUE(j.contains(key)) << key << " in " << line;
            EXPECT_TRUE(j["severity"] == "error" || j["severity"] == "warning" || j["severity"] == "note");
            // Number and text of a header line come together or not at all.
            EXPECT_EQ(j["header_line"].is_null(), j["header_text"].is_null());
            some_header_text = some_header_text || j["header_text"].is_string();
            some_raster_line = some_raster_line || j["raster_line"].is_number_integer();
            some_ref = some_ref || j["reference_point"].is_number_integer();
        } else if (j["summary"] == "chart") {
            charts++;
            for (const char* key : {"file", "errors", "warnings", "notes", "width", "height", "lines_decoded",
                                    "error_factor", "seconds"})
                EXPECT_TRUE(j.contains(key)) << key;
        } else {
            runs++;
            EXPECT_EQ(j["summary"], "run");
            EXPECT_EQ(j["charts"], 13);
            EXPECT_EQ(j["errors"], summary.errors);
        }
    }
    size_t expected_findings = 0;
    for (const ChartCheck& c : run) expected_findings += c.findings.size();
    EXPECT_EQ(findings, expected_findings);
    EXPECT_EQ(charts, 13u);
    EXPECT_EQ(runs, 1u);
    // Fields that were null throughout would pass the checks above. The folder holds damage to
    // header, raster and reference points, so each kind of place must turn up at least once.
    EXPECT_TRUE(some_header_text && some_raster_line && some_ref);
}

TEST(CheckRun, JsonNumbersTakeTheProgramsOneRule) {
    // As every JSON output writes them: the shortest text that reads back
    // (of the float, for a value that is one), a whole number without ".0".
    ChartCheck c;
    c.file = "a.CAP";
    c.error_factor = 0;
    // Widened to double, the float 0.1 is 0.10000000149011612. The expected "0.1" shows that the
    // number is written as the float it came from.
    c.seconds = static_cast<float>(0.1);
    const std::string chart = ChartJsonLines(c);
    EXPECT_NE(chart.find("\"error_factor\":0,"), std::string::npos) << chart;
    EXPECT_NE(chart.find("\"seconds\":0.1}"), std::string::npos) << chart;
    c.error_factor = -1;  // not measured
    EXPECT_NE(ChartJsonLines(c).find("\"error_factor\":null,"), std::string::npos);
    RunSummary run;
    run.seconds = 2;
    EXPECT_NE(RunSummaryJson(run).find("\"seconds\":2,"), std::string::npos) << RunSummaryJson(run);
}

TEST(CheckRun, CsvRowsHaveTheHeadersColumns) {
    ChartFolder folder;
    const std::vector<ChartCheck> run = RunCheck(folder.targets(), 2);
    // Counts the commas outside quotes, plus one. A doubled quote inside a field flips the flag
    // twice and so changes nothing: a,"b,c",d gives 3.
    const auto columns = [](const std::string& row) {
        size_t n = 1;
        bool quoted = false;
        for (char c : row) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) n++;
        }
        return n;
    };
    const size_t header = columns(CsvHeader());
    size_t rows = 0;
    for (const ChartCheck& c : run) {
        std::istringstream in(ChartCsvRows(c));
        std::string row;
        // Splits at each newline, so a field holding a line break would come out as two rows with
        // wrong counts.
        while (std::getline(in, row)) {
            EXPECT_EQ(columns(row), header) << row;
            rows++;
        }
    }
    // Keeps the test from passing on empty output, where the loop would compare nothing.
    EXPECT_GT(rows, 10u);
}

TEST(CheckRun, ARasterBeyondTheLimitIsRefusedUnread) {
    // A header claiming 2,000,000 lines, and no raster to speak of.
    std::string bytes =
        "BSB/NA=Huge,RA=10,2000000\r\nKNP/SC=5000,GD=WGS 84,PR=MERCATOR\r\nRGB/1,0,0,0\r\n"
        "REF/1,0,0,50,1\r\nREF/2,9,0,50,1.001\r\nREF/3,0,9,49.999,1\r\n"
        "PLY/1,50,1\r\nPLY/2,50,1.001\r\nPLY/3,49.999,1.001\r\nPLY/4,49.999,1\r\n";
    // The explicit length 3 is needed because the second byte is zero: without it the string would
    // end after 0x1A. The 64 zeros are far less than an index for two million lines would take.
    bytes += std::string("\x1A\x00\x07", 3) + std::string(64, '\0');
    TempChartFile file(bytes);
    const ChartCheck c = CheckChart(wxString::FromUTF8(file.path()), "huge.CAP");
    bool limit = false;
    for (const Finding& f : c.findings) limit = limit || f.code == "size-limit";
    EXPECT_TRUE(limit);
    // Zero lines decoded shows that the limit is applied before the raster is read, not after a
    // failed attempt.
    EXPECT_EQ(c.lines_decoded, 0);
}

TEST(CheckRun, TextShowsEachFindingWithWhereItStands) {
    Fixture f = CleanFixture();
    f.sample.description.extra_lines = {"XYZ/1,2"};
    TempChartFile file(Build(f));
    const std::string text = ChartText(CheckChart(wxString::FromUTF8(file.path()), "chart.CAP"));
    EXPECT_NE(text.find("chart.CAP\n"), std::string::npos) << text;
    EXPECT_NE(text.find("warning  record-unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("> XYZ/1,2"), std::string::npos) << text;
    // The warning is the added record; the note is one the sound chart gives as well. The line
    // also pins the wording of the counts: "0 errors" but "1 warning".
    EXPECT_NE(text.find("0 errors, 1 warning, 1 note\n"), std::string::npos) << text;
}

TEST(CheckRun, ThreadCountFollowsTheSettingOrTheCpusAllowed) {
    EXPECT_EQ(CheckThreadCount("3"), 3);
    EXPECT_EQ(CheckThreadCount("1"), 1);
    EXPECT_GE(CheckThreadCount(nullptr), 1);
    // Text that is no number falls back to the count without a setting, held to 8: a count of 4
    // stays 4, and 12 becomes 8.
    EXPECT_EQ(CheckThreadCount("x"), CheckThreadCount(nullptr) > 8 ? 8 : CheckThreadCount(nullptr));
}

}  // namespace
