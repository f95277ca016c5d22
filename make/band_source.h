// The chart's pixels in bands of rows, from the image: read as they are
// where the chart keeps the image's grid, else warped by GDAL's warper
// with nearest-neighbour resampling through the chart's own map from
// chart pixel to position to image pixel.
//
// Nearest neighbour keeps line work sharp: a one-pixel line stays one
// pixel of its own colour, where bilinear or cubic resampling would smear
// it over two pixels of mixed colour (new colours that quantisation then
// has to spend entries on, and that a paletted image cannot have at all).
// Each chart pixel takes the image pixel under its centre, so the content
// moves by at most half an image pixel; the chart's resolution is the
// image's, so no line is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdal.h>

#include "make/chart_grid.h"
#include "make/input_image.h"

namespace orvik_make {

class BandSource {
public:
    // identity: chart pixel (x, y) is image pixel (x, y).
    BandSource(const InputImage& image, const ChartGrid& grid, bool identity);
    ~BandSource();
    bool Open(std::string* error);

    // Rows [y, y + rows): channels() planes of width * rows bytes (palette
    // indices, grey, or R, G, B) and the valid mask.
    bool Read(int y, int rows, std::vector<std::vector<uint8_t>>* planes, std::vector<uint8_t>* valid,
              std::string* error);
    int channels() const { return static_cast<int>(m_image.colour_bands().size()); }

    // Image pixel (GDAL's coordinates) under a chart pixel; false where the
    // georeference has no answer.
    bool ImagePixelOf(double chart_x, double chart_y, double* px, double* py) const;

    // The warp's transformer is approximated within this many image pixels
    // (GDAL's linear approximation along each row).
    static constexpr double kApproximationPixels = 0.05;

    struct TransformerArg;

private:
    const InputImage& m_image;
    const ChartGrid& m_grid;
    bool m_identity;
    GDALDatasetH m_warped = nullptr;
    void* m_approx = nullptr;
    std::unique_ptr<TransformerArg> m_arg;
};

// Rows a band holds for a chart this wide: buffers of about 16 MiB, at
// most 256 rows.
int BandRows(int width);

}  // namespace orvik_make
