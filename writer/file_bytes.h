// Small pieces shared by the whole-file and the streaming writer.
#ifndef ORVIK_WRITER_FILE_BYTES_H
#define ORVIK_WRITER_FILE_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvik {
namespace writer {

inline bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The file's 32-bit fields are big-endian.
inline void AppendBigEndian32(std::vector<uint8_t>& out, int64_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_FILE_BYTES_H
