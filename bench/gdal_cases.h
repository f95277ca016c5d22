// The independent reader's side: GDAL through its public C API, reading the
// same chart files. Only built with ORVIK_HAVE_GDAL; otherwise GdalAvailable
// is false and every other call returns NAN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "bench/timing.h"

bool GdalAvailable();
std::string GdalVersion();

// Whether GDAL decodes the file to the picture the writer encoded: every
// pixel's colour through GDAL's colour table against the writer's palette
// colour of the writer's index. *why says what differed.
bool GdalMatchesPicture(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                        const std::vector<uint8_t>& rgb, std::string* why);

double GdalOpenCloseMs(const std::string& path, const Repetitions& reps);
// Open, band, colour table, close: what GDAL needs before it can draw.
double GdalFullOpenMs(const std::string& path, const Repetitions& reps);
// The whole band as palette indices from a new dataset each run, optionally
// expanded to R,G,B through GDAL's colour table.
double GdalReadWholeMs(const std::string& path, bool expand_rgb, const Repetitions& reps);

enum class GdalResampling { kNearest, kAverage };
// The window source (clipped to the raster) into the matching part of a
// 1920 × 1080 byte buffer; cold opens a new dataset each run, warm reads
// from a dataset whose block cache a previous read filled.
double GdalViewMs(const std::string& path, const wxRect& source, GdalResampling resampling, bool warm,
                  const Repetitions& reps);
// GDALOpen and GDALClose of each of the files in turn, seconds; without
// listing the folder at each open when no_readdir.
double GdalOpenAllSeconds(const std::vector<std::string>& files, bool no_readdir);
// Opens the chart and reads 1920 × 1080 views at reductions 1, 4 and 10 (for
// the peak-memory child).
bool GdalOpenAndRead(const std::string& path);
