/*
 * Writes the server's state out as JSON text. TileJson takes its box from CatalogueBounds and its
 * credits from the chart names, CatalogueGeoJson makes one feature for each chart, and the
 * documents all pass through Text, which ends them with a newline. Nothing is kept between calls,
 * and equal input gives equal text, which the entity tag that ServeApp takes from the TileJSON
 * needs.
 */
#include "serve/service_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "export/web_mercator.h"

namespace orvik_serve {

using nlohmann::json;

namespace {

// Chart names come from headers: a byte that is not UTF-8 is replaced
// rather than refused.
std::string Text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"; }

}  // namespace

void CatalogueBounds(const CatalogueState& state, double b[4]) {
    // The box starts inside out, so the first chart sets all four sides.
    double west = 1e9, south = 90, east = -1e9, north = -90;
    bool across_180 = false;
    for (const auto& c : state.charts) {
        const ChartInfo& i = c->info();
        west = std::min(west, i.west);
        east = std::max(east, i.east);
        south = std::min(south, i.south);
        north = std::max(north, i.north);
        // A chart across the 180th meridian has a side beyond it, say west 170 and east 190.
        // Clipping alone would leave 170 to 180 and lose the part from -180 to -170, so the whole
        // width is used.
        across_180 = across_180 || i.east > 180 || i.west < -180;
    }
    // Without charts the box would still be inside out, so it becomes the whole map.
    if (state.charts.empty()) {
        west = -180, east = 180, south = -orvik_export::kWebMercatorMaxLat, north = orvik_export::kWebMercatorMaxLat;
    }
    if (across_180) west = -180, east = 180;
    b[0] = std::max(west, -180.0);
    b[1] = std::max(south, -orvik_export::kWebMercatorMaxLat);
    b[2] = std::min(east, 180.0);
    b[3] = std::min(north, orvik_export::kWebMercatorMaxLat);
}

std::string TileJson(const CatalogueState& state, const TileSettings& settings, Scheme scheme, const std::string& base) {
    double b[4];
    CatalogueBounds(state, b);
    std::string names;
    for (const auto& c : state.charts) {
        // The length is tested before a name is added, so the list can pass 200 bytes by one name:
        // at 195 bytes another still goes in, at 210 the dots follow and the loop ends.
        if (names.size() > 200) {
            names += ", ...";
            break;
        }
        if (!names.empty()) names += ", ";
        names += c->info().name;
    }
    // The braces stay in the text for the client to fill in; with numbers in their place and a
    // format added, MatchTile can read the path.
    const std::string path = std::string("/tiles/") + SchemeName(scheme) + "/{z}/{x}/{y}";
    // The centre is the middle of the box, two zooms above the lowest but no deeper than the
    // highest: zooms 3 to 4 give 4, zooms 3 to 10 give 5.
    json j = {
        {"tilejson", "3.0.0"},
        {"name", std::string("orvik charts, ") + SchemeName(scheme)},
        {"description", "Raster charts drawn by orvik through their own georeference; the same tiles in WebP at " +
                            base + path + ".webp"},
        {"attribution", names.empty() ? std::string("orvik") : "Charts: " + names},
        {"scheme", "xyz"},
        {"tiles", json::array({base + path + ".png"})},
        {"minzoom", settings.min_zoom},
        {"maxzoom", settings.max_zoom},
        {"bounds", {b[0], b[1], b[2], b[3]}},
        {"center", {(b[0] + b[2]) / 2, (b[1] + b[3]) / 2, std::min(settings.max_zoom, settings.min_zoom + 2)}},
    };
    return Text(j);
}

std::string CatalogueGeoJson(const CatalogueState& state) {
    json features = json::array();
    for (const auto& c : state.charts) {
        const ChartInfo& i = c->info();
        // Parsing without exceptions gives a discarded value for bad text. It becomes null, which
        // GeoJSON allows, so one chart's geometry cannot spoil the whole document.
        json geometry = json::parse(i.geometry_json, nullptr, false);
        if (geometry.is_discarded()) geometry = nullptr;
        features.push_back({
            {"type", "Feature"},
            {"id", c->id()},
            {"geometry", geometry},
            {"properties",
             {{"id", c->id()},
              {"name", i.name},
              {"number", i.number},
              {"scale", i.scale},
              {"edition", i.edition.empty() ? json(nullptr) : json(i.edition)}}},
        });
    }
    return Text(json{{"type", "FeatureCollection"}, {"features", features}});
}

// The status is constant; only the figures beside it change.
std::string HealthJson(const Health& h) {
    return Text(json{{"status", "ok"},
                {"charts", h.charts},
                {"open_charts", h.open_charts},
                {"cache_bytes", h.cache_bytes},
                {"cache_budget", h.cache_budget},
                {"generation", h.generation}});
}

}  // namespace orvik_serve
