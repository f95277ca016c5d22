// The loading program, run as a user runs it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_chart_file.h"

namespace {

// Runs the loader program as a child process through the shell and judges it by its exit code and
// the text it prints. RunOrvik does the running and returns both output streams joined by a marker
// line. The tests feed it temporary chart files: kHeader with a three-byte tail where header
// values are enough, and MercatorChartBytes where a picture and exact reference points are needed.
// The exit codes form a contract: 0 for success, 1 for a chart or path that fails, 2 for a wrong
// command line. The render test also reads the written PNG back and compares it pixel by pixel.
struct RunResult {
    int status = -1;
    std::string out;  // standard output and standard error, in that order
};

RunResult RunOrvik(const std::string& arguments) {
    // Tests run in parallel: each run keeps its standard error apart.
    char err_path[] = "/tmp/orvik-loader-err-XXXXXX";
    // mkstemp writes the unique name into the array itself, so it must be writable and not a
    // literal. The descriptor is closed at once because the shell opens the file again by name.
    const int fd = mkstemp(err_path);
    if (fd >= 0) close(fd);
    // The arguments go to the shell as they stand, so callers must quote paths and supply their
    // own spaces between words.
    const std::string command = std::string(ORVIK_LOADER_PATH) + " " + arguments + " 2>" + err_path;
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed popen leaves the status at -1, which matches none of the exit codes the tests
    // expect.
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    // The pipe is read to its end first, so the child cannot block on a full pipe. pclose then
    // waits for it to exit, and so the error file is complete before it is read below.
    const int status = pclose(pipe);
    // An end by signal carries no exit code and becomes -1, apart from the real codes 0, 1 and 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* err = std::fopen(err_path, "rb");
    if (err) {
        // The marker is added even when nothing was written to standard error. Tests can therefore
        // search from it for errors alone, or compare everything after it with nothing.
        r.out += "\n--stderr--\n";
        while ((n = fread(buffer, 1, sizeof buffer, err)) > 0) r.out.append(buffer, n);
        std::fclose(err);
    }
    std::remove(err_path);
    return r;
}

// Single quotes keep spaces and shell characters literal. The path itself must not hold a single
// quote, which would end the quoting.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// The values are chosen to be recognisable in the output: 320 by 200 pixels, scale 50000, and four
// PLY corners spanning latitude 50.5 to 51.0 and longitude -1.5 to -1.0. The edition 06/01/2019 is
// month first, since it is expected back as 2019-06-01. Tests append the closing bytes themselves.
const std::string kHeader =
    "BSB/NA=Loader Bay,NU=77,RA=320,200\r\n"
    "KNP/SC=50000,GD=WGS84,PR=MERCATOR,UN=FATHOMS,SD=MLWS,SK=1.5\r\n"
    "CED/SE=3,ED=06/01/2019\r\n"
    "REF/1,0,0,51.0,-1.5\r\nREF/2,319,199,50.5,-1.0\r\n"
    "PLY/1,51.0,-1.5\r\nPLY/2,51.0,-1.0\r\nPLY/3,50.5,-1.0\r\nPLY/4,50.5,-1.5\r\n"
    "RGB/1,10,20,30\r\n";

TEST(Loader, InfoPrintsTheHeaderAttributes) {
    // The length 3 is given because the tail holds a zero byte; without it the string would stop
    // after the first byte. No picture data follows, so info must manage with the header.
    TempChartFile chart(kHeader + std::string("\x1a\x00\x04", 3));
    RunResult r = RunOrvik("info " + Quote(chart.path()));
    EXPECT_EQ(r.status, 0) << r.out;
    // Spacing is part of each expected text, so a change in the column layout fails here too. The
    // publication date is the year alone, although the header's only date is the edition.
    for (const char* expected :
         {"Name:                 Loader Bay", "Number:               77", "Scale:                1:50000",
          "Skew:                 1.5", "Projection:           Mercator (1)", "Depth units:          FATHOMS",
          "Soundings datum:      MLWS", "Edition date:         2019-06-01", "Publication date:     2019",
          "Size:                 320 x 200 pixels", "Extent:               lat 50.500000 to 51.000000, lon -1.500000 to -1.000000",
          "Coverage points:      4"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

TEST(Loader, InfoJsonHoldsTheSameAttributes) {
    TempChartFile chart(kHeader + std::string("\x1a\x00\x04", 3));
    RunResult r = RunOrvik("info --json " + Quote(chart.path()));
    EXPECT_EQ(r.status, 0) << r.out;
    // Numbers appear without trailing zeros: the corner 51.0 is expected as 51, and -1.0 as -1.
    for (const char* expected : {"\"name\": \"Loader Bay\"", "\"scale\": 50000", "\"width\": 320",
                                 "\"extent\": {\"south\": 50.5, \"west\": -1.5, \"north\": 51, \"east\": -1}",
                                 "\"coverage_points\": 4"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

TEST(Loader, FailedOpenExitsNonZeroWithOneReason) {
    struct Case {
        std::string bytes;
        std::string reason;
    };
    // Each reason ends in a colon and a space because the chart's path must follow it directly;
    // both are searched for as one string. The first case has a single PLY point, below the three
    // that are needed.
    const Case cases[] = {
        // The plug-in's own message, when it logs one.
        {"BSB/RA=10,10\r\nPLY/1,1,1\r\n\x1a", "Chart File contains less than 3 PLY points: "},
        // Nothing logged: the program says what it can.
        {"no header at all", "not a usable chart file: "},
    };
    for (const Case& c : cases) {
        TempChartFile chart(c.bytes);
        // Quiet mode must still give the reason for a failure. The joined output is searched, so
        // the test does not fix which stream carries it.
        RunResult r = RunOrvik("--quiet info " + Quote(chart.path()));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.reason + chart.path()), std::string::npos) << r.out;
    }
    RunResult missing = RunOrvik("info /nonexistent/chart.CAP");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("no such file: /nonexistent/chart.CAP"), std::string::npos) << missing.out;
}

TEST(Loader, FolderScanListsEveryChartAndGoesOnPastDamagedOnes) {
    TempChartFile good(kHeader + std::string("\x1a\x00\x04", 3), "good.CAP");
    // Beside it: a damaged chart, a lower-case name and a file of another kind.
    TempChartFile damaged(kHeader.substr(0, 40));
    // Renaming moves the file away from the path its TempChartFile object knows, which is why the
    // test deletes the moved files itself at the end.
    std::rename(damaged.path().c_str(), (good.dir() + "/damaged.CAP").c_str());
    const std::string sub = good.dir() + "/sub";
    mkdir(sub.c_str(), 0700);
    // The contents equal those of good.CAP, so this chart can fail to be listed only through its
    // lower-case extension or its place in a subfolder.
    TempChartFile lower(kHeader + std::string("\x1a\x00\x04", 3));
    std::rename(lower.path().c_str(), (sub + "/lower.cap").c_str());
    TempChartFile other("not a chart");
    std::rename(other.path().c_str(), (sub + "/notes.txt").c_str());

    // One damaged chart is enough for exit code 1, yet the others must still be listed.
    RunResult r = RunOrvik("--quiet info " + Quote(good.dir()));
    EXPECT_EQ(r.status, 1) << r.out;  // damaged.CAP did not open
    EXPECT_NE(r.out.find("ok      " + good.dir() + "/good.CAP  Loader Bay  1:50000  320x200"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("failed  " + good.dir() + "/damaged.CAP"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ok      " + sub + "/lower.cap"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
    // The three are good.CAP, damaged.CAP and sub/lower.cap; notes.txt must be neither listed nor
    // counted.
    EXPECT_NE(r.out.find("3 charts: 2 opened, 1 failed, "), std::string::npos) << r.out;

    std::remove((good.dir() + "/damaged.CAP").c_str());
    std::remove((sub + "/lower.cap").c_str());
    std::remove((sub + "/notes.txt").c_str());
    // rmdir refuses a folder that is not empty, so this comes after the removals.
    rmdir(sub.c_str());
}

TEST(Loader, PluginCommandShowsNamesVersionsAndClasses) {
    RunResult r = RunOrvik("plugin");
    EXPECT_EQ(r.status, 0) << r.out;
    // 0x1000 is 4096, the value the plug-in's Init returns.
    for (const char* expected : {"Common name:        ORVIK", "API version:        1.5", "Plug-in version:    1.2",
                                 "Capabilities:       0x1000", "Icon:               32 x 32",
                                 "Chart class:        ChartOrvik"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

TEST(Loader, PluginMessagesGoToStandardErrorWithVerbose) {
    TempChartFile chart(kHeader + std::string("\x1a\x00\x04", 3));
    RunResult verbose = RunOrvik("--verbose info " + Quote(chart.path()));
    const size_t err = verbose.out.find("--stderr--");
    ASSERT_NE(err, std::string::npos);
    // The search starts at the marker, so the same message on standard output would not satisfy
    // it.
    EXPECT_NE(verbose.out.find("ORVIK_PI:  Closing chart " + chart.path(), err), std::string::npos) << verbose.out;
    for (const char* mode : {"", "--quiet "}) {
        RunResult r = RunOrvik(std::string(mode) + "info " + Quote(chart.path()));
        EXPECT_EQ(r.status, 0);
        // Comparing everything from the marker to the end proves that standard error was empty,
        // both by default and with --quiet.
        EXPECT_EQ(r.out.substr(r.out.find("--stderr--")), "--stderr--\n") << mode;
    }
}

TEST(Loader, UsageErrorsExitWithTwo) {
    // The four cases are no command, an unknown command, an unknown option and a missing file
    // argument. Code 2 keeps them apart from a chart that fails, which gives 1.
    EXPECT_EQ(RunOrvik("").status, 2);
    EXPECT_EQ(RunOrvik("frobnicate").status, 2);
    EXPECT_EQ(RunOrvik("info --nonsense x").status, 2);
    EXPECT_EQ(RunOrvik("info").status, 2);
}

}  // namespace

// A small Mercator chart whose reference points follow the projection
// exactly, written by the chart writer.
#include "georef/projections.h"
#include "writer/chart_writer.h"

namespace {

// Builds a 300 by 200 chart in memory. The projection name goes into the description unchanged
// while the points always follow Mercator, so a test can pair sound positions with a name the
// plug-in does not know.
std::string MercatorChartBytes(const std::string& projection) {
    using namespace orvik::writer;
    ChartDescription d;
    d.name = "Writer Sound";
    d.scale = 40000;
    d.projection = projection;
    d.datum = "WGS 84";
    d.depth_units = "METERS";
    const int width = 300, height = 200;
    // 100 m per pixel: the chart spans enough degrees that the single
    // precision of its reference points stays well below the error factor.
    const double ppm = 0.01;
    double x0 = 0, y0 = 0;
    MercatorForward(-33.8, 151.2, 0, 0, x0, y0);
    // Projected y grows northwards while pixel rows grow downwards, hence the minus sign. Pixel
    // (150, 100) lies 150 / 0.01 = 15000 m east and 10000 m south of the top left corner.
    auto position = [&](int px, int py, double& lat, double& lon) {
        MercatorInverse(x0 + px / ppm, y0 - py / ppm, 0, 0, lat, lon);
    };
    // The corners use 299 and 199, the last column and row, and run in order around the edge so
    // that they form the coverage outline. The fifth point, known by its x of 150, is a reference
    // point only.
    for (auto [px, py] : {std::pair{0, 0}, {299, 0}, {299, 199}, {0, 199}, {150, 100}}) {
        double lat = 0, lon = 0;
        position(px, py, lat, lon);
        d.references.push_back({px, py, lat, lon});
        if (px != 150) d.coverage.push_back({lat, lon});
    }
    d.palettes["RGB"] = {{1, 190, 220, 250}, {2, 240, 230, 190}};
    ChartImage image;
    image.width = width;
    image.height = height;
    image.indices.assign(static_cast<size_t>(width) * height, 1);
    // Row y gets index 2 from column y onwards: row 0 entirely, row 199 in its last 101 pixels.
    // The picture has no symmetry, so a mirrored or flipped rendering would show.
    for (int y = 0; y < height; y++)
        for (int x = y; x < width; x++) image.indices[static_cast<size_t>(y) * width + x] = 2;
    WriteOptions options;
    options.depth = 3;
    std::vector<uint8_t> bytes = BuildChartBytes(d, image, options);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Loader, FullInfoReportsReadinessErrorFactorAndScales) {
    TempChartFile chart(MercatorChartBytes("MERCATOR"));
    RunResult r = RunOrvik("--quiet info --full " + Quote(chart.path()));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Ready to render:      yes"), std::string::npos) << r.out;
    const size_t ppm = r.out.find("Native resolution:    ");
    ASSERT_NE(ppm, std::string::npos) << r.out;
    // The label is 22 characters long. An offset of 20 lands on its last two spaces, which stod
    // skips. The expected 0.01 is one pixel per 100 m.
    EXPECT_NEAR(std::stod(r.out.substr(ppm + 20)), 0.01, 1e-6) << r.out;
    EXPECT_NE(r.out.find("Normal scales:        1:"), std::string::npos) << r.out;
    const size_t at = r.out.find("Error factor:         ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_LT(std::stod(r.out.substr(at + 20)), 1e-4) << r.out;

    RunResult json = RunOrvik("--quiet info --full --json " + Quote(chart.path()));
    EXPECT_NE(json.out.find("\"ready_to_render\": true"), std::string::npos) << json.out;
    const size_t json_ppm = json.out.find("\"chart_ppm\": ");
    ASSERT_NE(json_ppm, std::string::npos) << json.out;
    // Here 13 is the exact length of the key with its quotes, colon and space.
    EXPECT_NEAR(std::stod(json.out.substr(json_ppm + 13)), 0.01, 1e-6) << json.out;
}

TEST(Loader, LocateTakesNegativeCoordinatesAsValues) {
    TempChartFile chart(MercatorChartBytes("MERCATOR"));
    // The reference point at pixel (150, 100) lies at these coordinates.
    double x0 = 0, y0 = 0, lat = 0, lon = 0;
    MercatorForward(-33.8, 151.2, 0, 0, x0, y0);
    // These are the offsets MercatorChartBytes gives pixel (150, 100) at 100 m per pixel, so the
    // answer is known in advance.
    MercatorInverse(x0 + 15000, y0 - 10000, 0, 0, lat, lon);
    char args[128];
    // The leading space parts the numbers from the quoted path. Nine decimals of a degree are
    // about a tenth of a millimetre, far below the tolerance of 0.05 pixel.
    std::snprintf(args, sizeof args, " %.9f %.9f", lat, lon);
    RunResult r = RunOrvik("--quiet locate --json " + Quote(chart.path()) + args);
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t x = r.out.find("\"x\": ");
    const size_t y = r.out.find("\"y\": ");
    ASSERT_NE(x, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(x + 5)), 150.0, 0.05) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(y + 5)), 100.0, 0.05) << r.out;
    EXPECT_NE(r.out.find("\"inside\": true"), std::string::npos) << r.out;

    // A single coordinate and a word in place of a number are both usage errors, even though the
    // chart itself is good.
    EXPECT_EQ(RunOrvik("--quiet locate " + Quote(chart.path()) + " -33.8").status, 2);
    EXPECT_EQ(RunOrvik("--quiet locate " + Quote(chart.path()) + " north -1").status, 2);
}

TEST(Loader, LocateOnAChartWithoutGeoreferenceSaysSo) {
    // A projection the plug-in does not know, and no polynomials: the chart
    // has no georeference of its own and does not open.
    TempChartFile chart(MercatorChartBytes("LAMBERT CONFORMAL CONIC"));
    // The command line is well formed, so the failure must give 1 and not 2. Plain info on a chart
    // with the same bytes is expected to succeed in the next test.
    RunResult r = RunOrvik("--quiet locate " + Quote(chart.path()) + " -33.81 151.21");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("chart cannot be placed"), std::string::npos) << r.out;
}

TEST(Loader, InfoSaysWhenTheProjectionIsAssumed) {
    // Without --verbose: the chart's extra information says it.
    TempChartFile chart(MercatorChartBytes("LAMBERT CONFORMAL CONIC"));
    RunResult r = RunOrvik("info " + Quote(chart.path()));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Chart projection unknown, Mercator assumed."), std::string::npos) << r.out;
    TempChartFile known(MercatorChartBytes("MERCATOR"));
    r = RunOrvik("info " + Quote(known.path()));
    // The counterpart with a known projection shows that the notice is not printed for every
    // chart.
    EXPECT_EQ(r.out.find("assumed"), std::string::npos) << r.out;
}

}  // namespace

#include <wx/image.h>

namespace {

// Reads the number after the first occurrence of the key; the 4 covers two quotes, the colon and
// the space. A missing key gives NAN, which callers must test for, while a value that is not a
// number makes stod throw.
double JsonField(const std::string& text, const std::string& key) {
    const size_t at = text.find("\"" + key + "\": ");
    return at == std::string::npos ? NAN : std::stod(text.substr(at + key.size() + 4));
}

// At the native resolution, a view the size of the chart centred on its
// middle pixel shows the chart's own pixels, exactly.
TEST(Loader, RenderAtOneToOneShowsTheSourceImage) {
    TempChartFile chart(MercatorChartBytes("MERCATOR"));
    // The program itself supplies the position of the middle pixel, and the same position then
    // centres the view. A rounding difference here would shift the whole picture.
    const RunResult where = RunOrvik("--quiet locate --json " + Quote(chart.path()) + " --pixel 150,100");
    ASSERT_EQ(where.status, 0) << where.out;
    const double lat = JsonField(where.out, "lat"), lon = JsonField(where.out, "lon");
    ASSERT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << where.out;

    const std::string png = chart.dir() + "/view.png";
    char centre[96];
    std::snprintf(centre, sizeof centre, " --lat %.12f --lon %.12f", lat, lon);
    const RunResult r = RunOrvik("--quiet render " + Quote(chart.path()) + centre + " --size 300x200 -o " + Quote(png));
    ASSERT_EQ(r.status, 0) << r.out;
    // The line end is part of the text, so a factor such as 1.5 or 10 does not match.
    EXPECT_NE(r.out.find("raster scale factor 1\n"), std::string::npos) << r.out;

    // wxImage can read PNG only once a handler is registered, so this precedes LoadFile. wxImage
    // takes ownership of the handler.
    wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(png.c_str()), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(image.GetWidth(), 300);
    ASSERT_EQ(image.GetHeight(), 200);
    // Mismatches are counted and checked once, so a shifted picture gives one failure and not up
    // to 60000.
    int wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 300; x++) {
            // The writer's picture: index 2 (240, 230, 190) from the
            // diagonal rightwards, index 1 (190, 220, 250) left of it.
            const bool two = x >= y;
            // wxImage keeps three bytes per pixel, row after row from the top without padding:
            // pixel (0, 1) starts at byte 900.
            const unsigned char* p = image.GetData() + 3 * (y * 300 + x);
            const unsigned char expected[3] = {static_cast<unsigned char>(two ? 240 : 190),
                                               static_cast<unsigned char>(two ? 230 : 220),
                                               static_cast<unsigned char>(two ? 190 : 250)};
            if (memcmp(p, expected, 3) != 0) wrong++;
        }
    EXPECT_EQ(wrong, 0);
    std::remove(png.c_str());
}

TEST(Loader, RenderAndThumbWriteTheirOwnFileWithoutOutputOption) {
    TempChartFile chart(MercatorChartBytes("MERCATOR"));
    struct Case {
        const char* command;
        const char* file;
    };
    for (const Case& c : {Case{"render", "view.png"}, Case{"thumb", "thumb.png"}}) {
        // The default file lands in the current folder, so the shell first changes to the chart's
        // own. A relative loader path would then be looked up from there.
        const std::string run = "cd " + Quote(chart.dir()) + " && " + ORVIK_LOADER_PATH + " --quiet " + c.command +
                                " " + Quote(chart.path()) + " >/dev/null";
        ASSERT_EQ(std::system(run.c_str()), 0) << c.command;
        const std::string written = chart.dir() + "/" + c.file;
        struct stat st;
        EXPECT_EQ(stat(written.c_str(), &st), 0) << written;
        EXPECT_GT(st.st_size, 0) << written;
        std::remove(written.c_str());
    }
}

}  // namespace
