// Text of the chart header: records as logical lines, and their physical
// form with line endings and continuation lines.
#ifndef ORVIK_WRITER_HEADER_TEXT_H
#define ORVIK_WRITER_HEADER_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "writer/chart_writer.h"

namespace orvik {
namespace writer {

// A reader keeps at most this many bytes of one logical line.
constexpr size_t kMaxRecordLength = 3999;

// Shortest text that reads back as v, "." decimals, never an exponent,
// whatever the process locale. v must be finite.
std::string FormatNumber(double v);

// The generated records in file order, the type-3 ECR record excluded.
bool BuildRecords(const ChartDescription& description, int width, int height,
                  std::vector<std::string>* records, std::string* error);

std::string Region3Record(int64_t offset, int64_t length);

const char* LineEndingText(LineEnding ending);

// Appends one record as physical lines. With wrap_width > 0 a record longer
// than that is broken at commas that the reader's assembly restores: the
// comma becomes a line break and the next line starts with four blanks.
void AppendRecordLines(const std::string& record, LineEnding ending,
                       int wrap_width, std::string* out);

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_HEADER_TEXT_H
