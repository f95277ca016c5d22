// Header records as text.
#include "writer/header_text.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

namespace orvik {
namespace writer {
namespace {

// Turns a chart description into header text in two stages. BuildRecords makes the logical
// records, plain strings without line endings, in file order; AppendRecordLines later turns one
// record into physical lines. The field helpers share one error pointer through RecordBuilder, so
// a false result can be passed straight up with the message already set. Records are appended to
// the caller's vector, which can hold a partial header after a failure. The table below fixes the
// output order of the palettes and is also the list of accepted tags.
const char* const kPaletteTags[] = {"RGB", "DAY", "DSK", "NGT",
                                    "NGR", "GRY", "PRC", "PRG"};

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A 64-bit value needs at most 20 characters with its sign, so the conversion cannot run out of
// room. to_chars writes no terminating zero, hence the string is built from the two pointers.
std::string FormatInt(long long v) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

// These bytes would end a line, the header or the file scan early.
bool HasBreakingByte(const std::string& text) {
  // The bytes must be read as unsigned: where char is signed, 0xFF would become -1 and not match.
  for (unsigned char c : text) {
    if (c == 0x00 || c == 0x0A || c == 0x0D || c == 0x1A || c == 0xFF)
      return true;
  }
  return false;
}

class RecordBuilder {
 public:
  explicit RecordBuilder(std::string* error) : error_(error) {}

  bool Text(std::vector<std::string>& parts, const char* key,
            const std::string& value) {
    // An empty value leaves the key out and counts as success.
    if (value.empty()) return true;
    if (HasBreakingByte(value))
      return Fail(error_, std::string(key) + " holds a line or header break");
    parts.push_back(std::string(key) + "=" + value);
    return true;
  }

  bool Number(double v, std::string* out) {
    if (!std::isfinite(v)) return Fail(error_, "number is not finite");
    *out = FormatNumber(v);
    return true;
  }

  // Puts a comma before each number, so the values can be appended directly to a line already
  // begun. A caller that starts from an empty string has to drop the first comma.
  bool Numbers(std::initializer_list<double> values, std::string* out) {
    for (double v : values) {
      std::string text;
      if (!Number(v, &text)) return false;
      *out += "," + text;
    }
    return true;
  }

 private:
  std::string* error_;
};

// Parts NA=X and RA=10,20 under tag BSB give "BSB/NA=X,RA=10,20".
std::string Keyed(const char* tag, const std::vector<std::string>& parts) {
  std::string line = std::string(tag) + "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += ",";
    line += parts[i];
  }
  return line;
}

// An absent polynomial succeeds without adding a record. Order 1 with coefficients 2 and 0.5 under
// tag WPX gives "WPX/1,2,0.5".
bool PolynomialRecord(const char* tag, const std::optional<Polynomial>& poly,
                      RecordBuilder& builder,
                      std::vector<std::string>* records) {
  if (!poly) return true;
  std::string line = std::string(tag) + "/" + FormatInt(poly->order);
  for (double c : poly->coefficients) {
    if (!builder.Numbers({c}, &line)) return false;
  }
  records->push_back(line);
  return true;
}

}  // namespace

std::string FormatNumber(double v) {
  // Fixed notation of a double needs at most 309 integer digits and 767
  // fraction digits; shortest round-trip output is far below that.
  char buffer[1100];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  // Infinity and NaN do not end up here: to_chars writes them as words without an error. That is
  // why RecordBuilder::Number tests for finite values first.
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

bool BuildRecords(const ChartDescription& d, int width, int height,
                  std::vector<std::string>* records, std::string* error) {
  RecordBuilder builder(error);
  std::vector<std::string> parts;

  if (!d.version.empty()) {
    if (HasBreakingByte(d.version)) return Fail(error, "VER holds a line or header break");
    records->push_back("VER/" + d.version);
  }

  if (!builder.Text(parts, "NA", d.name) ||
      !builder.Text(parts, "NU", d.number))
    return false;
  if (d.drawing_units) parts.push_back("DU=" + FormatInt(*d.drawing_units));
  // RA= is added unconditionally, so a BSB record is written even when name, number and drawing
  // units are all missing.
  parts.push_back("RA=" + FormatInt(width) + "," + FormatInt(height));
  records->push_back(Keyed("BSB", parts));

  // PR= last: a reader takes the projection text up to the end of the line.
  parts.clear();
  if (d.scale) parts.push_back("SC=" + FormatInt(*d.scale));
  if (!builder.Text(parts, "GD", d.datum) ||
      !builder.Text(parts, "SD", d.soundings_datum) ||
      !builder.Text(parts, "UN", d.depth_units))
    return false;
  // Reused by the fields below, which is possible because Number replaces the text, while Numbers
  // appends to it.
  std::string number;
  if (d.skew) {
    if (!builder.Number(*d.skew, &number)) return false;
    parts.push_back("SK=" + number);
  }
  for (const auto& [key, value] : {std::make_pair("DX", d.dx), std::make_pair("DY", d.dy)}) {
    if (!value) continue;
    if (!builder.Number(*value, &number)) return false;
    parts.push_back(std::string(key) + "=" + number);
  }
  if (d.projection_parameter) {
    if (!builder.Number(*d.projection_parameter, &number)) return false;
    parts.push_back("PP=" + number);
  }
  if (!builder.Text(parts, "PR", d.projection)) return false;
  if (!parts.empty()) records->push_back(Keyed("KNP", parts));

  // ED= last: a reader takes the date up to the next blank, commas included.
  parts.clear();
  if (d.edition_date.find(' ') != std::string::npos)
    return Fail(error, "ED holds a blank");
  if (!builder.Text(parts, "SE", d.se) ||
      !builder.Text(parts, "ED", d.edition_date))
    return false;
  if (!parts.empty()) records->push_back(Keyed("CED", parts));

  // Unknown tags are refused up front, because the writing loop looks up only the tags it knows
  // and would drop any other palette silently.
  for (const auto& palette : d.palettes) {
    bool known = false;
    for (const char* tag : kPaletteTags) known = known || palette.first == tag;
    if (!known) return Fail(error, "unknown palette tag " + palette.first);
  }
  for (const char* tag : kPaletteTags) {
    auto found = d.palettes.find(tag);
    if (found == d.palettes.end()) continue;
    for (const PaletteEntry& e : found->second) {
      // FormatInt widens the colour bytes to integers, so they appear as digits: index 5 with
      // colour 255, 0, 10 gives "DAY/5,255,0,10".
      records->push_back(std::string(tag) + "/" + FormatInt(e.index) + "," +
                         FormatInt(e.r) + "," + FormatInt(e.g) + "," +
                         FormatInt(e.b));
    }
  }

  for (size_t i = 0; i < d.references.size(); ++i) {
    const ReferencePoint& p = d.references[i];
    // Record numbers count from 1, while the vector counts from 0.
    std::string line = "REF/" + FormatInt(static_cast<long long>(i) + 1) +
                       "," + FormatInt(p.x) + "," + FormatInt(p.y);
    if (!builder.Numbers({p.lat, p.lon}, &line)) return false;
    records->push_back(line);
  }
  for (size_t i = 0; i < d.coverage.size(); ++i) {
    std::string line = "PLY/" + FormatInt(static_cast<long long>(i) + 1);
    if (!builder.Numbers({d.coverage[i].lat, d.coverage[i].lon}, &line))
      return false;
    records->push_back(line);
  }
  if (d.dtm) {
    std::string line;
    if (!builder.Numbers({d.dtm->lat, d.dtm->lon}, &line)) return false;
    // Numbers left a leading comma, so ",1.5,-2" becomes "DTM/1.5,-2".
    records->push_back("DTM/" + line.substr(1));
  }
  if (d.cph) {
    std::string line;
    if (!builder.Numbers({*d.cph}, &line)) return false;
    records->push_back("CPH/" + line.substr(1));
  }
  if (!PolynomialRecord("WPX", d.wpx, builder, records) ||
      !PolynomialRecord("WPY", d.wpy, builder, records) ||
      !PolynomialRecord("PWX", d.pwx, builder, records) ||
      !PolynomialRecord("PWY", d.pwy, builder, records))
    return false;

  // The limit applies to the logical record, before any wrapping, so wrapping cannot rescue one
  // that is too long: 3999 bytes pass and 4000 fail.
  for (const std::string& record : *records) {
    if (record.size() > kMaxRecordLength)
      return Fail(error, "record longer than a reader keeps: " +
                             record.substr(0, 3));
  }
  return true;
}

std::string Region3Record(int64_t offset, int64_t length) {
  return "ECR/3," + FormatInt(offset) + "," + FormatInt(length);
}

const char* LineEndingText(LineEnding ending) {
  switch (ending) {
    case LineEnding::kLf: return "\n";
    case LineEnding::kCr: return "\r";
    // Leaves the switch for the shared return below, so the function also has a result for a value
    // outside the enumeration.
    case LineEnding::kCrLf: break;
  }
  return "\r\n";
}

void AppendRecordLines(const std::string& record, LineEnding ending,
                       int wrap_width, std::string* out) {
  const char* eol = LineEndingText(ending);
  // A width of 0 has to be caught first, or it would make every record count as too long. A record
  // of exactly wrap_width bytes stays whole.
  if (wrap_width <= 0 || record.size() <= static_cast<size_t>(wrap_width)) {
    *out += record;
    *out += eol;
    return;
  }
  // A comma followed by a blank cannot be a break: the reader drops every
  // leading blank of a continuation line. A trailing comma stays too.
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t i = 0; i < record.size(); ++i) {
    // "A/1,2, x," is cut only after the 1, into "A/1" and "2, x,".
    if (record[i] == ',' && i + 1 < record.size() && record[i + 1] != ' ') {
      segments.push_back(record.substr(start, i - start));
      start = i + 1;
    }
  }
  segments.push_back(record.substr(start));

  const std::string indent = "    ";
  std::string line = segments[0];
  for (size_t i = 1; i < segments.size(); ++i) {
    // The 1 counts the comma that would join the two. At width 12, "REF/1,10,20,5" fills a line
    // with "REF/1,10,20" (11 bytes); adding ",5" would make 13, so "5" starts a new line after
    // four blanks and its comma is not written. A single segment longer than the width is not
    // split, so its line exceeds the width.
    if (line.size() + 1 + segments[i].size() > static_cast<size_t>(wrap_width)) {
      *out += line;
      *out += eol;
      line = indent + segments[i];
    } else {
      line += "," + segments[i];
    }
  }
  *out += line;
  *out += eol;
}

}  // namespace writer
}  // namespace orvik
