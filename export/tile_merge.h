// Joins tile sets (the parts of `orvik tiles --shard`, or any MBTiles files
// of one format and scheme) into one new file.
#pragma once

#include <string>
#include <vector>

namespace orvik_export {

// Writes the tiles, charts and joined metadata of inputs into output (a new
// file, the temporary file of the caller's output). Refused when the
// inputs differ in format or scheme, when two hold a tile at the same place
// with different bytes, or two the same chart in different editions.
bool MergeTileSets(const std::vector<std::string>& inputs, const std::string& output, long* tiles, std::string* error);

}  // namespace orvik_export
