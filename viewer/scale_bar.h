// The scale bar's lengths: a round number of a unit (1, 2 or 5 times a
// power of ten) that fits the room given.
#pragma once

#include <string>

struct ScaleBarLength {
    double units = 0;  // in the unit asked for
    int pixels = 0;    // its length on the view
    std::string label; // "500 m", "2 km", "0.5 NM"
};

// metres_per_pixel: ground metres of one view pixel at the bar's place.
// unit_metres: 1 for metres (shown as km from 1000 m), 1852 for nautical
// miles. The longest round length of at most max_pixels; units 0 when not
// even the smallest fits or metres_per_pixel is not positive.
ScaleBarLength ScaleBarFor(double metres_per_pixel, double unit_metres, int max_pixels);
