// A chart's box-averaged reductions made a set at a time, as the tiles in
// flight need them, and kept in a cache of bounded bytes shared by every
// chart of a tile set (least recently used sets go first). A set holds the
// levels 1 .. max_level of kReductionSetRows chart rows, made from one read
// of them: each pixel of level k the mean of a 2^k x 2^k block of chart
// pixels, by the chart's own box average (render/box_average.h), with the
// block's last column and row repeated past the raster's edge, as
// RasterPyramid makes its levels: the same bytes, without holding every
// level of every chart at once.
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

// Chart rows of a set: a whole number of blocks of the deepest level (8).
constexpr int kReductionSetRows = 256;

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

// Levels 1 .. max_level of chart rows set * kReductionSetRows on; levels[k]
// is level k's band (levels[0] is empty).
struct ReductionSet {
    std::vector<ReductionBand> levels;
    size_t bytes() const {
        size_t n = 0;
        for (const ReductionBand& b : levels) n += b.bytes();
        return n;
    }
};

// Set `set` of a width x height chart, read through read in parts of at
// most read_bytes.
std::shared_ptr<const ReductionSet> BuildReductionSet(int width, int height, int max_level, int set,
                                                      const ReadChartRect& read, size_t read_bytes);

// The bytes of a whole set (kReductionSetRows chart rows) of levels
// 1 .. max_level of a chart `width` wide, as BuildReductionSet lays it out;
// a set at the chart's foot may hold fewer rows.
size_t FullReductionSetBytes(int width, int max_level);

class ReductionCache {
public:
    explicit ReductionCache(size_t budget_bytes) : m_budget(budget_bytes) {}

    using Build = std::function<std::shared_ptr<const ReductionSet>()>;
    // The set under key, built by build on first use; threads asking for
    // the same set at once wait for one build. A set in use stays alive
    // while its holder keeps it, whatever the cache lets go.
    struct Key {
        uint64_t chart;  // the caller's name for the chart (and its colours)
        uint64_t band;   // the deepest level and the set
        bool operator==(const Key& o) const { return chart == o.chart && band == o.band; }
        bool operator<(const Key& o) const { return chart != o.chart ? chart < o.chart : band < o.band; }
    };
    std::shared_ptr<const ReductionSet> Get(const Key& key, const Build& build);

    static Key KeyOf(uint64_t chart, int max_level, int set) {
        return {chart, (static_cast<uint64_t>(max_level) << 32) | static_cast<uint32_t>(set)};
    }
    size_t bytes() const;
    size_t peak_bytes() const;
    long builds() const;

private:
    struct Entry {
        std::mutex building;
        std::shared_ptr<const ReductionSet> band;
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
