// Chart files for the benchmarks, made once by the chart writer with the
// sample chart's kind of picture and kept in a cache folder between runs.
#pragma once

#include <string>

enum class BenchIndex { kTrailing, kRegion3 };

// Path of a width × height chart, writing it first when the cache does not
// hold it yet. Empty on failure (printed).
std::string BenchChart(int width, int height, BenchIndex index);

// Folder of count small charts for the folder scan.
std::string BenchChartFolder(int count);
