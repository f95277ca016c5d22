// Encoded tiles kept for the next request, within a budget of bytes: the
// least recently used go first. Empty tiles are kept too (they cost their
// bookkeeping), so that an area without charts is not drawn again.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "serve/http_server.h"
#include "serve/request_path.h"

namespace orvik_serve {

struct CachedTile {
    Body body;  // null for an empty tile
    std::string etag;
    uint64_t generation = 0;  // of the catalogue it was drawn from
};

// One number for a tile of a scheme and format.
uint64_t TileKey(const TileAddress& tile);

class TileCache {
public:
    explicit TileCache(size_t budget_bytes) : m_budget(budget_bytes) {}

    std::shared_ptr<const CachedTile> Find(uint64_t key);
    void Put(uint64_t key, std::shared_ptr<const CachedTile> tile);
    void Clear();

    size_t bytes() const;
    size_t budget() const { return m_budget; }
    // What an entry costs: its bytes and a fixed share for the bookkeeping.
    static size_t Cost(const CachedTile& tile);

private:
    struct Entry {
        uint64_t key;
        std::shared_ptr<const CachedTile> tile;
        size_t cost;
    };
    const size_t m_budget;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_index;
    size_t m_bytes = 0;
};

}  // namespace orvik_serve
