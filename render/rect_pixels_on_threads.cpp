// A chart rectangle's pixels for the host, its lines decoded and coloured on
// the decoding threads when there are enough of them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/decode_pool.h"
#include "raster/decode_threads.h"
#include "raster/task_split.h"
#include "render/chart_view.h"
#include "render/lines_needed.h"
#include "render/rect_row.h"

bool ChartView::FetchRectPixels(const wxRect& source, unsigned char* out, int step) {
    const uint32_t* table = m_palettes.Table();
    if (!table) return GetRectPixels(source, out, step);
    const int chart_width = m_raster.Width(), chart_height = m_raster.Height();
    std::vector<int> lines;
    AppendRectLines(lines, source, step, chart_width, chart_height);
    m_raster.DecodeLinesAhead(lines);
    DecodePool* pool = DecodeThreads::Pool(static_cast<long long>(lines.size()) * source.width);
    if (!pool || step < 1 || source.width <= 0 || source.height <= 0 || !m_raster.KeepsAll(lines))
        return GetRectPixels(source, out, step);
    // Every line is kept: marked used here in the fetch's order, the rows
    // are coloured on the decoding threads.
    const std::vector<const unsigned char*> kept = m_raster.UseKeptLines(lines);
    if (kept.empty()) return GetRectPixels(source, out, step);
    const int table_count = m_palettes.TableCount();
    const size_t row_bytes = static_cast<size_t>(3) * static_cast<size_t>(source.width);
    const int rows = (source.height + step - 1) / step;
    const TaskSplit split(static_cast<size_t>(rows), pool->Threads());
    // Plain numbers for the threads, which touch no wx object.
    const int64_t left = source.x;
    const int64_t right = left + source.width;
    const int64_t top = source.y;
    pool->Run(split.Tasks(), [&](int, int task) {
        const int end = static_cast<int>(split.End(task));
        for (int k = static_cast<int>(split.Begin(task)); k < end; k++) {
            const int64_t y = top + static_cast<int64_t>(k) * step;
            unsigned char* row = out + row_bytes * static_cast<size_t>(k) * static_cast<size_t>(step);
            if (y < 0 || y >= chart_height)
                memset(row, 0, row_bytes);
            else
                MapRectRow(row, kept[static_cast<size_t>(y)], left, right, chart_width, table, table_count, step);
        }
    });
    return true;
}
