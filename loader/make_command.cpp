// orvik make: a chart from a georeferenced image. The work is done by the
// maker module (GDAL, PROJ, libimagequant), loaded here and nowhere else;
// the new chart is then opened through the plug-in, its placement compared
// with the image's own georeference, and only a chart within half a pixel
// is renamed to the output's name.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loader/commands.h"
#include "loader/make_options.h"
#include "make/make_module.h"
#include "toolkit/chart_locator.h"
#include "toolkit/chart_open.h"
#include "toolkit/failure.h"
#include "toolkit/program_directory.h"
#include "toolkit/ui_text.h"

namespace {

using orvik_make::MakeFailure;
using orvik_make::MakeJob;
using orvik_make::MakeSummary;

// Beside the program (the build tree), else where the package puts it.
std::string ModulePath() {
    // The first readable candidate wins. When there is none, the path beside the program is
    // returned all the same, so that dlopen fails on it and supplies the error text.
    const std::string dir = ProgramDirectory();
    const char* name = "liborvik_make.so";
    for (const std::string& candidate : {dir + "/" + name, dir + "/../lib/orvik/modules/" + name}) {
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return dir + "/" + name;
}

// Owns the handle of the loaded maker library. The code of a MakeJob lives in that library, so an
// object of this class has to outlive the jobs it hands out.
class Module {
public:
    ~Module() {
        if (m_handle) dlclose(m_handle);
    }
    // Loads the library and asks its entry point for a job, which the caller then owns. A null
    // return with *error filled means that the library or its entry point was not found. The last
    // argument of setenv is 0, so an OMP_WAIT_POLICY already in the environment is kept. Call it
    // once per object, because a second call would overwrite the handle that the destructor
    // closes.
    MakeJob* NewJob(std::string* error) {
        // libimagequant runs on OpenMP, whose idle threads otherwise spin
        // on every core after its one parallel step while the maker's own
        // threads work; read when the module brings OpenMP in.
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
        const std::string path = ModulePath();
        // RTLD_NOW resolves the functions at once, so a missing dependency shows up here as an
        // error text and not as an abort in the middle of the work.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            *error = why ? why : path;
            return nullptr;
        }
        auto entry = reinterpret_cast<MakeJob* (*)()>(dlsym(m_handle, ORVIK_MAKE_ENTRY));
        // The handle stays set on this path too; the destructor closes it.
        if (!entry) {
            *error = path + ": " + ORVIK_MAKE_ENTRY;
            return nullptr;
        }
        return entry();
    }

private:
    void* m_handle = nullptr;
};

// The inner braces take the precision from the second argument: Fixed(2.5, 3) gives 2.500.
std::string Fixed(double v, int digits) { return fmt::format("{:.{}f}", v, digits); }

// Shared end for a failed Make and a failed Commit. The text is translated here, with a general
// sentence when it is null; the detail is added as it stands, and the exit code is the maker's
// own.
int Report(const MakeFailure& failure) {
    std::string line = UiUtf8(failure.text ? failure.text : UI_TEXT("the chart could not be made"));
    if (!failure.detail.empty()) line += ": " + failure.detail;
    return Fail(failure.exit_code, line);
}

// A line of the report on standard output.
void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

// One line per control point, counted from 1, then the bound they are measured against. Without
// residuals nothing is printed. A point is marked only when it is over the bound: with a bound of
// 2.0, a residual of exactly 2.0 pixels stays unmarked.
void PrintResiduals(const MakeSummary& s) {
    for (size_t i = 0; i < s.residuals.size(); i++) {
        const auto& r = s.residuals[i];
        Print(fmt::format("{} {} ({},{} -> {} {}): {} m, {} {}{}", UiUtf8("Control point"), i + 1, Fixed(r.point.px, 1),
                          Fixed(r.point.py, 1), Fixed(r.point.lat, 6), Fixed(r.point.lon, 6), Fixed(r.metres, 2),
                          Fixed(r.pixels, 2), UiUtf8("image pixels"),
                          r.pixels > s.residual_bound_pixels ? " " + UiUtf8("(beyond the bound)") : std::string()));
    }
    if (!s.residuals.empty())
        Print(fmt::format("{}: {} {}", UiUtf8("Bound for a control point's residual"), Fixed(s.residual_bound_pixels, 1),
                          UiUtf8("image pixels")));
}

void PrintSummary(const std::string& out, const MakeSummary& s) {
    // Decides how the single projection parameter is labelled: a reference parallel for Mercator,
    // a central meridian for anything else.
    const bool mercator = s.projection == "MERCATOR";
    Print(fmt::format("{}: {} x {} {}, {} ({} {}), {}", out, s.width, s.height, UiUtf8("pixels"), s.projection,
                      UiUtf8(mercator ? UI_TEXT("reference parallel") : UI_TEXT("central meridian")),
                      Fixed(s.projection_parameter, 4),
                      UiUtf8(s.resampled ? UI_TEXT("resampled (nearest neighbour)")
                                         : UI_TEXT("the image's own grid, pixel for pixel"))));
    Print(fmt::format("{} 1:{} ({} m {})", UiUtf8("Scale"), s.scale, Fixed(s.pixel_metres, 3),
                      UiUtf8("a pixel at the centre")));
    // There is no default case, so a new kind of colours needs its own case here or its line will
    // be missing from the report.
    switch (s.colours_kind) {
        case MakeSummary::Colours::kPaletteKept:
            Print(fmt::format("{}: {}, {}, {} {}", UiUtf8("Colours"), s.colours, UiUtf8("the image's palette kept"),
                              UiUtf8("depth"), s.depth));
            break;
        case MakeSummary::Colours::kExact:
            Print(fmt::format("{}: {}, {}, {} {}", UiUtf8("Colours"), s.colours, UiUtf8("every colour of the image kept"),
                              UiUtf8("depth"), s.depth));
            break;
        case MakeSummary::Colours::kQuantised:
            Print(fmt::format("{}: {}, {}, {} {}; {} {}, {} {}", UiUtf8("Colours"), s.colours,
                              UiUtf8("chosen by libimagequant"), UiUtf8("depth"), s.depth,
                              UiUtf8("mean CIE 1976 colour difference"), Fixed(s.mean_delta_e, 2), UiUtf8("largest"),
                              Fixed(s.max_delta_e, 2)));
            break;
    }
    Print(fmt::format("{}: {} ({} {} {})", UiUtf8("Reference points"), s.reference_points,
                      UiUtf8("the plug-in's fit predicted within"), Fixed(s.reference_fit_pixels, 4),
                      UiUtf8("chart pixels")));
    Print(fmt::format("{}: {} {} ({} {} {})", UiUtf8("Coverage polygon"), s.polygon_points, UiUtf8("points"),
                      UiUtf8("within"), Fixed(s.polygon_tolerance, 1), UiUtf8("chart pixels of the valid pixels")));
}

// The plug-in's positions of chart pixels over the whole raster: a 33 x 33
// grid from corner to corner.
std::vector<orvik_make::ProofSample> PluginSamples(ChartLocator& chart) {
    std::vector<orvik_make::ProofSample> out;
    // 33 points make 32 equal steps, with both edges included.
    const int n = 33;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            // Scaling by width - 1 makes the last step land on the last column. With a width of
            // 1001, i = 1 gives 31.25 and so column 31, and i = 32 gives column 1000. A chart
            // narrower than 33 pixels has some columns sampled more than once.
            const int col = static_cast<int>(std::lround((chart.width() - 1) * static_cast<double>(i) / (n - 1)));
            const int row = static_cast<int>(std::lround((chart.height() - 1) * static_cast<double>(j) / (n - 1)));
            const ChartLocator::Sample s = chart.PixelToLatLon(col, row);
            // The x and y kept are those the sample reports, so each position stays paired with
            // the point it was computed for.
            out.push_back({s.x, s.y, s.lat, s.lon});
        }
    }
    return out;
}

}  // namespace

int RunMake(CommandContext& c) {
    orvik_make::MakeRequest request;
    std::string mistake;
    if (!ReadMakeOptions(c.args, &request, &mistake)) return Mistake(mistake, "make");
    // Declared before the job on purpose: locals are destroyed in reverse order, so the job is
    // deleted while the library holding its code is still loaded.
    Module module;
    std::string error;
    std::unique_ptr<MakeJob> job(module.NewJob(&error));
    if (!job) return Fail(kExitFailed, UiUtf8("the chart maker could not be loaded") + ": " + error);
    MakeSummary summary;
    MakeFailure failure;
    const bool made = job->Make(request, &summary, &failure);
    // Printed before the result is looked at, so that the residuals the maker has filled in are
    // shown even when it then fails.
    PrintResiduals(summary);
    if (!made) return Report(failure);
    PrintSummary(request.output, summary);

    // The proof: the new chart as the host will see it.
    ChartHandle chart = OpenChart(c, job->TemporaryPath(), 0);
    // From here on, each early return skips Commit, so the chart does not get the output's name.
    if (!chart) return Fail(kExitFailed, UiUtf8("the new chart does not open through the plug-in; not kept"));
    std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, c.loader.query(), &error);
    if (!locator) return Fail(kExitFailed, UiUtf8("the new chart has no georeference in the plug-in") + ": " + error);
    // The plug-in supplies the positions and the job judges them, since the job knows the image's
    // own georeference.
    const orvik_make::ProofResult proof = job->Prove(PluginSamples(*locator));
    // The locator was made from the chart, so it goes first. Both are released before Commit, so
    // that the chart is no longer open when its file is renamed.
    locator.reset();
    chart.reset();
    Print(fmt::format("{}: {} {}; {} {} m, {} {}", UiUtf8("Proof through the plug-in"), proof.samples,
                      UiUtf8("chart pixels"), UiUtf8("largest difference from the image's own georeference"),
                      Fixed(proof.max_metres, 3), Fixed(proof.max_pixels, 4), UiUtf8("chart pixels")));
    // The measured differences have been printed by now, so a rejected chart still shows how far
    // off it was.
    if (!proof.ok())
        return Fail(kExitFailed, fmt::format("{} ({} {},{}); {}",
                                             UiUtf8("the plug-in places the new chart more than half a pixel from the image"),
                                             UiUtf8("worst at chart pixel"), Fixed(proof.worst_x, 1), Fixed(proof.worst_y, 1),
                                             UiUtf8("not kept")));
    // Commit comes last because it gives the chart its final name; it can fail as well, and then
    // reports in the same way as Make.
    if (!job->Commit(&failure)) return Report(failure);
    Print(fmt::format("{}: {} ({} {})", UiUtf8("Written"), request.output, static_cast<long long>(summary.file_bytes),
                      UiUtf8("bytes")));
    return kExitOk;
}

ORVIK_COMMAND(make, RunMake)
