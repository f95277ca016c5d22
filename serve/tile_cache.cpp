/*
 * Keeps encoded tiles under number keys and drops the least recently used once their cost passes
 * the budget. A list holds the entries in order of use and a hash map points into it; both change
 * together with the byte count under one mutex. Tiles are shared, so a dropped one lives on while
 * a reader holds it.
 */
#include "serve/tile_cache.h"

namespace orvik_serve {

uint64_t TileKey(const TileAddress& t) {
    // z < 32, x and y < 2^24, three schemes and two formats: 56 bits.
    return (static_cast<uint64_t>(t.z) << 51) | (static_cast<uint64_t>(t.x) << 27) |
           (static_cast<uint64_t>(t.y) << 3) | (static_cast<uint64_t>(t.scheme) << 1) |
           (t.format == orvik_export::TileFormat::kWebp ? 1u : 0u);
}

size_t TileCache::Cost(const CachedTile& tile) {
    return (tile.body ? tile.body->size() : 0) + tile.etag.size() + 128;
}

std::shared_ptr<const CachedTile> TileCache::Find(uint64_t key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end()) return nullptr;
    // Splicing moves the entry to the front without invalidating the iterator in the index.
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->tile;
}

void TileCache::Put(uint64_t key, std::shared_ptr<const CachedTile> tile) {
    const size_t cost = Cost(*tile);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_index.find(key);
    // The old entry goes first, so its cost is not counted twice, and it goes even if the new tile
    // is too big to keep.
    if (it != m_index.end()) {
        m_bytes -= it->second->cost;
        m_order.erase(it->second);
        m_index.erase(it);
    }
    if (cost > m_budget) return;
    m_order.push_front(Entry{key, std::move(tile), cost});
    m_index[key] = m_order.begin();
    m_bytes += cost;
    // Stops at the new entry at the latest, since its cost alone fits the budget.
    while (m_bytes > m_budget) {
        const Entry& last = m_order.back();
        m_bytes -= last.cost;
        m_index.erase(last.key);
        m_order.pop_back();
    }
}

void TileCache::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
}

size_t TileCache::bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

}  // namespace orvik_serve
