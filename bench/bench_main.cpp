// One benchmark run: Orvik beside GDAL reading the same writer-made charts,
// and beside the machine's floor, printed as one table of medians and ratios.
//   orvik_bench [--quick | --full] [--out FILE]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "bench/bench_charts.h"
#include "bench/floor_cases.h"
#include "bench/gdal_cases.h"
#include "bench/orvik_cases.h"
#include "bench/table.h"
#include "raster/decode_threads.h"

namespace {

// Chart size in pixels; Name is the form used in row names and progress lines, such as 2000×1500.
struct Size {
    int w, h;
    std::string Name() const { return std::to_string(w) + "×" + std::to_string(h); }
};

// Takes the first "model name" line and skips the colon and the space after it. A system without
// such a line reports "unknown".
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string Fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Goes to standard error so that standard output holds nothing but the finished table.
void Progress(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::fflush(stderr);
}

// Runs "--peak-child role path" and returns its ru_maxrss in KiB, or -1.
long RunPeakChild(const char* role, const char* path) {
    // Forks and runs this same program again through /proc/self/exe, so the role starts in a fresh
    // process image.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl("/proc/self/exe", "orvik_bench", "--peak-child", role, path, static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, and the non-zero status makes the parent return -1.
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    // wait4 gives the usage of this one child, where getrusage would mix in other children. A
    // child that was killed or returned non-zero has no valid peak.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Peak resident memory of a child that runs one role, in MiB. A process
// starts with the high-water mark of the memory it was forked from, so the
// child is started by a small relay process, not by this large one.
double PeakChildMiB(const char* role, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return NAN;
    const pid_t pid = fork();
    if (pid < 0) return NAN;
    if (pid == 0) {
        // The relay's printf to standard output now ends up in the pipe. Both original descriptors
        // are then closed, leaving descriptor 1 as its only write end.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "orvik_bench", "--peak-relay", role, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would wait forever when the relay
    // exits without printing.
    close(fds[1]);
    // Zero-filled and read one byte short of its size, so the text stays terminated for atol. One
    // read is enough for the single short line the relay prints.
    char text[64] = {0};
    const ssize_t n = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed read and the relay's own "-1" both end as NAN in the next line. A good figure is
    // KiB: 204800 gives 200 MiB.
    const long kib = n > 0 ? std::atol(text) : -1;
    return kib > 0 ? kib / 1024.0 : NAN;
}

// Runs in the measured child and returns its exit status. A role that fails must return non-zero,
// so that RunPeakChild discards the memory figure of a half-done job.
int PeakChild(const std::string& role, const std::string& path) {
    if (role == "orvik") return OrvikOpenAndDraw(path) ? 0 : 1;
    if (role == "gdal") return GdalOpenAndRead(path) ? 0 : 1;
    return 0;  // "none": the process itself, for the baseline
}

// Tests averaged first, because factor only tells replication from sub-sampling when no averaging
// took place.
std::string ScaleNote(const OrvikView& v) {
    if (v.averaged) return "Orvik averages " + std::to_string(v.box) + "×" + std::to_string(v.box);
    if (v.factor <= 1) return "Orvik replicates pixels";
    return "Orvik sub-samples";
}

}  // namespace

// Runs in three ways: as relay, as measured child, or as the benchmark itself. The benchmark makes
// and checks the charts, fills the table section by section, and prints it at the end. Returns 2
// on bad arguments and 1 when a chart or the scan folder cannot be made.
int main(int argc, char** argv) {
    bool quick = false, full = false;
    std::string out_path;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Handled before wx is initialised, so that the relay stays small and its memory does not
        // raise the high-water mark the measured child starts with.
        if (a == "--peak-relay" && i + 2 < argc) {
            std::printf("%ld\n", RunPeakChild(argv[i + 1], argv[i + 2]));
            return 0;
        }
        // wx is initialised for each role, "none" included, so the baseline holds the same
        // start-up cost as the roles compared with it.
        if (a == "--peak-child" && i + 2 < argc) {
            wxInitializer wx_init;
            wxLog::EnableLogging(false);
            return PeakChild(argv[i + 1], argv[i + 2]);
        }
        if (a == "--quick") {
            quick = true;
        } else if (a == "--full") {
            full = true;
        } else if (a == "--out" && i + 1 < argc) {
            out_path = argv[++i];
        } else {
            std::fprintf(stderr, "usage: orvik_bench [--quick | --full] [--out FILE]\n");
            return 2;
        }
    }
    wxInitializer wx_init(argc, argv);
    wxLog::EnableLogging(false);

    std::vector<Size> sizes = {{2000, 1500}, {10000, 8000}};
    // Without this size the largest chart is 10000×8000, and the view, pan, thread and memory
    // sections below move to that one.
    if (!quick) sizes.push_back({20000, 16000});
    Repetitions fast{5, 31, 1.0}, heavy{3, 5, 0};
    if (quick) fast = {3, 15, 0.3};
    if (full) fast = {9, 51, 2.0}, heavy = {5, 9, 0};
    // Chooses by pixel count: 2000×1500 is 3 million and gets fast, 10000×8000 is 80 million and
    // gets heavy. It captures by reference, so it follows the --quick and --full settings made
    // above.
    auto reps_for = [&](const Size& s) { return static_cast<double>(s.w) * s.h > 50e6 ? heavy : fast; };

    char date[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::string head = "Run " + std::string(date) + (quick ? " (--quick)" : full ? " (--full)" : " (default)") +
                       "\n\nMachine: " + std::to_string(std::thread::hardware_concurrency()) + " cores, " +
                       CpuModel() + "\n\nGDAL: " + (GdalAvailable() ? GdalVersion() : "GDAL not available") +
                       "\n\nMedians of " + std::to_string(fast.min) + " to " + std::to_string(fast.max) +
                       " runs (" + std::to_string(heavy.min) + " to " + std::to_string(heavy.max) +
                       " for charts above 50 Mpixels); the chart files are in the page cache.\n\n";

    // Charts first, so that writing them is not part of any case.
    std::vector<std::string> trailing, region3;
    // trailing, region3, gdal_ok and gdal_why run parallel to sizes; the sections below index them
    // all with the same i, so each pass must push one entry to each.
    std::vector<bool> gdal_ok;
    std::vector<std::string> gdal_why;
    for (const Size& s : sizes) {
        Progress("chart " + s.Name());
        trailing.push_back(BenchChart(s.w, s.h, BenchIndex::kTrailing));
        region3.push_back(BenchChart(s.w, s.h, BenchIndex::kRegion3));
        if (trailing.back().empty() || region3.back().empty()) return 1;
        std::string why = GdalAvailable() ? "" : "GDAL not available";
        bool ok = false;
        if (GdalAvailable()) {
            Progress("GDAL pixel check " + s.Name());
            std::vector<uint8_t> indices, rgb;
            // The picture is made anew from the same seed as the chart file, so GDAL is compared
            // with what the writer was given and not with Orvik's decoding.
            if (!BenchChartPicture(s.w, s.h, &indices, &rgb))
                why = "writer's picture not made";
            else
                ok = GdalMatchesPicture(trailing.back(), s.w, s.h, indices, rgb, &why);
            // gdal_why ends up either empty or as the text for the GDAL column. A chart that GDAL
            // decodes differently is left untimed, since the two programs would not be doing the
            // same work.
            if (ok) why = "";
            else why = "decodes differently: " + why + "; not timed";
        }
        gdal_ok.push_back(ok);
        gdal_why.push_back(why);
    }
    // The count must agree with the file list built for the floor scan below, and with the 10,000
    // in the row texts.
    const std::string folder = BenchChartFolder(10000);
    if (folder.empty()) return 1;

    ResultTable table;
    // Fills the GDAL columns of a row, or puts the reason in the note when the chart did not pass
    // the pixel check. The ms argument is worked out before the call, so callers guard it with
    // gdal_ok themselves; otherwise GDAL would still run on a rejected chart.
    auto gdal_time = [&](size_t i, double ms, const std::string& note, TableRow& row) {
        if (gdal_ok[i]) {
            row.gdal_ms = ms;
            row.gdal_note = note;
        } else {
            row.gdal_note = gdal_why[i];
        }
    };
    const std::string not_type3 = "not compared (GDAL ignores the type-3 region)";

    table.Section("Opening");
    for (size_t i = 0; i < sizes.size(); i++) {
        const Size& s = sizes[i];
        Progress("open " + s.Name());
        TableRow row;
        row.name = "header-only open, " + s.Name();
        row.orvik_ms = OrvikHeaderOpenMs(trailing[i], fast);
        gdal_time(i, gdal_ok[i] ? GdalOpenCloseMs(trailing[i], fast) : NAN, "GDALOpen + GDALClose", row);
        table.Add(row);
        // Cleared before reuse, or the GDAL figure of the row above would be shown beside the
        // type-3 chart.
        row = {};
        row.name = "header-only open, " + s.Name() + ", type-3 region";
        row.orvik_ms = OrvikHeaderOpenMs(region3[i], fast);
        row.gdal_note = not_type3;
        table.Add(row);
        row = {};
        row.name = "full open, " + s.Name();
        row.orvik_ms = OrvikFullOpenMs(trailing[i], fast);
        gdal_time(i, gdal_ok[i] ? GdalFullOpenMs(trailing[i], fast) : NAN,
                  "GDALOpen + band + colour table (its only open)", row);
        table.Add(row);
        row = {};
        row.name = "full open, " + s.Name() + ", type-3 region";
        row.orvik_ms = OrvikFullOpenMs(region3[i], fast);
        row.gdal_note = not_type3;
        table.Add(row);
    }
    {
        Progress("folder scan");
        TableRow row;
        row.name = "folder scan, 10,000 charts of 64×48 (`orvik info DIR`)";
        std::string summary;
        const double seconds = OrvikFolderScanSeconds(ORVIK_PROGRAM, folder, quick ? 1 : 3, &summary);
        row.orvik_ms = seconds * 1000;
        row.note = "whole process, wall time; it printed \"" + summary + "\"";
        std::vector<std::string> files;
        // Repeats the naming in BenchChartFolder, chart-0.CAP to chart-9999.CAP; change both
        // together.
        for (int k = 0; k < 10000; k++) files.push_back(folder + "/chart-" + std::to_string(k) + ".CAP");
        // The floor after one pass that brings the files' metadata in.
        FloorScanSeconds(files);
        row.floor_ms = FloorScanSeconds(files) * 1000;
        row.floor_note = "open, read the header's bytes, close, in one process, no parsing";
        if (GdalAvailable()) {
            row.gdal_ms = GdalOpenAllSeconds(files, true) * 1000;
            row.gdal_note = "GDALOpen + GDALClose of the same 10,000 files in one process, "
                            "GDAL_DISABLE_READDIR_ON_OPEN=TRUE";
            table.Add(row);
            if (!quick) {
                // The row is reused on purpose: the Orvik and floor figures stay as measured, and
                // only GDAL's setting differs. The note is emptied because it would repeat the
                // line above.
                row.gdal_ms = GdalOpenAllSeconds(files, false) * 1000;
                row.gdal_note = "the same with GDAL's default GDAL_DISABLE_READDIR_ON_OPEN";
                row.note = "";
                table.Add(row);
            }
        } else {
            row.gdal_note = "GDAL not available";
            table.Add(row);
        }
    }

    table.Section("Decoding every line into R,G,B (new chart or dataset each run)");
    for (size_t i = 0; i < sizes.size(); i++) {
        const Size& s = sizes[i];
        const Repetitions reps = reps_for(s);
        // Widened before multiplying, as the byte counts below grow from it: 20000×16000 is 320
        // million pixels and 960 million bytes of R,G,B.
        const size_t pixels = static_cast<size_t>(s.w) * s.h;
        Progress("decode " + s.Name());
        // The floors are measured once for each size and shared by the rows below. memset and
        // memcpy take output bytes, the look-up takes pixels.
        const double memset_ms = FloorMemsetMs(3 * pixels, reps);
        const double memcpy_ms = FloorMemcpyMs(3 * pixels, reps);
        const double lookup_ms = FloorLookupMs(pixels, reps);
        // Measured once and shown in two rows, first beside GDAL's bare palette indices and then
        // beside GDAL with the colours applied, which is the like-for-like output.
        const double whole = OrvikDecodeMs(trailing[i], 0, reps);
        TableRow row;
        row.name = "GetChartBits whole chart, " + s.Name();
        row.orvik_ms = whole;
        gdal_time(i, gdal_ok[i] ? GdalReadWholeMs(trailing[i], false, reps) : NAN,
                  "GDALRasterIO whole band, palette indices (1 byte a pixel)", row);
        row.floor_ms = memcpy_ms;
        row.floor_note = "memcpy of the " + Fixed(3 * pixels / 1e6, 0) + " MB output";
        table.Add(row);
        row = {};
        row.name = "GetChartBits whole chart, " + s.Name();
        row.orvik_ms = whole;
        gdal_time(i, gdal_ok[i] ? GdalReadWholeMs(trailing[i], true, reps) : NAN,
                  "GDALRasterIO + R,G,B through its colour table", row);
        row.floor_ms = lookup_ms;
        row.floor_note = "256-entry look-up, 3 bytes a pixel";
        table.Add(row);
        row = {};
        row.name = "GetChartBits in bands of 256 rows, " + s.Name();
        // The second argument is the rows in a band; the whole-chart rows pass 0.
        row.orvik_ms = OrvikDecodeMs(trailing[i], 256, reps);
        row.floor_ms = lookup_ms;
        row.floor_note = "256-entry look-up";
        table.Add(row);
        row = {};
        row.name = "GetChartBits whole chart, " + s.Name() + ", type-3 region";
        row.orvik_ms = OrvikDecodeMs(region3[i], 0, reps);
        row.gdal_note = not_type3;
        row.floor_ms = memset_ms;
        row.floor_note = "memset of the output";
        table.Add(row);
    }

    // Views on the largest chart of the run (on the smaller ones a view at
    // reduction 10 would mostly lie outside the chart).
    const size_t big = sizes.size() - 1;
    const std::string view_chart = trailing[big];
    const Size& vs = sizes[big];
    const size_t view_pixels = 1920u * 1080u;
    // The floor for views that are not averaged depends on the output size alone, so one
    // measurement serves each such reduction.
    const double view_lookup = FloorLookupMs(view_pixels, fast);
    table.Section("1920×1080 view of the " + vs.Name() + " chart");
    for (double reduction : {1.0, 2.5, 4.0, 10.0}) {
        for (bool warm : {false, true}) {
            const std::string r = "reduction " + Fixed(reduction, reduction == 2.5 ? 1 : 0) + (warm ? ", warm" : ", cold");
            Progress("view " + r);
            // One call supplies both Orvik figures and the source rectangle. GDAL is then given
            // that same rectangle, so both read the same part of the chart.
            const OrvikView v = OrvikViewMs(view_chart, reduction, warm, fast);
            const double floor_ms =
                v.averaged ? FloorLookupMs(view_pixels * v.box * v.box, fast) : view_lookup;
            const std::string floor_note =
                v.averaged ? "look-up over the " + std::to_string(v.box * v.box) + " source pixels of each output pixel"
                           : "look-up over the output pixels";
            std::string clip;
            // GetRight and GetBottom are the last column and row inside the rectangle, hence >=.
            // At reduction 10 the view spans about 19200×10800 chart pixels, which fits a
            // 20000×16000 chart but not a 10000×8000 one.
            if (v.source.x < 0 || v.source.y < 0 || v.source.GetRight() >= vs.w || v.source.GetBottom() >= vs.h)
                clip = "; window reaches past the chart: GDAL reads the part inside";
            TableRow row;
            row.name = r + ": cache image pixels (ScaleRectPixels)";
            row.orvik_ms = v.pixels_ms;
            row.note = ScaleNote(v) + clip +
                       (warm ? "" : "; cold includes first-touch page faults of the new chart's line cache");
            gdal_time(big,
                      gdal_ok[big] ? GdalViewMs(view_chart, v.source, GdalResampling::kNearest, warm, fast) : NAN,
                      "GDALRasterIOEx nearest" + std::string(warm ? ", block cache filled" : ", new dataset"), row);
            row.floor_ms = floor_ms;
            row.floor_note = floor_note;
            table.Add(row);
            // The row goes on to the averaging comparison with its Orvik and floor figures kept.
            // The nearest figure is removed first, because gdal_time does not touch gdal_ms for a
            // rejected chart.
            row.gdal_ms = NAN;
            row.note = "";
            gdal_time(big,
                      gdal_ok[big] ? GdalViewMs(view_chart, v.source, GdalResampling::kAverage, warm, fast) : NAN,
                      "GDALRasterIOEx average (of palette indices)", row);
            table.Add(row);
            row = {};
            row.name = r + ": RenderRegionView (pixels + bitmap)";
            row.orvik_ms = v.total_ms;
            row.floor_ms = floor_ms;
            table.Add(row);
        }
    }
    {
        Progress("bitmap");
        TableRow row;
        row.name = "wxBitmap from the 1920×1080 cache image (MakeBitmap)";
        row.orvik_ms = OrvikBitmapMs(view_chart, fast);
        // 1920 × 1080 × 3 is 6,220,800 bytes, the 6.2 MB of the note.
        row.floor_ms = FloorMemcpyMs(3 * view_pixels, fast);
        row.floor_note = "memcpy of the 6.2 MB image";
        row.gdal_note = "no counterpart";
        table.Add(row);
    }

    table.Section("Pan and zoom on the " + vs.Name() + " chart, 1920×1080, warm");
    {
        Progress("pan and zoom");
        // A single run, made only for the source rectangle at reduction 2; its times are not used.
        const OrvikView at2 = OrvikViewMs(view_chart, 2.0, true, {1, 1, 0});
        // Measured once for both pan rows, since GDAL reads the whole view in either case.
        const double gdal2 =
            gdal_ok[big] ? GdalViewMs(view_chart, at2.source, GdalResampling::kAverage, true, fast) : NAN;
        TableRow row;
        row.name = "pan step at reduction 2, reusing the cached raster";
        row.orvik_ms = OrvikPanStepMs(view_chart, true, fast);
        row.note = "steps of 16 view pixels across and 8 down";
        gdal_time(big, gdal2, "GDALRasterIOEx average of the whole view (it has no reuse)", row);
        row.floor_ms = FloorMemcpyMs(3 * view_pixels, fast);
        row.floor_note = "memcpy of the view";
        table.Add(row);
        row = {};
        row.name = "pan step at reduction 2, full redraw";
        row.orvik_ms = OrvikPanStepMs(view_chart, false, fast);
        gdal_time(big, gdal2, "GDALRasterIOEx average of the whole view", row);
        // At reduction 2 each output pixel covers 2×2 chart pixels, so the floor is 8,294,400
        // look-ups.
        row.floor_ms = FloorLookupMs(view_pixels * 4, fast);
        row.floor_note = "look-up over 2×2 source pixels per output pixel";
        table.Add(row);
        row = {};
        row.name = "zoom step between reductions 2 and 4 (mean of a step out and back)";
        row.orvik_ms = OrvikZoomStepMs(view_chart, fast);
        row.gdal_note = "not measured";
        table.Add(row);
    }

    const int default_threads = DecodeThreads::CountFor(std::getenv("ORVIK_THREADS"), std::thread::hardware_concurrency());
    table.Section("Decoding threads on the " + vs.Name() + " chart (1 is the path without threads; default " +
                  std::to_string(default_threads) + ")");
    {
        // 1 has to come first, because the later passes compare with its figures. The default
        // count is added only when it is not in the list yet.
        std::vector<int> counts = {1, 2, 4};
        if (default_threads != 1 && default_threads != 2 && default_threads != 4) counts.push_back(default_threads);
        std::vector<double> single;
        for (int threads : counts) {
            Progress("threads " + std::to_string(threads));
            // As the plug-in object holds it: the pool of every chart below.
            const DecodeThreads holder(threads);
            std::vector<double> figures;
            // Matches a case with its 1-thread figure by position, so each pass must call add for
            // the same cases in the same order. With 120 ms on one thread and 40 ms now, the note
            // reads 3.00×. The ms > 0 test also keeps out NAN.
            auto add = [&](const std::string& name, double ms, double floor_ms, const std::string& floor_note) {
                TableRow row;
                row.name = name + ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
                row.orvik_ms = ms;
                row.floor_ms = floor_ms;
                row.floor_note = floor_note;
                const size_t k = figures.size();
                if (threads != 1 && k < single.size() && ms > 0)
                    row.note = Fixed(single[k] / ms, 2) + "× the 1-thread figure";
                figures.push_back(ms);
                table.Add(row);
            };
            for (double reduction : {1.0, 2.5, 4.0, 10.0}) {
                const OrvikView v = OrvikViewMs(view_chart, reduction, false, fast);
                add("cold view, reduction " + Fixed(reduction, reduction == 2.5 ? 1 : 0) + " (RenderRegionView)",
                    v.total_ms, NAN, "");
            }
            add("zoom step between reductions 2 and 4 (mean of a step out and back)", OrvikZoomStepMs(view_chart, fast), NAN, "");
            const Repetitions reps = reps_for(vs);
            add("GetChartBits whole chart", OrvikDecodeMs(view_chart, 0, reps),
                FloorLookupMs(static_cast<size_t>(vs.w) * vs.h, reps), "256-entry look-up, 3 bytes a pixel");
            // Stored only after the whole pass, so the 1-thread rows carry no ratio.
            if (threads == 1) single = figures;
        }
    }

    table.Section("Peak memory (ru_maxrss of a child process)");
    {
        Progress("peak memory");
        // Each figure comes from a child of its own, so the peak of one role cannot carry over
        // into another.
        const double none = PeakChildMiB("none", view_chart);
        const double orvik = PeakChildMiB("orvik", view_chart);
        TableRow row;
        row.name = "open " + vs.Name() + " and draw 1920×1080 at reductions 1, 4, 10";
        // The peaks are MiB and go into the note, as the table's figure columns hold milliseconds.
        // A child that failed shows as nan.
        row.note = "Orvik " + Fixed(orvik, 0) + " MiB";
        if (GdalAvailable()) row.note += "; GDAL " + Fixed(PeakChildMiB("gdal", view_chart), 0) + " MiB";
        else row.note += "; GDAL not available";
        row.note += "; the same child doing nothing (wx initialised, libraries loaded) " + Fixed(none, 0) + " MiB";
        table.Add(row);
    }

    // The table is formatted only here, so a run that stops earlier leaves nothing on standard
    // output and no output file.
    const std::string text = head + table.Format();
    std::fputs(text.c_str(), stdout);
    if (!out_path.empty()) {
        std::ofstream out(out_path);
        out << text;
    }
    return 0;
}
