// Tile images into PNG (libpng) or lossless WebP (libwebp) bytes. Safe to
// call from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvik_export {

enum class TileFormat { kPng, kWebp };

// rgba: width * height pixels of R,G,B,A. A tile whose alpha is 255
// everywhere is written without its alpha channel.
bool EncodeTile(TileFormat format, const uint8_t* rgba, int width, int height, std::vector<uint8_t>* out,
                std::string* error);

const char* TileFormatName(TileFormat format);  // "png" or "webp"

}  // namespace orvik_export
