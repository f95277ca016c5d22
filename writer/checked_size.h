// Checked arithmetic for sizes and offsets of a chart file. The file's
// offsets are signed 32-bit fields, so every size and offset is kept at or
// below INT32_MAX; operands are taken as int64_t so nothing overflows while
// checking.
#ifndef ORVIK_WRITER_CHECKED_SIZE_H
#define ORVIK_WRITER_CHECKED_SIZE_H

#include <cstddef>
#include <cstdint>
#include <limits>

namespace orvik {
namespace writer {

constexpr int64_t kMaxFileOffset = std::numeric_limits<int32_t>::max();

inline bool InOffsetRange(int64_t v) { return v >= 0 && v <= kMaxFileOffset; }

// *out = a + b if both operands and the result are in offset range.
inline bool CheckedAdd(int64_t a, int64_t b, int64_t* out) {
  if (!InOffsetRange(a) || !InOffsetRange(b) || a > kMaxFileOffset - b)
    return false;
  *out = a + b;
  return true;
}

// *out = a * b if both operands and the result are in offset range.
inline bool CheckedMul(int64_t a, int64_t b, int64_t* out) {
  if (!InOffsetRange(a) || !InOffsetRange(b)) return false;
  if (a != 0 && b > kMaxFileOffset / a) return false;
  *out = a * b;
  return true;
}

// A container size as an offset-range value.
inline bool SizeToOffset(size_t size, int64_t* out) {
  if (size > static_cast<uint64_t>(kMaxFileOffset)) return false;
  *out = static_cast<int64_t>(size);
  return true;
}

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_CHECKED_SIZE_H
