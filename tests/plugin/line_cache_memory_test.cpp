// Peak memory of the loading program on a small file that claims a huge
// raster: the decoded lines it keeps stay within the line cache budget
// (ORVIK_LINE_CACHE_MB), whatever the file claims. Peak resident memory is
// ru_maxrss of the program, measured by a small relay process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "georef/projections.h"
#include "support/temp_chart_file.h"
#include "writer/chart_writer.h"
#include "writer/header_text.h"

extern char** environ;

namespace {

constexpr int kSide = 1000000;
constexpr int kBudgetMiB = 32;
// What a drawing may hold beside the kept lines: a few scratch lines of
// 1 MB, the view's pixel cache, bitmap and image, the PNG encoder.
constexpr long kDrawingAllowanceKiB = 24 * 1024;

// The line number and one run of palette index 1 over `width` pixels at
// colour depth 1: bit 7 = length bytes follow, bit 6 = the index, then
// 6 + 7k bits of length (pixels − 1); then the zero byte.
void AppendOneRunLine(std::string& out, int y, int width) {
    auto groups = [&out](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; i--)
            out.push_back(static_cast<char>(((value >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0)));
    };
    int number_groups = 1;
    while ((static_cast<uint32_t>(y + 1) >> (7 * number_groups)) != 0) number_groups++;
    groups(static_cast<uint32_t>(y + 1), number_groups);
    const uint32_t length = static_cast<uint32_t>(width - 1);
    int k = 0;
    while ((length >> (7 * k)) >= 64) k++;
    out.push_back(static_cast<char>((k > 0 ? 0x80 : 0) | 0x40 | (length >> (7 * k))));
    groups(length, k);
    out.push_back('\0');
}

// A Mercator chart of side × side pixels at one pixel a metre, every line
// one run: about 11 bytes a line with the line index.
bool WriteHugeChart(const std::string& path, int side) {
    using namespace orvik::writer;
    ChartDescription d;
    d.name = "Claimed Ocean";
    d.scale = 5000;
    d.projection = "MERCATOR";
    d.datum = "WGS 84";
    d.depth_units = "METERS";
    double x0 = 0, y0 = 0;
    MercatorForward(5.0, 10.0, 0, 0, x0, y0);
    for (auto [px, py] : {std::pair{0, 0}, {side - 1, 0}, {side - 1, side - 1}, {0, side - 1}}) {
        double lat = 0, lon = 0;
        MercatorInverse(x0 + px, y0 - py, 0, 0, lat, lon);
        d.references.push_back({px, py, lat, lon});
        d.coverage.push_back({lat, lon});
    }
    d.palettes["RGB"] = {{1, 30, 120, 210}};
    std::vector<std::string> records;
    std::string error;
    if (!BuildRecords(d, side, side, &records, &error)) return false;
    std::string bytes;
    for (const std::string& r : records) AppendRecordLines(r, LineEnding::kCrLf, 0, &bytes);
    bytes += std::string("\x1a\x00\x01", 3);
    std::vector<uint32_t> offsets(static_cast<size_t>(side));
    bytes.reserve(bytes.size() + static_cast<size_t>(side) * 12);
    for (int y = 0; y < side; y++) {
        offsets[y] = static_cast<uint32_t>(bytes.size());
        AppendOneRunLine(bytes, y, side);
    }
    for (uint32_t o : offsets) {
        const char be[4] = {static_cast<char>(o >> 24), static_cast<char>(o >> 16), static_cast<char>(o >> 8),
                            static_cast<char>(o)};
        bytes.append(be, 4);
    }
    bytes.append(4, '\0');
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

struct Peak {
    long kib = -1;
    int status = -1;
};

// Runs the loading program with the budget in its environment, through the
// relay; arguments go to it as a vector, no shell.
Peak RunMeasured(const std::vector<std::string>& arguments, const std::string& budget_mib) {
    std::vector<std::string> argv_text = {ORVIK_PEAK_RSS_PATH, ORVIK_LOADER_PATH, "--quiet"};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "ORVIK_LINE_CACHE_MB=", 20) != 0) env_text.push_back(*e);
    env_text.push_back("ORVIK_LINE_CACHE_MB=" + budget_mib);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    Peak p;
    if (std::sscanf(out.c_str(), "%ld %d", &p.kib, &p.status) != 2) return {};
    return p;
}

TEST(LineCacheMemory, DrawingAHugeClaimedRasterStaysWithinTheBudget) {
    TempChartFile chart("");
    ASSERT_TRUE(WriteHugeChart(chart.path(), kSide));
    const std::string budget = std::to_string(kBudgetMiB);

    // The open alone: line index, cache table, line buffer (a full open and
    // one conversion, nothing decoded; "info --full" would decode every line).
    const Peak open = RunMeasured({"locate", chart.path(), "--pixel", "0,0"}, budget);
    ASSERT_EQ(open.status, 0);
    ASSERT_GT(open.kib, 0);

    // The chart has about one pixel a metre: a quarter of a view pixel a
    // metre is a reduction of about 4.
    const std::string reduced_ppm = "0.25";
    const std::string bits_out = chart.dir() + "/bits.bgr";
    const std::string view_out = chart.dir() + "/view.png";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a 1-pixel strip of 2000 rows",
         {"bits", chart.path(), "--rect", "0,0,1,2000", "--raw", "-o", bits_out}},
        {"a 1024 x 768 view at native resolution", {"render", chart.path(), "--size", "1024x768", "-o", view_out}},
        {"a 1024 x 768 view at reduction 4",
         {"render", chart.path(), "--size", "1024x768", "--ppm", reduced_ppm, "-o", view_out, "--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Peak p = RunMeasured(c.arguments, budget);
        ASSERT_EQ(p.status, 0);
        const long grown_kib = p.kib - open.kib;
        std::printf("%s: peak %ld KiB, %ld KiB above the open alone\n", c.what, p.kib, grown_kib);
        EXPECT_LE(grown_kib, kBudgetMiB * 1024L + kDrawingAllowanceKiB)
            << "peak " << p.kib << " KiB, open alone " << open.kib << " KiB";
    }
    // The strip is the chart's colour, B,G,R: the file decodes as meant.
    FILE* f = std::fopen(bits_out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char strip[3 * 2000];
    const size_t got = std::fread(strip, 1, sizeof strip, f);
    std::fclose(f);
    ASSERT_EQ(got, sizeof strip);
    for (int i = 0; i < 2000; i++) ASSERT_EQ(strip[3 * i] * 65536 + strip[3 * i + 1] * 256 + strip[3 * i + 2], 210 * 65536 + 120 * 256 + 30) << i;
    std::remove(bits_out.c_str());
    std::remove(view_out.c_str());
}

}  // namespace
