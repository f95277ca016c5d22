/*
 * Turns bands of BGR chart rows, given top to bottom, into a cloud optimized GeoTIFF. Open sizes
 * the levels and makes a spool file. WriteBand converts a band, then RunJobs compresses the queued
 * tiles while strips sum the overview rows, and appends the results to the spool. Overview bands
 * that fill up wait for the next RunJobs, so Finish runs the remainder before WriteFile. That
 * settles the directories and tile offsets in memory first, then copies the tiles from the spool,
 * smallest level first. The bands must add up to the chart's height.
 */
#include "export/cog_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <geotiff/geo_simpletags.h>
#include <geotiff/geotiff.h>
#include <libdeflate.h>

#include "export/geotiff_keys.h"
#include "toolkit/ui_text.h"
#include "toolkit/worker_threads.h"

namespace orvik_export {

namespace {

// TIFF's field types and the tags the file uses.
enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kDouble = 12, kLong8 = 16 };
enum : uint16_t {
    kNewSubfileType = 254, kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kCompression = 259,
    kPhotometric = 262, kSamplesPerPixel = 277, kPlanarConfig = 284, kSoftware = 305, kPredictor = 317,
    kColorMap = 320, kTileWidth = 322, kTileLength = 323, kTileOffsets = 324, kTileByteCounts = 325,
    kSampleFormat = 339,
};
constexpr int kDeflateLevel = 6;  // zlib's default, as GDAL's

// One directory entry before its place in the file is known. count is the number of values, not of
// bytes: three shorts give count 3 and 6 bytes. Directory decides from the byte length whether the
// values sit in the entry or after the directory.
struct Entry {
    uint16_t tag = 0, type = 0;
    uint64_t count = 0;
    std::vector<uint8_t> bytes;  // the values, little-endian
};

template <typename T>
void PutLittle(std::vector<uint8_t>* out, T value) {
    // Shifts instead of copying memory, so the machine's byte order does not matter: 0x0102 as
    // uint16_t gives 02, then 01. T alone sets how many bytes are written, hence the explicit
    // types at the calls.
    for (size_t i = 0; i < sizeof(T); i++) out->push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

Entry Shorts(uint16_t tag, const std::vector<uint16_t>& values) {
    Entry e{tag, kShort, values.size(), {}};
    for (uint16_t v : values) PutLittle(&e.bytes, v);
    return e;
}
Entry Long(uint16_t tag, uint32_t value) {
    Entry e{tag, kLong, 1, {}};
    PutLittle(&e.bytes, value);
    return e;
}
Entry Doubles(uint16_t tag, const double* values, size_t count) {
    Entry e{tag, kDouble, count, {}};
    for (size_t i = 0; i < count; i++) {
        uint64_t bits;
        // The bit pattern goes through an integer so that PutLittle can order its bytes; the
        // double itself would be converted by value, 2.5 to 2.
        std::memcpy(&bits, &values[i], sizeof bits);
        PutLittle(&e.bytes, bits);
    }
    return e;
}
Entry Ascii(uint16_t tag, const std::string& text) {
    // The count includes the closing zero, as TIFF requires: "abc" has count 4.
    Entry e{tag, kAscii, text.size() + 1, std::vector<uint8_t>(text.begin(), text.end())};
    e.bytes.push_back(0);
    return e;
}
Entry Offsets(uint16_t tag, const std::vector<uint64_t>& values, bool big) {
    Entry e{tag, big ? kLong8 : kLong, values.size(), {}};
    for (uint64_t v : values) {
        if (big) PutLittle(&e.bytes, v);
        else PutLittle(&e.bytes, static_cast<uint32_t>(v));
    }
    return e;
}

// The bytes of one directory with its values placed right after it.
class Directory {
public:
    std::vector<Entry> entries;

    // Must agree to the byte with what Append writes, since WriteFile places the directories and
    // the first tile by it. Ten entries take 2 + 120 + 4 = 126 bytes in classic TIFF and 8 + 200 +
    // 8 = 216 in BigTIFF, before any outside values.
    uint64_t Size(bool big) const {
        const size_t inline_bytes = big ? 8 : 4;
        uint64_t size = big ? 8 + 20 * entries.size() + 8 : 2 + 12 * entries.size() + 4;
        // Values too long for the entry's field are added, rounded up to even: 5 bytes take 6.
        // Three shorts, 6 bytes, lie outside in classic TIFF but fit into a BigTIFF entry.
        for (const Entry& e : entries)
            if (e.bytes.size() > inline_bytes) size += (e.bytes.size() + 1) & ~size_t{1};
        return size;
    }
    // At offset `at`; next: the next directory's offset (0: none).
    void Append(std::vector<uint8_t>* out, uint64_t at, uint64_t next, bool big) const {
        // TIFF wants ascending tags, while WriteFile adds them in another order, the georeference
        // last. Sorting a copy keeps Append const.
        std::vector<Entry> sorted = entries;
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        const size_t inline_bytes = big ? 8 : 4;
        uint64_t values_at = at + (big ? 8 + 20 * sorted.size() + 8 : 2 + 12 * sorted.size() + 4);
        std::vector<uint8_t> values;
        if (big) PutLittle(out, static_cast<uint64_t>(sorted.size()));
        else PutLittle(out, static_cast<uint16_t>(sorted.size()));
        for (const Entry& e : sorted) {
            PutLittle(out, e.tag);
            PutLittle(out, e.type);
            if (big) PutLittle(out, e.count);
            else PutLittle(out, static_cast<uint32_t>(e.count));
            if (e.bytes.size() <= inline_bytes) {
                // Short values stand at the start of the field with zeros after them: a single
                // short 8 becomes 08 00 00 00 in classic TIFF.
                std::vector<uint8_t> field = e.bytes;
                field.resize(inline_bytes, 0);
                out->insert(out->end(), field.begin(), field.end());
            } else {
                if (big) PutLittle(out, values_at + values.size());
                else PutLittle(out, static_cast<uint32_t>(values_at + values.size()));
                values.insert(values.end(), e.bytes.begin(), e.bytes.end());
                // Keeps the next values and the next directory on an even offset; Size rounds in
                // the same way.
                if (values.size() % 2) values.push_back(0);
            }
        }
        if (big) PutLittle(out, next);
        else PutLittle(out, static_cast<uint32_t>(next));
        out->insert(out->end(), values.begin(), values.end());
    }
};

// GDAL's note of the layout, right after the header, which tells its
// reader (and the validator) how the file is laid out.
std::string LayoutNote(bool with_mask) {
    std::string items =
        "LAYOUT=IFDS_BEFORE_DATA\nBLOCK_ORDER=ROW_MAJOR\nBLOCK_LEADER=SIZE_AS_UINT4\n"
        "BLOCK_TRAILER=LAST_4_BYTES_REPEATED\nKNOWN_INCOMPATIBLE_EDITION=NO\n ";
    if (with_mask) items += "MASK_INTERLEAVED_WITH_IMAGERY=YES\n";
    char head[64];
    // The number counts the text after this line, not the line itself: 140 without a mask, written
    // as 000140.
    std::snprintf(head, sizeof head, "GDAL_STRUCTURAL_METADATA_SIZE=%06zu bytes\n", items.size());
    return head + items;
}

}  // namespace

// One resolution: level 0 is the chart, and a pixel of level k stands for a block of 2^k by 2^k
// chart pixels, cut at the right and bottom edges. While the strips run they keep counts of their
// own and share sums and band, each strip in its own columns.
struct CogFile::Level {
    int width = 0, height = 0, tiles_across = 0, tiles_down = 0;
    std::vector<uint64_t> sums;  // the row being summed, 3 a pixel (levels 1 on)
    int summed = 0;              // rows of the level above in sums
    int next_row = 0;            // rows made
    std::shared_ptr<std::vector<uint8_t>> band;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> spare_bands;  // this one among them once queued
    int band_rows = 0;
    std::vector<std::pair<uint64_t, uint32_t>> tiles;  // spool offset and size, by tile index
};

// One tile to compress, and its result. It shares ownership of the band, so the pixels stay alive
// after the level has moved on to another buffer. An empty out after the run means that
// compression failed.
struct CogFile::TileJob {
    size_t level = 0;
    int tile_x = 0, tile_y = 0, rows = 0;
    std::shared_ptr<const std::vector<uint8_t>> band;
    std::vector<uint8_t> out;
};

// The compressed tiles until the file is laid out: an unnamed file in the
// output's folder, gone however the command ends.
struct CogFile::Spool {
    int fd = -1;
    uint64_t size = 0;
    std::vector<libdeflate_compressor*> compressors;  // one a worker thread
    std::vector<std::vector<uint8_t>> scratch;        // a tile's pixels, one a worker thread
    // The spool has no name in the folder, so closing the descriptor also gives its disk space
    // back. Compressors are made on first use, so some may still be null.
    ~Spool() {
        if (fd >= 0) close(fd);
        for (libdeflate_compressor* c : compressors)
            if (c) libdeflate_free_compressor(c);
    }
};

// Defined here because the nested types get their bodies in this file, and the owning pointers
// need complete types to destroy what they hold.
CogFile::CogFile() = default;
CogFile::~CogFile() = default;

int CogFile::OverviewLevels(int width, int height) {
    int levels = 0;
    while ((static_cast<int64_t>(width) + (int64_t{1} << levels) - 1) >> levels > kTileSize ||
           (static_cast<int64_t>(height) + (int64_t{1} << levels) - 1) >> levels > kTileSize)
        levels++;
    return levels;
}

// With 3 samples a chart column costs 9 * kTileSize + 24 bytes: 3 a row for the band given, 6 for
// the level bands, and three 8-byte sums, as the widths from level 1 on add up to about the
// chart's. Computing in double avoids integer overflow.
double CogFile::BandBytes(int width, int, int samples) {
    // The chart's band as given, the band of each level (their widths add
    // up to twice the chart's) and each level's row of sums.
    return static_cast<double>(kTileSize) * width * (3 + 2.0 * samples) + 2.0 * width * 3 * 4;
}

bool CogFile::Open(const std::string& path, int width, int height, int samples, WorkerThreads* threads,
                   std::string* error) {
    m_path = path;
    m_width = width;
    m_height = height;
    m_samples = samples;
    m_threads = threads;
    m_next_row = 0;
    if (width <= 0 || height <= 0 || BandBytes(width, height, samples) > kMaxBandBytes) {
        *error = UiUtf8("internal error: a cloud optimized GeoTIFF of this size");
        return false;
    }
    m_levels.clear();
    const int levels = OverviewLevels(width, height);
    for (int k = 0; k <= levels; k++) {
        auto l = std::make_unique<Level>();
        // Rounded up, so that a cut block at the edge still gets its pixel: a width of 1001 gives
        // 501, 251 and 126 on levels 1 to 3.
        l->width = static_cast<int>((static_cast<int64_t>(width) + (int64_t{1} << k) - 1) >> k);
        l->height = static_cast<int>((static_cast<int64_t>(height) + (int64_t{1} << k) - 1) >> k);
        l->tiles_across = (l->width + kTileSize - 1) / kTileSize;
        l->tiles_down = (l->height + kTileSize - 1) / kTileSize;
        if (k > 0) l->sums.assign(static_cast<size_t>(l->width) * 3, 0);
        l->band = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(kTileSize) * l->width * samples);
        l->spare_bands.push_back(l->band);
        l->tiles.resize(static_cast<size_t>(l->tiles_across) * l->tiles_down);
        m_levels.push_back(std::move(l));
    }
    m_strips.clear();
    // Must follow the loop above, as MakeStrips takes its block size from the number of levels.
    // Without overviews there are no strips, and WriteBand then asks RunJobs for no sums.
    if (levels > 0) MakeStrips(threads ? threads->threads() : 1);
    m_spool = std::make_unique<Spool>();
    m_spool->compressors.assign(static_cast<size_t>(threads ? threads->threads() : 1), nullptr);
    m_spool->scratch.resize(m_spool->compressors.size());
    // Without a slash npos + 1 wraps to 0 and the folder comes out empty, meaning the current one;
    // "out/a.tif" gives "out/".
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (folder.empty()) folder = ".";
    m_spool->fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_spool->fd < 0) {
        // A file system without unnamed files: a named one, removed at once.
        std::string name = path + ".spool-XXXXXX";
        // mkstemp puts the chosen name into the string, which unlink then needs. The open
        // descriptor keeps the data reachable after that.
        m_spool->fd = mkstemp(name.data());
        if (m_spool->fd >= 0) unlink(name.c_str());
    }
    if (m_spool->fd < 0) {
        *error = UiUtf8("cannot make a spool file beside the output") + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CogFile::has_rows_without_data() const { return !m_without_data.empty(); }

// bgr is read again by the strips inside RunJobs, so it has to stay valid and unchanged until the
// return. m_next_row moves on last, because RunJobs passes it to the strips as the band's first
// row.
bool CogFile::WriteBand(const uint8_t* bgr, int rows, const uint8_t* without_data, std::string* error) {
    // A band is one whole row of tiles, and just the last may be shorter, because QueueBand cuts
    // tiles from the band and derives their tile row from the number of rows made.
    const bool fits = rows > 0 && m_next_row + rows <= m_height && (rows == kTileSize || m_next_row + rows == m_height);
    if (!m_spool || !fits) {
        *error = UiUtf8("internal error: a band of the wrong size");
        return false;
    }
    for (int r = 0; r < rows; r++)
        if (without_data[r]) m_without_data.push_back(m_next_row + r);
    Level& full = *m_levels[0];
    const size_t pixels = static_cast<size_t>(m_width) * rows;
    uint8_t* out = full.band->data();
    if (m_samples == 1) {
        // The known colours on the worker threads, a few rows an item; the
        // rows with a new colour then in order, as one pass over the band
        // would give them their indices.
        constexpr int kRowsAnItem = 8;
        // Bytes rather than vector<bool>, whose neighbouring flags share a byte and could not be
        // set from several threads at once.
        std::vector<uint8_t> has_new(static_cast<size_t>(rows), 0);
        const size_t row_pixels = static_cast<size_t>(m_width);
        auto known = [&](int, int item) {
            for (int r = item * kRowsAnItem; r < std::min(rows, (item + 1) * kRowsAnItem); r++)
                if (!m_colours.MapKnown(bgr + 3 * row_pixels * r, row_pixels, out + row_pixels * r))
                    has_new[static_cast<size_t>(r)] = 1;
        };
        const int items = (rows + kRowsAnItem - 1) / kRowsAnItem;
        if (m_threads) m_threads->ForEachOnThread(items, known);
        else
            for (int i = 0; i < items; i++) known(0, i);
        // Map may add colours, so it runs on this thread alone, from the top row down, and redoes
        // the whole row. The palette is complete for this band before RunJobs, where the strips
        // read it in parallel.
        for (int r = 0; r < rows; r++)
            if (has_new[static_cast<size_t>(r)] && !m_colours.Map(bgr + 3 * row_pixels * r, row_pixels, out + row_pixels * r)) {
                m_colours_exceeded = true;
                *error = UiUtf8("the chart has more than 256 colours");
                return false;
            }
    } else {
        for (size_t i = 0; i < pixels; i++) {
            out[3 * i] = bgr[3 * i + 2];
            out[3 * i + 1] = bgr[3 * i + 1];
            out[3 * i + 2] = bgr[3 * i];
        }
    }
    // Both are set before QueueBand, which takes the rows in the tiles from band_rows and the tile
    // row from next_row.
    full.band_rows = rows;
    full.next_row = m_next_row + rows;
    QueueBand(0);
    // The chart's tiles go with this band's jobs, not the next.
    m_jobs.insert(m_jobs.end(), std::make_move_iterator(m_next_jobs.begin()), std::make_move_iterator(m_next_jobs.end()));
    m_next_jobs.clear();
    if (!RunJobs(m_levels.size() > 1, bgr, rows, error)) return false;
    m_next_row += rows;
    return true;
}

// Gives the level's band to one job a tile column and finds the level another buffer to fill. The
// jobs wait in m_next_jobs, which RunJobs makes current when it ends.
void CogFile::QueueBand(size_t level) {
    Level& l = *m_levels[level];
    // next_row counts rows made, so the last one is next_row - 1: after exactly kTileSize rows the
    // tile row is 0, not 1.
    const int tile_y = (l.next_row - 1) / kTileSize;
    for (int tx = 0; tx < l.tiles_across; tx++) {
        TileJob job;
        job.level = level;
        job.tile_x = tx;
        job.tile_y = tile_y;
        job.rows = l.band_rows;
        job.band = l.band;
        m_next_jobs.push_back(std::move(job));
    }
    // A band no job holds any more is written again (every row of it is,
    // before its tiles are cut): no new pages for each band.
    const size_t bytes = l.band->size();
    l.band.reset();
    // A use count of 1 means that spare_bands alone holds the buffer, its jobs being done; the
    // level's own reference is dropped first so that it does not count. The chart's level settles
    // on two buffers this way, the one just queued and the one the previous run released.
    for (std::shared_ptr<std::vector<uint8_t>>& spare : l.spare_bands)
        if (spare.use_count() == 1) {
            l.band = spare;
            break;
        }
    if (!l.band) {
        l.band = std::make_shared<std::vector<uint8_t>>(bytes);
        l.spare_bands.push_back(l.band);
    }
    l.band_rows = 0;
}

// The overview sums of a range of chart columns, a whole number of the
// deepest level's blocks wide, so that the strips of a band share no pixel
// of any level and are summed on the worker threads at once. Each strip
// counts the rows of every level as the others do; the file takes the
// counts over when the band is done.
struct CogFile::Strip {
    // The Level fields of the same names, copied so that the strips do not all write to one set of
    // counters. Entry 0 of counters stays unused, as level 0 is not summed.
    struct Counters {
        int summed = 0, next_row = 0, band_rows = 0;
    };
    CogFile* file = nullptr;
    int64_t x0 = 0, x1 = 0;  // chart columns
    std::vector<Counters> counters;
    std::vector<uint64_t> cache;  // nearest palette entries: 1 << 40 | R,G,B << 8 | index
    size_t cache_palette_size = 0;

    // Exact, because x0 is a multiple of the deepest level's block. So 2 * First(k + 1) equals
    // First(k), which SumRow relies on.
    int64_t First(size_t k) const { return x0 >> k; }
    // Rounds up for the last strip, whose x1 is the chart's width and may cut a block: x1 = 1001
    // gives 251 on level 2.
    int64_t End(size_t k) const {
        return std::min<int64_t>(file->m_levels[k]->width, (x1 + (int64_t{1} << k) - 1) >> k);
    }

    void Band(const uint8_t* bgr, int y0, int rows) {
        // Picks up where the band before ended. The levels' own counters change in EndOfSums,
        // after all strips are done, so reading them here from several threads is no race.
        for (size_t k = 1; k < file->m_levels.size(); k++) {
            const Level& l = *file->m_levels[k];
            counters[k] = {l.summed, l.next_row, l.band_rows};
        }
        for (int r = 0; r < rows; r++)
            SumChartRow(bgr + (static_cast<size_t>(r) * file->m_width + static_cast<size_t>(x0)) * 3,
                        y0 + r == file->m_height - 1);
    }

    // Level 1 from a chart row's bytes from column x0.
    void SumChartRow(const uint8_t* src, bool last) {
        Level& l = *file->m_levels[1];
        const int64_t j0 = First(1), j1 = End(1);
        uint64_t* s = l.sums.data() + 3 * j0;
        // Stops at the last column with a right neighbour: in a chart 7 wide, columns 0 to 5 make
        // three pairs and column 6 goes alone into j = 3 below.
        const int64_t pairs = std::min<int64_t>(j1, file->m_width / 2);
        for (int64_t j = j0; j < pairs; j++, src += 6, s += 3) {
            s[0] += static_cast<uint64_t>(src[0]) + src[3];
            s[1] += static_cast<uint64_t>(src[1]) + src[4];
            s[2] += static_cast<uint64_t>(src[2]) + src[5];
        }
        // An odd width: the last column alone.
        if (pairs < j1) {
            s[0] += src[0];
            s[1] += src[1];
            s[2] += src[2];
        }
        // Two chart rows close a row of level 1. The last row of an odd height closes it alone,
        // and EmitRow divides by the rows really there.
        if (++counters[1].summed == 2 || last) EmitRow(1);
    }

    // src: the level above's sums from its column 2 * First(level).
    void SumRow(size_t level, const uint64_t* src, int64_t source_width, bool last) {
        Level& l = *file->m_levels[level];
        const int64_t j0 = First(level), j1 = End(level);
        uint64_t* acc = l.sums.data();
        for (int64_t j = j0; j < j1; j++) {
            // The source counts from the strip's first column, the sums from the level's, hence j
            // - j0 here and j below.
            const uint64_t* a = src + 6 * (j - j0);
            uint64_t* s = acc + 3 * j;
            if (2 * j + 1 < source_width) {
                s[0] += a[0] + a[3];
                s[1] += a[1] + a[4];
                s[2] += a[2] + a[5];
            } else {
                s[0] += a[0];
                s[1] += a[1];
                s[2] += a[2];
            }
        }
        // The last row runs down through all levels: with 5 chart rows, row 4 closes row 2 of
        // level 1, which in turn closes row 1 of level 2, though a single row went into it.
        if (++counters[level].summed == 2 || last) EmitRow(level);
    }

    // Writes the finished sums as one row of the band and passes the sums themselves, not the
    // rounded colours, to the next level. So a pixel of any level is the average of its chart
    // pixels, rounded down once.
    void EmitRow(size_t level) {
        Level& l = *file->m_levels[level];
        Counters& c = counters[level];
        const int samples = file->m_samples;
        const int64_t block = int64_t{1} << level;
        // Chart rows in this block, fewer at the bottom: with height 10, level 2 and next_row 2 it
        // is min(4, 10 - 8) = 2.
        const int64_t rows = std::min<int64_t>(block, file->m_height - c.next_row * block);
        uint8_t* out = l.band->data() + static_cast<size_t>(c.band_rows) * l.width * samples;
        uint64_t* acc = l.sums.data();
        const int64_t j0 = First(level), j1 = End(level);
        // A whole block divides by a power of two: a shift.
        const int shift = rows == block ? 2 * static_cast<int>(level) : -1;
        for (int64_t j = j0; j < j1; j++) {
            const uint64_t* s = acc + 3 * j;
            uint8_t rgb[3];  // the sums are B,G,R; the file holds R,G,B
            // On level 3 a whole block has 64 pixels, a shift by 6. A block cut at the right or
            // the bottom divides by its real count: level 2, width 10, j = 2 and four rows give 4
            // * 2 = 8.
            if (shift >= 0 && (j + 1) * block <= file->m_width) {
                rgb[0] = static_cast<uint8_t>(s[2] >> shift);
                rgb[1] = static_cast<uint8_t>(s[1] >> shift);
                rgb[2] = static_cast<uint8_t>(s[0] >> shift);
            } else {
                const uint64_t count = static_cast<uint64_t>(rows * std::min<int64_t>(block, file->m_width - j * block));
                rgb[0] = static_cast<uint8_t>(s[2] / count);
                rgb[1] = static_cast<uint8_t>(s[1] / count);
                rgb[2] = static_cast<uint8_t>(s[0] / count);
            }
            if (samples == 3) std::memcpy(out + 3 * j, rgb, 3);
            else out[j] = Nearest(rgb);
        }
        c.next_row++;
        c.band_rows++;
        // Must come before the sums are cleared, since the next level adds them up. The pointer
        // starts at this strip's first column, as SumRow expects.
        if (level + 1 < file->m_levels.size()) SumRow(level + 1, acc + 3 * j0, l.width, c.next_row == l.height);
        // Clears this strip's columns alone; other threads may still be adding to the rest of the
        // row.
        std::fill(acc + 3 * j0, acc + 3 * j1, 0);
        c.summed = 0;
    }

    // The palette entry nearest to a colour (squared distance, the first of
    // equals): the colour itself where the chart has it.
    uint8_t Nearest(const uint8_t* rgb) {
        const std::vector<std::array<uint8_t, 3>>& palette = file->m_colours.colours();
        // A colour that came after an answer was kept may be nearer.
        if (palette.size() != cache_palette_size) {
            // Drops the old answers too. The 4096 slots match the 12 bits that the hash below
            // keeps.
            cache.assign(size_t{1} << 12, 0);
            cache_palette_size = palette.size();
        }
        const uint64_t key = static_cast<uint64_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
        // The product wraps at 32 bits and its top 12 bits pick the slot. Colours that meet in a
        // slot replace each other, which costs a new search but no wrong answer, as the whole key
        // is compared.
        uint64_t& slot = cache[(static_cast<uint32_t>(key) * 2654435761u) >> 20];
        // The bit above the key tells a kept answer from an empty slot; without it black, whose
        // key is 0, would match a slot of 0.
        if ((slot >> 8) == (uint64_t{1} << 32 | key)) return static_cast<uint8_t>(slot & 0xFF);
        // The start value lies above the greatest possible distance, 3 * 255 * 255 = 195075, so
        // the first entry replaces it.
        int best = 0, best_distance = 1 << 30;
        for (size_t i = 0; i < palette.size(); i++) {
            const int dr = palette[i][0] - rgb[0], dg = palette[i][1] - rgb[1], db = palette[i][2] - rgb[2];
            const int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best_distance = d;
                best = static_cast<int>(i);
            }
        }
        slot = (uint64_t{1} << 32 | key) << 8 | static_cast<uint64_t>(best);
        return static_cast<uint8_t>(best);
    }
};

void CogFile::MakeStrips(int threads) {
    const size_t levels = m_levels.size();
    const int64_t unit = int64_t{1} << (levels - 1);
    // Two strips a thread, each a whole number of the deepest blocks.
    const int64_t wanted = (m_width + 2 * threads - 1) / (2 * threads);
    // Rounded up to whole blocks: with 5000 columns, 4 threads and five levels, wanted is 625 and
    // unit 16, so strips are 640 wide and there are eight, the last with 520 columns.
    const int64_t width = std::max<int64_t>(unit, (wanted + unit - 1) / unit * unit);
    for (int64_t x = 0; x < m_width; x += width) {
        auto strip = std::make_unique<Strip>();
        strip->file = this;
        strip->x0 = x;
        strip->x1 = std::min<int64_t>(m_width, x + width);
        strip->counters.resize(levels);
        m_strips.push_back(std::move(strip));
    }
}

void CogFile::EndOfSums() {
    // Every strip counted the same rows; a level's band is full only at the
    // end of a chart band (its rows are a power of two of the chart's).
    const Strip& first = *m_strips.front();
    for (size_t k = 1; k < m_levels.size(); k++) {
        Level& l = *m_levels[k];
        l.summed = first.counters[k].summed;
        l.next_row = first.counters[k].next_row;
        l.band_rows = first.counters[k].band_rows;
        // Queued here and not in EmitRow, because QueueBand replaces l.band, which all strips
        // write to during the run.
        if (l.band_rows == kTileSize || (l.next_row == l.height && l.band_rows > 0)) QueueBand(k);
    }
}

bool CogFile::RunJobs(bool with_sums, const uint8_t* bgr, int rows, std::string* error) {
    const int extra = with_sums ? static_cast<int>(m_strips.size()) : 0;
    auto compress = [this](int thread, TileJob& job) {
        const Level& l = *m_levels[job.level];
        const size_t tile_row = static_cast<size_t>(kTileSize) * m_samples;
        std::vector<uint8_t>& tile = m_spool->scratch[static_cast<size_t>(thread)];
        tile.assign(tile_row * kTileSize, 0);
        const int x0 = job.tile_x * kTileSize;
        const int w = std::min(kTileSize, l.width - x0);
        for (int r = 0; r < job.rows; r++) {
            // The differencing at the end of this loop goes from right to left, so that dst[i - 3]
            // is still the original value: reds 10, 12, 15 become 10, 2, 3. It wraps at 256: 250
            // followed by 5 gives 11.
            uint8_t* dst = &tile[r * tile_row];
            std::memcpy(dst, job.band->data() + (static_cast<size_t>(r) * l.width + x0) * m_samples,
                        static_cast<size_t>(w) * m_samples);
            // Horizontal differencing of each colour (R,G,B files).
            if (m_samples == 3)
                for (size_t i = tile_row - 1; i >= 3; i--) dst[i] = static_cast<uint8_t>(dst[i] - dst[i - 3]);
        }
        libdeflate_compressor*& c = m_spool->compressors[static_cast<size_t>(thread)];
        if (!c) c = libdeflate_alloc_compressor(kDeflateLevel);
        // Leaves job.out empty, which the loop after the run reports; libdeflate's own failure, a
        // size of 0, ends up there too.
        if (!c) return;
        job.out.resize(libdeflate_zlib_compress_bound(c, tile.size()));
        job.out.resize(libdeflate_zlib_compress(c, tile.data(), tile.size(), job.out.data(), job.out.size()));
        // Releases the pixels so that QueueBand can find the buffer free.
        job.band.reset();
    };
    // Strips come first, then tiles. They can run side by side: the strips write to the overview
    // bands being filled, while the jobs read bands that were queued before this run.
    const int count = static_cast<int>(m_jobs.size()) + extra;
    auto work = [&](int thread, int i) {
        if (i < extra) m_strips[static_cast<size_t>(i)]->Band(bgr, m_next_row, rows);
        else compress(thread, m_jobs[static_cast<size_t>(i - extra)]);
    };
    if (m_threads) m_threads->ForEachOnThread(count, work);
    else
        for (int i = 0; i < count; i++) work(0, i);
    if (with_sums) EndOfSums();
    // One thread appends the tiles, so the spool needs no lock. Their order in it does not matter,
    // as WriteFile finds them by the offset and size kept under the tile index.
    for (TileJob& job : m_jobs) {
        if (job.out.empty()) {
            *error = UiUtf8("cannot compress a tile");
            return false;
        }
        Level& l = *m_levels[job.level];
        const size_t size = job.out.size();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(m_spool->fd, job.out.data() + done, size - done,
                                     static_cast<off_t>(m_spool->size + done));
            // An interrupted call is repeated and a short write goes on from done. A result of 0
            // counts as a failure, so the loop cannot spin.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                *error = UiUtf8("cannot write the spool file") + ": " + std::strerror(errno);
                return false;
            }
            done += static_cast<size_t>(n);
        }
        l.tiles[static_cast<size_t>(job.tile_y) * l.tiles_across + job.tile_x] = {m_spool->size,
                                                                                 static_cast<uint32_t>(size)};
        m_spool->size += size;
    }
    // The overview bands that EndOfSums queued become the work of the next call, from WriteBand or
    // at last from Finish.
    m_jobs = std::move(m_next_jobs);
    m_next_jobs.clear();
    return true;
}

bool CogFile::Finish(const GeoTiffGeoreference& georef, std::string* error) {
    if (!m_spool || m_next_row != m_height) {
        *error = UiUtf8("internal error: the GeoTIFF is not complete");
        return false;
    }
    // The overview tiles completed by the last band are still waiting. One run is enough, as
    // without sums nothing new is queued.
    if (!m_jobs.empty() && !RunJobs(false, nullptr, 0, error)) return false;
    return WriteFile(georef, error);
}

bool CogFile::WriteFile(const GeoTiffGeoreference& georef, std::string* error) {
    const size_t levels = m_levels.size();
    const bool with_mask = !m_without_data.empty();

    // The masks: one compressed tile a tile row of each level (every tile
    // of a row holds the same rows), one bit a pixel, 1 where there is data.
    std::vector<std::vector<std::vector<uint8_t>>> masks(levels);
    if (with_mask) {
        std::vector<uint8_t> without(static_cast<size_t>(m_height), 0);
        for (int r : m_without_data) without[static_cast<size_t>(r)] = 1;
        libdeflate_compressor* c = libdeflate_alloc_compressor(kDeflateLevel);
        if (!c) {
            *error = UiUtf8("cannot compress the mask");
            return false;
        }
        const size_t row_bytes = kTileSize / 8;
        std::vector<uint8_t> tile(row_bytes * kTileSize);
        for (size_t k = 0; k < levels; k++) {
            const Level& l = *m_levels[k];
            const int64_t block = int64_t{1} << k;
            for (int ty = 0; ty < l.tiles_down; ty++) {
                for (int r = 0; r < kTileSize; r++) {
                    const int64_t row = static_cast<int64_t>(ty) * kTileSize + r;
                    bool has_data = row < l.height;
                    // An overview row counts as data when all its chart rows do: row 3 of level 2
                    // covers chart rows 12 to 15, and one of them without data clears it.
                    for (int64_t y = row * block; has_data && y < std::min<int64_t>(m_height, (row + 1) * block); y++)
                        if (without[static_cast<size_t>(y)]) has_data = false;
                    std::memset(&tile[static_cast<size_t>(r) * row_bytes], has_data ? 0xFF : 0, row_bytes);
                }
                std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, tile.size()));
                out.resize(libdeflate_zlib_compress(c, tile.data(), tile.size(), out.data(), out.size()));
                masks[k].push_back(std::move(out));
            }
        }
        libdeflate_free_compressor(c);
    }

    // The georeference through libgeotiff's own key writing, onto tags kept
    // in memory.
    std::vector<Entry> geo;
    {
        ST_TIFF* st = ST_Create();
        GTIF* gtif = GTIFNewSimpleTags(st);
        if (!gtif) {
            ST_Destroy(st);
            *error = UiUtf8("cannot write the GeoTIFF keys");
            return false;
        }
        SetGeoreferenceKeys(gtif, georef, m_width, m_height, [st](int tag, int count, const double* values) {
            ST_SetKey(st, tag, count, STT_DOUBLE, const_cast<double*>(values));
        });
        // The key tags reach st in this call, so the list is read after it. The entries copy the
        // values, which lets ST_Destroy free them afterwards.
        const bool keys = GTIFWriteKeys(gtif) != 0;
        GTIFFree(gtif);
        for (int i = 0; keys && i < st->key_count; i++) {
            const ST_KEY& key = st->key_list[i];
            const uint16_t tag = static_cast<uint16_t>(key.tag);
            if (key.type == STT_SHORT) {
                const auto* v = static_cast<const uint16_t*>(key.data);
                geo.push_back(Shorts(tag, std::vector<uint16_t>(v, v + key.count)));
            } else if (key.type == STT_DOUBLE) {
                geo.push_back(Doubles(tag, static_cast<const double*>(key.data), static_cast<size_t>(key.count)));
            } else if (key.type == STT_ASCII) {
                geo.push_back(Ascii(tag, static_cast<const char*>(key.data)));
            }
        }
        ST_Destroy(st);
        if (!keys) {
            *error = UiUtf8("cannot write the GeoTIFF keys");
            return false;
        }
    }

    std::vector<uint16_t> colour_map;
    if (m_samples == 1) {
        // All reds, then all greens, then all blues, 256 each, in 16 bits. The factor 257 takes
        // 255 to 65535 exactly; a red of 200 at index 5 becomes 51400 in place 5. Unused places
        // stay 0.
        colour_map.assign(3 * 256, 0);
        const auto& palette = m_colours.colours();
        for (size_t i = 0; i < palette.size() && i < 256; i++)
            for (size_t c = 0; c < 3; c++) colour_map[c * 256 + i] = static_cast<uint16_t>(palette[i][c] * 257);
    }

    // The file's order of directories: the image, its mask, the overviews,
    // their masks. Tile offsets are filled in once the directories' sizes
    // say where the data begins.
    struct Image {
        size_t level;
        bool mask;
        Directory dir;
    };
    // Runs first without offsets to measure the directories, then with the real ones. Zeros do for
    // measuring, because a directory's size depends on how many tiles there are, not on where they
    // lie.
    auto build = [&](bool big, const std::vector<std::vector<uint64_t>>& offsets) {
        std::vector<Image> images;
        auto add = [&](size_t k, bool mask) {
            const Level& l = *m_levels[k];
            Directory d;
            // Bit 0 marks a reduced image and bit 2 a mask: 1 for an overview, 4 for the chart's
            // mask, 5 for an overview's mask.
            const uint32_t subfile = (k > 0 ? 1u : 0u) | (mask ? 4u : 0u);
            if (subfile) d.entries.push_back(Long(kNewSubfileType, subfile));
            d.entries.push_back(Long(kImageWidth, static_cast<uint32_t>(l.width)));
            d.entries.push_back(Long(kImageLength, static_cast<uint32_t>(l.height)));
            const int samples = mask ? 1 : m_samples;
            d.entries.push_back(Shorts(kBitsPerSample, std::vector<uint16_t>(static_cast<size_t>(samples), mask ? 1 : 8)));
            d.entries.push_back(Shorts(kCompression, {8}));
            // 4 is a transparency mask, 2 is RGB and 3 a palette, which needs the colour map added
            // below.
            d.entries.push_back(Shorts(kPhotometric, {static_cast<uint16_t>(mask ? 4 : m_samples == 3 ? 2 : 3)}));
            d.entries.push_back(Shorts(kSamplesPerPixel, {static_cast<uint16_t>(samples)}));
            d.entries.push_back(Shorts(kPlanarConfig, {1}));
            if (!mask && m_samples == 3) d.entries.push_back(Shorts(kPredictor, {2}));
            if (!mask && m_samples == 1) d.entries.push_back(Shorts(kColorMap, colour_map));
            d.entries.push_back(Shorts(kTileWidth, {kTileSize}));
            d.entries.push_back(Shorts(kTileLength, {kTileSize}));
            const size_t n = l.tiles.size();
            const size_t index = 2 * k + (mask ? 1 : 0);
            // A mask is kept once a tile row, so the tile index is divided by the tiles across:
            // with 7 across, tile 16 takes mask 2.
            std::vector<uint64_t> sizes(n), at = offsets.empty() ? std::vector<uint64_t>(n, 0) : offsets[index];
            for (size_t t = 0; t < n; t++)
                sizes[t] = mask ? masks[k][t / static_cast<size_t>(l.tiles_across)].size() : l.tiles[t].second;
            d.entries.push_back(Offsets(kTileOffsets, at, big));
            d.entries.push_back(Offsets(kTileByteCounts, sizes, big));
            d.entries.push_back(Shorts(kSampleFormat, std::vector<uint16_t>(static_cast<size_t>(samples), 1)));
            if (k == 0 && !mask) {
                d.entries.push_back(Ascii(kSoftware, "orvik export"));
                d.entries.insert(d.entries.end(), geo.begin(), geo.end());
            }
            images.push_back({k, mask, std::move(d)});
        };
        add(0, false);
        if (with_mask) add(0, true);
        for (size_t k = 1; k < levels; k++) add(k, false);
        if (with_mask)
            for (size_t k = 1; k < levels; k++) add(k, true);
        return images;
    };

    const std::string note = LayoutNote(with_mask);
    uint64_t data_bytes = 0;
    for (size_t k = 0; k < levels; k++) {
        const Level& l = *m_levels[k];
        for (size_t t = 0; t < l.tiles.size(); t++) {
            // The 8 extra bytes are the size before the tile and the repeated bytes after it, as
            // put_tile writes them.
            data_bytes += l.tiles[t].second + 8;
            if (with_mask) data_bytes += masks[k][t / static_cast<size_t>(l.tiles_across)].size() + 8;
        }
    }
    // Classic TIFF while everything stays below 4 GB, BigTIFF beyond.
    bool big = false;
    uint64_t first_ifd = 0, data_start = 0;
    // The first pass measures classic TIFF. If that is too large, the second measures again,
    // because BigTIFF's longer header, entries and offsets move data_start.
    for (int pass = 0; pass < 2; pass++) {
        const std::vector<Image> images = build(big, {});
        first_ifd = (big ? 16 : 8) + note.size();
        first_ifd += first_ifd % 2;
        data_start = first_ifd;
        for (const Image& i : images) data_start += i.dir.Size(big);
        if (big || data_start + data_bytes < 0xFFFFFFF0ull) break;
        big = true;
    }

    // Where each tile goes: the smallest overview first, each tile after
    // its 4-byte size and followed by its last 4 bytes, its mask's tile
    // right after it.
    std::vector<std::vector<uint64_t>> offsets(2 * levels);
    uint64_t at = data_start;
    for (size_t k = levels; k-- > 0;) {
        const Level& l = *m_levels[k];
        offsets[2 * k].resize(l.tiles.size());
        offsets[2 * k + 1].resize(l.tiles.size());
        for (size_t t = 0; t < l.tiles.size(); t++) {
            // Points past the size, at the compressed bytes. From 1000, a tile of 300 bytes gets
            // offset 1004 and ends at 1308; a mask of 20 bytes then gets 1312 and ends at 1336.
            offsets[2 * k][t] = at + 4;
            at += 4 + l.tiles[t].second + 4;
            if (with_mask) {
                offsets[2 * k + 1][t] = at + 4;
                at += 4 + masks[k][t / static_cast<size_t>(l.tiles_across)].size() + 4;
            }
        }
    }
    const std::vector<Image> images = build(big, offsets);
    // Two I's announce little-endian. Classic TIFF follows with 42 and a 4-byte offset, BigTIFF
    // with 43, the offset size 8, a zero and an 8-byte offset.
    std::vector<uint8_t> head(2, 'I');
    if (big) {
        PutLittle(&head, uint16_t{43});
        PutLittle(&head, uint16_t{8});
        PutLittle(&head, uint16_t{0});
        PutLittle(&head, first_ifd);
    } else {
        PutLittle(&head, uint16_t{42});
        PutLittle(&head, static_cast<uint32_t>(first_ifd));
    }
    head.insert(head.end(), note.begin(), note.end());
    head.resize(first_ifd, 0);
    uint64_t ifd_at = first_ifd;
    for (size_t i = 0; i < images.size(); i++) {
        const uint64_t size = images[i].dir.Size(big);
        // The next offset chains the directories in the order of images; 0 ends the chain.
        images[i].dir.Append(&head, ifd_at, i + 1 < images.size() ? ifd_at + size : 0, big);
        ifd_at += size;
    }
    // The tile offsets already written into the directories count from data_start, so a difference
    // here would misplace every tile.
    if (head.size() != data_start) {
        *error = UiUtf8("internal error: the GeoTIFF's directories do not add up");
        return false;
    }

    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (!f) {
        *error = UiUtf8("cannot write the GeoTIFF") + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(size_t{1} << 20);
    // Has to come before the first write, and buffer must live until fclose.
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    std::vector<uint8_t> tile;
    auto put_tile = [&](const uint8_t* data, size_t size) {
        std::vector<uint8_t> leader;
        PutLittle(&leader, static_cast<uint32_t>(size));
        ok = ok && std::fwrite(leader.data(), 1, 4, f) == 4 && std::fwrite(data, 1, size, f) == size &&
             std::fwrite(data + size - std::min<size_t>(size, 4), 1, std::min<size_t>(size, 4), f) ==
                 std::min<size_t>(size, 4);
    };
    // Levels, tiles and masks must go out in the same order as in the loop that set the offsets,
    // which are already in the head.
    for (size_t k = levels; ok && k-- > 0;) {
        const Level& l = *m_levels[k];
        for (size_t t = 0; ok && t < l.tiles.size(); t++) {
            tile.resize(l.tiles[t].second);
            const ssize_t n = pread(m_spool->fd, tile.data(), tile.size(), static_cast<off_t>(l.tiles[t].first));
            if (n != static_cast<ssize_t>(tile.size())) {
                ok = false;
                break;
            }
            put_tile(tile.data(), tile.size());
            if (with_mask) {
                const std::vector<uint8_t>& m = masks[k][t / static_cast<size_t>(l.tiles_across)];
                put_tile(m.data(), m.size());
            }
        }
    }
    const int write_errno = errno;
    // The call stands before ok so that the file is flushed and closed even after a failure.
    // Buffered bytes may reach the disk just now, so these results count as well.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        *error = UiUtf8("cannot write the GeoTIFF") + ": " + std::strerror(write_errno ? write_errno : errno);
        return false;
    }
    return true;
}

}  // namespace orvik_export
