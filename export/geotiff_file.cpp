/*
 * Writes a GeoTIFF through libtiff one tile at a time, keeping only a single tile buffer of its
 * own. Open fixes the image layout, the band calls then fill tiles left to right and top to
 * bottom, and Finish adds colours, georeference and mask before it closes the file. The next row
 * and column are the shared state that enforces this order: a part that doesn't continue exactly
 * there is refused, and Finish refuses an image with rows still to come. Failures return false
 * with a text built from libtiff's recorded message.
 */
#include "export/geotiff_file.h"

#include "export/geotiff_keys.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include "toolkit/ui_text.h"

namespace orvik_export {

namespace {

// libtiff says what went wrong through a handler, by default on standard
// error; the writer keeps the first message of a failure, with the
// system's reason when a call failed, for its own line instead.
thread_local std::string g_tiff_error;
thread_local int g_tiff_errno = 0;

// errno is read before vsnprintf, which could change it. Messages longer than 511 characters are
// cut.
void RecordTiffError(const char*, const char* format, va_list args) {
    if (!g_tiff_error.empty()) return;
    g_tiff_errno = errno;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    g_tiff_error = text;
}

// "what: the system's reason (libtiff: its own words)".
std::string WithTiffError(const std::string& what) {
    std::string text = what;
    if (g_tiff_errno != 0) text += ": " + std::string(std::strerror(g_tiff_errno));
    if (!g_tiff_error.empty()) text += " (libtiff: " + g_tiff_error + ")";
    // Without clearing, RecordTiffError would ignore the next failure's message and this one would
    // be reported again.
    g_tiff_error.clear();
    g_tiff_errno = 0;
    return text;
}

}  // namespace

// Owns the open file, so an export abandoned before Finish, or one that failed, still closes it.
// Finish closes the file itself and sets tif to null, which keeps the destructor from closing it
// twice.
struct GeoTiffFile::Handle {
    TIFF* tif = nullptr;
    ~Handle() {
        if (tif) XTIFFClose(tif);
    }
};

GeoTiffFile::GeoTiffFile() = default;
GeoTiffFile::~GeoTiffFile() = default;

bool GeoTiffFile::Open(const std::string& path, int width, int height, int samples, std::string* error) {
    m_width = width;
    m_height = height;
    m_samples = samples;
    m_next_row = 0;
    m_next_column = 0;
    m_band_rows = 0;
    m_rows_without_data.clear();
    // Classic TIFF holds 4 GB; larger rasters (even compressed, to be safe)
    // go into BigTIFF.
    const double raw = static_cast<double>(width) * height * samples;
    // The handlers apply to the whole process, while the recorded message belongs to the thread
    // whose libtiff call failed.
    TIFFSetErrorHandler(RecordTiffError);
    TIFFSetWarningHandler(nullptr);
    g_tiff_error.clear();
    g_tiff_errno = 0;
    errno = 0;  // a reason from before is not this failure's
    m_handle = std::make_unique<Handle>();
    // "w8" makes a BigTIFF. The choice goes by uncompressed size: 40000 x 30000 pixels are 3.6e9
    // bytes as R,G,B and need it, but 1.2e9 as palette indices and stay classic.
    m_handle->tif = XTIFFOpen(path.c_str(), raw > 3.5e9 ? "w8" : "w");
    if (!m_handle->tif) {
        *error = WithTiffError(UiUtf8("cannot write") + " " + path);
        return false;
    }
    TIFF* tif = m_handle->tif;
    // The layout has to be set before the first tile, because libtiff sizes and encodes tiles by
    // it and refuses to change it once writing has begun.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(kTileSize));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(kTileSize));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "orvik export");
    m_tile.assign(static_cast<size_t>(kTileSize) * kTileSize * samples, 0);
    return true;
}

bool GeoTiffFile::WriteBand(const uint8_t* pixels, int rows, std::string* error) {
    return WriteBandPart(pixels, 0, m_width, rows, error);
}

// Cuts the part into tiles, copies each into m_tile and hands it to libtiff. The position moves
// only after the whole part is written, so a refused or failed part leaves it where it was.
bool GeoTiffFile::WriteBandPart(const uint8_t* pixels, int x0, int columns, int rows, std::string* error) {
    TIFF* tif = m_handle ? m_handle->tif : nullptr;
    // Only the band that ends the image may be short: a height of 600 takes bands of 256, 256 and
    // 88 rows.
    const bool band_fits = rows > 0 && m_next_row + rows <= m_height && (rows == kTileSize || m_next_row + rows == m_height);
    // Parts must follow one another without gaps and break on tile edges, since a tile is written
    // once and whole. A width of 1000 may come as 512 columns and then 488, the latter allowed
    // because it reaches the width. Later parts must have as many rows as the first part of their
    // band.
    const bool part_fits = x0 == m_next_column && columns > 0 && x0 + columns <= m_width &&
                           (columns % kTileSize == 0 || x0 + columns == m_width) && (x0 == 0 || rows == m_band_rows);
    if (!tif || !band_fits || !part_fits) {
        *error = UiUtf8("internal error: a band of the wrong size");
        return false;
    }
    m_band_rows = rows;
    const size_t row_bytes = static_cast<size_t>(columns) * m_samples;
    const size_t tile_row_bytes = static_cast<size_t>(kTileSize) * m_samples;
    for (int x = 0; x < columns; x += kTileSize) {
        const int w = std::min(kTileSize, columns - x);
        // Edge tiles are padded with zeros, as readers expect.
        std::fill(m_tile.begin(), m_tile.end(), 0);
        // The source rows are only as wide as this part, not the image, so row_bytes steps through
        // them while tile_row_bytes steps through the tile. A short band leaves the tile's lower
        // rows zero.
        for (int r = 0; r < rows; r++)
            std::memcpy(&m_tile[r * tile_row_bytes], pixels + r * row_bytes + static_cast<size_t>(x) * m_samples,
                        static_cast<size_t>(w) * m_samples);
        // libtiff numbers tiles row by row: in an image 1000 wide, four tiles across, column 512
        // of row 256 is in tile 1 x 4 + 2 = 6.
        const uint32_t tile =
            TIFFComputeTile(tif, static_cast<uint32_t>(x0 + x), static_cast<uint32_t>(m_next_row), 0, 0);
        errno = 0;
        if (TIFFWriteEncodedTile(tif, tile, m_tile.data(), static_cast<tmsize_t>(m_tile.size())) < 0) {
            *error = WithTiffError(UiUtf8("cannot write a tile of the GeoTIFF"));
            return false;
        }
    }
    m_next_column = x0 + columns;
    // Rows count as written only when the band reaches the right edge; until then the next part
    // belongs to the same band.
    if (m_next_column == m_width) {
        m_next_row += rows;
        m_next_column = 0;
    }
    return true;
}

void GeoTiffFile::SetRowsWithoutData(const std::vector<int>& rows) { m_rows_without_data = rows; }

// Adds the mask as a second directory. TIFFWriteDirectory ends the image's directory and starts an
// empty one, so the colour map and georeference must be set before this call. The mask's own
// directory is written by the flush in Finish.
bool GeoTiffFile::WriteMask(std::string* error) {
    TIFF* tif = m_handle->tif;
    // The image's directory is complete; the mask is the next one.
    if (!TIFFWriteDirectory(tif)) {
        *error = WithTiffError(UiUtf8("cannot write the GeoTIFF directory"));
        return false;
    }
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_MASK);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(m_width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(m_height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MASK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(kTileSize));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(kTileSize));
    // One bit a pixel, the first pixel in the top bit: 1 has data.
    const size_t tile_row_bytes = kTileSize / 8;
    std::vector<uint8_t> valid(tile_row_bytes * kTileSize), none(valid.size(), 0), tile(valid.size());
    std::fill(valid.begin(), valid.end(), 0xFF);
    // One flag a row makes the lookup below direct; row numbers outside the image are dropped.
    std::vector<uint8_t> without(static_cast<size_t>(m_height), 0);
    for (int r : m_rows_without_data)
        if (r >= 0 && r < m_height) without[static_cast<size_t>(r)] = 1;
    for (int y0 = 0; y0 < m_height; y0 += kTileSize) {
        for (int r = 0; r < kTileSize; r++) {
            // Rows past the image's end count as without data: at height 600 the last tiles start
            // at row 512 and only their first 88 rows can be set.
            const bool has_data = y0 + r < m_height && !without[static_cast<size_t>(y0 + r)];
            std::memset(&tile[r * tile_row_bytes], has_data ? 0xFF : 0, tile_row_bytes);
        }
        // A row is marked over its whole width, so the same tile content serves every column. Bits
        // right of the image's edge lie outside it and may stay set.
        for (int x0 = 0; x0 < m_width; x0 += kTileSize) {
            const uint32_t t = TIFFComputeTile(tif, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0, 0);
            if (TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size())) < 0) {
                *error = WithTiffError(UiUtf8("cannot write the GeoTIFF's mask"));
                return false;
            }
        }
    }
    return true;
}

void GeoTiffFile::SetPalette(const std::vector<std::array<uint8_t, 3>>& colours) { m_palette = colours; }

// The order matters: colours and keys go into the image's directory, the mask follows in its own,
// then all is flushed and closed. After the close the handle is null, so further bands are
// refused.
bool GeoTiffFile::Finish(const GeoTiffGeoreference& georef, std::string* error) {
    TIFF* tif = m_handle ? m_handle->tif : nullptr;
    if (!tif || m_next_row != m_height) {
        *error = UiUtf8("internal error: the GeoTIFF is not complete");
        return false;
    }
    if (m_samples == 1) {
        // 3 x 256 16-bit values; 8-bit colours scaled by 257 so that 255
        // becomes 65535.
        std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
        // Indices beyond the palette stay black, and colours beyond 256 are left out.
        for (size_t i = 0; i < m_palette.size() && i < 256; i++) {
            r[i] = static_cast<uint16_t>(m_palette[i][0] * 257);
            g[i] = static_cast<uint16_t>(m_palette[i][1] * 257);
            b[i] = static_cast<uint16_t>(m_palette[i][2] * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }

    GTIF* gtif = GTIFNew(tif);
    if (!gtif) {
        *error = UiUtf8("cannot write the GeoTIFF keys");
        return false;
    }
    SetGeoreferenceKeys(gtif, georef, m_width, m_height, [tif](int tag, int count, const double* values) {
        TIFFSetField(tif, static_cast<uint32_t>(tag), static_cast<uint32_t>(count), values);
    });
    errno = 0;
    // Until this call the keys exist only in gtif; it turns them into tags of the current
    // directory, which must still be the image's and not the mask's.
    const bool keys = GTIFWriteKeys(gtif) != 0;
    GTIFFree(gtif);
    if (keys && !m_rows_without_data.empty() && !WriteMask(error)) return false;
    // XTIFFClose returns nothing, so flushing first is how a failed last write is noticed.
    const bool written = TIFFFlush(tif) != 0;
    XTIFFClose(tif);
    m_handle->tif = nullptr;
    if (!keys || !written) {
        *error = WithTiffError(UiUtf8("cannot write the GeoTIFF directory"));
        return false;
    }
    return true;
}

}  // namespace orvik_export
