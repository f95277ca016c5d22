/*
 * Averages one strip of chart rows into all its reduction levels, and keeps finished strips in a
 * cache that several threads share. BuildReductionSet touches no shared state; ReductionCache::Get
 * decides whether the build it is handed has to run. m_mutex guards the map, the order list and
 * the counters, and is not held during a build, while each entry's own mutex is. A thread may take
 * m_mutex while it holds an entry's mutex, but must not wait for an entry while holding m_mutex,
 * or two threads could block each other.
 */
#include "export/reduction_cache.h"

#include <algorithm>
#include <cstring>

#include "render/box_average.h"

namespace orvik_export {

// For width 1000 and max_level 2: level 1 takes (500 * 3 + 1) * 128 = 192128 bytes, level 2 takes
// (250 * 3 + 1) * 64 = 48064, together 240192.
size_t FullReductionSetBytes(int width, int max_level) {
    size_t bytes = 0;
    for (int k = 1; k <= max_level; k++) {
        const int block = 1 << k;
        // R,G,B and the row's without-data flag, each row of the level.
        bytes += (static_cast<size_t>((std::max(0, width) + block - 1) / block) * 3 + 1) *
                 static_cast<size_t>(kReductionSetRows / block);
    }
    return bytes;
}

std::shared_ptr<const ReductionSet> BuildReductionSet(int width, int height, int max_level, int set,
                                                      const ReadChartRect& read, size_t read_bytes) {
    auto result = std::make_shared<ReductionSet>();
    result->levels.resize(static_cast<size_t>(max_level) + 1);
    const int chart_first = set * kReductionSetRows;
    // With height 600, set 2 starts at row 512 and has 88 rows; set 3 would start past the foot
    // and gets 0 rather than a negative count.
    const int chart_rows = std::max(0, std::min(kReductionSetRows, height - chart_first));
    std::vector<std::vector<int>> box_start(static_cast<size_t>(max_level) + 1);
    for (int k = 1; k <= max_level; k++) {
        ReductionBand& b = result->levels[static_cast<size_t>(k)];
        const int block = 1 << k;
        const int level_height = (height + block - 1) / block;
        b.level = k;
        b.width = (width + block - 1) / block;
        b.first_row = chart_first / block;
        // The same set 2 of a chart 600 rows high has, at level 3, 75 - 64 = 11 rows instead of
        // 32.
        b.rows = std::max(0, std::min(kReductionSetRows / block, level_height - b.first_row));
        b.rgb.assign(static_cast<size_t>(b.rows) * b.width * 3, 0);
        b.without_data.assign(static_cast<size_t>(b.rows), 0);
        std::vector<int>& starts = box_start[static_cast<size_t>(k)];
        starts.resize(static_cast<size_t>(b.width));
        for (int bx = 0; bx < b.width; bx++) starts[static_cast<size_t>(bx)] = bx * block;
    }
    // A set without rows is still a valid object, not null, because Get asks the result for its
    // bytes.
    if (chart_rows == 0 || max_level < 1) return result;
    // Rows a block of the deepest level at a time (a read that stays in the
    // processor's caches while each level averages it), in parts of whole
    // blocks, as many columns as keep the read within read_bytes.
    const int deepest = 1 << max_level;
    // With read_bytes 100000 and blocks of 8: 100000 / 24 = 4166 columns, which is 520 whole
    // blocks or 4160 columns, a read of 99840 bytes. At least one block is read, even when that
    // exceeds read_bytes.
    const size_t blocks = std::max<size_t>(1, read_bytes / (static_cast<size_t>(deepest) * 3) / deepest);
    const int part = static_cast<int>(std::min<size_t>(blocks * deepest, static_cast<size_t>(width)));
    std::vector<uint8_t> rows(static_cast<size_t>(part) * deepest * 3), flags(static_cast<size_t>(deepest));
    std::vector<uint8_t> padded;
    for (int y0 = 0; y0 < chart_rows; y0 += deepest) {
        const int chunk = std::min(deepest, chart_rows - y0);
        for (int x0 = 0; x0 < width; x0 += part) {
            const int columns = std::min(part, width - x0);
            const size_t row_bytes = static_cast<size_t>(columns) * 3;
            // Both buffers are reused for every read and not cleared between them, so read must
            // also write 0 for the rows that are readable.
            read(x0, chart_first + y0, columns, chunk, rows.data(), flags.data());
            // Each level from the chart's own pixels, so that no rounding of
            // a finer level carries into a coarser one.
            for (int k = 1; k <= max_level; k++) {
                ReductionBand& b = result->levels[static_cast<size_t>(k)];
                const int block = 1 << k;
                const int first_block = x0 / block, end_block = std::min(b.width, (x0 + columns + block - 1) / block);
                const BoxRow geometry{box_start[static_cast<size_t>(k)].data(), first_block, end_block, block, width - 1};
                for (int y = 0; y < chunk; y += block) {
                    // r counts from the top of the set, not of the level, because y0 does; that is
                    // how rgb and without_data are indexed.
                    const int r = (y0 + y) / block, h = std::min(block, chunk - y);
                    if (r >= b.rows) break;
                    if (std::any_of(flags.begin() + y, flags.begin() + y + h, [](uint8_t f) { return f != 0; }))
                        b.without_data[static_cast<size_t>(r)] = 1;
                    const uint8_t* source = rows.data() + static_cast<size_t>(y) * row_bytes;
                    if (h < block) {
                        // The raster's last row again for the rows past it.
                        padded.resize(row_bytes * block);
                        std::memcpy(padded.data(), source, row_bytes * h);
                        for (int j = h; j < block; j++)
                            std::memcpy(&padded[row_bytes * j], source + row_bytes * (h - 1), row_bytes);
                        source = padded.data();
                    }
                    AverageBoxRow(geometry, source, row_bytes, x0,
                                  &b.rgb[(static_cast<size_t>(r) * b.width + first_block) * 3]);
                }
            }
        }
    }
    return result;
}

std::shared_ptr<const ReductionSet> ReductionCache::Get(const Key& key, const Build& build) {
    std::shared_ptr<Entry> e;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            e = it->second;
            // splice moves the list node itself, so the iterator kept in the entry stays valid.
            m_order.splice(m_order.begin(), m_order, e->place);
        } else {
            e = std::make_shared<Entry>();
            m_order.push_front(key);
            e->place = m_order.begin();
            // The entry is entered before its set exists, so that other threads asking for the key
            // find it and wait on its mutex.
            m_entries.emplace(key, e);
        }
    }
    std::lock_guard<std::mutex> building(e->building);
    // A thread that waited for another's build finds the result here and does not build again.
    if (e->band) return e->band;
    // Runs without m_mutex, so other keys can be served or built meanwhile. The result must not be
    // null.
    std::shared_ptr<const ReductionSet> band = build();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Written under both mutexes, so holding either one is enough to read it: Get reads it under
    // the entry's, EvictLocked under m_mutex.
    e->band = band;
    m_builds++;
    // Only a band still in the cache counts towards it.
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->second == e) {
        e->bytes = band->bytes();
        m_bytes += e->bytes;
        // Taken before eviction, so the peak can lie above the budget.
        m_peak = std::max(m_peak, m_bytes);
        EvictLocked(e.get());
    }
    return band;
}

// The caller holds m_mutex. Walks from the least recently used end: with a budget of 100 and sets
// of 40, 50 and 30 bytes, oldest first, dropping the 40 is enough. The total can stay above the
// budget when only the kept set and unfinished ones remain.
void ReductionCache::EvictLocked(const Entry* keep) {
    auto it = m_order.end();
    while (m_bytes > m_budget && it != m_order.begin()) {
        --it;
        auto found = m_entries.find(*it);
        Entry* e = found->second.get();
        // Bands still being built hold no bytes yet; the new one stays.
        if (e == keep || !e->band) continue;
        // The bytes are read before the erase, which may destroy the entry. The iterator likewise
        // steps off its node before that is erased, and the next --it reaches the neighbour in
        // front.
        m_bytes -= e->bytes;
        const auto place = it;
        ++it;
        m_entries.erase(found);
        m_order.erase(place);
    }
}

size_t ReductionCache::bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}
size_t ReductionCache::peak_bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}
long ReductionCache::builds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_builds;
}

}  // namespace orvik_export
