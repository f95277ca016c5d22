// The GeoTIFF, MBTiles and tile image writers, read back with the libraries
// themselves.
#include <sqlite3.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>
#include <geotiff/xtiffio.h>
#include <gtest/gtest.h>
#include <png.h>

#include "export/geotiff_file.h"
#include "export/mbtiles_file.h"
#include "export/tile_encoding.h"

namespace {

using namespace orvik_export;

// A unique path under /tmp whose file is deleted when the object goes, also when an ASSERT leaves
// the test early. Declare it before the writer that uses it, so that the writer is destroyed
// first.
class TempPath {
public:
    explicit TempPath(const char* suffix) {
        // An array and not a pointer to a literal, because mkstemp overwrites the X's in place.
        char name[] = "/tmp/orvik-export-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        // The file made by mkstemp only served to find a free name. The path handed out has the
        // suffix added, and no file exists there until a writer creates it.
        std::remove(name);
        m_path = std::string(name) + suffix;
    }
    ~TempPath() { std::remove(m_path.c_str()); }
    const std::string& str() const { return m_path; }

private:
    std::string m_path;
};

// A width x height picture of one sample per pixel: (3x + 5y) mod 7, so
// that every tile and edge shows whether it landed in its place.
std::vector<uint8_t> Pattern(int width, int height, int samples) {
    // Moving 256 columns changes the value by 768 % 7 = 5, and 256 rows by 1280 % 7 = 6, so
    // swapped neighbouring tiles cannot match. With one sample the values run from 0 to 6, which
    // fits a palette of seven colours.
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * samples);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int s = 0; s < samples; s++)
                p[(static_cast<size_t>(y) * width + x) * samples + s] = static_cast<uint8_t>((3 * x + 5 * y + s) % 7);
    return p;
}

// Writes Pattern through the calls a GeoTiffFile expects: Open, bands from the top, the palette if
// there is one, then Finish. It stops at the first failure and leaves the reason in error.
bool WriteTiff(const std::string& path, int width, int height, int samples, const GeoTiffGeoreference& georef,
               std::string* error) {
    const std::vector<uint8_t> pixels = Pattern(width, height, samples);
    GeoTiffFile f;
    if (!f.Open(path, width, height, samples, error)) return false;
    for (int y = 0; y < height; y += GeoTiffFile::kTileSize) {
        const int rows = std::min(GeoTiffFile::kTileSize, height - y);
        if (!f.WriteBand(&pixels[static_cast<size_t>(y) * width * samples], rows, error)) return false;
    }
    // One colour for each of the values 0 to 6. It is set after the pixels but before Finish,
    // which completes the file.
    if (samples == 1) f.SetPalette({{255, 0, 0}, {0, 128, 0}, {1, 2, 3}, {0, 0, 0}, {9, 9, 9}, {7, 7, 7}, {255, 255, 255}});
    return f.Finish(georef, error);
}

TEST(GeoTiffFileTest, PixelsTilesAndColourMapReadBack) {
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        TempPath path(".tif");
        std::string error;
        GeoTiffGeoreference g;
        g.affine.c[1] = 2;
        g.affine.c[5] = -2;
        // 300 x 270 takes two by two tiles: the right ones have 44 columns in use and the bottom
        // ones 14 rows.
        ASSERT_TRUE(WriteTiff(path.str(), 300, 270, samples, g, &error)) << error;

        // XTIFFOpen also registers the GeoTIFF tags, which plain TIFFOpen does not know.
        TIFF* tif = XTIFFOpen(path.str().c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint32_t tw = 0, th = 0;
        uint16_t compression = 0, photometric = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        EXPECT_EQ(tw, 256u);
        EXPECT_EQ(th, 256u);
        EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
        EXPECT_EQ(photometric, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_PALETTE);
        if (samples == 1) {
            uint16_t *r = nullptr, *gr = nullptr, *b = nullptr;
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &gr, &b));
            // 8-bit colours times 257: 255 is 65535, 128 is 32896.
            EXPECT_EQ(r[0], 65535);
            EXPECT_EQ(gr[1], 32896);
            EXPECT_EQ(b[2], 3 * 257);
            // Only seven colours were set; the map still has 256 entries, and the rest must be
            // zero.
            EXPECT_EQ(r[200], 0);
        }
        // Every pixel, the edge tiles' included, where it was written.
        const std::vector<uint8_t> expected = Pattern(300, 270, samples);
        std::vector<uint8_t> tile(TIFFTileSize(tif));
        size_t wrong = 0;
        for (uint32_t ty = 0; ty < 270; ty += 256)
            for (uint32_t tx = 0; tx < 300; tx += 256) {
                ASSERT_GT(TIFFReadTile(tif, tile.data(), tx, ty, 0, 0), 0);
                // Tiles come back at full size, so the limits keep the comparison inside the image
                // and ignore the padding.
                for (uint32_t y = ty; y < std::min(270u, ty + 256); y++)
                    for (uint32_t x = tx; x < std::min(300u, tx + 256); x++)
                        for (int s = 0; s < samples; s++)
                            wrong += tile[((y - ty) * 256 + (x - tx)) * samples + s] !=
                                     expected[(static_cast<size_t>(y) * 300 + x) * samples + s];
            }
        EXPECT_EQ(wrong, 0u);
        XTIFFClose(tif);
    }
}

TEST(GeoTiffFileTest, BandsInPartsMakeTheSameTilesAndRowsWithoutDataGoIntoTheMask) {
    // 600 x 300, R,G,B: each band in parts of 256 columns (the last 88),
    // rows 10 and 257-299 without data.
    const int w = 600, h = 300;
    const std::vector<uint8_t> pixels = Pattern(w, h, 3);
    TempPath path(".tif");
    std::string error;
    {
        // The enclosing block destroys the writer before the file is opened for reading.
        GeoTiffFile f;
        ASSERT_TRUE(f.Open(path.str(), w, h, 3, &error));
        std::vector<uint8_t> part;
        for (int y = 0; y < h; y += 256) {
            const int rows = std::min(256, h - y);
            // The refusal must leave the writer's position alone, since the parts from column 0
            // are accepted right after it. It is tried at the start of both bands.
            EXPECT_FALSE(f.WriteBandPart(pixels.data(), 256, 256, rows, &error));  // not from column 0
            for (int x = 0; x < w; x += 256) {
                const int columns = std::min(256, w - x);
                part.resize(static_cast<size_t>(columns) * rows * 3);
                // Each part is packed without gaps, so its rows are shorter than the image's: in
                // the last part, row 1 is read from pixel 600 + 512 and lands at byte 88 * 3 =
                // 264.
                for (int r = 0; r < rows; r++)
                    std::copy_n(&pixels[(static_cast<size_t>(y + r) * w + x) * 3], columns * 3,
                                &part[static_cast<size_t>(r) * columns * 3]);
                ASSERT_TRUE(f.WriteBandPart(part.data(), x, columns, rows, &error)) << error;
            }
        }
        // The rows are chart rows, not rows of a band, and they are named after all the pixels are
        // in but before Finish.
        std::vector<int> without = {10};
        for (int r = 257; r < h; r++) without.push_back(r);
        f.SetRowsWithoutData(without);
        ASSERT_TRUE(f.Finish(GeoTiffGeoreference(), &error)) << error;
    }
    TIFF* tif = XTIFFOpen(path.str().c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> tile(TIFFTileSize(tif));
    // Rows 10 and 257 to 299 are compared as well: having no data marks them in the mask but
    // leaves their pixels as written.
    size_t wrong = 0;
    for (uint32_t ty = 0; ty < static_cast<uint32_t>(h); ty += 256)
        for (uint32_t tx = 0; tx < static_cast<uint32_t>(w); tx += 256) {
            ASSERT_GT(TIFFReadTile(tif, tile.data(), tx, ty, 0, 0), 0);
            for (uint32_t y = ty; y < std::min<uint32_t>(h, ty + 256); y++)
                for (uint32_t x = tx; x < std::min<uint32_t>(w, tx + 256); x++)
                    for (int k = 0; k < 3; k++)
                        wrong += tile[((y - ty) * 256 + (x - tx)) * 3 + k] != pixels[(static_cast<size_t>(y) * w + x) * 3 + k];
        }
    EXPECT_EQ(wrong, 0u);
    // The mask: the next image, one bit a pixel, 0 on the rows without data.
    ASSERT_TRUE(TIFFReadDirectory(tif));
    uint32_t subfile = 0, mask_width = 0, mask_height = 0;
    uint16_t bits = 0, photometric = 0;
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &mask_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &mask_height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Exactly the mask flag: were this a reduced image's mask, another bit would be set too.
    EXPECT_EQ(subfile, static_cast<uint32_t>(FILETYPE_MASK));
    EXPECT_EQ(std::make_pair(mask_width, mask_height), std::make_pair(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(photometric, PHOTOMETRIC_MASK);
    std::vector<uint8_t> mask(TIFFTileSize(tif));
    for (uint32_t ty = 0; ty < static_cast<uint32_t>(h); ty += 256) {
        // The tile at column 512 holds the image's last 88 columns. One decoded mask row is 256 /
        // 8 = 32 bytes, which is the stride used below.
        ASSERT_GT(TIFFReadTile(tif, mask.data(), 512, ty, 0, 0), 0);
        for (uint32_t y = ty; y < std::min<uint32_t>(h, ty + 256); y++) {
            const bool has_data = y != 10 && y < 257;
            // The first byte covers columns 512 to 519, all inside the 600, so a row with data
            // gives eight set bits. Row 256 is the only row of the second band that has data.
            EXPECT_EQ(mask[(y - ty) * 32], has_data ? 0xFF : 0) << y;
        }
    }
    XTIFFClose(tif);
}

// Walks through 600 rows as 256 + 256 + 88, with a wrong call at each stage. After a refusal the
// writer carries on from the same row, so the right call still succeeds.
TEST(GeoTiffFileTest, BandsOfTheWrongSizeAreRefused) {
    TempPath path(".tif");
    std::string error;
    GeoTiffFile f;
    ASSERT_TRUE(f.Open(path.str(), 100, 600, 1, &error));
    const std::vector<uint8_t> band(100 * 256);
    EXPECT_FALSE(f.WriteBand(band.data(), 100, &error));  // not the last band
    EXPECT_TRUE(f.WriteBand(band.data(), 256, &error));
    EXPECT_TRUE(f.WriteBand(band.data(), 256, &error));
    // Finish fails at row 512 of 600, yet the missing rows can still be written afterwards.
    EXPECT_FALSE(f.Finish(GeoTiffGeoreference(), &error));  // 88 rows missing
    EXPECT_TRUE(f.WriteBand(band.data(), 88, &error));
    EXPECT_FALSE(f.WriteBand(band.data(), 1, &error));  // past the end
}

// The georeference tags: pixel scale and tie point for a north-up affine,
// the transformation matrix for a turned one, tie points for control
// points; raster coordinates half a pixel from chart pixel coordinates.
TEST(GeoTiffFileTest, GeoreferenceTags) {
    // The coefficients are in Affine's order: x = c[0] + c[1] * column + c[2] * row, and y
    // likewise from c[3]. The turned case uses 8 and 6, so a pixel is 10 long. The what strings
    // are compared further down, so renaming a case changes what it expects.
    struct Case {
        const char* what;
        bool projected;
        double c[6];
    } cases[] = {
        {"north up", true, {1000, 10, 0, 5000, 0, -10}},
        {"turned", true, {1000, 8, 6, 5000, 6, -8}},
        {"control points", false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GeoTiffGeoreference g;
        g.projected = k.projected;
        g.plane.kind = ChartPlane::Kind::kMercator;
        g.plane.lat0 = 30;
        g.plane.lon0 = 12;
        for (int i = 0; i < 6; i++) g.affine.c[i] = k.c[i];
        // Column, row, latitude, longitude. They are set in all three cases, but a projected file
        // must not write them: the north-up one is checked to have a single tie point.
        g.gcps = {{0, 0, 50, 5}, {99, 0, 50, 6}, {0, 79, 49, 5}, {99, 79, 49, 6}};
        g.citation = "test";
        TempPath path(".tif");
        std::string error;
        ASSERT_TRUE(WriteTiff(path.str(), 100, 80, 1, g, &error)) << error;
        TIFF* tif = XTIFFOpen(path.str().c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t count = 0;
        double* values = nullptr;
        const bool has_scale = TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &count, &values);
        // Both reads fill the same count and values, and a failed read leaves them alone. The
        // matrix has to be read last for the block below to see its 16 numbers.
        const bool has_matrix = TIFFGetField(tif, TIFFTAG_GEOTRANSMATRIX, &count, &values);
        EXPECT_EQ(has_matrix, std::string(k.what) == "turned");
        EXPECT_EQ(has_scale, std::string(k.what) == "north up");
        if (has_matrix) {
            // A 4 x 4 matrix, row by row: element 3 is the x offset, 1000 - 4 - 3 = 993, and
            // element 7 the y offset, 5000 - 3 + 4 = 5001. Element 1 is the step in x per row.
            ASSERT_EQ(count, 16);
            // Raster (0, 0) is chart pixel (-0.5, -0.5).
            EXPECT_DOUBLE_EQ(values[3], 1000 - 0.5 * 8 - 0.5 * 6);
            EXPECT_DOUBLE_EQ(values[7], 5000 - 0.5 * 6 + 0.5 * 8);
            EXPECT_DOUBLE_EQ(values[1], 6);
        }
        TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &count, &values);
        if (k.projected && has_scale) {
            // One tie point is six numbers: raster I, J, K, then model X, Y, Z. The corner is half
            // a pixel left of and above the first pixel's centre, so with pixels of 10 it lies at
            // 995, 5005.
            ASSERT_EQ(count, 6);
            EXPECT_DOUBLE_EQ(values[3], 1000 - 5);
            EXPECT_DOUBLE_EQ(values[4], 5000 + 5);
        }
        if (!k.projected) {
            // Four points of six numbers, so the second starts at index 6. Its column 99 becomes
            // 99.5, and the longitude comes before the latitude, the reverse of their order in
            // gcps.
            ASSERT_EQ(count, 24);
            EXPECT_DOUBLE_EQ(values[6], 99.5);  // the second point's column
            EXPECT_DOUBLE_EQ(values[9], 6);     // its longitude
            EXPECT_DOUBLE_EQ(values[10], 50);   // its latitude
        }

        // Reads the GeoTIFF keys through the open tif, so it is freed before the file is closed.
        GTIF* gtif = GTIFNew(tif);
        ASSERT_NE(gtif, nullptr);
        // GTIFKeyGet writes through an untyped pointer in the key's own type. Coded keys need an
        // unsigned short and the numeric parameters below a double; a wrong type would corrupt the
        // value or its neighbours.
        unsigned short model = 0, transform = 0, raster = 0;
        GTIFKeyGet(gtif, GTModelTypeGeoKey, &model, 0, 1);
        GTIFKeyGet(gtif, GTRasterTypeGeoKey, &raster, 0, 1);
        EXPECT_EQ(raster, RasterPixelIsArea);
        EXPECT_EQ(model, k.projected ? ModelTypeProjected : ModelTypeGeographic);
        if (k.projected) {
            GTIFKeyGet(gtif, ProjCoordTransGeoKey, &transform, 0, 1);
            EXPECT_EQ(transform, CT_Mercator);
            double lon0 = 0, scale = 0, false_northing = 0;
            GTIFKeyGet(gtif, ProjNatOriginLongGeoKey, &lon0, 0, 1);
            GTIFKeyGet(gtif, ProjScaleAtNatOriginGeoKey, &scale, 0, 1);
            GTIFKeyGet(gtif, ProjFalseNorthingGeoKey, &false_northing, 0, 1);
            EXPECT_EQ(lon0, 12);
            EXPECT_EQ(scale, 0.9996);
            EXPECT_DOUBLE_EQ(false_northing, g.plane.MercatorFalseNorthing());
            EXPECT_LT(false_northing, -3e6);  // 30 degrees north is about 3.5e6 m up
        }
        GTIFFree(gtif);
        XTIFFClose(tif);
    }
}

// Decodes a PNG in memory to tightly packed R,G,B,A. On failure it returns an empty vector and
// leaves width and height alone, so the caller's zeros fail its size checks.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& bytes, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    // Set between the two read calls: the header is known by then, and PNG_IMAGE_SIZE and the
    // final read both depend on it. A file without alpha is expanded, with alpha 255.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return out;
}

TEST(TileEncodingTest, PngAndWebpKeepEveryPixel) {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    // The values stay below 251, so in the first round no pixel is fully opaque. Some are fully
    // transparent: byte 251, the alpha of pixel 62, is 0.
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = static_cast<uint8_t>((i * 37) % 251);
    // The round with alpha has to come first, because the opaque one overwrites the alpha bytes in
    // the same buffer.
    for (int opaque = 0; opaque < 2; opaque++) {
        if (opaque)
            for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        for (TileFormat format : {TileFormat::kPng, TileFormat::kWebp}) {
            SCOPED_TRACE(std::string(TileFormatName(format)) + (opaque ? " opaque" : " with alpha"));
            std::vector<uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(EncodeTile(format, rgba.data(), 256, 256, &bytes, &error)) << error;
            int w = 0, h = 0;
            std::vector<uint8_t> back;
            if (format == TileFormat::kPng) {
                // The check after this reads the colour type straight from the header: 8 bytes of
                // signature, 8 of chunk length and type, 8 of width and height and 1 of bit depth
                // put it at byte 25.
                back = DecodePng(bytes, &w, &h);
                // Colour type 2 (RGB) when nothing is transparent, 6 (RGBA) otherwise.
                EXPECT_EQ(bytes[25], opaque ? 2 : 6);
            } else {
                // The decoder allocates this buffer, so it is copied and then released with
                // WebPFree.
                uint8_t* d = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
                ASSERT_NE(d, nullptr);
                back.assign(d, d + static_cast<size_t>(w) * h * 4);
                WebPFree(d);
            }
            EXPECT_EQ(w, 256);
            EXPECT_EQ(h, 256);
            // Colour is cleared on both sides where alpha is 0, so that only visible pixels must
            // match. The change to rgba lasts into the opaque round, which encodes and compares
            // that same buffer.
            if (!opaque && format == TileFormat::kWebp) {
                // Lossless WebP may change the colour of fully transparent pixels.
                for (size_t i = 0; i < rgba.size(); i += 4)
                    if (rgba[i + 3] == 0) std::fill(&back[i], &back[i + 3], 0), std::fill(&rgba[i], &rgba[i + 3], 0);
            }
            // Comparing inside EXPECT_TRUE keeps a failure from printing 262144 bytes twice.
            EXPECT_TRUE(back == rgba);
        }
    }
}

TEST(MbtilesFileTest, SchemaRowsAndMetadataThroughBoundParameters) {
    TempPath path(".mbtiles");
    std::string error;
    {
        MbtilesFile f;
        ASSERT_TRUE(f.Create(path.str(), &error)) << error;
        ASSERT_TRUE(f.AddTile(3, 5, 1, {1, 2, 3}, &error)) << error;
        ASSERT_TRUE(f.AddTile(0, 0, 0, {0, 0}, &error)) << error;
        // The refusal must not spoil the work in progress: the metadata and Commit still succeed,
        // and the first tile keeps its 3 bytes, as the length read below shows.
        EXPECT_FALSE(f.AddTile(3, 5, 1, {9}, &error));  // the same tile twice
        // Quotes and SQL in a value stay a value.
        ASSERT_TRUE(f.SetMetadata({{"name", "Bay's chart'); DROP TABLE tiles; --"}, {"format", "png"}}, &error));
        ASSERT_TRUE(f.Commit(&error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.str().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Sorted by zoom level, so the tile of level 0 comes first although it was added second.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row, length(tile_data) FROM tiles ORDER BY 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 1), 5);
    // MBTiles counts rows from the south: 2^3 - 1 - 1 = 6.
    EXPECT_EQ(sqlite3_column_int(st, 2), 6);  // row 1 from the north of 8 is row 6 from the south
    EXPECT_EQ(sqlite3_column_int(st, 3), 3);
    // Two rows and no more, so the refused duplicate was not stored.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    // The statement is finalized before st is used again; sqlite3_close would also refuse to close
    // while one is still open.
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name = 'name'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Compared before the statement is finalized, which frees the text. The tiles table was read
    // just before this, so the SQL in the value was not run.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Bay's chart'); DROP TABLE tiles; --");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(MbtilesFileTest, WithoutCommitNothingIsKept) {
    TempPath path(".mbtiles");
    std::string error;
    {
        // The writer goes out of scope with a tile added but no Commit, and its destruction has to
        // drop that tile.
        MbtilesFile f;
        ASSERT_TRUE(f.Create(path.str(), &error));
        ASSERT_TRUE(f.AddTile(1, 0, 0, {1}, &error));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.str().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // sqlite3_open creates a missing file, so its success proves little. Preparing this query does
    // need the tiles table: the schema must be there even though the tile is not.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
