// Every scan line of a chart read and decoded as the plug-in reads them
// (RasterFile, the line index of raster/, LineReader and the run decoder),
// measured line by line, with the palette indices counted inside and
// outside the coverage polygon.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "check/header_scan.h"
#include "raster/line_index.h"
#include "raster/line_index_reading.h"

// A point of the coverage polygon on the raster, in chart pixels.
struct PixelPoint {
    double x = 0, y = 0;
};

// Lines of one kind of fault, in rising order.
using LineList = std::vector<int>;

struct RasterScan {
    bool index_read = false;
    bool region3 = false;
    bool region_fits = true;           // the type-3 region lies in the file and holds the offsets
    bool region_parsed = true;         // its head size and heads fit
    bool region_conventional = true;   // its length is 12 × lines + 8
    LineLayoutCheck layout;            // the open's own check of the lines' layout
    int64_t file_length = -1;

    LineList unreadable, out_of_order, past_end, in_header, too_long;
    LineList fewer_pixels, more_pixels, wrong_number, head_mismatch;
    uint64_t fewest_pixels = 0, most_pixels = 0;
    bool pixels_alike = true;  // every line decoded holds as many pixels
    // Stored numbers that are one less than their line's (lines numbered
    // from 0), among wrong_number.
    int numbered_from_zero = 0;
    // Every line read holds its own number plus number_shift.
    bool numbers_shifted_alike = true;
    int64_t number_shift = 0;
    int64_t trailing_bytes = 0;        // after the last line's closing zero
    int lines_decoded = 0;

    // Pixels of each palette index: all, outside the polygon, and on the
    // raster's outermost rows and columns.
    std::array<uint64_t, 256> used{};
    std::array<uint64_t, 256> outside{};
    std::array<uint64_t, 256> edge{};
    bool polygon_measured = false;
    // Winding numbers of the polygon seen over raster pixels.
    int winding_min = 0, winding_max = 0;
};

// polygon: the coverage polygon in chart pixels, or empty to count no
// pixels outside it.
RasterScan ScanRaster(const wxString& path, const HeaderScan& header, const std::vector<PixelPoint>& polygon);
