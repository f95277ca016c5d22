// Any bytes, opened for the header only, as the host does when it scans its
// chart folders.
#include <cstddef>
#include <cstdint>

#include "chart/chart_orvik.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitialiseFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteInputFile(data, size);
    ChartOrvik chart;
    if (chart.Init(wxString::FromUTF8(path.c_str()), PI_HEADER_ONLY) == 0) {
        _ExtentPI extent;
        chart.GetChartExtent(&extent);
        if (chart.GetCOVREntries() != 1 || chart.GetCOVRTablenPoints(0) < 3) __builtin_trap();
    }
    return 0;
}
