#include "export/reduction_cache.h"

#include <algorithm>
#include <cstring>

#include "render/box_average.h"

namespace orvik_export {

std::shared_ptr<const ReductionBand> BuildReductionBand(int width, int height, int level, int band,
                                                        const ReadChartRect& read, size_t read_bytes) {
    auto b = std::make_shared<ReductionBand>();
    const int block = 1 << level;
    const int level_height = (height + block - 1) / block;
    b->level = level;
    b->width = (width + block - 1) / block;
    b->first_row = band * kReductionBandRows;
    b->rows = std::max(0, std::min(kReductionBandRows, level_height - b->first_row));
    b->rgb.assign(static_cast<size_t>(b->rows) * b->width * 3, 0);
    b->without_data.assign(static_cast<size_t>(b->rows), 0);
    std::vector<int> box_start(static_cast<size_t>(b->width));
    for (int bx = 0; bx < b->width; bx++) box_start[static_cast<size_t>(bx)] = bx * block;
    // Parts of whole blocks, as many columns as keep the read within read_bytes.
    const size_t blocks = std::max<size_t>(1, read_bytes / (static_cast<size_t>(block) * 3) / block);
    const int part = static_cast<int>(std::min<size_t>(blocks * block, static_cast<size_t>(width)));
    std::vector<uint8_t> rows(static_cast<size_t>(part) * block * 3), flags(static_cast<size_t>(block));
    std::vector<uint8_t> padded;
    for (int r = 0; r < b->rows; r++) {
        const int y = (b->first_row + r) * block, h = std::min(block, height - y);
        for (int x0 = 0; x0 < width; x0 += part) {
            const int columns = std::min(part, width - x0);
            const size_t row_bytes = static_cast<size_t>(columns) * 3;
            read(x0, y, columns, h, rows.data(), flags.data());
            if (std::any_of(flags.begin(), flags.begin() + h, [](uint8_t f) { return f != 0; }))
                b->without_data[static_cast<size_t>(r)] = 1;
            const uint8_t* source = rows.data();
            if (h < block) {
                // The raster's last row again for the rows past it.
                padded.resize(row_bytes * block);
                std::memcpy(padded.data(), source, row_bytes * h);
                for (int k = h; k < block; k++) std::memcpy(&padded[row_bytes * k], source + row_bytes * (h - 1), row_bytes);
                source = padded.data();
            }
            const int first_block = x0 / block, end_block = std::min(b->width, (x0 + columns + block - 1) / block);
            const BoxRow geometry{box_start.data(), first_block, end_block, block, width - 1};
            AverageBoxRow(geometry, source, row_bytes, x0, &b->rgb[(static_cast<size_t>(r) * b->width + first_block) * 3]);
        }
    }
    return b;
}

std::shared_ptr<const ReductionBand> ReductionCache::Get(const Key& key, const Build& build) {
    std::shared_ptr<Entry> e;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            e = it->second;
            m_order.splice(m_order.begin(), m_order, e->place);
        } else {
            e = std::make_shared<Entry>();
            m_order.push_front(key);
            e->place = m_order.begin();
            m_entries.emplace(key, e);
        }
    }
    std::lock_guard<std::mutex> building(e->building);
    if (e->band) return e->band;
    std::shared_ptr<const ReductionBand> band = build();
    std::lock_guard<std::mutex> lock(m_mutex);
    e->band = band;
    m_builds++;
    // Only a band still in the cache counts towards it.
    auto it = m_entries.find(key);
    if (it != m_entries.end() && it->second == e) {
        e->bytes = band->bytes();
        m_bytes += e->bytes;
        m_peak = std::max(m_peak, m_bytes);
        EvictLocked(e.get());
    }
    return band;
}

void ReductionCache::EvictLocked(const Entry* keep) {
    auto it = m_order.end();
    while (m_bytes > m_budget && it != m_order.begin()) {
        --it;
        auto found = m_entries.find(*it);
        Entry* e = found->second.get();
        // Bands still being built hold no bytes yet; the new one stays.
        if (e == keep || !e->band) continue;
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
