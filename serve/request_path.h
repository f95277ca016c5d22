// What a request path asks for. No path names a file: it is checked
// character by character, then matched against the server's own routes;
// charts are addressed by tile numbers and the server's ids only.
#pragma once

#include <string>

#include "export/tile_encoding.h"

namespace orvik_serve {

// The longest path taken; a longer one is answered with 414.
constexpr size_t kMaxPathBytes = 1024;
// The deepest zoom a tile path may name (web maps stop at 24).
constexpr int kMaxTileZoom = 24;

enum class Scheme { kDay = 0, kDusk = 1, kNight = 2 };
constexpr int kSchemes = 3;
const char* SchemeName(Scheme scheme);
bool ParseSchemeName(const std::string& text, Scheme* scheme);

enum class Route { kPage, kAsset, kTile, kTileJson, kCatalogue, kHealth };

struct TileAddress {
    Scheme scheme = Scheme::kDay;
    int z = 0;
    long x = 0, y = 0;
    orvik_export::TileFormat format = orvik_export::TileFormat::kPng;
};

struct PathMatch {
    int status = 200;  // 400, 404 or 414 when the path asks for nothing served
    Route route = Route::kPage;
    TileAddress tile;      // kTile
    Scheme scheme = Scheme::kDay;  // kTileJson
    std::string asset;     // kAsset: the name after /assets/, matched later against the server's table
};

PathMatch MatchPath(const std::string& path);

}  // namespace orvik_serve
