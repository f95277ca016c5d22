#include "render/lines_needed.h"

#include <algorithm>
#include <cstdint>

void AppendRectLines(std::vector<int>& lines, const wxRect& rect, int step, int chart_width, int chart_height) {
    if (rect.width <= 0 || rect.height <= 0 || step < 1) return;
    const int64_t left = rect.x;
    const int64_t right = left + rect.width;
    // The fetch decodes a row whose columns reach the chart, its left edge
    // and right edge included.
    const bool reaches = left < 0 ? right >= 0 : (right > chart_width ? left <= chart_width : true);
    if (!reaches) return;
    const int64_t top = rect.y;
    const int64_t bottom = std::min<int64_t>(top + rect.height, chart_height);
    int64_t y = top;
    if (y < 0) y += ((-y + step - 1) / step) * step;  // first row on the grid inside the chart
    for (; y < bottom; y += step) lines.push_back(static_cast<int>(y));
}
