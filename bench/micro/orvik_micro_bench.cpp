// Benchmarks of what users feel: opening charts (a chart database scan opens
// thousands for their header), decoding, and drawing views while panning.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "bench/bench_charts.h"
#include "bench/bench_views.h"
#include "chart/chart_orvik.h"
#include "raster/decode_threads.h"

namespace {



void BM_HeaderOpen(benchmark::State& state) {
    const std::string path = BenchChart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                        BenchIndex::kTrailing);
    for (auto _ : state) {
        ChartOrvik chart;
        benchmark::DoNotOptimize(chart.Init(wxString::FromUTF8(path.c_str()), PI_HEADER_ONLY));
    }
}
BENCHMARK(BM_HeaderOpen)->Args({2000, 1500})->Args({10000, 8000})->Unit(benchmark::kMicrosecond);

void BM_FullOpen(benchmark::State& state) {
    const BenchIndex index = state.range(2) ? BenchIndex::kRegion3 : BenchIndex::kTrailing;
    const std::string path = BenchChart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), index);
    for (auto _ : state) {
        ChartOrvik chart;
        if (chart.Init(wxString::FromUTF8(path.c_str()), 0) != 0) state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_FullOpen)
    ->Args({2000, 1500, 0})
    ->Args({10000, 8000, 0})
    ->Args({10000, 8000, 1})
    ->Unit(benchmark::kMillisecond);

// Every line of the chart into R,G,B, the whole chart at once, from a new
// chart each time (so every line is read and decoded).
void BM_DecodeAllLines(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string path = BenchChart(w, h, BenchIndex::kTrailing);
    std::vector<unsigned char> out(static_cast<size_t>(3) * w * h);
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = OpenBenchChart(path, 0);
        state.ResumeTiming();
        wxRect whole(0, 0, w, h);
        chart->GetChartBits(whole, out.data(), 1);
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_DecodeAllLines)->Args({2000, 1500})->Args({10000, 8000})->Unit(benchmark::kMillisecond);

// A 1920 × 1080 view at a reduction (×10 in the argument), cold: a new
// chart whose line cache is empty.
void BM_RenderCold(benchmark::State& state) {
    const double reduction = state.range(0) / 10.0;
    const std::string path = BenchChart(10000, 8000, BenchIndex::kTrailing);
    const wxRegion region(0, 0, 1920, 1080);
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = OpenBenchChart(path, 0);
        const PlugIn_ViewPort vp = CentreView(*chart, reduction);
        state.ResumeTiming();
        benchmark::DoNotOptimize(&chart->RenderRegionView(vp, region));
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenderCold)->Arg(10)->Arg(25)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

// The same view warm: the line cache holds every line it needs; the view
// cache is made out of date each time so the pixels are produced again.
void BM_RenderWarm(benchmark::State& state) {
    const double reduction = state.range(0) / 10.0;
    const std::string path = BenchChart(10000, 8000, BenchIndex::kTrailing);
    auto chart = OpenBenchParts(path);
    PlugIn_ViewPort vp = CentreView(*chart, reduction);
    const wxRegion region(0, 0, 1920, 1080);
    chart->Render(vp, region);
    for (auto _ : state) {
        chart->view.InvalidateCache();
        benchmark::DoNotOptimize(&chart->Render(vp, region));
    }
}
BENCHMARK(BM_RenderWarm)->Arg(10)->Arg(25)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

// Panning at reduction 2: each step moves the view by whole view pixels,
// so the cached raster is shifted and only the exposed bands are drawn;
// against the full redraw of the same views.
void PanSteps(benchmark::State& state, bool reuse) {
    const std::string path = BenchChart(10000, 8000, BenchIndex::kTrailing);
    auto chart = OpenBenchParts(path);
    const PlugIn_ViewPort start = CentreView(*chart, 2.0);
    const wxRegion region(0, 0, 1920, 1080);
    chart->Render(start, region);
    int step = 0;
    for (auto _ : state) {
        // 16 view pixels a step, back and forth within the chart.
        PlugIn_ViewPort vp = start;
        int x = 0, y = 0;
        chart->latlong_to_viewpix(start.clat, start.clon, &x, &y, start);
        const int offset = (step++ % 40) * 16;
        double lat = 0, lon = 0;
        chart->viewpix_to_latlong(start, x + offset, y + offset / 2, &lat, &lon);
        vp.clat = lat;
        vp.clon = lon;
        PlugIn_ViewPort current = start;
        chart->AdjustVP(current, vp);
        if (!reuse) chart->view.InvalidateCache();
        benchmark::DoNotOptimize(&chart->Render(vp, region));
    }
}
void BM_PanStepReusingCache(benchmark::State& state) { PanSteps(state, true); }
void BM_PanStepFullRedraw(benchmark::State& state) { PanSteps(state, false); }
BENCHMARK(BM_PanStepReusingCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStepFullRedraw)->Unit(benchmark::kMillisecond);

// A zoom step: from reduction 2 to 4 and back, warm. The argument is the
// decoding threads held as the plug-in object holds them (0: none).
void BM_ZoomStep(benchmark::State& state) {
    std::unique_ptr<DecodeThreads> threads;
    if (state.range(0) > 0) threads = std::make_unique<DecodeThreads>(static_cast<int>(state.range(0)));
    const std::string path = BenchChart(10000, 8000, BenchIndex::kTrailing);
    auto chart = OpenBenchChart(path, 0);
    const wxRegion region(0, 0, 1920, 1080);
    PlugIn_ViewPort near = CentreView(*chart, 2.0), far = CentreView(*chart, 4.0);
    chart->RenderRegionView(near, region);
    chart->RenderRegionView(far, region);
    bool zoomed = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&chart->RenderRegionView(zoomed ? near : far, region));
        zoomed = !zoomed;
    }
}
BENCHMARK(BM_ZoomStep)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    wxInitializer wx_init(argc, argv);
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
