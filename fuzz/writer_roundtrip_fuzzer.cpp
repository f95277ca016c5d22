// What the chart writer produces always opens, and decodes to the image it
// was given: the input bytes choose the chart's size, bit depth, index
// layout, header formatting and pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/chart_orvik.h"
#include "fuzz/fuzz_support.h"
#include "georef/projections.h"
#include "writer/chart_writer.h"

namespace {

// Deals out the fuzz input one byte at a time. Past the end each read gives 0, so a short or empty
// input still describes a whole chart. It keeps only a pointer, so the data must outlive it.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Both ends are included: for Range(2, 160), a byte of 200 gives 2 + 200 % 159 = 43.
    int Range(int lo, int hi) { return lo + Next() % (hi - lo + 1); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvik::writer;
    Bytes in(data, size);
    ChartImage image;
    image.width = in.Range(2, 160);
    image.height = in.Range(2, 96);
    WriteOptions options;
    options.depth = in.Range(1, 7);
    options.terminator = in.Next() & 1 ? Terminator::kLong : Terminator::kShort;
    options.index_mode = in.Next() & 1 ? IndexMode::kRegion3 : IndexMode::kTrailing;
    // These two reads happen in one layout only, so the same later byte means something else in
    // the other. Adding, dropping or moving a read changes what saved corpus files stand for.
    if (options.index_mode == IndexMode::kRegion3) {
        options.head_size = in.Range(0, 8);
        options.head_bytes_in_line = in.Next() & 1 ? HeadBytesInLine::kZeros : HeadBytesInLine::kCopy;
    }
    options.line_ending = static_cast<LineEnding>(in.Range(0, 2));
    options.wrap_width = in.Next() & 1 ? in.Range(20, 80) : 0;

    // Runs of random lengths with random indices, as real rasters have.
    const int colours = 1 << options.depth;
    image.indices.resize(static_cast<size_t>(image.width) * image.height);
    size_t i = 0;
    while (i < image.indices.size()) {
        const uint8_t index = static_cast<uint8_t>(in.Next() % colours);
        // A run is 1 to 40 pixels and may carry on into the next row. Being at least 1, it moves
        // the loop forward even when the input is used up.
        size_t run = 1 + in.Next() % 40;
        for (; run > 0 && i < image.indices.size(); run--) image.indices[i++] = index;
    }

    ChartDescription d;
    d.name = "Fuzz";
    d.scale = 20000;
    d.projection = "MERCATOR";
    d.datum = "WGS 84";
    const double ppm = 0.001 * in.Range(1, 50);
    double x0 = 0, y0 = 0;
    MercatorForward(in.Range(-70, 70), in.Range(-179, 179), 0, 0, x0, y0);
    for (auto [px, py] : {std::pair{0, 0}, {image.width - 1, 0}, {image.width - 1, image.height - 1},
                          {0, image.height - 1}}) {
        double lat = 0, lon = 0;
        // Pixel rows count downwards while the plane's y grows northwards, hence the minus. At
        // 0.01 pixels per metre, pixel 100 lies 10000 m from the corner.
        MercatorInverse(x0 + px / ppm, y0 - py / ppm, 0, 0, lat, lon);
        d.references.push_back({px, py, lat, lon});
        d.coverage.push_back({lat, lon});
    }
    for (int c = 0; c < colours; c++) {
        // The second colour value, 255 - c, differs for every index, so a wrongly decoded index
        // cannot pass as the right one. Index 10 gives 20, 245 and 370 - 256 = 114.
        d.palettes["RGB"].push_back({c, static_cast<uint8_t>(c * 2), static_cast<uint8_t>(255 - c),
                                     static_cast<uint8_t>(c * 37)});
    }

    std::string error;
    const std::vector<uint8_t> bytes = BuildChartBytes(d, image, options, &error);
    if (bytes.empty()) return 0;  // refused by the writer itself (too long a line for its buffer)

    const std::string& path = WriteInputFile(bytes.data(), bytes.size());
    ChartOrvik chart;
    if (chart.Init(wxString::FromUTF8(path.c_str()), 0) != 0) __builtin_trap();
    if (chart.GetSize_X() != image.width || chart.GetSize_Y() != image.height) __builtin_trap();

    wxRect whole(0, 0, image.width, image.height);
    std::vector<unsigned char> bgr(static_cast<size_t>(3) * image.width * image.height);
    chart.GetChartBits(whole, bgr.data(), 1);
    // Pixels are compared in row order with no padding between rows, three bytes each, in the
    // reverse of the palette's colour order. A trap ends the process, which makes a mismatch count
    // as a failure.
    for (size_t p = 0; p < image.indices.size(); p++) {
        const int c = image.indices[p];
        const unsigned char expected[3] = {static_cast<unsigned char>(c * 37), static_cast<unsigned char>(255 - c),
                                           static_cast<unsigned char>(c * 2)};
        if (memcmp(&bgr[3 * p], expected, 3) != 0) __builtin_trap();
    }
    return 0;
}
