// Benchmarks of the georeference set-up for headers with many reference
// points: the farthest-pair search alone (and the all-pairs comparison it
// replaced), and the whole set-up with its fit and accuracy check. Part of
// orvik_bench_micro, whose main initialises wx.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "chart/chart_orvik.h"
#include "georef/datum_table.h"
#include "georef/farthest_pair.h"
#include "georef/projections.h"

namespace {

// Reference pixels spread over a 10000 x 8000 raster, many of them repeated.
std::vector<PixelXY> RandomPixels(int n) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 9999), y(0, 7999);
    std::vector<PixelXY> p(static_cast<size_t>(n));
    for (PixelXY& v : p) v = {static_cast<float>(x(rng)), static_cast<float>(y(rng))};
    return p;
}

void BM_FarthestPair(benchmark::State& state) {
    const std::vector<PixelXY> p = RandomPixels(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FindFarthestPair(p));
}
BENCHMARK(BM_FarthestPair)->Arg(1000)->Arg(40000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FarthestPairAllPairs(benchmark::State& state) {
    const std::vector<PixelXY> p = RandomPixels(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FindFarthestPairByAllPairs(p));
}
BENCHMARK(BM_FarthestPairAllPairs)->Arg(1000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A Mercator chart object holding n reference points that follow the
// projection at 20 m a pixel, set up as a full open does.
class ManyReferencePoints {
public:
    explicit ManyReferencePoints(int n) {
        m_georef.Records().projection_parameter = 54;
        m_georef.FinishHeader(PI_PROJECTION_MERCATOR);
        m_georef.SetDatumIndex(kWgs84DatumIndex);
        m_ref_points.assign(static_cast<size_t>(n), ReferencePoint());
        const std::vector<PixelXY> p = RandomPixels(n);
        for (int i = 0; i < n; i++) {
            ReferencePoint& r = m_ref_points[i];
            r.x = p[i].x;
            r.y = p[i].y;
            double lat = 0, lon = 0;
            MercatorInverse(20.0 * r.x, -20.0 * r.y, 54, 0, lat, lon);
            r.lat = static_cast<float>(lat);
            r.lon = static_cast<float>(lon + 10);
        }
    }
    int Setup() {
        GeorefSetupReport report;
        return m_georef.Setup(m_ref_points, wxString(), report);
    }

private:
    ChartGeoreference m_georef;
    std::vector<ReferencePoint> m_ref_points;
};

// The set-up keeps nothing from an earlier run that changes the next one.
void BM_SetupGeoreference(benchmark::State& state) {
    ManyReferencePoints chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (chart.Setup() != 0) state.SkipWithError("set-up refused the chart");
    }
}
BENCHMARK(BM_SetupGeoreference)->Arg(1000)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
