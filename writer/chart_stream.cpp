// The chart file in one pass; see chart_file.cpp for the layout. Memory is
// one encoded line and four bytes a row for the index, whatever the size.
#include "writer/chart_stream.h"

#include <string>
#include <vector>

#include "writer/checked_size.h"
#include "writer/file_bytes.h"
#include "writer/header_text.h"

namespace orvik {
namespace writer {

// Begin, AddEncodedLine and Finish all write through here, which keeps position_ in step with the
// bytes handed to the sink. The size is checked before the write, so a block that would pass the
// offset limit is not written at all.
bool ChartStreamWriter::Put(const std::vector<uint8_t>& bytes,
                            std::string* error) {
  int64_t size = 0;
  if (!SizeToOffset(bytes.size(), &size) ||
      !CheckedAdd(position_, size, &position_))
    return Fail(error, "chart file exceeds 32-bit offsets");
  if (!sink_.Write(bytes.data(), bytes.size()))
    return Fail(error, "the chart file could not be written");
  return true;
}

// Call once, before the lines. Arguments and records are checked before anything is stored or
// written, so a refusal there leaves the writer not begun.
bool ChartStreamWriter::Begin(const ChartDescription& description, int width,
                              int height, std::string* error) {
  if (begun_) return Fail(error, "chart already begun");
  if (width < 1 || height < 1)
    return Fail(error, "image needs at least one pixel");
  if (depth_ < 1 || depth_ > 7)
    return Fail(error, "colour bit depth must be 1 to 7");
  // Only the overflow check matters here; the product is not used further.
  int64_t limit = 0;
  if (!CheckedMul(width, 4, &limit)) return Fail(error, "image too wide");
  std::vector<std::string> records;
  if (!BuildRecords(description, width, height, &records, error))
    return false;
  std::string header;
  for (const std::string& record : records)
    AppendRecordLines(record, LineEnding::kCrLf, 0, &header);
  for (const std::string& line : description.extra_lines) {
    header += line;
    header += LineEndingText(LineEnding::kCrLf);
  }
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.push_back(0x1A);
  bytes.push_back(0x00);
  bytes.push_back(static_cast<uint8_t>(depth_));
  width_ = width;
  height_ = height;
  offsets_.clear();
  offsets_.reserve(static_cast<size_t>(height));
  // Set before the write, so a Begin whose write failed cannot be repeated on this writer.
  begun_ = true;
  return Put(bytes, error);
}

// Encodes one row of width_ indices. Rows must come in order, since the row number is taken from
// the count of lines so far.
bool ChartStreamWriter::AddLine(const uint8_t* indices, std::string* error) {
  if (!begun_) return Fail(error, "chart not begun");
  const int y = lines_written();
  if (y >= height_) return Fail(error, "more lines than the chart's height");
  std::string line_error;
  const std::vector<uint8_t> line =
      EncodeScanLine(indices, width_, y, depth_, &line_error);
  // An empty result is the encoder's sign of failure, with the reason in line_error.
  if (line.empty())
    return Fail(error, "line " + std::to_string(y) + ": " + line_error);
  return AddEncodedLine(line, error);
}

// Takes a line already encoded, and AddLine ends here too. A line refused by these checks adds no
// offset, so the same row can be offered again.
bool ChartStreamWriter::AddEncodedLine(const std::vector<uint8_t>& line,
                                       std::string* error) {
  if (!begun_) return Fail(error, "chart not begun");
  const int y = lines_written();
  if (y >= height_) return Fail(error, "more lines than the chart's height");
  if (line.empty()) return Fail(error, "line " + std::to_string(y) + " is empty");
  // A reader holds a line in 4 * width bytes; only the last may be longer.
  if (y + 1 < height_ && line.size() > static_cast<size_t>(width_) * 4)
    return Fail(error, "line " + std::to_string(y) +
                           " is longer than 4 bytes per pixel");
  // Taken before Put moves position_, so it is the line's start: a 40-byte line at 503 puts the
  // next at 543. Put has kept position_ within 32 bits, so the cast loses nothing.
  offsets_.push_back(static_cast<int32_t>(position_));
  return Put(line, error);
}

// Needs exactly height_ lines, then writes the index: 4 bytes a line plus a closing 4, so 3 lines
// give 16 bytes.
bool ChartStreamWriter::Finish(std::string* error) {
  if (!begun_ || lines_written() != height_)
    return Fail(error, "the chart's lines are incomplete");
  std::vector<uint8_t> tail;
  tail.reserve(offsets_.size() * 4 + 4);
  for (int32_t offset : offsets_) AppendBigEndian32(tail, offset);
  // Not read; the end of the last line makes it a closing entry.
  AppendBigEndian32(tail, position_);
  // The index goes out only now, so position_ was still the end of the last line when the closing
  // entry was made.
  return Put(tail, error);
}

}  // namespace writer
}  // namespace orvik
