// Writes the seed corpus of the chart fuzzers: small charts from the chart
// writer in the layouts the reader knows (both terminators, trailing index
// and type-3 regions with head bytes, every bit depth, header polynomials,
// datum shift, several palettes).
#include <cstdio>
#include <string>

#include "georef/projections.h"
#include "writer/chart_writer.h"

using namespace orvik::writer;

namespace {

// Builds the header data for a chart whose top left pixel lies at 59.1 N, 10.6 E. The corner
// pixels are turned into positions through Mercator, and each serves as both a reference point and
// a coverage point.
ChartDescription Describe(int width, int height, const std::string& projection) {
    ChartDescription d;
    d.name = "Seed Reach";
    d.number = "7";
    d.scale = 12000;
    d.projection = projection;
    d.projection_parameter = 59.0;
    d.datum = "WGS 84";
    d.depth_units = "METERS";
    d.edition_date = "06/30/2022";
    const double ppm = 0.02;
    double x0 = 0, y0 = 0;
    MercatorForward(59.1, 10.6, 0, 0, x0, y0);
    // The corners run clockwise from the top left, so the coverage forms a simple ring. At 0.02
    // pixels a unit, pixel 24 lies 1200 units east; y is subtracted because rows run south.
    for (auto [px, py] : {std::pair{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}}) {
        double lat = 0, lon = 0;
        MercatorInverse(x0 + px / ppm, y0 - py / ppm, 0, 0, lat, lon);
        d.references.push_back({px, py, lat, lon});
        d.coverage.push_back({lat, lon});
    }
    return d;
}

// Fills blocks of 5 x 3 pixels with one index each, stepping along both axes. The modulo keeps
// indices within the depth: at depth 1, pixel (12, 4) gives (2 + 1) % 2 = 1.
ChartImage Picture(int width, int height, int depth) {
    ChartImage image;
    image.width = width;
    image.height = height;
    image.indices.resize(static_cast<size_t>(width) * height);
    const int colours = 1 << depth;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(((x / 5 + y / 3) % colours));
    return image;
}

}  // namespace

// Writes 21 charts, one for each of 7 depths and 3 layouts. It returns 2 on a wrong argument count
// and 1 at the first failed write, leaving earlier seeds in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvik_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (int depth = 1; depth <= 7; depth++) {
        for (int layout = 0; layout < 3; layout++) {
            // The size must match the Picture call below; it varies so that rows end at different
            // bit positions.
            ChartDescription d = Describe(24 + depth, 12 + layout, layout == 2 ? "TRANSVERSE MERCATOR" : "MERCATOR");
            for (int c = 0; c < (1 << depth); c++) {
                // The casts wrap on purpose-free arithmetic: colour 127 gets 381 - 256 = 125 as
                // its first component.
                d.palettes["RGB"].push_back({c, static_cast<uint8_t>(c * 3), static_cast<uint8_t>(c * 5), 200});
                // From depth 3 on, this palette has fewer entries than the RGB one.
                if (c < 4) d.palettes["NGT"].push_back({c, 20, 0, static_cast<uint8_t>(c * 9)});
            }
            if (depth == 3) d.dtm = DatumShift{3.6, -7.2};
            if (depth == 4) {
                // Each pair is its own inverse: pixel x = 20 gives 10.6 + 20e-5 = 10.6002 degrees,
                // and 1e5 * 10.6002 - 1.06e6 gives 20 again.
                d.pwx = Polynomial{1, {10.6, 1e-5, 0}};
                d.pwy = Polynomial{1, {59.1, 0, -1e-5}};
                d.wpx = Polynomial{1, {-1.06e6, 1e5, 0}};
                d.wpy = Polynomial{1, {5.91e6, 0, -1e5}};
            }
            WriteOptions options;
            options.depth = depth;
            options.terminator = layout == 1 ? Terminator::kLong : Terminator::kShort;
            options.index_mode = layout == 2 ? IndexMode::kRegion3 : IndexMode::kTrailing;
            if (layout == 2) {
                // Head sizes cycle through 1, 2, 0, so depths 3 and 6 have no head bytes.
                options.head_size = depth % 3;
                options.head_bytes_in_line = HeadBytesInLine::kZeros;
            }
            options.wrap_width = layout == 1 ? 40 : 0;
            const std::string path = folder + "/seed-d" + std::to_string(depth) + "-l" + std::to_string(layout) + ".CAP";
            std::string error;
            if (!WriteChart(path, d, Picture(24 + depth, 12 + layout, depth), options, &error)) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            written++;
        }
    }
    std::printf("%d seed charts in %s\n", written, folder.c_str());
    return 0;
}
