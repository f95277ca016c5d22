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

#include "loader/chart_locator.h"
#include "loader/chart_open.h"
#include "loader/commands.h"
#include "loader/make_options.h"
#include "loader/program_directory.h"
#include "loader/ui_text.h"
#include "make/make_module.h"

namespace {

using orvik_make::MakeFailure;
using orvik_make::MakeJob;
using orvik_make::MakeSummary;

// Beside the program (the build tree), else where the package puts it.
std::string ModulePath() {
    const std::string dir = ProgramDirectory();
    const char* name = "liborvik_make.so";
    for (const std::string& candidate : {dir + "/" + name, dir + "/../lib/orvik/modules/" + name}) {
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return dir + "/" + name;
}

class Module {
public:
    ~Module() {
        if (m_handle) dlclose(m_handle);
    }
    MakeJob* NewJob(std::string* error) {
        // libimagequant runs on OpenMP, whose idle threads otherwise spin
        // on every core after its one parallel step while the maker's own
        // threads work; read when the module brings OpenMP in.
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
        const std::string path = ModulePath();
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            *error = why ? why : path;
            return nullptr;
        }
        auto entry = reinterpret_cast<MakeJob* (*)()>(dlsym(m_handle, ORVIK_MAKE_ENTRY));
        if (!entry) {
            *error = path + ": " + ORVIK_MAKE_ENTRY;
            return nullptr;
        }
        return entry();
    }

private:
    void* m_handle = nullptr;
};

std::string Fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

int Report(const MakeFailure& failure) {
    std::string line = "orvik: " + UiUtf8(failure.text ? failure.text : UI_TEXT("the chart could not be made"));
    if (!failure.detail.empty()) line += ": " + failure.detail;
    std::fprintf(stderr, "%s\n", line.c_str());
    return failure.exit_code;
}

void PrintResiduals(const MakeSummary& s) {
    for (size_t i = 0; i < s.residuals.size(); i++) {
        const auto& r = s.residuals[i];
        std::printf("%s %zu (%s,%s -> %s %s): %s m, %s %s%s\n", UiUtf8("Control point").c_str(), i + 1,
                    Fixed(r.point.px, 1).c_str(), Fixed(r.point.py, 1).c_str(), Fixed(r.point.lat, 6).c_str(),
                    Fixed(r.point.lon, 6).c_str(), Fixed(r.metres, 2).c_str(), Fixed(r.pixels, 2).c_str(),
                    UiUtf8("image pixels").c_str(),
                    r.pixels > s.residual_bound_pixels ? (" " + UiUtf8("(beyond the bound)")).c_str() : "");
    }
    if (!s.residuals.empty())
        std::printf("%s: %s %s\n", UiUtf8("Bound for a control point's residual").c_str(),
                    Fixed(s.residual_bound_pixels, 1).c_str(), UiUtf8("image pixels").c_str());
}

void PrintSummary(const std::string& out, const MakeSummary& s) {
    const bool mercator = s.projection == "MERCATOR";
    std::printf("%s: %d x %d %s, %s (%s %s), %s\n", out.c_str(), s.width, s.height, UiUtf8("pixels").c_str(),
                s.projection.c_str(), UiUtf8(mercator ? UI_TEXT("reference parallel") : UI_TEXT("central meridian")).c_str(),
                Fixed(s.projection_parameter, 4).c_str(),
                UiUtf8(s.resampled ? UI_TEXT("resampled (nearest neighbour)") : UI_TEXT("the image's own grid, pixel for pixel"))
                    .c_str());
    std::printf("%s 1:%d (%s m %s)\n", UiUtf8("Scale").c_str(), s.scale, Fixed(s.pixel_metres, 3).c_str(),
                UiUtf8("a pixel at the centre").c_str());
    switch (s.colours_kind) {
        case MakeSummary::Colours::kPaletteKept:
            std::printf("%s: %d, %s, %s %d\n", UiUtf8("Colours").c_str(), s.colours,
                        UiUtf8("the image's palette kept").c_str(), UiUtf8("depth").c_str(), s.depth);
            break;
        case MakeSummary::Colours::kExact:
            std::printf("%s: %d, %s, %s %d\n", UiUtf8("Colours").c_str(), s.colours,
                        UiUtf8("every colour of the image kept").c_str(), UiUtf8("depth").c_str(), s.depth);
            break;
        case MakeSummary::Colours::kQuantised:
            std::printf("%s: %d, %s, %s %d; %s %s, %s %s\n", UiUtf8("Colours").c_str(), s.colours,
                        UiUtf8("chosen by libimagequant").c_str(), UiUtf8("depth").c_str(), s.depth,
                        UiUtf8("mean CIE 1976 colour difference").c_str(), Fixed(s.mean_delta_e, 2).c_str(),
                        UiUtf8("largest").c_str(), Fixed(s.max_delta_e, 2).c_str());
            break;
    }
    std::printf("%s: %d (%s %s %s)\n", UiUtf8("Reference points").c_str(), s.reference_points,
                UiUtf8("the plug-in's fit predicted within").c_str(), Fixed(s.reference_fit_pixels, 4).c_str(),
                UiUtf8("chart pixels").c_str());
    std::printf("%s: %d %s (%s %s %s)\n", UiUtf8("Coverage polygon").c_str(), s.polygon_points,
                UiUtf8("points").c_str(), UiUtf8("within").c_str(), Fixed(s.polygon_tolerance, 1).c_str(),
                UiUtf8("chart pixels of the valid pixels").c_str());
}

// The plug-in's positions of chart pixels over the whole raster: a 33 x 33
// grid from corner to corner.
std::vector<orvik_make::ProofSample> PluginSamples(ChartLocator& chart) {
    std::vector<orvik_make::ProofSample> out;
    const int n = 33;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const int col = static_cast<int>(std::lround((chart.width() - 1) * static_cast<double>(i) / (n - 1)));
            const int row = static_cast<int>(std::lround((chart.height() - 1) * static_cast<double>(j) / (n - 1)));
            const ChartLocator::Sample s = chart.PixelToLatLon(col, row);
            out.push_back({s.x, s.y, s.lat, s.lon});
        }
    }
    return out;
}

}  // namespace

int RunMake(CommandContext& c) {
    orvik_make::MakeRequest request;
    std::string mistake;
    if (!ReadMakeOptions(c.args, &request, &mistake)) {
        std::fprintf(stderr, "orvik: %s (%s orvik make --help)\n", mistake.c_str(), UiUtf8("see").c_str());
        return 2;
    }
    Module module;
    std::string error;
    std::unique_ptr<MakeJob> job(module.NewJob(&error));
    if (!job) {
        std::fprintf(stderr, "orvik: %s: %s\n", UiUtf8("the chart maker could not be loaded").c_str(), error.c_str());
        return 1;
    }
    MakeSummary summary;
    MakeFailure failure;
    const bool made = job->Make(request, &summary, &failure);
    PrintResiduals(summary);
    if (!made) return Report(failure);
    PrintSummary(request.output, summary);

    // The proof: the new chart as the host will see it.
    ChartHandle chart = OpenChart(c, job->TemporaryPath(), 0);
    if (!chart) {
        std::fprintf(stderr, "orvik: %s\n", UiUtf8("the new chart does not open through the plug-in; not kept").c_str());
        return 1;
    }
    std::unique_ptr<ChartLocator> locator = ChartLocator::Make(*chart, &error);
    if (!locator) {
        std::fprintf(stderr, "orvik: %s: %s\n", UiUtf8("the new chart has no georeference in the plug-in").c_str(),
                     error.c_str());
        return 1;
    }
    const orvik_make::ProofResult proof = job->Prove(PluginSamples(*locator));
    locator.reset();
    chart.reset();
    std::printf("%s: %d %s; %s %s m, %s %s\n", UiUtf8("Proof through the plug-in").c_str(), proof.samples,
                UiUtf8("chart pixels").c_str(), UiUtf8("largest difference from the image's own georeference").c_str(),
                Fixed(proof.max_metres, 3).c_str(), Fixed(proof.max_pixels, 4).c_str(),
                UiUtf8("chart pixels").c_str());
    if (!proof.ok()) {
        std::fprintf(stderr, "orvik: %s (%s %s,%s); %s\n",
                     UiUtf8("the plug-in places the new chart more than half a pixel from the image").c_str(),
                     UiUtf8("worst at chart pixel").c_str(), Fixed(proof.worst_x, 1).c_str(),
                     Fixed(proof.worst_y, 1).c_str(), UiUtf8("not kept").c_str());
        return 1;
    }
    if (!job->Commit(&failure)) return Report(failure);
    std::printf("%s: %s (%lld %s)\n", UiUtf8("Written").c_str(), request.output.c_str(),
                static_cast<long long>(summary.file_bytes), UiUtf8("bytes").c_str());
    return 0;
}
