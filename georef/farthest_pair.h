// The two reference points farthest apart on the raster, which measure the
// chart's native resolution.
#pragma once

#include <vector>

struct PixelXY {
    float x = 0;
    float y = 0;
};

struct IndexPair {
    int first = 0;
    int second = 0;
};

// The pair i < j with the largest (x_i - x_j)² + (y_i - y_j)², the differences
// taken in single precision and the rest in double; among equal distances the
// first pair in order (i ascending, then j); (0, 0) when no two points are
// apart. Points with whole coordinates within ±2^23, as reference pixels are,
// take O(n log n) time (convex hull and rotating calipers, in exact integers);
// any other point set is compared pair by pair.
IndexPair FindFarthestPair(const std::vector<PixelXY>& points);

// The same by comparing every pair, in O(n²).
IndexPair FindFarthestPairByAllPairs(const std::vector<PixelXY>& points);
