// A Cloud Optimized GeoTIFF: tiled and deflated, with internal overviews
// down to one tile, every directory before the first tile and the tiles
// of the smallest overview first, each tile with a 4-byte size before it
// and its last 4 bytes again after it, as GDAL's layout rules for such a
// file ask (GDAL reports it as LAYOUT=COG). Overview pixels are the
// chart's own box average: each byte the sum over its 2^k x 2^k block of
// chart pixels divided by the block's pixel count, truncated. A block the
// chart ends in averages the pixels it holds. In a palette file an
// overview pixel is the palette entry nearest to that average (it is the
// average itself wherever the average is a chart colour).
//
// The chart comes in bands of kTileSize rows, whole width. Tiles are
// compressed on the worker threads (libdeflate, one compressor a thread)
// while the next overview rows are summed (in column strips, also on the
// worker threads), into an unnamed spool file in
// the output's folder; Finish lays out the directories, then copies the
// tiles from the spool in the file's order. Memory: a band of each level
// (about 2 x 256 rows of the chart's width) and the compressed tiles'
// offsets; the compressed tiles themselves stay on the disk.
//
// Rows without data (a chart's unreadable lines) are marked in masks, one
// for the image and one for each overview, interleaved with the imagery.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/colour_index.h"
#include "export/geotiff_file.h"

class WorkerThreads;

namespace orvik_export {

class CogFile {
public:
    static constexpr int kTileSize = 256;
    // The bytes Open refuses beyond (the bands a chart's claimed width
    // would take): 1 GiB.
    static constexpr double kMaxBandBytes = 1024.0 * 1024 * 1024;

    CogFile();
    ~CogFile();
    CogFile(const CogFile&) = delete;
    CogFile& operator=(const CogFile&) = delete;

    // samples 1: palette indices (the file maps the colours); 3: R,G,B.
    // The spool is made in the folder of path; path itself is written by
    // Finish. threads compress the tiles (null: the calling thread).
    bool Open(const std::string& path, int width, int height, int samples, WorkerThreads* threads,
              std::string* error);
    // The bytes of the bands of a width x height chart.
    static double BandBytes(int width, int height, int samples);
    // Overview levels for these sizes: until the smallest fits in a tile.
    static int OverviewLevels(int width, int height);

    // The next band: kTileSize rows (fewer for the last one), the whole
    // width, B,G,R as the host gives them; without_data[r] != 0 marks row
    // r of the band as one without data.
    bool WriteBand(const uint8_t* bgr, int rows, const uint8_t* without_data, std::string* error);
    // Writes the file; false when any step failed (or a palette file met
    // more than 256 colours: colours_exceeded() says so).
    bool Finish(const GeoTiffGeoreference& georef, std::string* error);

    bool colours_exceeded() const { return m_colours_exceeded; }
    bool has_rows_without_data() const;
    int overview_levels() const { return static_cast<int>(m_levels.size()) - 1; }
    // R,G,B of the palette's indices (palette files).
    const std::vector<std::array<uint8_t, 3>>& palette() const { return m_colours.colours(); }

private:
    struct Level;
    struct TileJob;
    struct Spool;

    struct Strip;

    void MakeStrips(int threads);
    void EndOfSums();
    void QueueBand(size_t level);
    bool RunJobs(bool with_sums, const uint8_t* bgr, int rows, std::string* error);
    bool WriteFile(const GeoTiffGeoreference& georef, std::string* error);

    std::string m_path;
    int m_width = 0, m_height = 0, m_samples = 1, m_next_row = 0;
    WorkerThreads* m_threads = nullptr;
    std::vector<std::unique_ptr<Level>> m_levels;  // 0: the chart itself
    std::vector<TileJob> m_jobs, m_next_jobs;
    std::unique_ptr<Spool> m_spool;
    ColourIndex m_colours;
    bool m_colours_exceeded = false;
    std::vector<std::unique_ptr<Strip>> m_strips;  // the overview sums' column ranges
    std::vector<int> m_without_data;               // chart rows, in order
};

}  // namespace orvik_export
