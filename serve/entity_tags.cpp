#include "serve/entity_tags.h"

#include <cinttypes>
#include <cstdio>

#include "serve/tile_cache.h"

namespace orvik_serve {

namespace {

// FNV-1a, 64 bits: enough to tell one state of the files from another.
class Fnv {
public:
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++) {
            m_hash ^= p[i];
            m_hash *= 1099511628211ull;
        }
    }
    void Add(const std::string& s) {
        Add(s.data(), s.size());
        Add("", 1);
    }
    void Add(int64_t v) { Add(&v, sizeof v); }
    void AddChart(const ChartInfo& info) {
        Add(info.path);
        Add(info.mtime_ns);
        Add(info.size);
        Add(info.inode);
    }
    std::string Tag(const char* prefix) const {
        char text[40];
        std::snprintf(text, sizeof text, "\"%s%016" PRIx64 "\"", prefix, m_hash);
        return text;
    }

private:
    uint64_t m_hash = 14695981039346656037ull;
};

}  // namespace

std::string TileETag(const TileAddress& tile, const ChartList& charts) {
    Fnv h;
    // The drawing's own version: a server that draws differently must not
    // match the tiles of an older one.
    h.Add(std::string("orvik tile 1"));
    h.Add(static_cast<int64_t>(TileKey(tile)));
    for (const auto& c : charts) h.AddChart(c->info());
    return h.Tag("");
}

std::string CatalogueETag(const CatalogueState& state) {
    Fnv h;
    h.Add(std::string("orvik catalogue 1"));
    for (const auto& c : state.charts) {
        h.Add(static_cast<int64_t>(c->id()));
        h.AddChart(c->info());
    }
    return h.Tag("c");
}

std::string BytesETag(const std::vector<uint8_t>& bytes) {
    Fnv h;
    h.Add(bytes.data(), bytes.size());
    return h.Tag("a");
}

}  // namespace orvik_serve
