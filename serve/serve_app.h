// The server's answers: each request's path and headers checked, then
// routed to the page, its assets, the tiles, the TileJSON, the catalogue or
// the health report. Only GET and HEAD; nothing writes.
#pragma once

#include <mutex>
#include <string>

#include "serve/chart_catalogue.h"
#include "serve/http_server.h"
#include "serve/page_assets.h"
#include "serve/tile_service.h"

namespace orvik_serve {

class ServeApp {
public:
    ServeApp(ChartCatalogue& catalogue, TileService& tiles, TileCache& cache, const PageAssets& assets)
        : m_catalogue(catalogue), m_tiles(tiles), m_cache(cache), m_assets(assets) {}

    void Handle(const HttpRequest& request, HttpReply reply);
    // The tile URLs' start for a request without a Host header
    // ("http://127.0.0.1:8080"), once the port is known.
    void SetDefaultBase(const std::string& base);

private:
    ChartCatalogue& m_catalogue;
    TileService& m_tiles;
    TileCache& m_cache;
    const PageAssets& m_assets;
    std::mutex m_mutex;
    std::string m_default_base;
};

}  // namespace orvik_serve
