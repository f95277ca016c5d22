// Run-length coding of one scan line.
//
//   line number   y + 1 in 7-bit groups, most significant first; bit 7 set
//                 on every byte but the last
//   runs          first byte: bit 7 = length bytes follow | index (D bits)
//                 | leading length bits (7 - D bits); each length byte adds
//                 7 bits, bit 7 = another follows; a run paints length + 1
//   0x00          ends the line
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "writer/chart_writer.h"

namespace orvik {
namespace writer {
namespace {

void AppendGroups(std::vector<uint8_t>& out, uint64_t value, int groups) {
  for (int i = groups - 1; i >= 0; --i) {
    uint8_t byte = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
    if (i > 0) byte |= 0x80;
    out.push_back(byte);
  }
}

void AppendLineNumber(std::vector<uint8_t>& out, uint64_t number) {
  int groups = 1;
  while ((number >> (7 * groups)) != 0) ++groups;
  AppendGroups(out, number, groups);
}

// A whole run of equal pixels is one run: adding a length byte multiplies
// what a run can hold by 128 for one byte, so splitting never saves bytes.
void AppendRun(std::vector<uint8_t>& out, unsigned index, uint64_t count,
               int depth) {
  const uint64_t length = count - 1;
  const int lead_bits = 7 - depth;
  const uint64_t lead_limit = uint64_t{1} << lead_bits;
  int length_bytes = 0;
  while ((length >> (7 * length_bytes)) >= lead_limit) ++length_bytes;
  // A lone pixel of index 0 would be the byte 0x00, which ends the line.
  if (length_bytes == 0 && index == 0 && length == 0) length_bytes = 1;

  uint8_t first = static_cast<uint8_t>((index << lead_bits) |
                                       (length >> (7 * length_bytes)));
  if (length_bytes > 0) first |= 0x80;
  out.push_back(first);
  AppendGroups(out, length, length_bytes);
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

std::vector<uint8_t> EncodeScanLine(const uint8_t* indices, int width, int y,
                                    int depth, std::string* error) {
  if (width < 1 || indices == nullptr) {
    Fail(error, "scan line needs at least one pixel");
    return {};
  }
  if (y < 0 || y == std::numeric_limits<int>::max()) {
    Fail(error, "line number out of range");
    return {};
  }
  if (depth < 1 || depth > 7) {
    Fail(error, "colour bit depth must be 1 to 7");
    return {};
  }
  const unsigned limit = 1u << depth;
  for (int x = 0; x < width; ++x) {
    if (indices[x] >= limit) {
      Fail(error, "palette index " + std::to_string(indices[x]) +
                      " at column " + std::to_string(x) + " does not fit " +
                      std::to_string(depth) + " bits");
      return {};
    }
  }

  std::vector<uint8_t> out;
  AppendLineNumber(out, static_cast<uint64_t>(y) + 1);
  int x = 0;
  while (x < width) {
    int end = x + 1;
    while (end < width && indices[end] == indices[x]) ++end;
    AppendRun(out, indices[x], static_cast<uint64_t>(end - x), depth);
    x = end;
  }
  out.push_back(0x00);
  return out;
}

}  // namespace writer
}  // namespace orvik
