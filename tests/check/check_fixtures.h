// Charts for the check's tests: a small writer-made sample chart, sound in
// every part, that a test damages in one way.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_chart_file.h"
#include "writer/chart_writer.h"
#include "writer/sample_chart.h"

namespace check_fixtures {

using namespace orvik::writer;

struct Fixture {
    SampleChart sample;
    WriteOptions options;
    // Applied to the file's bytes after writing, with where things landed.
    std::function<void(std::string& bytes, const ChartLayout& layout)> damage;
};

// 600 x 450 pixels at 1:50000 on a raster of 254 pixels an inch: 5 m a
// pixel, which DU, DX and DY say.
inline Fixture CleanFixture() {
    SampleChartOptions o;
    o.width = 600;
    o.height = 450;
    o.seed = 3;
    Fixture f;
    f.sample = MakeSampleChart(o);
    f.sample.description.drawing_units = 254;
    f.sample.description.dx = 5.0;
    f.sample.description.dy = 5.0;
    return f;
}

inline std::string Build(const Fixture& f) {
    ChartLayout layout;
    std::string error;
    const std::vector<uint8_t> bytes = BuildChartBytes(f.sample.description, f.sample.image, f.options, &error, &layout);
    std::string out(bytes.begin(), bytes.end());
    if (f.damage) f.damage(out, layout);
    return out;
}

inline void PutBigEndian32(std::string& bytes, size_t at, int64_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// Where the trailing index holds the offset of line y.
inline size_t TrailingEntry(const ChartLayout& layout, int y) {
    return static_cast<size_t>(layout.index_offset) + 4 * static_cast<size_t>(y);
}

// Replaces the first `from` in bytes by `to` of the same length.
inline void ReplaceSame(std::string& bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    if (at != std::string::npos && from.size() == to.size()) bytes.replace(at, from.size(), to);
}

}  // namespace check_fixtures
