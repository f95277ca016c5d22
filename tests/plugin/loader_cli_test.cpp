// The loading program's command line as users meet it: exit statuses and
// one-line mistakes, help, scans of many charts in four formats with their
// summary, damaged lines found by --full, file names that are not UTF-8,
// positions in degrees and minutes, and Ctrl-C during a scan.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "georef/projections.h"
#include "support/temp_chart_file.h"
#include "support/text_pattern.h"
#include "writer/chart_writer.h"

namespace {

// Drives the built program as a separate process and compares its exit status, standard output and
// standard error with literal texts or patterns. Nearly every test makes its charts in temporary
// files first, runs the program through Orvik() and checks the OrvikRun it returns. WriterChart()
// supplies the healthy chart, and the texts expected later repeat its values (scale 25000, 120 x
// 80 pixels, 59 N 10.5 E), so a change there has to be followed through the tests. The interrupt
// test starts its own child instead, because it must act while the program is still running. A
// status of -1 means that the program did not end by itself or was not run.
struct OrvikRun {
    int status = -1;
    std::string out, err;
};

// Runs the program without a shell: each word is one argument.
OrvikRun Orvik(const std::vector<std::string>& words, const std::vector<std::string>& env = {}) {
    int out_pipe[2], err_pipe[2];
    OrvikRun r;
    // Without pipes nothing is started, and the default status of -1 fails any test that expects
    // an exit status.
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // Runs in the child, so the test's own environment stays as it was. putenv keeps the
        // pointer it is given, which holds here because the strings in env outlive the call to
        // execv. An entry such as "DISPLAY=" sets the variable to an empty value.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv = {const_cast<char*>(ORVIK_LOADER_PATH)};
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(ORVIK_LOADER_PATH, argv.data());
        // Reached only if execv fails. _exit leaves without the exit handlers and stdio buffers
        // copied from the test process, and 127 is a status no test here expects, so a program
        // that cannot be started shows up as a wrong status.
        _exit(127);
    }
    // The parent has to give up its write ends before reading: a pipe reports its end only when
    // every write end is closed, and the loop below would otherwise wait for ever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Both pipes read in turn until both end (outputs here are small).
    for (int fd : {out_pipe[0], err_pipe[0]}) {
        // Standard error stays in its pipe until standard output has ended, so whatever a test
        // makes the program write there has to fit in the pipe's buffer.
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) (fd == out_pipe[0] ? r.out : r.err).append(buffer, n);
        close(fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal has no exit status and is given -1, which keeps a crash apart
    // from the failures reported with status 1 or 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Counts newline characters, so a last line without its newline is not counted.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A 120 x 80 Mercator chart by the writer; layout tells where its parts lie.
std::string WriterChart(const std::string& name, orvik::writer::ChartLayout* layout = nullptr) {
    using namespace orvik::writer;
    ChartDescription d;
    d.name = name;
    d.number = "7";
    d.scale = 25000;
    d.projection = "MERCATOR";
    d.datum = "WGS 84";
    d.edition_date = "06/01/2019";
    // 0.02 pixels to a projected metre makes a pixel 50 m wide: pixel 119, 79 lies 119 / 0.02 =
    // 5950 m east and 79 / 0.02 = 3950 m south of pixel 0, 0. Rows run downwards and northings
    // upwards, hence the minus sign for y below.
    const double ppm = 0.02;
    double x0 = 0, y0 = 0;
    MercatorForward(59.0, 10.5, 0, 0, x0, y0);
    for (auto [px, py] : {std::pair{0, 0}, {119, 0}, {119, 79}, {0, 79}}) {
        double lat = 0, lon = 0;
        MercatorInverse(x0 + px / ppm, y0 - py / ppm, 0, 0, lat, lon);
        // The four corner pixels serve both as reference points and as the coverage outline, which
        // is why later tests expect four coverage points and find 59 N 10.5 E at pixel 0, 0.
        d.references.push_back({px, py, lat, lon});
        d.coverage.push_back({lat, lon});
    }
    // Two colours, counted as 2 in the palette listings. No component of either is zero, so a
    // black pixel in the output of bits cannot have come from the chart.
    d.palettes["RGB"] = {{1, 190, 220, 250}, {2, 240, 230, 190}};
    ChartImage image;
    image.width = 120;
    image.height = 80;
    // Index 1 everywhere, then index 2 in columns 0, 7, 14 and so on up to 119, so that rows are
    // not one single run and a shift of a column would change the pixels.
    image.indices.assign(120 * 80, 1);
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 120; x += 7) image.indices[y * 120 + x] = 2;
    WriteOptions options;
    options.depth = 3;
    const std::vector<uint8_t> bytes = BuildChartBytes(d, image, options, nullptr, layout);
    return std::string(bytes.begin(), bytes.end());
}

// The same chart whose last line cannot be read: its index entry points
// past the lines, which only decoding notices.
std::string ChartWithBadLastLine() {
    orvik::writer::ChartLayout layout;
    std::string bytes = WriterChart("Broken Line", &layout);
    // Index entries are four bytes each, so with 80 lines the last one starts 4 * 79 = 316 bytes
    // into the index. The other 79 entries stay as written, and exactly one line is damaged.
    const size_t entry = static_cast<size_t>(layout.index_offset) + 4 * (layout.line_offsets.size() - 1);
    // One byte into the index itself: still within the file, but behind the data of the last line.
    const uint32_t past = static_cast<uint32_t>(layout.index_offset + 1);
    // Entries are stored with the high byte first: i = 0 takes bits 24 to 31 and i = 3 the lowest
    // eight, so 0x1234 is written as 00 00 12 34.
    for (int i = 0; i < 4; i++) bytes[entry + i] = static_cast<char>(past >> (24 - 8 * i));
    return bytes;
}

TEST(LoaderCommandLine, ExitStatusesAndOneLineMistakes) {
    TempChartFile good(WriterChart("Good Bay"), "good.CAP");
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* err;  // the whole of standard error, as a pattern
    };
    // An empty pattern demands an empty standard error. The sizes 8193 and 4097 are one above
    // their limits, and 91 and -361 lie just outside the range of positions. A missing chart named
    // alone is a one-line error, but beside another chart it belongs to a scan: the status is
    // still 1 and standard error stays empty.
    const Case cases[] = {
        {{"--version"}, 0, ""},
        {{"frob"}, 2, "orvik: unknown command frob \\(see orvik --help\\)\n"},
        {{"info", "--frob", "x"}, 2, "orvik: unknown option --frob \\(see orvik info --help\\)\n"},
        {{"render", "--pixel", "1,2"}, 2, "orvik: render takes no --pixel \\(see orvik render --help\\)\n"},
        {{"info"}, 2, "orvik: info takes CHART or DIR \\(see orvik info --help\\)\n"},
        {{"info", "--json", "--csv", good.path()}, 2, "orvik: give one of --json, --geojson and --csv .*\n"},
        {{"info", "--size"}, 2, "orvik: --size needs a value \\(see orvik info --help\\)\n"},
        {{"--quiet", "--verbose", "plugin"}, 2, "orvik: give --quiet or --verbose, not both .*\n"},
        {{"render", good.path(), "--size", "8193x10"}, 2, "orvik: --size takes WxH, each from 1 to 8192\n"},
        {{"thumb", good.path(), "--size", "10x4097"}, 2, "orvik: --size takes WxH, each from 1 to 4096\n"},
        {{"locate", good.path(), "91", "10"}, 2, "orvik: no such position .*: 91 10\n"},
        {{"locate", good.path(), "10", "-361"}, 2, "orvik: no such position .*: 10 -361\n"},
        {{"locate", good.path(), "north", "-1"}, 2, "orvik: not a position .*: north -1\n"},
        {{"info", good.path() + ".missing"}, 1, "orvik: no such file: .*good.CAP.missing\n"},
        {{"info", good.path()}, 0, ""},
        {{"info", good.path(), good.path() + ".missing"}, 1, ""},
    };
    for (const Case& c : cases) {
        // The joined words only label a failure; the program gets them as separate arguments.
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        const OrvikRun r = Orvik(c.words);
        EXPECT_EQ(r.status, c.status) << joined << r.err;
        EXPECT_TRUE(text_pattern::Matches(r.err, c.err)) << joined << "\n" << r.err;
    }
    // The table checks status and standard error only, so the version text on standard output
    // needs a run of its own.
    EXPECT_TRUE(text_pattern::Matches(Orvik({"--version"}).out, "orvik [0-9]+\\.[0-9]+\n"));

    // No display: the toolkit's start says so, and the viewer with it.
    const OrvikRun view = Orvik({"view", good.path()}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(view.status, 1);
    EXPECT_EQ(view.err, "orvik: orvik view needs a display (run it under xvfb-run -a for scripts)\n");
}

TEST(LoaderCommandLine, EveryCommandHasItsOwnHelp) {
    for (const char* command : {"info", "check", "locate", "render", "thumb", "bits", "plugin", "view"}) {
        const OrvikRun r = Orvik({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        // rfind with position 0 can match only at the very start, so this tests for a prefix: the
        // help must open with the usage line of that same command.
        EXPECT_EQ(r.out.rfind(std::string("usage: orvik ") + command, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const OrvikRun all = Orvik({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("  orvik locate [--json] CHART LAT LON\n"), std::string::npos) << all.out;
}

TEST(LoaderCommandLine, FailedOpenIsOneLineWithTheFailureNotAWarning) {
    // The header warns about its projection, then ends without the
    // terminator: the warning is not why it failed.
    TempChartFile chart("BSB/NA=X,RA=10,10\r\nKNP/SC=1,PR=WEIRD\r\nPLY/1,1,1\r\nPLY/2,1,2\r\nPLY/3,2,2\r\n");
    const std::string kCutShort =
        ": the header is cut short: it stops before its end mark (the byte 0x1A), so the file is incomplete\n";
    for (const char* mode : {"", "--quiet"}) {
        std::vector<std::string> words = {"info", chart.path()};
        // The default case adds no word at all, since an empty string would reach the program as
        // an argument of its own.
        if (*mode) words.insert(words.begin(), mode);
        const OrvikRun r = Orvik(words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "orvik: not a usable chart file: " + chart.path() + kCutShort) << mode;
    }
    const OrvikRun verbose = Orvik({"--verbose", "info", chart.path()});
    EXPECT_NE(verbose.err.find("Chart projection is UNKNOWN"), std::string::npos) << verbose.err;
    // Log messages come first with --verbose. Taking the text from the last "orvik: " to the end
    // demands that the failure is the same line as without the option and that nothing follows it.
    EXPECT_EQ(verbose.err.substr(verbose.err.rfind("orvik: ")), "orvik: not a usable chart file: " + chart.path() + kCutShort);
}

// A folder of two good charts (one named in ISO-8859-1) and a damaged one.
class ScanFolder : public ::testing::Test {
protected:
    void SetUp() override {
        Add("a.CAP", WriterChart("Alpha \"Inner\""));
        // The literal is split because a hex escape takes every hex digit that follows: the "be"
        // of "benhavn" would otherwise become part of \xF8.
        Add("K\xF8" "benhavn.cap", WriterChart("Bravo"));
        // The header has its end mark but only one PLY point, so the open fails for the number of
        // points and not for a cut header.
        Add("c.CAP", "BSB/RA=10,10\r\nPLY/1,1,1\r\n\x1a");
    }
    void TearDown() override {
        // The files go here, while m_dir still exists; its own clean-up runs later, when the
        // fixture is destroyed.
        for (const std::string& p : m_files) std::remove(p.c_str());
    }
    void Add(const std::string& name, const std::string& bytes) {
        // The order of the Add calls is the index in m_files: 0 is a.CAP, 1 the ISO-8859-1 name, 2
        // the damaged chart. Tests use these numbers, so new files belong at the end.
        m_files.push_back(m_dir.dir() + "/" + name);
        FILE* f = std::fopen(m_files.back().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Supplies the folder. Its own file is no chart by its extension, and the totals of three
    // charts rely on the scan passing over it.
    TempChartFile m_dir{"", "placeholder.txt"};
    std::vector<std::string> m_files;
};

TEST_F(ScanFolder, TextLinesAndTotalsInAnyLocale) {
    for (const char* lang : {"LANG=C.UTF-8", "LANG=C"}) {
        // LC_ALL outranks LANG, so it is emptied, which counts as unset; a value from the caller's
        // environment would otherwise decide the locale in both rounds.
        const OrvikRun r = Orvik({"info", m_dir.dir()}, {lang, "LC_ALL="});
        EXPECT_EQ(r.status, 1) << lang;
        // The expected text holds a backslash, x, F and 8 as four plain characters: a byte that is
        // not UTF-8 is printed as its escape, whichever the locale.
        EXPECT_NE(r.out.find("ok      " + m_dir.dir() + "/K\\xF8benhavn.cap  Bravo  1:25000  120x80\n"), std::string::npos)
            << lang << r.out;
        EXPECT_NE(r.out.find("failed  " + m_dir.dir() + "/c.CAP  Chart File contains less than 3 PLY points"),
                  std::string::npos) << r.out;
        EXPECT_TRUE(text_pattern::Contains(r.out, "\n3 charts: 2 opened, 1 failed, scales 1:25000 to 1:25000, "
                                                  "editions 2019-06-01 to 2019-06-01, [0-9.]+ s\n$"))
            << r.out;
        EXPECT_EQ(r.err, "") << lang;
    }
    // The plug-in's own messages name the file the same way.
    const OrvikRun verbose = Orvik({"--verbose", "info", m_files[1]});
    EXPECT_NE(verbose.err.find("Closing chart " + m_dir.dir() + "/K\\xF8benhavn.cap\n"), std::string::npos)
        << verbose.err;
    // Several charts named one by one are a scan too.
    const OrvikRun two = Orvik({"info", m_files[0], m_files[1]});
    EXPECT_EQ(two.status, 0);
    EXPECT_NE(two.out.find("2 charts: 2 opened, 0 failed"), std::string::npos) << two.out;
}

TEST_F(ScanFolder, JsonLinesEndWithASummary) {
    const OrvikRun r = Orvik({"info", "--json", m_dir.dir()});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines;
    for (size_t from = 0, nl; (nl = r.out.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(r.out.substr(from, nl - from));
    // Three charts and the summary. The lines are checked by position, which relies on names
    // sorted by byte value: 'K' (0x4B) comes before 'a' (0x61) and 'c' (0x63).
    ASSERT_EQ(lines.size(), 4u) << r.out;
    for (const std::string& line : lines) EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
    // The name printed, then its bytes (base64 of the ISO-8859-1 name).
    EXPECT_NE(lines[0].find("\"file\": \"" + m_dir.dir() + "/K\\\\xF8benhavn.cap\", \"file_bytes\": \""),
              std::string::npos) << lines[0];
    // Base64 turns three bytes into four characters, so F8 62 65 reads "+GJl" only where F8 begins
    // a group of three. What is encoded ahead of it must therefore be a multiple of three bytes
    // long, and the length of the folder's path counts. The twelve bytes from F8 to the end of
    // ".cap" fill four groups, hence no padding.
    EXPECT_NE(lines[0].find("+GJlbmhhdm4uY2Fw\", \"status\": \"ok\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"palettes\": {\"RGB\": 2}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"name\": \"Alpha \\\"Inner\\\"\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"status\": \"failed\", \"reason\": \"Chart File contains less than 3 PLY points"),
              std::string::npos) << lines[2];
    EXPECT_TRUE(text_pattern::Matches(lines[3], "\\{\"summary\": true, \"charts\": 3, \"opened\": 2, \"failed\": 1, "
                                                      "\"scale_min\": 25000, \"scale_max\": 25000, \"oldest_edition\": "
                                                      "\"2019-06-01\", \"newest_edition\": \"2019-06-01\", \"seconds\": "
                                                      "[0-9.e-]+, \"interrupted\": false\\}"))
        << lines[3];
}

TEST_F(ScanFolder, CsvWithQuotedFieldsAndTheSummaryApart) {
    const OrvikRun r = Orvik({"info", "--csv", m_dir.dir()});
    EXPECT_EQ(r.status, 1);
    // The column header and three charts. The summary goes to standard error in this format, so
    // that standard output holds nothing but table rows.
    EXPECT_EQ(Lines(r.out), 4) << r.out;
    EXPECT_EQ(r.out.rfind("file,status,reason,name,number,scale,edition_date,width,height,south,west,north,east,", 0), 0u);
    // A quotation mark inside a quoted field is doubled, and the empty field after "ok" is the
    // reason, which only a failed chart has.
    EXPECT_NE(r.out.find(m_dir.dir() + "/a.CAP,ok,,\"Alpha \"\"Inner\"\"\",7,25000,2019-06-01,120,80,"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(m_dir.dir() + "/c.CAP,failed,Chart File contains less than 3 PLY points: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("3 charts: 2 opened, 1 failed"), std::string::npos) << r.err;
}

TEST_F(ScanFolder, GeoJsonThatOgrinfoReads) {
    const OrvikRun r = Orvik({"info", "--geojson", m_dir.dir()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("{\"type\": \"FeatureCollection\", \"features\": [", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"summary\": {\"summary\": true, \"charts\": 3"), std::string::npos) << r.out;
    // Only the reading back needs ogrinfo. The checks above have already run by the time the test
    // is skipped, and TearDown still removes the files.
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is missing (gdal-bin)";
    const std::string file = m_dir.dir() + "/scan.geojson";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(r.out.data(), 1, r.out.size(), f);
    std::fclose(f);
    // Written after the scan, so it cannot appear in the results, and listed here so that TearDown
    // removes it with the charts.
    m_files.push_back(file);
    const std::string command = "ogrinfo -ro -al -q '" + file + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string read_back;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) read_back.append(buffer, n);
    // pclose returns the raw wait status, and zero means a normal exit with status 0.
    EXPECT_EQ(pclose(p), 0) << read_back;
    EXPECT_EQ(read_back.find("ERROR"), std::string::npos) << read_back;
    // GeoJSON gives longitude before latitude, so the outline starts with 10.5. The latitude of
    // that corner, 59 in WriterChart(), is expected back just below 59 after its way through the
    // projection.
    for (const char* expected : {"name (String) = Alpha \"Inner\"", "scale (Integer) = 25000",
                                 "edition_date (Date) = 2019/06/01", "POLYGON ((10.5 58.99999", "status (String) = failed"})
        EXPECT_NE(read_back.find(expected), std::string::npos) << expected << "\n" << read_back;
}

TEST(LoaderCommandLine, FullDecodesEveryLineAndFindsADamagedOne) {
    TempChartFile broken(ChartWithBadLastLine(), "broken.CAP");
    // The header is whole: a header-only scan finds nothing.
    EXPECT_EQ(Orvik({"info", broken.path()}).status, 0);
    const OrvikRun full = Orvik({"info", "--full", broken.path()});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("Lines:                1 / 80 lines do not decode\n"), std::string::npos) << full.out;
    // Naming the folder instead of the file makes this a scan, where the damage must appear as a
    // count in the chart's JSON line.
    const OrvikRun scan = Orvik({"info", "--full", "--json", broken.dir()});
    EXPECT_EQ(scan.status, 1);
    EXPECT_NE(scan.out.find("\"undecodable_lines\": 1"), std::string::npos) << scan.out;

    TempChartFile good(WriterChart("Good Bay"));
    const OrvikRun whole = Orvik({"info", "--full", good.path()});
    EXPECT_EQ(whole.status, 0);
    EXPECT_NE(whole.out.find("Lines:                80 lines, all decode\n"), std::string::npos) << whole.out;
    for (const char* label : {"Reference point:      1: pixel 0, 0 at 59.000000 10.500000  (59\xC2\xB0 00.000' N  10\xC2\xB0 30.000' E)",
                              "Palettes:             RGB (2)", "North-west corner:    59.0", "Coverage:             4: "})
        EXPECT_NE(whole.out.find(label), std::string::npos) << label << "\n" << whole.out;
}

TEST(LoaderCommandLine, CheckExitsByWhatItFindsAndNamesEachFinding) {
    // The writer chart has no dusk or night palette: warnings only.
    TempChartFile good(WriterChart("Good Bay"), "good.CAP");
    TempChartFile broken(ChartWithBadLastLine(), "broken.CAP");
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* out;  // a pattern the whole of standard output must match
    };
    const Case cases[] = {
        {{"check", good.path()}, 0, "(.|\n)*warning  palette-scheme-missing (.|\n)*1 chart: 0 with errors, 1 with warnings(.|\n)*"},
        {{"check", "--strict", good.path()}, 1, "(.|\n)*palette-scheme-missing(.|\n)*"},
        {{"check", broken.path()}, 1, "(.|\n)*error    line-unreadable          raster line 79: 1 line cannot be read: 79\n(.|\n)*"},
        {{"check", "--only", "ref-residuals", good.path(), broken.path()}, 0,
         "[^\n]*good.CAP\n  note     ref-residuals [^\n]*\n[^\n]*\n  0 errors, 0 warnings, 1 note\n"
         "[^\n]*broken.CAP\n  note     ref-residuals [^\n]*\n[^\n]*\n  0 errors, 0 warnings, 1 note\n"
         "2 charts: 0 with errors, 0 with warnings, 2 clean; [^\n]*\n"},
        {{"check", "--csv", "--only", "line-unreadable", broken.path()}, 1,
         "file,severity,code,message,header_line,header_text,raster_line,reference_point\n"
         "[^,]*broken.CAP,error,line-unreadable,1 line cannot be read: 79,,,79,\n"},
        {{"check", "--json", "--csv", good.path()}, 2, ""},
        {{"check", "--only", "frob", good.path()}, 2, ""},
        {{"check"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        const OrvikRun r = Orvik(c.words);
        EXPECT_EQ(r.status, c.status) << joined << r.err;
        EXPECT_TRUE(text_pattern::Matches(r.out, c.out)) << joined << "\n" << r.out;
    }
    // The table looks only at standard output, which is empty for mistakes, so the message for an
    // unknown code is checked here.
    EXPECT_EQ(Orvik({"check", "--only", "frob", good.path()}).err,
              "orvik: unknown code frob (see orvik check --help)\n");
    // A folder, on one thread and on eight: the same output but the times.
    auto without_times = [](std::string text) {
        // The elapsed seconds are the one part allowed to differ between two runs; the class
        // includes e and the minus sign for values printed with an exponent.
        return text_pattern::ReplaceAll(text, "\"seconds\":[0-9.e-]+", "");
    };
    // Two folders with a chart each give several threads something to share out, and the order of
    // the results must not depend on which of them finishes first.
    const OrvikRun one = Orvik({"check", "--json", good.dir(), broken.dir()}, {"ORVIK_THREADS=1"});
    const OrvikRun eight = Orvik({"check", "--json", good.dir(), broken.dir()}, {"ORVIK_THREADS=8"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(without_times(one.out), without_times(eight.out));
    EXPECT_NE(Orvik({"check", "--help"}).out.find("  line-pixels (error): "), std::string::npos);
}

TEST(LoaderCommandLine, LocateTakesDegreesAndMinutesAndPrintsBothForms) {
    TempChartFile chart(WriterChart("Good Bay"));
    // The degree sign is the two bytes C2 B0 in UTF-8. The literal ends after B0 because the
    // digits 3 and 0 would otherwise be read as part of the hex escape.
    const OrvikRun r = Orvik({"locate", chart.path(), "59 00.0 N", "10\xC2\xB0" "30.0'E"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The position is that of pixel 0, 0, and rounding may leave the result on either side of
    // zero, so the pattern takes an optional minus sign and less than a tenth of a pixel.
    EXPECT_TRUE(text_pattern::Contains(r.out, "^59\\.000000000 10\\.500000000 \\(59\xC2\xB0 00\\.000' N  10\xC2\xB0 "
                                                    "30\\.000' E\\) -> pixel -?0\\.0[0-9]* -?0\\.0[0-9]* \\(inside the chart\\)\n"))
        << r.out;
    // The way back may land just short of 10.5 degrees, so 10.499 with 29.9 minutes is accepted as
    // well as 10.500 with 30.0.
    const OrvikRun back = Orvik({"locate", chart.path(), "--pixel", "0,0"});
    EXPECT_TRUE(text_pattern::Contains(back.out, "^pixel 0 0 -> 59\\.000[0-9]+ 10\\.(499|500)[0-9]+ \\(59\xC2\xB0 00\\.0[0-9]{2}' N  10\xC2\xB0 (29\\.9|30\\.0)"))
        << back.out;
}

TEST(LoaderCommandLine, AThumbnailSmallerThanAskedSaysSo) {
    TempChartFile chart(WriterChart("Good Bay"));
    const std::string png = chart.dir() + "/thumb.png";
    // 120 x 80 pixels: a thumbnail never magnifies the chart.
    const OrvikRun small = Orvik({"thumb", chart.path(), "--size", "400x300", "-o", png});
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_NE(small.out.find(" (smaller than the 400 x 300 asked: the chart keeps its shape)\n"), std::string::npos)
        << small.out;
    const OrvikRun fits = Orvik({"thumb", chart.path(), "--size", "60x40", "-o", png});
    EXPECT_EQ(fits.out.find("smaller"), std::string::npos) << fits.out;
    std::remove(png.c_str());
}

// A thumbnail takes whole steps of the chart's pixels: one of a shape other
// than the request's comes out larger in one direction, and says so.
TEST(LoaderCommandLine, AThumbnailLargerThanAskedSaysSoAndBitsStepIsSparse) {
    TempChartFile chart(WriterChart("Good Bay"));
    const std::string png = chart.dir() + "/thumb.png";
    // 120 x 80 for 50 x 50: 2 a step (the 1.6 of the height rounds down).
    const OrvikRun large = Orvik({"thumb", chart.path(), "--size", "50x50", "-o", png});
    EXPECT_EQ(large.status, 0) << large.err;
    EXPECT_NE(large.out.find(": 60 x 40 thumbnail (larger than the 50 x 50 asked: the chart keeps its shape and is "
                             "reduced by whole steps, 1 pixel in 2)\n"),
              std::string::npos)
        << large.out;
    // 120 / 100 = 1.2 and 80 / 100 = 0.8: neither reaches a step of 2, so the chart comes out
    // whole and is larger than asked in width only.
    const OrvikRun whole = Orvik({"thumb", chart.path(), "--size", "100x100", "-o", png, "--force"});
    EXPECT_NE(whole.out.find(": 120 x 80 thumbnail (larger than the 100 x 100 asked: the chart keeps its shape and is "
                             "not reduced)\n"),
              std::string::npos)
        << whole.out;
    std::remove(png.c_str());

    // --step 2: every second row and column at its own place, and the last
    // column of those rows (the host's sub-sampling), the others black; the
    // line says so.
    const std::string raw = chart.dir() + "/bits.bgr";
    // A window 14 pixels wide and 4 high at three bytes a pixel is 168 bytes, which fits the
    // 256-byte buffers below. The even width matters: its last column, 13, is odd and not on the
    // grid of step 2.
    const OrvikRun full = Orvik({"bits", chart.path(), "--rect", "0,0,14,4", "--raw", "-o", raw});
    std::string dense;
    {
        FILE* f = std::fopen(raw.c_str(), "rb");
        char buffer[256];
        // A file that cannot be opened gives an empty string, which the size check further down
        // reports.
        dense.assign(buffer, f ? std::fread(buffer, 1, sizeof buffer, f) : 0);
        if (f) std::fclose(f);
    }
    // Writes over the same file, so the full picture has to be in memory by now.
    const OrvikRun step = Orvik({"bits", chart.path(), "--rect", "0,0,14,4", "--step", "2", "--raw", "-o", raw, "--force"});
    EXPECT_NE(step.out.find("(step 2: one row and one column in 2 written, with the last column, the pixels between "
                            "them black)"),
              std::string::npos)
        << step.out;
    std::string sparse;
    {
        FILE* f = std::fopen(raw.c_str(), "rb");
        char buffer[256];
        sparse.assign(buffer, f ? std::fread(buffer, 1, sizeof buffer, f) : 0);
        if (f) std::fclose(f);
    }
    // These must be ASSERTs: the loop below cuts three bytes at computed positions, and substr
    // throws when the position lies beyond the end.
    ASSERT_EQ(dense.size(), 14u * 4 * 3);
    ASSERT_EQ(sparse.size(), dense.size());
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 14; x++) {
            const size_t at = 3 * (static_cast<size_t>(y) * 14 + x);
            const std::string got = sparse.substr(at, 3);
            // Rows 0 and 2 carry pixels in columns 0, 2, 4 and so on to 12, and in 13 as the last:
            // 8 in each row, 16 of 56 in all. Column 7 differs in colour from its neighbours in
            // the full picture but is skipped here and must be black.
            if (y % 2 == 0 && (x % 2 == 0 || x == 13)) EXPECT_EQ(got, dense.substr(at, 3)) << x << "," << y;
            else EXPECT_EQ(got, std::string(3, '\0')) << x << "," << y;
        }
    std::remove(raw.c_str());
}

// Each failure says what it is and what to do, in one line.
TEST(LoaderCommandLine, MessagesSayWhatIsWrongAndWhatToDo) {
    const std::string good = WriterChart("Good Bay");
    TempChartFile folder(good, "good.CAP");
    TempChartFile empty("", "empty.CAP");
    TempChartFile text("Einkaufsliste: Brot, Milch\n", "list.CAP");
    // The length is passed because the bytes contain zeros, at which a plain C string would end;
    // the ZIP sample below needs it for the same reason.
    TempChartFile png(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "picture.CAP");
    TempChartFile zip(std::string("PK\x03\x04\x14\0\0\0", 8), "charts.CAP");
    // The first 200 bytes end within the header text, before the end mark 0x1A.
    TempChartFile cut_header(good.substr(0, 200), "cut-header.CAP");
    // The line index at the file's end cut off.
    TempChartFile cut_index(good.substr(0, good.size() - 100), "cut-index.CAP");
    // Here err is a std::string, not a const char* as in the tables above, because most patterns
    // are joined with the common prefix when the table is built and the table has to own the
    // result.
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;  // the whole of standard error, as a pattern
    };
    const std::string w = "orvik: not a usable chart file: ";
    const Case cases[] = {
        {{"info", empty.path()}, 1, w + ".*empty.CAP: the file is empty\n"},
        {{"info", text.path()}, 1, w + ".*list.CAP: no chart header: the file has no BSB records .*\n"},
        {{"info", png.path()}, 1, w + ".*picture.CAP: a PNG image, not a BSB chart\n"},
        {{"info", zip.path()}, 1, w + ".*charts.CAP: a ZIP archive: unpack it and open the .CAP file inside\n"},
        {{"info", cut_header.path()}, 1, w + ".*cut-header.CAP: the header is cut short: it stops before its end mark .*\n"},
        {{"info", "--full", cut_index.path()}, 1,
         "orvik: Chart File corrupt in PostInit\\(\\) on chart .*cut-index.CAP: the raster's line index is missing or "
         "points past the end of the file: the file is cut short or damaged \\(copy it again from its source\\)\n"},
        {{"locate", folder.dir(), "58.9", "10.5"}, 1,
         "orvik: .* is a folder, not a chart file \\(info and check search folders for charts\\)\n"},
        {{"render", folder.path(), "-o", folder.dir() + "/missing/view.png"}, 1, "orvik: cannot write .*view.png: .*\n"},
        // A view beside the chart is drawn all the same (exit 0), with a note.
        {{"render", folder.path(), "--lat", "60", "--lon", "12", "-o", folder.dir() + "/beside.png"}, 0,
         "orvik: note: the view centred at 60° 00.000' N  12° 00.000' E shows nothing of the chart, which lies "
         "within latitude .*\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& word : c.words) joined += word + " ";
        const OrvikRun r = Orvik(c.words);
        EXPECT_EQ(r.status, c.status) << joined << r.err;
        EXPECT_TRUE(text_pattern::Matches(r.err, c.err)) << joined << "\n" << r.err;
    }
    std::remove((folder.dir() + "/beside.png").c_str());
    // The folder's own missing sub-folder: the system's reason in the line.
    const OrvikRun missing = Orvik({"thumb", folder.path(), "-o", folder.dir() + "/missing/t.png"});
    // This is the system's text for ENOENT; the folder "missing" is never created by the test.
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
}

TEST(LoaderCommandLine, InterruptedScanPrintsTheSummaryOfWhatWasScanned) {
    TempChartFile first(WriterChart("Many"), "0000.CAP");
    const std::string bytes = WriterChart("Many");
    std::vector<std::string> files;
    // Starts at 1 because 0000.CAP exists already. Together 3000 charts, each fully decoded,
    // should keep the scan busy long enough for the signal to arrive in its middle.
    for (int i = 1; i < 3000; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.CAP", i);
        files.push_back(first.dir() + name);
        FILE* f = std::fopen(files.back().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    int out_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        // Standard error is left as it is and not captured. The closing null pointer needs its
        // cast because execl takes a variable argument list and the compiler cannot convert it by
        // itself.
        execl(ORVIK_LOADER_PATH, ORVIK_LOADER_PATH, "info", "--full", first.dir().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out_pipe[1]);
    std::string out;
    char buffer[4096];
    bool sent = false;
    for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, n);
        // Once a few charts are done: as a user pressing Ctrl-C.
        if (!sent && Lines(out) >= 5) {
            kill(pid, SIGINT);
            sent = true;
        }
    }
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Removed before the first ASSERT that looks at the result, so that a failure does not leave
    // 2999 files behind.
    for (const std::string& f : files) std::remove(f.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal, not ended by the scan";
    // 130 is 128 + 2, the value shells use for a program ended by SIGINT. Here the program must
    // return it by itself, as the check above rules out death by the signal.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::vector<std::string> m;
    // The back-reference \1 demands that the number opened equals the number of charts counted,
    // and the $ that nothing follows the summary. The first group is then read from m[1].
    ASSERT_TRUE(text_pattern::Contains(out, "\n([0-9]+) charts: \\1 opened, 0 failed, .* \\(interrupted\\)\n$", &m))
        << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    const int scanned = std::stoi(m[1]);
    EXPECT_LT(scanned, 3000);
    // One line for each chart counted plus the summary: with 12 charts scanned, 13 lines.
    EXPECT_EQ(Lines(out), scanned + 1);  // every chart it counted is listed, each whole
}

}  // namespace
