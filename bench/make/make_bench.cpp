// orvik make timed on large R,G,B GeoTIFFs, and the chart encoding alone
// beside the floor of writing the same bytes, with the peak memory of each
// (ru_maxrss of a child process of its own). Run by hand, not by the tests:
//   orvik_make_bench [--runs N] [--sizes WxH,WxH] [--folder DIR]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gdal.h>
#include <ogr_srs_api.h>

#include "make/output_sink.h"
#include "writer/chart_stream.h"
#include "writer/chart_writer.h"

namespace {

// Only differences between two calls mean anything, as the clock's starting point is arbitrary.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Photograph-like content: smooth colour fields, noise, dark lines every
// so often, the same for every run.
struct Content {
    // The state must not be zero, because the shifts and exclusive-ors below would then return
    // zero for ever. It carries on from row to row, so the same picture needs a fresh Content and
    // rows made in order from 0 at the same width.
    uint32_t state = 2463534242u;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    void Row(int y, int width, uint8_t* r, uint8_t* g, uint8_t* b) {
        for (int x = 0; x < width; x++) {
            // One value from -6 to 6 is shared by the three channels, so the noise changes
            // brightness more than hue.
            const int noise = static_cast<int>(Next() % 13) - 6;
            int vr = 120 + static_cast<int>(80 * std::sin(x / 37.0) * std::cos(y / 53.0)) + noise;
            int vg = 140 + static_cast<int>(60 * std::sin((x + y) / 71.0)) + noise;
            int vb = 160 + static_cast<int>(70 * std::cos(x / 23.0 - y / 41.0)) + noise;
            // The dark lines replace the colour only after the noise is drawn, so every pixel uses
            // up exactly one random number.
            if (y % 40 == 0 || x % 55 == 0) vr = vg = vb = 25;
            r[x] = static_cast<uint8_t>(std::clamp(vr, 0, 255));
            g[x] = static_cast<uint8_t>(std::clamp(vg, 0, 255));
            b[x] = static_cast<uint8_t>(std::clamp(vb, 0, 255));
        }
    }
};

// A north-up World Mercator GeoTIFF at 43 N, 2 m pixels, tiled, not
// compressed; kept between runs.
std::string MakeInput(const std::string& folder, int w, int h) {
    const std::string path = folder + "/photo-" + std::to_string(w) + "x" + std::to_string(h) + ".tif";
    struct stat st {};
    // A file already there is used as it is. After a change to Content or to the options below,
    // delete the old inputs, or runs will go on using them.
    if (stat(path.c_str(), &st) == 0) return path;
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "BIGTIFF=IF_SAFER", "INTERLEAVE=PIXEL", nullptr};
    // The image is written under a .part name and renamed only after GDALClose has flushed it, so
    // an interrupted run can't leave a half-written file under the final name.
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), (path + ".part").c_str(), w, h, 3, GDT_Byte,
                                 const_cast<char**>(options));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 3395);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    // At 2 m a pixel, half the width in metres equals w, so the raster is centred on (778000,
    // 5282000) at any size: w = 10000 spans 768000 to 788000 east. The negative last term makes
    // rows run south.
    double transform[6] = {778000.0 - w, 2.0, 0, 5282000.0 + h, 0, -2.0};
    GDALSetGeoTransform(ds, transform);
    Content content;
    const int band = 256;
    // Holds 256 rows as three separate planes, R then G then B, each w * 256 bytes. Working in
    // strips keeps memory low for large images, and 256 is GTiff's default tile height, so a strip
    // fills whole rows of tiles. With h = 8000 there are 31 full strips and one of 64 rows.
    std::vector<uint8_t> planes(static_cast<size_t>(w) * band * 3);
    for (int y = 0; y < h; y += band) {
        const int rows = std::min(band, h - y);
        for (int r = 0; r < rows; r++) {
            uint8_t* base = planes.data() + static_cast<size_t>(r) * w;
            content.Row(y + r, w, base, base + static_cast<size_t>(w) * band, base + 2 * static_cast<size_t>(w) * band);
        }
        // GDAL numbers bands from 1, the planes from 0.
        for (int b = 0; b < 3; b++)
            if (GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Write, 0, y, w, rows,
                             planes.data() + static_cast<size_t>(b) * w * band, w, rows, GDT_Byte, 0, 0) != CE_None)
                return "";
    }
    GDALClose(ds);
    std::rename((path + ".part").c_str(), path.c_str());
    return path;
}

// The palette indices of the same content, cut into 127 levels: runs as
// short as a quantised photograph's.
void IndexRow(Content& content, int y, int width, std::vector<uint8_t>& rgb, uint8_t* out) {
    rgb.resize(static_cast<size_t>(width) * 3);
    content.Row(y, width, rgb.data(), rgb.data() + width, rgb.data() + 2 * width);
    // Dividing by 43 cuts each channel to 0 to 5, and the three form a base-6 number from 0 to
    // 215, folded into 1 to 127. For example (120, 140, 160) gives 2, 3, 3, so 72 + 18 + 3 = 93
    // and index 94. The range must match the palette entries in Description.
    for (int x = 0; x < width; x++)
        out[x] = static_cast<uint8_t>(1 + (rgb[x] / 43 * 36 + rgb[width + x] / 43 * 6 + rgb[2 * width + x] / 43) % 127);
}

orvik::writer::ChartDescription Description() {
    orvik::writer::ChartDescription d;
    d.name = "Bench";
    d.projection = "MERCATOR";
    d.references = {{0, 0, 43.1, 7.0}, {1000, 0, 43.1, 7.1}, {0, 1000, 43.0, 7.0}};
    d.coverage = {{43.1, 7.0}, {43.1, 7.1}, {43.0, 7.1}, {43.0, 7.0}};
    // One entry for each index IndexRow can produce. At 127, i * 2 is 254, so it still fits a
    // byte.
    for (int i = 1; i <= 127; i++)
        d.palettes["RGB"].push_back({i, static_cast<uint8_t>(i * 2), static_cast<uint8_t>(255 - i), 128});
    return d;
}

// Child processes: each prints "SECONDS BYTES".
int EncodeStream(int w, int h, const std::string& out) {
    OutputFile file;
    std::string detail;
    if (file.Open(out, {}, true, &detail) != 0) return 1;
    const double start = Now();
    orvik_make::OutputSink sink(file);
    orvik::writer::ChartStreamWriter writer(sink, 7);
    std::string error;
    if (!writer.Begin(Description(), w, h, &error)) return 1;
    Content content;
    std::vector<uint8_t> rgb, row(static_cast<size_t>(w));
    // Rows are made between AddLine calls so that no whole image is held in memory. The time spent
    // making them is added up here and taken off the printed figure: 10 s elapsed with 3 s of
    // generating prints 7.
    double generating = 0;
    for (int y = 0; y < h; y++) {
        const double g0 = Now();
        IndexRow(content, y, w, rgb, row.data());
        generating += Now() - g0;
        if (!writer.AddLine(row.data(), &error)) return 1;
    }
    // Commit comes before the clock is read, so its cost is in the figure, as in the other two
    // child modes.
    if (!writer.Finish(&error) || !file.Commit(&detail)) return 1;
    std::printf("%.3f %lld\n", Now() - start - generating, static_cast<long long>(writer.bytes_written()));
    return 0;
}

int EncodeWhole(int w, int h, const std::string& out) {
    orvik::writer::ChartImage image;
    image.width = w;
    image.height = h;
    image.indices.resize(static_cast<size_t>(w) * h);
    Content content;
    std::vector<uint8_t> rgb;
    // The whole index image is made before the clock starts, so nothing has to be subtracted. It
    // does count towards the peak memory: 80,000,000 bytes at 10000 x 8000.
    for (int y = 0; y < h; y++) IndexRow(content, y, w, rgb, image.indices.data() + static_cast<size_t>(y) * w);
    const double start = Now();
    std::string error;
    orvik::writer::WriteOptions options;
    const std::vector<uint8_t> bytes = orvik::writer::BuildChartBytes(Description(), image, options, &error);
    OutputFile file;
    std::string detail;
    // An empty result means that the encoder refused the input.
    if (bytes.empty() || file.Open(out, {}, true, &detail) != 0) return 1;
    if (!file.Write(bytes.data(), bytes.size(), &detail) || !file.Commit(&detail)) return 1;
    std::printf("%.3f %zu\n", Now() - start, bytes.size());
    return 0;
}

// The floor: the same number of bytes, in the same 1 MiB writes, synced.
int Floor(long long bytes, const std::string& out) {
    OutputFile file;
    std::string detail;
    if (file.Open(out, {}, true, &detail) != 0) return 1;
    std::vector<uint8_t> chunk(1 << 16, 0x5A);
    const double start = Now();
    // The last write is cut to what remains: 100000 bytes go out as 65536 and then 34464. After
    // it, left is zero or negative and the loop ends.
    for (long long left = bytes; left > 0; left -= static_cast<long long>(chunk.size()))
        if (!file.Write(chunk.data(), static_cast<size_t>(std::min<long long>(left, chunk.size())), &detail)) return 1;
    if (!file.Commit(&detail)) return 1;
    std::printf("%.3f %lld\n", Now() - start, bytes);
    return 0;
}

struct Child {
    double seconds = 0;  // the child's own figure, or its wall time
    long long bytes = 0;
    long peak_kib = 0;
    // Stays -1 unless a RELAY line is found; the relay also reports -1 for a program ended by a
    // signal.
    int status = -1;
};

// A process starts with the high-water mark of the memory it was forked
// from, and this one has made the large inputs: each case runs in a
// grandchild forked by a small relay (this program exec'd afresh), which
// prints the grandchild's peak as its last line.
int Relay(int argc, char** argv) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        // Reached only if execv fails; 127 is the shell's code for a command that could not be
        // run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, with ru_maxrss in KiB on Linux.
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    // The leading newline puts the marker on a line of its own even when the program's output
    // didn't end with one.
    std::printf("\nRELAY %ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    (void)argc;
    return 0;
}

// Runs argv through the relay; its first line parsed as "SECONDS BYTES"
// when own.
Child Run(const std::string& self, std::vector<std::string> argv, bool own) {
    // The command line becomes self --relay program args, which main recognises and hands to
    // Relay.
    argv.insert(argv.begin(), {self, "--relay"});
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        // Without own, standard error goes into the pipe too, and the text is only searched for
        // the relay's line. With own, it stays on the terminal, so a child's error messages can be
        // seen.
        if (!own) {
            // The program's own output goes nowhere; the relay's line still
            // comes through standard error.
            dup2(pipefd[1], 2);
        }
        close(pipefd[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent must close its copy of the write end, or the read loop would never see end of
    // file. Reading to the end before waiting matters as well: a child blocked on a full pipe
    // would never exit.
    close(pipefd[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Child c;
    // Wall time, including the start of the relay and the program. With own, the child's figure
    // replaces it below; if the child printed none, the wall time stays.
    c.seconds = Now() - start;
    // Searching from the end finds the relay's line even if the program itself printed the same
    // word earlier.
    const size_t relay = text.rfind("RELAY ");
    if (relay != std::string::npos) std::sscanf(text.c_str() + relay, "RELAY %ld %d", &c.peak_kib, &c.status);
    if (own) std::sscanf(text.c_str(), "%lf %lld", &c.seconds, &c.bytes);
    return c;
}

Child Median(const std::vector<Child>& runs) {
    // The result is one whole run, so its memory and exit status belong to the time shown. An even
    // count takes the upper middle, the third of four. The list must not be empty.
    std::vector<Child> sorted = runs;
    std::sort(sorted.begin(), sorted.end(), [](const Child& a, const Child& b) { return a.seconds < b.seconds; });
    return sorted[sorted.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The modes for child processes are handled before the options. Skipping two arguments makes
    // the target program argv[0] for Relay, and the array keeps its closing null.
    if (argc >= 3 && std::string(argv[1]) == "--relay") return Relay(argc - 2, argv + 2);
    if (argc >= 5 && std::string(argv[1]) == "--encode-stream") return EncodeStream(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc >= 5 && std::string(argv[1]) == "--encode-whole") return EncodeWhole(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc >= 4 && std::string(argv[1]) == "--floor") return Floor(std::atoll(argv[2]), argv[3]);

    int runs = 3;
    std::string sizes = "10000x8000,20000x16000";
    std::string folder = std::getenv("ORVIK_BENCH_CACHE") ? std::getenv("ORVIK_BENCH_CACHE") : "/var/tmp/orvik-make-bench";
    // Options are read in pairs; an unknown pair, or a last option with no value, is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--sizes") sizes = argv[i + 1];
        else if (a == "--folder") folder = argv[i + 1];
    }
    mkdir(folder.c_str(), 0755);
    char self[4096];
    // The absolute path lets the program start itself again however it was called. readlink adds
    // no terminator, so one byte is kept free for it.
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = '\0';

    std::printf("| Case | Size | Seconds (median of runs) | Peak memory | R,G,B of the whole image |\n|---|---|---|---|---|\n");
    size_t at = 0;
    while (at < sizes.size()) {
        // Takes one size from the comma-separated list; the last piece moves at to the end and
        // stops the loop. A piece that isn't WxH is skipped.
        const size_t comma = sizes.find(',', at);
        const std::string size = sizes.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? sizes.size() : comma + 1;
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2) continue;
        const std::string input = MakeInput(folder, w, h);
        // Images 20000 or more pixels wide run once, whatever --runs says.
        const int n = w >= 20000 ? 1 : runs;
        // Starting with 3.0 keeps the product in floating point; 20000 x 16000 gives about 916
        // MiB.
        const double whole_mib = 3.0 * w * h / 1048576.0;
        std::vector<Child> made, stream, whole, floor;
        for (int r = 0; r < n; r++)
            made.push_back(Run(self, {ORVIK_PROGRAM, "make", input, "-o", folder + "/made.CAP", "--force"}, false));
        const Child m = Median(made);
        std::printf("| orvik make (%d run%s, exit %d) | %dx%d | %.2f | %.0f MiB | %.0f MiB |\n", n, n > 1 ? "s" : "",
                    m.status, w, h, m.seconds, m.peak_kib / 1024.0, whole_mib);
        // The two encoders take turns, so a slow spell on the machine is more likely to touch both
        // than just one.
        for (int r = 0; r < n; r++) {
            stream.push_back(Run(self, {self, "--encode-stream", std::to_string(w), std::to_string(h), folder + "/stream.CAP"}, true));
            whole.push_back(Run(self, {self, "--encode-whole", std::to_string(w), std::to_string(h), folder + "/whole.CAP"}, true));
        }
        const Child s = Median(stream), wh = Median(whole);
        // This has to follow the stream runs, because it writes as many bytes as their median run
        // reported.
        for (int r = 0; r < n; r++)
            floor.push_back(Run(self, {self, "--floor", std::to_string(s.bytes), folder + "/floor.bin"}, true));
        const Child f = Median(floor);
        std::printf("| encoding alone, line by line (%lld bytes) | %dx%d | %.2f | %.0f MiB | |\n", s.bytes, w, h,
                    s.seconds, s.peak_kib / 1024.0);
        std::printf("| encoding alone, whole image (BuildChartBytes) | %dx%d | %.2f | %.0f MiB | |\n", w, h, wh.seconds,
                    wh.peak_kib / 1024.0);
        std::printf("| floor: the same bytes written and synced | %dx%d | %.2f | %.0f MiB | |\n", w, h, f.seconds,
                    f.peak_kib / 1024.0);
        // Shows the rows for this size before the next, possibly long, one begins.
        std::fflush(stdout);
        // Only the outputs are removed; the input image stays in the folder for later runs.
        for (const char* name : {"/made.CAP", "/stream.CAP", "/whole.CAP", "/floor.bin"}) unlink((folder + name).c_str());
    }
    return 0;
}
