// Entity tags of what the server answers, from the charts' files: a tile's
// changes when a chart that meets it is replaced (another modification
// time or size), the catalogue's when any chart comes, goes or changes.
#pragma once

#include <string>

#include "serve/chart_catalogue.h"

namespace orvik_serve {

// The tile's address and the file, modification time and size of every
// chart that meets it.
std::string TileETag(const TileAddress& tile, const ChartList& charts);
// Every chart's file, modification time and size.
std::string CatalogueETag(const CatalogueState& state);
// Of fixed bytes (the page and its assets).
std::string BytesETag(const std::vector<uint8_t>& bytes);

}  // namespace orvik_serve
