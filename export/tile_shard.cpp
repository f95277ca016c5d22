/*
 * Cuts the columns of the highest zoom into n ranges of about equal tile count and tests tiles
 * against range k. The constructor turns the charts' tile rectangles into a running weight per
 * column and walks it once, west to east, to fix the boundaries; Contains then only compares a
 * column with two of them. The constructor does not check k and n, so they must already satisfy
 * the limits Parse enforces.
 */
#include "export/tile_shard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "export/tile_metadata.h"
#include "toolkit/ui_text.h"

namespace orvik_export {

namespace {

constexpr int kMaxShards = 10000;

bool ReadCount(const std::string& text, int* value) {
    // Five digits at most keep atoi within int; a second slash, as in 1/2/3, fails here as a
    // non-digit.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::atoi(text.c_str());
    return true;
}

}  // namespace

bool TileShard::Parse(const std::string& text, int* k, int* n, std::string* error) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || !ReadCount(text.substr(0, slash), k) || !ReadCount(text.substr(slash + 1), n) ||
        *k < 1 || *n < 1 || *k > *n || *n > kMaxShards) {
        *error = UiFormat("--shard takes K/N, 1 <= K <= N <= {}", kMaxShards);
        return false;
    }
    return true;
}

TileShard::TileShard(const std::vector<TileChart*>& charts, int max_zoom, int k, int n) : m_max_zoom(max_zoom), m_k(k) {
    const int64_t columns = int64_t{1} << max_zoom;
    // Tiles of the highest zoom a column holds, as a step function: at each
    // key the weight of the columns from there on changes by its value.
    std::map<int64_t, int64_t> steps;
    double total = 0;
    auto add = [&](int64_t first, int64_t last, int64_t rows) {
        steps[first] += rows;
        steps[last + 1] -= rows;
        total += static_cast<double>(rows) * static_cast<double>(last - first + 1);
    };
    for (const TileChart* c : charts)
        for (const TileRect& r : TileRectsOf({c->west, c->south, c->east, c->north}, max_zoom))
            add(r.x_first, r.x_last, r.y_last - r.y_first + 1);
    m_bounds.assign(static_cast<size_t>(n) + 1, columns);
    m_bounds[0] = 0;
    // Boundary j: the first column before which the tiles reach j / n of
    // the whole.
    double before = 0;
    int64_t weight = 0, at = 0;
    int j = 1;
    // With 3 rows in columns 2 to 5 of 8 and n = 2, the total is 12; the half, 6, is reached 6 / 3
    // = 2 columns after column 2, so the bounds are 0, 4, 8. With no tiles, the inner bounds are
    // all 0 and the last part takes every column.
    for (auto step = steps.begin(); j < n; ) {
        const int64_t next = step == steps.end() ? columns : step->first;
        const double upto = before + static_cast<double>(weight) * static_cast<double>(next - at);
        while (j < n && total * j / n <= upto) {
            const double need = total * j / n - before;
            const int64_t offset = weight > 0 ? static_cast<int64_t>(std::ceil(need / static_cast<double>(weight))) : 0;
            // Bounds never decrease; two equal ones give a part with no columns.
            m_bounds[static_cast<size_t>(j)] = std::clamp(at + offset, m_bounds[static_cast<size_t>(j - 1)], columns);
            j++;
        }
        if (step == steps.end()) break;
        before = upto;
        at = next;
        weight += step->second;
        ++step;
    }
}

bool TileShard::Contains(int zoom, int x, int /*y*/) const {
    if (zoom > m_max_zoom || zoom < 0 || x < 0) return false;
    // Widened before the shift: x = 3 at zoom 2 of 5 is column 24.
    const int64_t column = static_cast<int64_t>(x) << (m_max_zoom - zoom);
    return column >= first_column() && column < end_column();
}

}  // namespace orvik_export
