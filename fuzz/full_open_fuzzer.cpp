// Any bytes, opened fully and then drawn every way the host draws: lines
// decoded, raw pixels of rectangles across the edges and of strips across
// the whole height, thumbnails, and views below, at and above the native
// resolution, with a pan. Large claimed sizes are drawn too: the line cache
// budget, not the claim, bounds the memory, and the run's RSS limit shows
// any blow-up.
#include <cstddef>
#include <cstdint>

#include "chart/chart_orvik.h"
#include "fuzz/chart_drawing.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteInputFile(data, size);
    ChartOrvik chart;
    if (chart.Init(wxString::FromUTF8(path.c_str()), 0) != 0) return 0;
    DrawLikeTheHost(chart);
    return 0;
}
