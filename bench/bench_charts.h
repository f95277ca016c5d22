// Chart files for the benchmarks, made once by the chart writer with the
// sample chart's kind of picture and kept in a cache folder between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class BenchIndex { kTrailing, kRegion3 };

// Path of a width × height chart, writing it first when the cache does not
// hold it yet. Empty on failure (printed).
std::string BenchChart(int width, int height, BenchIndex index);

// Folder of count small charts for the folder scan.
std::string BenchChartFolder(int count);

// The picture that BenchChart encodes (the same for both index kinds):
// width × height palette indices, and the "RGB" palette as 256 R,G,B
// triples (absent entries 0,0,0). False when the picture cannot be made.
bool BenchChartPicture(int width, int height, std::vector<uint8_t>* indices, std::vector<uint8_t>* rgb);
