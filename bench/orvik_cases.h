// Orvik's side of the comparison: the chart object driven as the host
// drives it, on charts made by the writer.
#pragma once

#include <string>

#include <wx/gdicmn.h>

#include "bench/timing.h"

double OrvikHeaderOpenMs(const std::string& path, const Repetitions& reps);
double OrvikFullOpenMs(const std::string& path, const Repetitions& reps);
// Every line into B,G,R through GetChartBits on a new chart each run, the
// whole chart in one call (band_rows 0) or in bands of band_rows rows.
double OrvikDecodeMs(const std::string& path, int band_rows, const Repetitions& reps);

struct OrvikView {
    double total_ms = 0;   // RenderRegionView, bitmap included
    double pixels_ms = 0;  // the cache image's pixels alone (ScaleRectPixels)
    wxRect source;         // chart pixels the view shows
    double factor = 1;     // chart pixels per view pixel
    bool averaged = false; // box averaging (else sub-sampling or replication)
    int box = 1;           // n of the n × n box when averaged
};

// A 1920 × 1080 view centred on the chart at a reduction; cold starts each
// run from a new chart, warm has every line it needs in the line cache.
OrvikView OrvikViewMs(const std::string& path, double reduction, bool warm, const Repetitions& reps);
// The wxBitmap made from a filled 1920 × 1080 cache image.
double OrvikBitmapMs(const std::string& path, const Repetitions& reps);
// One pan step at reduction 2, reusing the cached raster or redrawn whole.
double OrvikPanStepMs(const std::string& path, bool reuse, const Repetitions& reps);
// A zoom step between reductions 2 and 4, warm.
double OrvikZoomStepMs(const std::string& path, const Repetitions& reps);
// Runs "program info folder" as a separate process; wall seconds (median),
// and the program's own closing line.
double OrvikFolderScanSeconds(const std::string& program, const std::string& folder, int reps, std::string* summary);
// Opens the chart fully and draws 1920 × 1080 views at reductions 1, 4 and
// 10 (for the peak-memory child). False when the chart does not open.
bool OrvikOpenAndDraw(const std::string& path);
