/*
 * Each case wraps one chart operation in lambdas for MedianMs, which times the body alone and
 * leaves set-up and tear-down out. Cold cases make a new chart in the set-up and drop it in the
 * tear-down, while warm ones keep one chart and draw it beforehand to fill its caches. The folder
 * scan instead times a child process with its own clock. A chart that cannot be opened through the
 * bench helpers gives NAN, a default result or false.
 */
#include "bench/orvik_cases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/region.h>

#include "bench/bench_views.h"
#include "chart/chart_orvik.h"
#include "render/pixel_cache.h"

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kAverage = 1;
constexpr int kSubsample = 0;



// Built on the first call and kept, so later draws do not pay for making a region.
const wxRegion& WholeView() {
    static const wxRegion region(0, 0, kViewWidth, kViewHeight);
    return region;
}

}  // namespace

double OrvikHeaderOpenMs(const std::string& path, const Repetitions& reps) {
    const wxString name = wxString::FromUTF8(path.c_str());
    // Shared by reference between the three lambdas: the set-up must fill it before the body uses
    // it, and construction and destruction stay outside the time.
    std::unique_ptr<ChartOrvik> chart;
    return MedianMs(
        reps, [&] { chart->Init(name, PI_HEADER_ONLY); }, [&] { chart = std::make_unique<ChartOrvik>(); },
        [&] { chart.reset(); });
}

double OrvikFullOpenMs(const std::string& path, const Repetitions& reps) {
    const wxString name = wxString::FromUTF8(path.c_str());
    std::unique_ptr<ChartOrvik> chart;
    return MedianMs(
        reps, [&] { chart->Init(name, 0); }, [&] { chart = std::make_unique<ChartOrvik>(); },
        [&] { chart.reset(); });
}

double OrvikDecodeMs(const std::string& path, int band_rows, const Repetitions& reps) {
    // Opened once only to learn the size, so that the output buffer can be allocated a single time
    // before the runs.
    std::unique_ptr<ChartOrvik> chart = OpenBenchChart(path, 0);
    if (!chart) return NAN;
    const int w = chart->GetSize_X(), h = chart->GetSize_Y();
    chart.reset();
    // Widening first keeps the product out of int: 40000 × 20000 pixels need 2,400,000,000 bytes,
    // more than a 32-bit int holds.
    std::vector<unsigned char> out(static_cast<size_t>(3) * w * h);
    return MedianMs(
        reps,
        [&] {
            if (band_rows <= 0) {
                // A named rectangle is needed because GetChartBits takes it by non-const
                // reference.
                wxRect whole(0, 0, w, h);
                chart->GetChartBits(whole, out.data(), 1);
            } else {
                // The last band is cut to the rows left: with h 1000 and bands of 300, the starts
                // are 0, 300, 600 and 900, and the last has 100 rows. Each band lands at its own
                // rows of the buffer, so the result is laid out as in the single call.
                for (int y = 0; y < h; y += band_rows) {
                    wxRect band(0, y, w, std::min(band_rows, h - y));
                    chart->GetChartBits(band, out.data() + static_cast<size_t>(3) * w * y, 1);
                }
            }
            KeepAlive(out.data());
        },
        [&] { chart = OpenBenchChart(path, 0); }, [&] { chart.reset(); });
}

// The view's cases time the view itself, on the chart's parts built
// directly: a warm view is redrawn after its cache is made out of date.
OrvikView OrvikViewMs(const std::string& path, double reduction, bool warm, const Repetitions& reps) {
    OrvikView result;
    std::unique_ptr<ChartParts> chart = OpenBenchParts(path);
    if (!chart) return result;
    const PlugIn_ViewPort vp = CentreView(*chart, reduction);
    // Must come before SourceRect, which belongs to the view port set up last.
    chart->view.PrepareViewPort(vp);
    result.source = chart->view.SourceRect();
    // A source 7680 pixels wide gives 7680 / 1920 = 4 chart pixels per view pixel.
    result.factor = static_cast<double>(result.source.width) / kViewWidth;
    // What the whole-view fetch of region rendering chooses.
    const int scale_type = result.factor > chart->view.MaxSmoothingFactor() ? kSubsample : kAverage;
    result.averaged = scale_type == kAverage && result.factor > 1;
    // The factor is truncated but never below 2 when averaging: 1.5 gives a box of 2, and 3.7
    // gives 3.
    result.box = result.averaged ? std::max(2, static_cast<int>(result.factor)) : 1;

    std::vector<unsigned char> pixels(static_cast<size_t>(3) * kViewWidth * kViewHeight);
    const wxRect dest(0, 0, kViewWidth, kViewHeight);
    auto fill = [&] {
        chart->view.ScaleRectPixels(pixels.data(), result.source, dest, kViewWidth, result.factor, scale_type,
                               kViewHeight);
        KeepAlive(pixels.data());
    };
    if (warm) {
        // Untimed first draw, which brings the lines this view needs into the line cache.
        chart->Render(vp, WholeView());
        result.total_ms = MedianMs(reps, [&] {
            chart->view.InvalidateCache();
            KeepAlive(&chart->Render(vp, WholeView()));
        });
        // Sets the view up again for fill, which calls ScaleRectPixels directly and does no set-up
        // of its own.
        chart->view.PrepareViewPort(vp);
        result.pixels_ms = MedianMs(reps, fill);
        return result;
    }
    // The chart used for measuring the geometry goes before the cold runs; source and factor are
    // kept by value in result.
    chart.reset();
    result.total_ms = MedianMs(
        reps, [&] { KeepAlive(&chart->Render(vp, WholeView())); }, [&] { chart = OpenBenchParts(path); },
        [&] { chart.reset(); });
    result.pixels_ms = MedianMs(
        reps, fill,
        [&] {
            chart = OpenBenchParts(path);
            // Done in the set-up, so that the cold figure holds the pixel work without opening or
            // view set-up.
            chart->view.PrepareViewPort(vp);
        },
        [&] { chart.reset(); });
    return result;
}

double OrvikBitmapMs(const std::string& path, const Repetitions& reps) {
    std::unique_ptr<ChartParts> chart = OpenBenchParts(path);
    if (!chart) return NAN;
    chart->Render(CentreView(*chart, 4.0), WholeView());
    if (!chart->view.Cache()) return NAN;
    // Refers into the chart's view, so chart has to outlive the runs.
    PixelCache& cache = *chart->view.Cache();
    return MedianMs(
        reps,
        [&] {
            cache.MakeBitmap();
            KeepAlive(cache.Bitmap());
        },
        [&] { cache.DropBitmap(); });
}

double OrvikPanStepMs(const std::string& path, bool reuse, const Repetitions& reps) {
    std::unique_ptr<ChartParts> chart = OpenBenchParts(path);
    if (!chart) return NAN;
    const PlugIn_ViewPort start = CentreView(*chart, 2.0);
    chart->Render(start, WholeView());
    int x = 0, y = 0;
    chart->latlong_to_viewpix(start.clat, start.clon, &x, &y, start);
    int step = 0;
    PlugIn_ViewPort vp = start;
    // Steps of 16 view pixels right and 8 down, back and forth; the view
    // port for the next step is made untimed, as the host makes it.
    auto next = [&] {
        // Step 3 gives 48 pixels right and 24 down, step 39 gives 624 and 312, and step 40 starts
        // again at 0.
        const int offset = (step++ % 40) * 16;
        double lat = 0, lon = 0;
        // Each position is computed from start, not from the step before, so rounding does not add
        // up along the path.
        chart->viewpix_to_latlong(start, x + offset, y + offset / 2, &lat, &lon);
        vp = start;
        vp.clat = lat;
        vp.clon = lon;
        // AdjustVP takes both view ports by non-const reference; the copy keeps start unchanged
        // for later steps.
        PlugIn_ViewPort current = start;
        chart->AdjustVP(current, vp);
        // Without reuse the cached raster is discarded here, untimed, so the timed Render has to
        // draw the whole view.
        if (!reuse) chart->view.InvalidateCache();
    };
    // Fill the line cache over the whole pan path first: only the step is measured.
    for (int i = 0; i < 40; i++) {
        next();
        chart->Render(vp, WholeView());
    }
    return MedianMs(reps, [&] { KeepAlive(&chart->Render(vp, WholeView())); }, next);
}

double OrvikZoomStepMs(const std::string& path, const Repetitions& reps) {
    std::unique_ptr<ChartOrvik> chart = OpenBenchChart(path, 0);
    if (!chart) return NAN;
    const PlugIn_ViewPort near = CentreView(*chart, 2.0), far = CentreView(*chart, 4.0);
    // Drawing both views beforehand puts their lines in the cache before timing starts.
    chart->RenderRegionView(near, WholeView());
    chart->RenderRegionView(far, WholeView());
    // One run is a step out and a step back in: the two cost differently
    // (the far view reads four times the lines), and a median over single
    // steps would fall on one kind or the other.
    return MedianMs(reps, [&] {
               // A step out of 30 ms and a step back of 10 ms make a run of 40 ms, reported as 20
               // ms a step.
               KeepAlive(&chart->RenderRegionView(far, WholeView()));
               KeepAlive(&chart->RenderRegionView(near, WholeView()));
           }) /
           2;
}

double OrvikFolderScanSeconds(const std::string& program, const std::string& folder, int reps,
                              std::string* summary) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    // Error output joins the same pipe, so the last line kept may come from either stream.
    const std::string command = "'" + program + "' info '" + folder + "' 2>&1";
    for (int i = 0; i < reps; i++) {
        const auto start = Clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return NAN;
        char line[4096];
        std::string last;
        while (std::fgets(line, sizeof line, pipe)) last = line;
        // pclose waits for the process to end, so the clock is read only after its exit.
        const int status = pclose(pipe);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // One failed run ends the scan: times gathered so far are dropped and the summary carries
        // the status instead of the closing line.
        if (status != 0) {
            *summary = "exit status " + std::to_string(status);
            return NAN;
        }
        while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
        *summary = last;
    }
    std::sort(seconds.begin(), seconds.end());
    // For an even count this is the upper of the middle two: 4 runs give the third fastest. It
    // needs reps of at least 1.
    return seconds[seconds.size() / 2];
}

bool OrvikOpenAndDraw(const std::string& path) {
    std::unique_ptr<ChartOrvik> chart = OpenBenchChart(path, 0);
    if (!chart) return false;
    // One chart serves all three views, so what it keeps from one draw is still held during the
    // next.
    for (double reduction : {1.0, 4.0, 10.0}) KeepAlive(&chart->RenderRegionView(CentreView(*chart, reduction), WholeView()));
    return true;
}
