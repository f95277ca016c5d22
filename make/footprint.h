// The coverage polygon of a made chart: the outline of the pixels with
// data, from each row's first and last valid pixel, simplified.
//
// The outline runs down the left ends of the rows and back up the right
// ends, along pixel edges, so it is exact for any footprint that each row
// crosses once (a warped image's turned rectangle, an irregular collar) and
// a hull over holes and bays. Douglas-Peucker simplification, with a
// tolerance that starts at half a pixel and doubles until at most
// kMaxPoints remain, keeps it within that tolerance of the pixels.
#pragma once

#include <vector>

namespace orvik_make {

struct PixelPoint {
    double x = 0, y = 0;  // chart pixel coordinates: pixel centres are whole numbers
};

class Footprint {
public:
    static constexpr int kMaxPoints = 256;

    explicit Footprint(int height) : m_first(height, -1), m_last(height, -1) {}
    // Row y's valid pixels (non-zero), width of them.
    void AddRow(int y, const unsigned char* valid, int width);
    bool empty() const;
    // The closed ring (the first point is not repeated), counter-clockwise
    // on a north-up chart, and the tolerance it took.
    std::vector<PixelPoint> Outline(double* tolerance) const;

private:
    std::vector<int> m_first, m_last;
};

// Douglas-Peucker on a closed ring.
std::vector<PixelPoint> SimplifyRing(const std::vector<PixelPoint>& ring, double tolerance);

}  // namespace orvik_make
