// Chart writer: encodes an image of palette indices into a "BSB Version 4"
// chart file, for tests, benchmarks and the sample chart. Plain C++17.
#ifndef ORVIK_WRITER_CHART_WRITER_H
#define ORVIK_WRITER_CHART_WRITER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvik {
namespace writer {

// Row-major palette indices, width * height of them.
struct ChartImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
};

struct ReferencePoint {  // one REF record
  int x = 0;             // pixel column
  int y = 0;             // pixel row
  double lat = 0.0;
  double lon = 0.0;
};

struct CoveragePoint {  // one PLY record
  double lat = 0.0;
  double lon = 0.0;
};

struct PaletteEntry {  // one palette record
  int index = 0;
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

struct Polynomial {  // one WPX/WPY/PWX/PWY record
  int order = 0;
  std::vector<double> coefficients;
};

struct DatumShift {  // DTM record, seconds of arc
  double lat = 0.0;
  double lon = 0.0;
};

// What the header says. Empty texts and absent optionals leave their key
// (or whole record) out, so tests can write charts that lack them.
struct ChartDescription {
  std::string version;             // VER/, the first record when given
  std::string name;                // BSB NA=
  std::string number;              // BSB NU=
  std::optional<int> drawing_units;  // BSB DU=, pixels an inch
  std::optional<int> scale;        // KNP SC=
  std::string projection;          // KNP PR=, e.g. "MERCATOR"
  std::optional<double> projection_parameter;  // KNP PP=
  std::string datum;               // KNP GD=
  std::string soundings_datum;     // KNP SD=
  std::string depth_units;         // KNP UN=
  std::optional<double> skew;      // KNP SK=, degrees
  std::optional<double> dx, dy;    // KNP DX=, DY=, metres a pixel
  std::string edition_date;        // CED ED=, must hold no blank
  std::string se;                  // CED SE=

  std::vector<ReferencePoint> references;
  std::vector<CoveragePoint> coverage;
  std::optional<DatumShift> dtm;
  std::optional<double> cph;

  std::optional<Polynomial> wpx, wpy, pwx, pwy;

  // Keyed by record tag: "RGB", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC",
  // "PRG". Written in that order whatever the map order.
  std::map<std::string, std::vector<PaletteEntry>> palettes;

  // Written as given, each followed by the line ending, after the generated
  // records but before the type-3 ECR record (which stays last so that the
  // region it names is the one a reader uses). Not checked.
  std::vector<std::string> extra_lines;
};

enum class Terminator {
  kShort,  // 1A 00
  kLong,   // 1A 0D 0A 1A 00
};

enum class IndexMode {
  kTrailing,  // N offsets and one final field at the end of the file
  kRegion3,   // type-3 region named by an ECR record
};

enum class HeadBytesInLine {
  kCopy,   // the line keeps its real first bytes as well
  kZeros,  // the line holds zeros there: only the heads make it decode
};

enum class LineEnding { kCrLf, kLf, kCr };

struct WriteOptions {
  int depth = 7;  // colour bit depth D, 1..7
  Terminator terminator = Terminator::kShort;
  IndexMode index_mode = IndexMode::kTrailing;
  int head_size = 0;  // h: 0 .. 4 * width with kRegion3, else 0
  HeadBytesInLine head_bytes_in_line = HeadBytesInLine::kCopy;
  // The conventional region length is 12 * N + 8; true pads the region with
  // zeros to it when the contents fit, false gives the exact contents size.
  bool pad_region = true;
  LineEnding line_ending = LineEnding::kCrLf;
  // 0: one physical line per record. Otherwise records longer than this are
  // wrapped at commas onto continuation lines that begin with four blanks.
  int wrap_width = 0;
};

// Where things landed in the file, for tests that damage a chart on purpose.
struct ChartLayout {
  int32_t header_size = 0;          // header text, up to the first 1A
  int32_t depth_offset = 0;         // the colour bit depth byte
  std::vector<int32_t> line_offsets;  // N of them
  int32_t lines_end = 0;            // end of the last line
  int32_t index_offset = 0;         // trailing index or type-3 region
  int32_t region_length = 0;        // type-3 only
};

// One stored scan line: the line number y + 1, the runs, and the zero byte.
// Returns an empty vector (and sets *error) when width < 1, y is out of
// range, depth is not 1..7 or an index does not fit depth bits.
std::vector<uint8_t> EncodeScanLine(const uint8_t* indices, int width, int y,
                                    int depth, std::string* error = nullptr);

// The whole chart file. Returns an empty vector (and sets *error) when the
// input cannot make a readable chart, or its file would not fit signed
// 32-bit offsets.
std::vector<uint8_t> BuildChartBytes(const ChartDescription& description,
                                     const ChartImage& image,
                                     const WriteOptions& options,
                                     std::string* error = nullptr,
                                     ChartLayout* layout = nullptr);

bool WriteChart(const std::string& path, const ChartDescription& description,
                const ChartImage& image, const WriteOptions& options,
                std::string* error = nullptr);

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_CHART_WRITER_H
