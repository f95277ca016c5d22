// The cloud optimized GeoTIFF writer on its own, read back with libtiff and
// byte by byte: overviews that are the exact box averages, the layout
// GDAL's rules ask for, masks, and the same bytes on any number of threads.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/cog_file.h"
#include "toolkit/worker_threads.h"

namespace {

using orvik_export::CogFile;

// One raster to write: 3 samples means R,G,B and 1 means palette indices. Rows are counted from
// the top of the chart, and an empty list means the file gets no mask.
struct Case {
    const char* name;
    int width, height, samples;
    std::vector<int> rows_without_data;
};

// 200 x 150 fits in one tile. 1001 x 517 leaves partial tiles at both edges and, once halved,
// blocks of one column or one row. In the 260 x 1100 case the second tile column holds 4 pixels,
// and the rows without data fall in the first and third bands.
const Case kCases[] = {
    {"one_tile", 200, 150, 3, {}},
    {"odd_sizes_rgb", 1001, 517, 3, {}},
    {"odd_sizes_palette", 613, 300, 1, {}},
    {"tall_with_bad_rows", 260, 1100, 3, {5, 6, 700}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// B,G,R of a chart-like raster: few colours, in blocks and stripes, with
// rows of gradient so that averages of many values occur too.
std::vector<uint8_t> Raster(int width, int height, int samples) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    static const uint8_t kColours[5][3] = {{255, 255, 255}, {200, 0, 0}, {0, 0, 200}, {10, 200, 30}, {0, 0, 0}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
            // At x = 74, y = 23 this is 2 + 1 + 0 = 3, since 1702 % 7 is 1: the colour B 10, G
            // 200, R 30. The x * y term scatters single odd pixels into the blocks, so that some
            // averages mix colours.
            const int c = ((x / 37) + (y / 23) + (x * y % 7 == 0 ? 1 : 0)) % 5;
            std::memcpy(p, kColours[c], 3);
            // Kept out of the palette rasters, which must stay within the five colours above. The
            // casts wrap modulo 256: x = 40, y = 1 gives 281, stored as 25.
            if (samples == 3 && y % 50 < 3) {
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>(x ^ y);
                p[2] = static_cast<uint8_t>(y * 3);
            }
        }
    return bgr;
}

// Runs the whole sequence of Open, one WriteBand per 256 rows from the top, then Finish, and
// returns the file's bytes. Failures are reported with EXPECT, because GoogleTest's ASSERT macros
// need a function that returns void.
std::string Write(const Case& c, const std::vector<uint8_t>& bgr, int threads, const std::string& path) {
    // Declared before cog, so that it is destroyed after it: cog is given a pointer to these
    // threads.
    WorkerThreads workers(threads);
    CogFile cog;
    std::string error;
    EXPECT_TRUE(cog.Open(path, c.width, c.height, c.samples, &workers, &error)) << error;
    std::vector<uint8_t> without(CogFile::kTileSize);
    for (int y = 0; y < c.height; y += CogFile::kTileSize) {
        // The last band is shorter: 517 rows go in as 256, 256 and 5.
        const int rows = std::min(CogFile::kTileSize, c.height - y);
        // The flags count from the band's first row, not the chart's: row 700 is flag 188 of the
        // band that starts at 512. Entries past rows may still hold the previous band's flags.
        for (int r = 0; r < rows; r++)
            without[static_cast<size_t>(r)] =
                std::find(c.rows_without_data.begin(), c.rows_without_data.end(), y + r) != c.rows_without_data.end();
        EXPECT_TRUE(cog.WriteBand(&bgr[static_cast<size_t>(y) * c.width * 3], rows, without.data(), &error)) << error;
    }
    orvik_export::GeoTiffGeoreference georef;
    georef.projected = false;
    georef.citation = "test";
    // Each control point is column, row, latitude, longitude, with the last column at width - 1
    // because whole numbers are pixel centres.
    georef.gcps = {{0, 0, 50, 5}, {double(c.width - 1), 0, 50, 5.1}, {0, double(c.height - 1), 49.9, 5}};
    EXPECT_TRUE(cog.Finish(georef, &error)) << error;
    // Read while cog is still alive, so Finish itself must have put all the bytes on disk, not the
    // destructor.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One directory's pixels, samples a pixel (the mask: 0 or 1 a pixel).
std::vector<uint8_t> ReadDirectory(TIFF* tif, int* width, int* height, int* samples, bool* mask) {
    uint32_t w = 0, h = 0, tw = 0, th = 0, subfile = 0;
    uint16_t spp = 1, bits = 8;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    // The defaulted getters supply the TIFF default when a tag is absent: 1 sample, 1 bit, subfile
    // type 0. A plain TIFFGetField would leave the variable as it was.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subfile);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *samples = spp;
    *mask = (subfile & FILETYPE_MASK) != 0;
    EXPECT_EQ(tw, 256u);
    EXPECT_EQ(th, 256u);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * spp);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (uint32_t y = 0; y < h; y += th)
        for (uint32_t x = 0; x < w; x += tw) {
            EXPECT_GT(TIFFReadTile(tif, tile.data(), x, y, 0, 0), 0);
            // Edge tiles are stored at full size, so the part outside the image is skipped: at
            // width 1001 the tile at x = 768 has 233 columns to copy.
            for (uint32_t r = 0; r < th && y + r < h; r++)
                for (uint32_t i = 0; i < tw && x + i < w; i++) {
                    uint8_t* dst = &out[((static_cast<size_t>(y) + r) * w + x + i) * spp];
                    // A mask row takes 256 / 8 = 32 bytes, with the leftmost pixel in the highest
                    // bit: pixel 10 is byte 1, shifted right by 5.
                    if (bits == 1) dst[0] = (tile[r * (tw / 8) + i / 8] >> (7 - i % 8)) & 1;
                    else std::memcpy(dst, &tile[(r * tw + i) * spp], spp);
                }
        }
    return out;
}

uint32_t Little32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Copied because the offset need not be aligned for a uint32_t. The bytes are taken in host
    // order, which matches the file's on a little-endian machine.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

class CogFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(CogFileTest, OverviewsAreBoxAveragesInGdalsLayoutOnAnyThreads) {
    const Case& c = GetParam();
    TIFFSetWarningHandler(nullptr);  // the GeoTIFF tags are unknown to plain libtiff
    const std::vector<uint8_t> bgr = Raster(c.width, c.height, c.samples);
    const std::string path = ::testing::TempDir() + "cog-" + c.name + ".tif";
    const std::string one = Write(c, bgr, 1, path);
    // The same path again, so the file opened below is the one written by 4 threads, while one
    // still holds the bytes from 1 thread. The byte checks use offsets from the first and contents
    // from the second, which works because the two are equal.
    const std::string four = Write(c, bgr, 4, path);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == four) << "the bytes differ between 1 and 4 threads";

    // The layout note right after the header, the first directory after it.
    const std::string note = "GDAL_STRUCTURAL_METADATA_SIZE=";
    // Byte 8 is where the header of a classic TIFF ends; a BigTIFF header is 16 bytes long.
    EXPECT_EQ(one.compare(8, note.size(), note), 0);
    EXPECT_NE(one.find("LAYOUT=IFDS_BEFORE_DATA\nBLOCK_ORDER=ROW_MAJOR\nBLOCK_LEADER=SIZE_AS_UINT4\n"
                       "BLOCK_TRAILER=LAST_4_BYTES_REPEATED\nKNOWN_INCOMPATIBLE_EDITION=NO\n"),
              std::string::npos);
    const bool masked = !c.rows_without_data.empty();
    EXPECT_EQ(one.find("MASK_INTERLEAVED_WITH_IMAGERY=YES") != std::string::npos, masked);

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const int levels = CogFile::OverviewLevels(c.width, c.height);
    std::vector<std::vector<uint8_t>> images, masks;
    std::vector<std::array<uint8_t, 3>> colours(256);
    if (c.samples == 1) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
        // The colour map holds 16-bit values, 257 times the 8-bit ones: 51400 / 257 = 200. They
        // are copied out now because libtiff owns the arrays and may free them when the next
        // directory is read.
        for (int i = 0; i < 256; i++)
            colours[i] = {static_cast<uint8_t>(r[i] / 257), static_cast<uint8_t>(g[i] / 257), static_cast<uint8_t>(b[i] / 257)};
    }
    uint64_t last_directory = 0, first_data = UINT64_MAX, smallest_first = 0, largest_first = 0;
    int directory = 0;
    do {
        last_directory = TIFFCurrentDirOffset(tif);
        int w = 0, h = 0, spp = 0;
        bool mask = false;
        std::vector<uint8_t> pixels = ReadDirectory(tif, &w, &h, &spp, &mask);
        // Images and masks are counted apart, so a mask between two images does not shift the
        // level. Within each kind the directories must run from full size to smallest.
        const int level = mask ? static_cast<int>(masks.size()) : static_cast<int>(images.size());
        // Sizes round up, so a partial block at the edge keeps its pixel: 1001 becomes 501, then
        // 251.
        EXPECT_EQ(w, (c.width + (1 << level) - 1) >> level) << directory;
        EXPECT_EQ(h, (c.height + (1 << level) - 1) >> level) << directory;
        // Each tile after its size and before its last 4 bytes again.
        uint64_t* offsets = nullptr;
        uint64_t* sizes = nullptr;
        TIFFGetField(tif, TIFFTAG_TILEOFFSETS, &offsets);
        TIFFGetField(tif, TIFFTAG_TILEBYTECOUNTS, &sizes);
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); t++) {
            EXPECT_EQ(Little32(one, offsets[t] - 4), sizes[t]);
            EXPECT_EQ(one.compare(offsets[t] + sizes[t], 4, one, offsets[t] + sizes[t] - 4, 4), 0);
            // TIFF numbers tiles row by row, so rising offsets mean the data is in row-major order
            // too.
            if (t > 0) {
                EXPECT_GT(offsets[t], offsets[t - 1]);
            }
            first_data = std::min<uint64_t>(first_data, offsets[t]);
        }
        if (!mask && level == 0) largest_first = offsets[0];
        if (!mask && level == levels) smallest_first = offsets[0];
        (mask ? masks : images).push_back(std::move(pixels));
        directory++;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    EXPECT_EQ(static_cast<int>(images.size()), levels + 1);
    EXPECT_EQ(masks.size(), masked ? images.size() : 0u);
    EXPECT_LT(last_directory, first_data);  // every directory before the data
    // The smallest overview's data comes before the full image's. With no overviews both offsets
    // are the same tile's, and there is nothing to compare.
    if (levels > 0) {
        EXPECT_LT(smallest_first, largest_first);
    }

    // The chart itself, then each level: the mean of its block of chart
    // pixels, each byte the sum over the pixels the block holds divided by
    // their count, truncated (a palette file: the nearest palette entry,
    // the mean itself here where the block is one colour).
    for (int level = 0; level <= levels; level++) {
        const int n = 1 << level;
        const int w = (c.width + n - 1) / n, h = (c.height + n - 1) / n;
        // Matches are counted, so that a wrong level gives one failure and not one per pixel.
        int exact = 0, total = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint64_t sum[3] = {0, 0, 0}, count = 0;
                bool one_colour = true;
                // Blocks are clipped at the chart's edge: at level 1 of 1001 columns, x = 500
                // covers column 1000 alone. The rounded-up sizes guarantee at least one pixel, so
                // count is never 0 in the divisions below.
                for (int yy = y * n; yy < std::min(c.height, (y + 1) * n); yy++)
                    for (int xx = x * n; xx < std::min(c.width, (x + 1) * n); xx++) {
                        const uint8_t* p = &bgr[(static_cast<size_t>(yy) * c.width + xx) * 3];
                        one_colour = one_colour && std::memcmp(p, &bgr[(static_cast<size_t>(y * n) * c.width + x * n) * 3], 3) == 0;
                        for (int k = 0; k < 3; k++) sum[k] += p[k];
                        count++;
                    }
                (void)sum;
                // The order turns from B,G,R to R,G,B here. The mean is of chart pixels, not of
                // the level before: 2x2 sums of 3, 3, 3 and 7 make 16 / 16 = 1, while averaging
                // their truncated means 0, 0, 0 and 1 would give 0.
                const uint8_t want[3] = {static_cast<uint8_t>(sum[2] / count), static_cast<uint8_t>(sum[1] / count),
                                         static_cast<uint8_t>(sum[0] / count)};
                const uint8_t* got = &images[level][(static_cast<size_t>(y) * w + x) * c.samples];
                total++;
                if (c.samples == 3) {
                    exact += std::memcmp(got, want, 3) == 0;
                } else if (one_colour || level == 0) {
                    // A block of one colour: that colour's own index.
                    exact += std::memcmp(colours[*got].data(), want, 3) == 0;
                    total += 0;
                } else {
                    // Takes back the increment above, so a mixed block counts neither as right nor
                    // as wrong.
                    total--;  // mixed blocks: the next test
                }
                // One row without data clears the whole block: row 5 clears row 2 of level 1 and
                // row 1 of level 2. The colour mean above still includes the pixels of such rows.
                if (masked) {
                    bool has_data = true;
                    for (int yy = y * n; yy < std::min(c.height, (y + 1) * n); yy++)
                        for (int r : c.rows_without_data) has_data = has_data && r != yy;
                    EXPECT_EQ(masks[level][static_cast<size_t>(y) * w + x], has_data ? 1 : 0) << level << " " << y;
                }
            }
        EXPECT_EQ(exact, total) << "level " << level;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, which limits what a Case
// may be called.
INSTANTIATE_TEST_SUITE_P(Sizes, CogFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CogFile, PaletteOverviewsTakeTheEntryNearestTheAverage) {
    // Three dark pixels and one light in every 2x2 block: the mean, a
    // colour the palette lacks, is nearer the dark entry; in 4x4 blocks the
    // same. The dark colour is the first pixel's: index 0.
    const int width = 512, height = 300;
    // The mean of a block is B 62, G 62, R 370 / 4 = 92. It is 62, 62 and 52 away from the dark
    // colour but 188, 188 and 158 from the light one.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
            const bool light = x % 2 == 1 && y % 2 == 1;
            p[0] = light ? 250 : 0;   // B
            p[1] = light ? 250 : 0;   // G
            p[2] = light ? 250 : 40;  // R
        }
    const std::string path = ::testing::TempDir() + "cog-blocks.tif";
    WorkerThreads workers(2);
    CogFile cog;
    std::string error;
    ASSERT_TRUE(cog.Open(path, width, height, 1, &workers, &error));
    std::vector<uint8_t> without(256, 0);
    for (int y = 0; y < height; y += 256)
        ASSERT_TRUE(cog.WriteBand(&bgr[static_cast<size_t>(y) * width * 3], std::min(256, height - y), without.data(), &error));
    orvik_export::GeoTiffGeoreference georef;
    georef.projected = false;
    georef.gcps = {{0, 0, 50, 5}, {511, 0, 50, 5.1}, {0, 299, 49.9, 5}};
    ASSERT_TRUE(cog.Finish(georef, &error)) << error;
    ASSERT_EQ(cog.palette().size(), 2u);
    // Palette entries are R,G,B although the raster is B,G,R, so the dark pixel's 40 comes first.
    EXPECT_EQ(cog.palette()[0], (std::array<uint8_t, 3>{40, 0, 0}));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Steps to the second directory. No row lacks data, so no mask comes between, and this is the
    // first overview.
    ASSERT_TRUE(TIFFReadDirectory(tif));
    int w = 0, h = 0, spp = 0;
    bool mask = false;
    const std::vector<uint8_t> level1 = ReadDirectory(tif, &w, &h, &spp, &mask);
    TIFFClose(tif);
    ASSERT_EQ(w, 256);
    // The last row of blocks holds rows 298 and 299 (one light pixel in 4).
    for (uint8_t index : level1) ASSERT_EQ(index, 0);
}

}  // namespace
