// A chart file written as it is made: the header, then one scan line at a
// time, then the line index, so that a raster far larger than memory can be
// encoded. The bytes are those BuildChartBytes gives with the default
// options (short terminator, trailing index, CR LF records, no wrapping)
// for the same description and image.
#ifndef ORVIK_WRITER_CHART_STREAM_H
#define ORVIK_WRITER_CHART_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "writer/chart_writer.h"

namespace orvik {
namespace writer {

// Where the bytes go. Write returns false when they could not be stored
// (a full disk, say); the writer then stops.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// Collects the bytes in memory, for tests.
class MemorySink : public ByteSink {
 public:
  bool Write(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class ChartStreamWriter {
 public:
  // depth: the colour bit depth D, 1..7.
  ChartStreamWriter(ByteSink& sink, int depth) : sink_(sink), depth_(depth) {}

  // Writes the header text, the terminator and the depth byte.
  bool Begin(const ChartDescription& description, int width, int height,
             std::string* error);
  // The next scan line: width palette indices, each below 2^depth.
  bool AddLine(const uint8_t* indices, std::string* error);
  // The next scan line as EncodeScanLine made it for this row, with this
  // width and depth (so that lines can be encoded on other threads).
  bool AddEncodedLine(const std::vector<uint8_t>& line, std::string* error);
  // After the last line: the trailing line index. False when lines are
  // missing.
  bool Finish(std::string* error);

  int lines_written() const { return static_cast<int>(offsets_.size()); }
  int64_t bytes_written() const { return position_; }

 private:
  bool Put(const std::vector<uint8_t>& bytes, std::string* error);

  ByteSink& sink_;
  int depth_;
  int width_ = 0;
  int height_ = 0;
  bool begun_ = false;
  int64_t position_ = 0;
  std::vector<int32_t> offsets_;  // absolute, one a line: 4 bytes a row
};

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_CHART_STREAM_H
