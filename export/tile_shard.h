// One of N disjoint parts of a tile pyramid, so that separate processes (or
// machines) can each make a part and `orvik tiles --merge` join them.
//
// The rule: the columns of the highest zoom are cut into N ranges, each
// holding about as many of the set's tiles at that zoom (every chart box's
// rows counted in each of its columns); part K takes the columns of range
// K, 1 <= K <= N. A tile of a lower zoom belongs to the part of its
// westmost child column at the highest zoom (column x << (max - zoom)), so
// every tile of every zoom belongs to exactly one part. Every part must be
// given the same charts and zooms: the ranges follow from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/tile_chart.h"

namespace orvik_export {

class TileShard {
public:
    // False (and *error) when text is not "K/N" with 1 <= K <= N <= 10000.
    static bool Parse(const std::string& text, int* k, int* n, std::string* error);

    TileShard(const std::vector<TileChart*>& charts, int max_zoom, int k, int n);

    bool Contains(int zoom, int x, int y) const;
    // The columns of the highest zoom part K takes: [first, end).
    int64_t first_column() const { return m_bounds[static_cast<size_t>(m_k - 1)]; }
    int64_t end_column() const { return m_bounds[static_cast<size_t>(m_k)]; }

private:
    int m_max_zoom = 0, m_k = 1;
    std::vector<int64_t> m_bounds;  // N + 1 column boundaries at the highest zoom
};

}  // namespace orvik_export
