// Writes the synthetic sample chart; the build runs it so that every build
// has a chart to open.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "writer/chart_writer.h"
#include "writer/sample_chart.h"

namespace {

// Returns the exit status for a wrong command line, so that main can return the call itself; 1 is
// kept for a chart that could not be made or written.
int Usage() {
  std::fprintf(stderr,
               "usage: orvik_make_sample OUT.CAP [--size WxH] [--seed N] "
               "[--region3] [--depth D] [--plain]\n"
               "  --plain: without soundings, compass rose, names and title block\n");
  return 2;
}

bool ParseInt(const char* text, long min, long max, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The first test catches text without a number, the second trailing characters, as in "12x".
  // Overflow needs no errno check: with a 64-bit long, strtol's clamped result lies outside every
  // range asked for here.
  if (end == text || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvik::writer;
  // The output path must come first; an option in its place gives the usage text.
  if (argc < 2 || argv[1][0] == '-') return Usage();
  const std::string path = argv[1];
  SampleChartOptions options;
  options.chart_marks = true;  // what a newcomer sees first
  WriteOptions write;
  // Branches that take a value step i past it. Options may come in any order, and a repeated one
  // overrides the earlier.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value matches no branch below and ends in the final Usage.
    const bool has_value = i + 1 < argc;
    long v = 0;
    if (arg == "--size" && has_value) {
      const std::string size = argv[++i];
      // Cut at the first x: "1024x768" gives 1024 and 768. In "64x64x64" the second part is
      // "64x64", which ParseInt refuses.
      const size_t x = size.find('x');
      long w = 0, h = 0;
      if (x == std::string::npos ||
          !ParseInt(size.substr(0, x).c_str(), 32, 65536, &w) ||
          !ParseInt(size.substr(x + 1).c_str(), 32, 65536, &h))
        return Usage();
      options.width = static_cast<int>(w);
      options.height = static_cast<int>(h);
    } else if (arg == "--seed" && has_value) {
      // The range is that of uint32_t, so the cast below loses nothing.
      if (!ParseInt(argv[++i], 0, 4294967295L, &v)) return Usage();
      options.seed = static_cast<uint32_t>(v);
    } else if (arg == "--depth" && has_value) {
      if (!ParseInt(argv[++i], 1, 7, &v)) return Usage();
      write.depth = static_cast<int>(v);
    } else if (arg == "--region3") {
      write.index_mode = IndexMode::kRegion3;
    } else if (arg == "--plain") {
      options.chart_marks = false;
    } else {
      return Usage();
    }
  }
  // The picture must fit the bit depth it is written with.
  options.colour_bits = write.depth;

  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const SampleChart chart = MakeSampleChart(options, &error);
  const double make_ms = MillisecondsSince(start);
  // An image without pixels is the sign of failure, and error then holds the reason. It must be
  // tested before the chart is written or its description read.
  if (chart.image.indices.empty()) {
    std::fprintf(stderr, "orvik_make_sample: %s\n", error.c_str());
    return 1;
  }
  const auto encode_start = std::chrono::steady_clock::now();
  if (!WriteChart(path, chart.description, chart.image, write, &error)) {
    std::fprintf(stderr, "orvik_make_sample: %s: %s\n", path.c_str(),
                 error.c_str());
    return 1;
  }
  const double write_ms = MillisecondsSince(encode_start);
  // With an error_code, file_size does not throw. The chart is already written by then, so an
  // unreadable size is only reported as 0 bytes and the command still succeeds.
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);

  const ChartDescription& d = chart.description;
  // The summary takes the first reference point as the north-west corner and the last as the
  // south-east one, so the list must not be empty and its order matters. The letters N and E are
  // fixed in the format; southern and western values show as negative numbers.
  const ReferencePoint& nw = d.references.front();
  const ReferencePoint& se = d.references.back();
  std::printf(
      "%s: \"%s\" %s, %d x %d pixels, depth %d, %s index, %llu bytes\n"
      "  1:%d, %.5f N %.5f E to %.5f N %.5f E, graticule every %g'\n"
      "  picture %.0f ms, encoded and written %.0f ms\n",
      path.c_str(), d.name.c_str(), d.number.c_str(), chart.image.width,
      chart.image.height, write.depth,
      write.index_mode == IndexMode::kRegion3 ? "type-3 region" : "trailing",
      static_cast<unsigned long long>(ec ? 0 : bytes), *d.scale, nw.lat,
      nw.lon, se.lat, se.lon, chart.graticule_minutes, make_ms, write_ms);
  return 0;
}
