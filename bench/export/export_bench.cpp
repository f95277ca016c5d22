// orvik export and orvik tiles on the benchmark charts, each run as its own
// process: wall time (median of the runs) and the child's peak memory.
//   orvik_export_bench [--runs N] [--size WxH] [--program ORVIK] [--cog]
// --program times another build of orvik on the same chart (side by side
// with the commit before a change). --cog times the cloud optimized export
// beside gdal_translate -of COG on the same chart (deflate, 256 tiles, all
// the CPUs it may use); pin both with taskset, and give orvik the same
// count with ORVIK_THREADS.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_charts.h"

extern char** environ;

namespace {

struct Run {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

// One child, without a shell; its standard output is kept in out_path.
Run RunChild(const std::vector<std::string>& words, const std::string& out_path) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_kib = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

off_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void Report(const char* what, const std::vector<std::string>& words, const std::string& output, int runs,
            const std::string& folder) {
    std::vector<double> times;
    long peak = 0;
    const std::string log = folder + "/export-bench.out";
    for (int i = 0; i < runs; i++) {
        // Each run writes a new file, as a first run does.
        std::remove(output.c_str());
        const Run r = RunChild(words, log);
        if (!r.ok) {
            std::printf("%-44s failed (see %s)\n", what, log.c_str());
            return;
        }
        times.push_back(r.seconds);
        peak = std::max(peak, r.peak_kib);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s %8.2f s  (min %.2f, max %.2f)  peak %6.0f MiB  output %7.1f MiB\n", what,
                times[times.size() / 2], times.front(), times.back(), peak / 1024.0, FileSize(output) / 1048576.0);
    // The command's own report: zooms, bounds, the accuracy check.
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) std::printf("    %s", line);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3, width = 10000, height = 8000;
    bool cog = false;
    std::string program = ORVIK_PROGRAM;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--cog") cog = true;
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc) program = argv[++i];
        else if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) {
        } else {
            std::fprintf(stderr, "usage: orvik_export_bench [--runs N] [--size WxH] [--program ORVIK] [--cog]\n");
            return 2;
        }
    }
    const std::string chart = BenchChart(width, height, BenchIndex::kTrailing);
    if (chart.empty()) return 1;
    const std::string folder = chart.substr(0, chart.rfind('/'));
    std::printf("Chart %s (%d x %d), %d runs each, %u hardware threads\n", chart.c_str(), width, height, runs,
                std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
    const std::string tif = folder + "/export-bench.tif", mbtiles = folder + "/export-bench.mbtiles";
    if (cog) {
        const std::vector<std::string> gdal = {"/usr/bin/gdal_translate", "-q", "-of", "COG", "-co", "COMPRESS=DEFLATE",
                                               "-co", "BLOCKSIZE=256", "-co", "NUM_THREADS=ALL_CPUS"};
        std::vector<std::string> palette = gdal, rgb = gdal;
        palette.insert(palette.end(), {chart, tif});
        rgb.insert(rgb.end(), {"-expand", "rgb", "-co", "RESAMPLING=AVERAGE", chart, tif});
        Report("orvik export --cog (palette)", {program, "--quiet", "export", chart, "-o", tif, "--cog"}, tif, runs,
               folder);
        Report("gdal_translate -of COG (palette)", palette, tif, runs, folder);
        Report("orvik export --cog --rgb", {program, "--quiet", "export", chart, "-o", tif, "--cog", "--rgb"}, tif,
               runs, folder);
        Report("gdal_translate -of COG -expand rgb (average)", rgb, tif, runs, folder);
        Report("orvik export (palette, not cloud optimized)", {program, "--quiet", "export", chart, "-o", tif}, tif,
               runs, folder);
        return 0;
    }
    Report("orvik export (palette)", {program, "--quiet", "export", chart, "-o", tif}, tif, runs, folder);
    Report("orvik export --rgb", {program, "--quiet", "export", chart, "-o", tif, "--rgb"}, tif, runs, folder);
    Report("orvik tiles (png, default zooms)", {program, "--quiet", "tiles", chart, "-o", mbtiles}, mbtiles, runs,
           folder);
    Report("orvik tiles --format webp", {program, "--quiet", "tiles", chart, "-o", mbtiles, "--format", "webp"},
           mbtiles, runs, folder);
    return 0;
}
