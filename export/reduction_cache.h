// A chart's box-averaged reductions made a band at a time, as the tiles in
// flight need them, and kept in a cache of bounded bytes shared by every
// chart of a tile set (least recently used bands go first). A band holds
// kReductionBandRows rows of one level: each pixel the mean of a
// 2^level x 2^level block of chart pixels, by the chart's own box average
// (render/box_average.h), with the block's last column and row repeated
// past the raster's edge, as RasterPyramid makes its levels: the same
// bytes, without holding every level of every chart at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace orvik_export {

constexpr int kReductionBandRows = 256;

struct ReductionBand {
    int level = 0;
    int first_row = 0, rows = 0;  // rows of the level
    int width = 0;                // the level's width
    std::vector<uint8_t> rgb;     // rows x width x 3
    std::vector<uint8_t> without_data;  // one a row: a block that holds an unreadable chart line

    // R,G,B of block (ix, iy), iy a row of the level within the band; null
    // where it has no data.
    const uint8_t* Pixel(int ix, int iy) const {
        const int r = iy - first_row;
        if (without_data[static_cast<size_t>(r)]) return nullptr;
        return &rgb[(static_cast<size_t>(r) * width + ix) * 3];
    }
    size_t bytes() const { return rgb.size() + without_data.size(); }
};

// R,G,B of columns [x, x + columns) of rows [y, y + rows) of a chart,
// unreadable[r] set for a row whose line cannot be read.
using ReadChartRect = std::function<void(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable)>;

// Band `band` of level `level` (1 ..) of a width x height chart, read
// through read in parts of at most read_bytes.
std::shared_ptr<const ReductionBand> BuildReductionBand(int width, int height, int level, int band,
                                                        const ReadChartRect& read, size_t read_bytes);

class ReductionCache {
public:
    explicit ReductionCache(size_t budget_bytes) : m_budget(budget_bytes) {}

    using Build = std::function<std::shared_ptr<const ReductionBand>()>;
    // The band under key, built by build on first use; threads asking for
    // the same band at once wait for one build. A band in use stays alive
    // while its holder keeps it, whatever the cache lets go.
    struct Key {
        uint64_t chart;  // the caller's name for the chart (and its colours)
        uint64_t band;   // level and band
        bool operator==(const Key& o) const { return chart == o.chart && band == o.band; }
        bool operator<(const Key& o) const { return chart != o.chart ? chart < o.chart : band < o.band; }
    };
    std::shared_ptr<const ReductionBand> Get(const Key& key, const Build& build);

    static Key KeyOf(uint64_t chart, int level, int band) {
        return {chart, (static_cast<uint64_t>(level) << 32) | static_cast<uint32_t>(band)};
    }
    size_t bytes() const;
    size_t peak_bytes() const;
    long builds() const;

private:
    struct Entry {
        std::mutex building;
        std::shared_ptr<const ReductionBand> band;
        size_t bytes = 0;
        std::list<Key>::iterator place;
    };
    void EvictLocked(const Entry* keep);
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.chart * 0x9E3779B97F4A7C15ULL ^ k.band); }
    };

    size_t m_budget;
    mutable std::mutex m_mutex;
    std::unordered_map<Key, std::shared_ptr<Entry>, KeyHash> m_entries;
    std::list<Key> m_order;  // most recent first
    size_t m_bytes = 0, m_peak = 0;
    long m_builds = 0;
};

}  // namespace orvik_export
