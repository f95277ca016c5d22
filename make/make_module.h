// The chart maker as the loading program sees it: a module loaded only when
// `orvik make` runs (it brings GDAL, PROJ and libimagequant, which no other
// command needs), with one entry point that hands out a job. The program
// reads the options, runs the job, opens the new chart through the plug-in,
// gives the job the plug-in's positions to prove, and commits or abandons.
// Both sides are built from this header by the same compiler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvik_make {

enum class Projection { kAuto, kMercator, kTransverseMercator };

struct ControlPoint {  // --gcp PX,PY,LAT,LON: an image pixel and its place
    double px = 0, py = 0, lat = 0, lon = 0;
};

struct MakeRequest {
    std::string input;
    std::string output;
    std::string name;     // empty: the input's file name without its extension
    std::string number;   // empty: the same as the name
    std::string edition;  // YYYY-MM-DD, empty: today
    std::optional<int> scale;  // 1:N; none: from the resolution at the centre
    int colours = 127;         // at most this many
    Projection projection = Projection::kAuto;
    std::optional<double> nodata;
    std::string srs;  // the input's CRS, replacing the file's own
    std::vector<ControlPoint> control_points;
    bool force = false;
};

// A failure: a text of the catalogue (the program translates it), what it
// concerns (a file name, GDAL's own words) and the exit status.
struct MakeFailure {
    const char* text = nullptr;
    std::string detail;
    int exit_code = 2;
};

struct ControlPointResidual {
    ControlPoint point;
    double metres = 0;
    double pixels = 0;  // of the image
};

// What was made, for the program's report.
struct MakeSummary {
    int width = 0, height = 0;
    std::string projection;  // "MERCATOR" or "TRANSVERSE MERCATOR"
    double projection_parameter = 0;
    bool resampled = false;  // false: the image's own grid, pixel for pixel
    double pixel_metres = 0;  // ground size of a chart pixel at the centre
    int scale = 0;
    enum class Colours { kPaletteKept, kExact, kQuantised } colours_kind = Colours::kExact;
    int colours = 0;
    int depth = 0;
    double mean_delta_e = 0, max_delta_e = 0;  // CIE 1976, quantised only
    int reference_points = 0;
    double reference_fit_pixels = 0;  // predicted fit error of the plug-in
    int polygon_points = 0;
    double polygon_tolerance = 0;  // chart pixels
    std::vector<ControlPointResidual> residuals;
    double residual_bound_pixels = 0;
    bool residuals_over_bound = false;  // accepted with --force
    int64_t file_bytes = 0;
};

// A chart pixel and where the plug-in puts it (WGS 84).
struct ProofSample {
    double x = 0, y = 0, lat = 0, lon = 0;
};

struct ProofResult {
    int samples = 0;
    double max_metres = 0;
    double max_pixels = 0;
    double worst_x = 0, worst_y = 0;
    static constexpr double kBoundPixels = 0.5;
    bool ok() const { return samples > 0 && max_pixels <= kBoundPixels; }
};

class MakeJob {
public:
    // Abandons the temporary chart unless it was committed.
    virtual ~MakeJob() = default;
    // Writes the chart into a temporary file beside the output. False with
    // *failure set when it could not.
    virtual bool Make(const MakeRequest& request, MakeSummary* summary, MakeFailure* failure) = 0;
    // The complete chart, not yet under the output's name.
    virtual std::string TemporaryPath() const = 0;
    // The input's own position (through PROJ) of each sample's chart pixel,
    // against the plug-in's.
    virtual ProofResult Prove(const std::vector<ProofSample>& samples) = 0;
    // Renames the chart to the output's name.
    virtual bool Commit(MakeFailure* failure) = 0;
    // Set by SIGINT or SIGTERM while the job lives: its exit status, else 0.
    virtual int Interrupted() const = 0;
};

}  // namespace orvik_make

// The module's one entry point, looked up with dlsym.
#define ORVIK_MAKE_ENTRY "orvik_make_new_job"
extern "C" orvik_make::MakeJob* orvik_make_new_job();
