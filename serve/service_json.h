// The server's JSON documents: TileJSON 3.0 of a scheme, the catalogue as
// GeoJSON coverage polygons, and the health report.
#pragma once

#include <string>

#include "serve/chart_catalogue.h"
#include "serve/tile_service.h"

namespace orvik_serve {

// base: "http://HOST:PORT", the start of the tile URLs.
std::string TileJson(const CatalogueState& state, const TileSettings& settings, Scheme scheme, const std::string& base);
// A FeatureCollection: each chart's coverage with its id, name, number,
// scale and edition (no file names).
std::string CatalogueGeoJson(const CatalogueState& state);

struct Health {
    int charts = 0, open_charts = 0;
    size_t cache_bytes = 0, cache_budget = 0;
    uint64_t generation = 0;
};
std::string HealthJson(const Health& health);

// The box of all charts, clipped to the square Web Mercator world, the
// whole width for a set across 180: west, south, east, north.
void CatalogueBounds(const CatalogueState& state, double bounds[4]);

}  // namespace orvik_serve
