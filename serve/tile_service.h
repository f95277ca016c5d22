// Tiles on request: from the cache when the charts are unchanged, 304 when
// the client holds the tile already, otherwise drawn on the workers (one
// drawing for every request of the same tile in flight). A tile that no
// chart pixel falls in is answered 204 No Content.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serve/chart_catalogue.h"
#include "serve/http_server.h"
#include "serve/tile_cache.h"
#include "serve/tile_drawing.h"
#include "serve/tile_workers.h"

namespace orvik_serve {

struct TileSettings {
    int min_zoom = 0, max_zoom = 0;
    int max_age_seconds = 60;  // Cache-Control for tiles
};

class TileService {
public:
    TileService(ChartCatalogue& catalogue, TileCache& cache, TileWorkers& workers, TileSettings settings);

    void Handle(const TileAddress& tile, const std::string& if_none_match, HttpReply reply);
    // The catalogue changed: cached tiles are dropped.
    void CatalogueChanged() { m_cache.Clear(); }

    const TileSettings& settings() const { return m_settings; }

private:
    struct Waiter {
        std::string if_none_match;
        HttpReply reply;
    };
    void Draw(const TileAddress& tile, uint64_t key, std::shared_ptr<const CatalogueState> state, ChartList charts,
              std::string etag);
    HttpResponse Respond(const CachedTile& tile, const TileAddress& address, const std::string& if_none_match) const;

    ChartCatalogue& m_catalogue;
    TileCache& m_cache;
    TileWorkers& m_workers;
    const TileSettings m_settings;
    orvik_export::TileDrawer m_drawer{kServeReductionBytes, size_t{16} << 20};
    std::mutex m_mutex;
    std::map<uint64_t, std::vector<Waiter>> m_pending;
};

// A response of status with a short plain-text body.
HttpResponse TextResponse(int status, const std::string& text);

}  // namespace orvik_serve
