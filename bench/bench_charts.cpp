/*
 * Makes the picture and the files that the benchmarks read, all through the chart writer's sample
 * chart. BenchChart encodes the picture into the cache folder and returns the file's path, while
 * BenchChartPicture hands out the same picture as raw indices and colours, so that a reader's
 * output can be compared with what went in. Both go through Picture, whose fixed seed keeps the
 * two in step. BenchChartFolder builds one small chart in memory and writes its bytes under count
 * names.
 */
#include "bench/bench_charts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "writer/chart_writer.h"
#include "writer/sample_chart.h"

namespace {

// An unset or empty ORVIK_BENCH_CACHE gives the default under /tmp. mkdir makes just the last
// folder of the path, so the parent of a configured folder has to exist already.
std::string CacheFolder() {
    const char* configured = std::getenv("ORVIK_BENCH_CACHE");
    std::string folder = configured && *configured ? configured : "/tmp/orvik-bench-charts";
    mkdir(folder.c_str(), 0755);
    return folder;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

namespace {

orvik::writer::SampleChart Picture(int width, int height, std::string* error) {
    orvik::writer::SampleChartOptions options;
    options.width = width;
    options.height = height;
    options.seed = 7;
    return orvik::writer::MakeSampleChart(options, error);
}

}  // namespace

bool BenchChartPicture(int width, int height, std::vector<uint8_t>* indices, std::vector<uint8_t>* rgb) {
    std::string error;
    orvik::writer::SampleChart chart = Picture(width, height, &error);
    if (chart.image.indices.empty()) return false;
    rgb->assign(3 * 256, 0);
    for (const orvik::writer::PaletteEntry& e : chart.description.palettes["RGB"]) {
        // An index outside 0 to 255 would write past the 768 bytes; index 255 fills bytes 765 to
        // 767.
        if (e.index < 0 || e.index > 255) continue;
        (*rgb)[3 * e.index] = e.r;
        (*rgb)[3 * e.index + 1] = e.g;
        (*rgb)[3 * e.index + 2] = e.b;
    }
    *indices = std::move(chart.image.indices);
    return true;
}

std::string BenchChart(int width, int height, BenchIndex index) {
    // The name is the whole cache key: 2000 by 1500 with kRegion3 gives
    // sample7-2000x1500-region3.CAP. A changed seed or depth needs a new name, or the old file is
    // returned.
    const std::string path = CacheFolder() + "/sample7-" + std::to_string(width) + "x" + std::to_string(height) +
                             (index == BenchIndex::kRegion3 ? "-region3" : "") + ".CAP";
    if (Exists(path)) return path;
    std::string error;
    const orvik::writer::SampleChart chart = Picture(width, height, &error);
    if (chart.image.indices.empty()) {
        std::fprintf(stderr, "bench: sample chart %dx%d: %s\n", width, height, error.c_str());
        return "";
    }
    orvik::writer::WriteOptions write;
    write.depth = 7;
    write.index_mode =
        index == BenchIndex::kRegion3 ? orvik::writer::IndexMode::kRegion3 : orvik::writer::IndexMode::kTrailing;
    // Written beside the final name and renamed once whole, so an interrupted run leaves no half
    // chart under the name that Exists looks for.
    const std::string partial = path + ".part";
    if (!orvik::writer::WriteChart(partial, chart.description, chart.image, write, &error) ||
        std::rename(partial.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "bench: cannot write %s: %s\n", path.c_str(), error.c_str());
        return "";
    }
    return path;
}

std::string BenchChartFolder(int count) {
    const std::string folder = CacheFolder() + "/scan-" + std::to_string(count);
    const std::string done = folder + "/.complete";
    if (Exists(done)) return folder;
    mkdir(folder.c_str(), 0755);
    orvik::writer::SampleChartOptions options;
    options.width = 64;
    options.height = 48;
    std::string error;
    const orvik::writer::SampleChart chart = orvik::writer::MakeSampleChart(options, &error);
    orvik::writer::WriteOptions write;
    const std::vector<uint8_t> bytes = orvik::writer::BuildChartBytes(chart.description, chart.image, write, &error);
    if (bytes.empty()) return "";
    for (int i = 0; i < count; i++) {
        const std::string path = folder + "/chart-" + std::to_string(i) + ".CAP";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return "";
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    FILE* f = std::fopen(done.c_str(), "wb");
    if (f) std::fclose(f);
    return folder;
}
