// Reading back what the writer makes, written from the file format rules
// rather than from the writer's code, so the tests do not share its faults.
#ifndef ORVIK_TESTS_WRITER_CHART_READING_H
#define ORVIK_TESTS_WRITER_CHART_READING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chart_reading {

struct DecodedLine {
  std::vector<uint8_t> pixels;
  size_t used = 0;          // bytes up to and including the closing zero
  int runs = 0;
  int longer_than_needed = 0;  // runs that fit in fewer length bytes
  int mergeable = 0;           // runs with the index of the run before
};

// Decodes one stored line strictly: the closing zero must come within the
// bytes, and the runs must fill exactly `width` pixels.
inline std::optional<DecodedLine> DecodeLine(const uint8_t* bytes, size_t size,
                                             int width, int depth) {
  DecodedLine line;
  size_t pos = 0;
  // Line number: bytes with bit 7 set are followed by another.
  while (pos < size && (bytes[pos] & 0x80)) ++pos;
  if (pos >= size) return std::nullopt;
  ++pos;

  const int shift = 7 - depth;
  const unsigned index_mask = ((1u << depth) - 1) << shift;
  const unsigned length_mask = (1u << shift) - 1;
  int previous_index = -1;
  for (;;) {
    if (pos >= size) return std::nullopt;
    uint8_t b = bytes[pos++];
    if (b == 0) break;
    const unsigned index = (b & index_mask) >> shift;
    const unsigned lead = b & length_mask;
    uint64_t length = lead;
    int length_bytes = 0;
    unsigned first_group = 0;
    while (b & 0x80) {
      if (pos >= size) return std::nullopt;
      b = bytes[pos++];
      if (length_bytes == 0) first_group = b & 0x7F;
      length = length * 128 + (b & 0x7F);
      ++length_bytes;
      if (length > (uint64_t{1} << 40)) return std::nullopt;
    }
    // One length byte less would do when the leading bits are unused and
    // the first length byte's bits fit in them, unless the run would then
    // be the byte 0x00.
    const bool lone_zero = index == 0 && length == 0 && length_bytes == 1;
    if (length_bytes > 0 && lead == 0 && first_group <= length_mask &&
        !lone_zero)
      ++line.longer_than_needed;
    if (static_cast<int>(index) == previous_index) ++line.mergeable;
    previous_index = static_cast<int>(index);
    ++line.runs;
    if (line.pixels.size() + length + 1 > static_cast<size_t>(width))
      return std::nullopt;
    line.pixels.insert(line.pixels.end(), static_cast<size_t>(length + 1),
                       static_cast<uint8_t>(index));
  }
  if (line.pixels.size() != static_cast<size_t>(width)) return std::nullopt;
  line.used = pos;
  return line;
}

inline int64_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  const uint32_t v = (uint32_t{bytes.at(at)} << 24) |
                     (uint32_t{bytes.at(at + 1)} << 16) |
                     (uint32_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3);
  return static_cast<int32_t>(v);
}

struct Header {
  std::vector<std::string> records;  // logical lines
  size_t end = 0;                    // position of the first 0x1A
  bool terminated = false;           // the scan stopped at 0x1A
};

// Logical lines: a physical line ends at CR, LF or a combination; a line
// starting with blanks continues the previous one, joined by one comma.
// Text not ended by a line break before the 0x1A is not a record.
inline Header ReadHeader(const std::vector<uint8_t>& bytes) {
  Header header;
  std::string line;
  size_t pos = 0;
  auto at = [&](size_t i) -> int { return i < bytes.size() ? bytes[i] : -1; };
  while (pos < bytes.size()) {
    const int b = at(pos);
    if (b == 0x1A) {
      header.end = pos;
      header.terminated = true;
      return header;
    }
    if (b != 0x0D && b != 0x0A) {
      line += static_cast<char>(b);
      ++pos;
      continue;
    }
    ++pos;
    if (at(pos) == 0x0D) ++pos;
    if (at(pos) == 0x0D || at(pos) == 0x0A) ++pos;
    if (at(pos) == ' ') {
      while (at(pos) == ' ') ++pos;
      line += ',';
      continue;
    }
    if (line.empty()) break;  // an empty line ends the header
    header.records.push_back(line);
    line.clear();
  }
  header.end = pos;
  return header;
}

}  // namespace chart_reading

#endif  // ORVIK_TESTS_WRITER_CHART_READING_H
