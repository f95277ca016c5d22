// Assembly of a whole chart file.
//
//   +--------------------------------------------------------------+
//   | header text: records, each ended by the line ending          |
//   |   (type-3 mode: last record ECR/3,<region offset>,<length>)  |
//   | terminator: 1A 00  or  1A 0D 0A 1A 00                        |
//   | colour bit depth D: one byte                                 |
//   | scan line 0 .. N-1, in line order                            |
//   +--------------------------------------------------------------+
//   | trailing mode: N offsets (BE32) + one final BE32 field       |
//   |   the first offset lies 4N+4 bytes before the end of file    |
//   | type-3 mode: region = N offsets (BE32), h (BE32), h*N heads, |
//   |   zero padding up to 12N+8 bytes when pad_region is set      |
//   +--------------------------------------------------------------+
//
// Offsets are absolute and signed 32-bit, so the whole file must stay at or
// below INT32_MAX bytes. The end of the last line is where the index or
// region begins.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "writer/chart_writer.h"
#include "writer/checked_size.h"
#include "writer/file_bytes.h"
#include "writer/header_text.h"

namespace orvik {
namespace writer {
namespace {

struct Raster {
  std::vector<uint8_t> bytes;
  std::vector<int64_t> offsets;  // relative to the first line
  std::vector<uint8_t> heads;    // type-3 only
};

bool EncodeRaster(const ChartImage& image, const WriteOptions& options,
                  int64_t head_size, Raster* raster, std::string* error) {
  // A reader holds a line in 4 * width bytes; only the last line may be
  // longer.
  int64_t line_limit = 0;
  if (!CheckedMul(image.width, 4, &line_limit))
    return Fail(error, "image too wide");
  const bool region3 = options.index_mode == IndexMode::kRegion3;
  raster->offsets.reserve(static_cast<size_t>(image.height));

  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row =
        image.indices.data() + static_cast<size_t>(y) * image.width;
    std::string line_error;
    std::vector<uint8_t> line =
        EncodeScanLine(row, image.width, y, options.depth, &line_error);
    if (line.empty()) return Fail(error, "line " + std::to_string(y) + ": " +
                                             line_error);
    if (region3) {
      // The heads replace the line's first h bytes, so the line must have
      // them; bytes after the closing zero are never decoded.
      if (line.size() < static_cast<size_t>(head_size))
        line.resize(static_cast<size_t>(head_size), 0x00);
      raster->heads.insert(raster->heads.end(), line.begin(),
                           line.begin() + head_size);
      if (options.head_bytes_in_line == HeadBytesInLine::kZeros)
        std::fill(line.begin(), line.begin() + head_size, 0x00);
    }
    int64_t line_size = 0;
    int64_t end = 0;
    if (!SizeToOffset(line.size(), &line_size) ||
        !SizeToOffset(raster->bytes.size(), &end) ||
        !CheckedAdd(end, line_size, &end))
      return Fail(error, "raster exceeds 32-bit offsets");
    if (y + 1 < image.height && line_size > line_limit)
      return Fail(error, "line " + std::to_string(y) +
                             " is longer than 4 bytes per pixel");
    raster->offsets.push_back(static_cast<int64_t>(raster->bytes.size()));
    raster->bytes.insert(raster->bytes.end(), line.begin(), line.end());
  }
  return true;
}

bool CheckImage(const ChartImage& image, const WriteOptions& options,
                std::string* error) {
  if (image.width < 1 || image.height < 1)
    return Fail(error, "image needs at least one pixel");
  if (options.depth < 1 || options.depth > 7)
    return Fail(error, "colour bit depth must be 1 to 7");
  const uint64_t pixels =
      static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (image.indices.size() != pixels)
    return Fail(error, "index count is not width * height");
  if (options.index_mode != IndexMode::kRegion3 && options.head_size != 0)
    return Fail(error, "head bytes need the type-3 region");
  if (options.index_mode == IndexMode::kRegion3) {
    int64_t limit = 0;
    if (options.head_size < 0 || !CheckedMul(image.width, 4, &limit) ||
        options.head_size > limit)
      return Fail(error, "head size must be 0 to 4 * width");
  }
  return true;
}

}  // namespace

std::vector<uint8_t> BuildChartBytes(const ChartDescription& description,
                                     const ChartImage& image,
                                     const WriteOptions& options,
                                     std::string* error, ChartLayout* layout) {
  if (!CheckImage(image, options, error)) return {};
  const bool region3 = options.index_mode == IndexMode::kRegion3;
  const int64_t n = image.height;
  const int64_t h = region3 ? options.head_size : 0;

  Raster raster;
  if (!EncodeRaster(image, options, h, &raster, error)) return {};

  std::vector<std::string> records;
  if (!BuildRecords(description, image.width, image.height, &records, error))
    return {};
  std::string body;
  for (const std::string& record : records)
    AppendRecordLines(record, options.line_ending, options.wrap_width, &body);
  for (const std::string& line : description.extra_lines) {
    body += line;
    body += LineEndingText(options.line_ending);
  }

  const std::vector<uint8_t> terminator =
      options.terminator == Terminator::kLong
          ? std::vector<uint8_t>{0x1A, 0x0D, 0x0A, 0x1A, 0x00}
          : std::vector<uint8_t>{0x1A, 0x00};

  // Size of what follows the lines.
  int64_t offsets_size = 0;
  int64_t tail = 0;
  int64_t region_length = 0;
  if (!CheckedMul(n, 4, &offsets_size) ||
      !CheckedAdd(offsets_size, 4, &tail)) {
    Fail(error, "line index exceeds 32-bit offsets");
    return {};
  }
  if (region3) {
    int64_t heads_size = 0;
    int64_t content = 0;
    if (!CheckedMul(h, n, &heads_size) ||
        !CheckedAdd(tail, heads_size, &content)) {
      Fail(error, "type-3 region exceeds 32-bit offsets");
      return {};
    }
    int64_t conventional = 0;
    const bool conventional_fits = CheckedMul(n, 12, &conventional) &&
                                   CheckedAdd(conventional, 8, &conventional);
    region_length = options.pad_region && conventional_fits &&
                            content <= conventional
                        ? conventional
                        : content;
    tail = region_length;
  }

  // The ECR record names the region offset, which moves with the record's
  // own length: rebuild until the named offset is the one that results.
  std::string header;
  int64_t lines_start = 0;
  int64_t lines_end = 0;
  {
    int64_t named = 0;
    for (int round = 0;; ++round) {
      header = body;
      if (region3)
        AppendRecordLines(Region3Record(named, region_length),
                          options.line_ending, options.wrap_width, &header);
      int64_t header_size = 0, raster_size = 0;
      if (!SizeToOffset(header.size(), &header_size) ||
          !SizeToOffset(raster.bytes.size(), &raster_size) ||
          !CheckedAdd(header_size,
                      static_cast<int64_t>(terminator.size()) + 1,
                      &lines_start) ||
          !CheckedAdd(lines_start, raster_size, &lines_end)) {
        Fail(error, "file exceeds 32-bit offsets");
        return {};
      }
      if (!region3 || lines_end == named) break;
      // Digits only grow with the offset, so this settles within a few
      // rounds; the bound guards against a mistake here looping forever.
      if (round > 16) {
        Fail(error, "ECR offset did not settle");
        return {};
      }
      named = lines_end;
    }
  }
  int64_t file_size = 0;
  if (!CheckedAdd(lines_end, tail, &file_size)) {
    Fail(error, "file exceeds 32-bit offsets");
    return {};
  }

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(file_size));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), terminator.begin(), terminator.end());
  out.push_back(static_cast<uint8_t>(options.depth));
  out.insert(out.end(), raster.bytes.begin(), raster.bytes.end());
  // Each absolute offset is below lines_end, which was checked above.
  for (int64_t offset : raster.offsets)
    AppendBigEndian32(out, lines_start + offset);
  if (region3) {
    AppendBigEndian32(out, h);
    out.insert(out.end(), raster.heads.begin(), raster.heads.end());
    out.resize(static_cast<size_t>(file_size), 0x00);
  } else {
    // Not read; the end of the last line makes it a closing entry.
    AppendBigEndian32(out, lines_end);
  }

  if (layout) {
    layout->header_size = static_cast<int32_t>(header.size());
    layout->depth_offset = static_cast<int32_t>(lines_start - 1);
    layout->line_offsets.clear();
    for (int64_t offset : raster.offsets)
      layout->line_offsets.push_back(static_cast<int32_t>(lines_start + offset));
    layout->lines_end = static_cast<int32_t>(lines_end);
    layout->index_offset = static_cast<int32_t>(lines_end);
    layout->region_length = static_cast<int32_t>(region_length);
  }
  return out;
}

bool WriteChart(const std::string& path, const ChartDescription& description,
                const ChartImage& image, const WriteOptions& options,
                std::string* error) {
  const std::vector<uint8_t> bytes =
      BuildChartBytes(description, image, options, error);
  if (bytes.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Fail(error, "cannot create " + path);
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return Fail(error, "cannot write " + path);
  return true;
}

}  // namespace writer
}  // namespace orvik
