// Scaling a chart rectangle into the destination image: pixel replication
// when magnifying, fixed-point sub-sampling or box averaging when reducing.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "render/chart_view.h"
#include "render/box_average.h"
#include "raster/line_cache_call.h"
#include "raster/decode_pool.h"
#include "raster/line_colours.h"
#include "raster/decode_threads.h"
#include "raster/row_buffer.h"
#include "raster/task_split.h"
#include "render/lines_needed.h"
#include "georef/int_conversion.h"

namespace {

constexpr int kScaleSubsample = 0;
constexpr int kScaleAverage = 1;

// The part of dest that lies inside an image stride pixels wide and
// rows high.
bool ClipToImage(const wxRect& dest, int stride, int rows, int& x0, int& x1, int& y0, int& y1) {
    x0 = std::max(dest.x, 0);
    y0 = std::max(dest.y, 0);
    x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(dest.x) + dest.width, stride));
    y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(dest.y) + dest.height, rows));
    return x0 < x1 && y0 < y1;
}

// The top chart line of destination row y's boxes. A source far below the
// chart can sit at the top of the int range; its rows lie outside the chart
// whatever their exact number.
int BoxRowTop(int64_t source_y, double factor, int y) {
    return static_cast<int>(std::min<int64_t>(source_y + TruncateToInt(factor * y), INT_MAX));
}

unsigned char* PixelAt(unsigned char* out, int stride, int x, int y) {
    return out + 3 * (static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x));
}

}  // namespace

bool ChartView::ScaleRectPixels(unsigned char* out, const wxRect& source, const wxRect& dest, int stride,
                                double factor, int scale_type, int rows, bool whole_rows) {
    const int width = RoundToInt(source.width / factor);
    const int height = RoundToInt(source.height / factor);
    if (width <= 0 || height <= 0) return false;
    // Rows held at once stay in the line cache until this returns.
    const LineCacheCall call(m_raster.Cache());
    if (factor > 1 && scale_type != kScaleSubsample && scale_type != kScaleAverage) return true;
    int x0, x1, y0, y1;
    if (!ClipToImage(dest, stride, rows, x0, x1, y0, y1)) return true;

    if (factor <= 1) {
        // Magnification: every destination pixel repeats one source pixel.
        const size_t bytes = static_cast<size_t>(3) * source.width * static_cast<size_t>(source.height);
        // Zeroed: rows whose line cannot be read are left as they were, and
        // so show black rather than stale heap memory.
        std::vector<unsigned char> t;
        try {
            t.resize(bytes);
        } catch (const std::bad_alloc&) {
            return true;
        }
        if (m_palettes.Table()) {
            std::vector<int> lines;
            AppendRectLines(lines, source, 1, m_raster.Width(), m_raster.Height());
            m_raster.DecodeLinesAhead(lines);
        }
        GetRectPixels(source, t.data(), 1);
        const double f = m_raster_scale_factor;
        // Truncation can reach one past the fetched rectangle at the bottom
        // and right edges; those pixels repeat the last row or column.
        std::vector<size_t> column(static_cast<size_t>(x1 - x0));
        // At a reduction of exactly 1 the columns follow one another, and a
        // row is copied whole.
        bool contiguous = true;
        for (int x = x0; x < x1; x++) {
            column[x - x0] = 3 * static_cast<size_t>(std::min(TruncateToInt(x * f), source.width - 1));
            contiguous = contiguous && column[x - x0] == column[0] + 3 * static_cast<size_t>(x - x0);
        }
        const size_t row_bytes = static_cast<size_t>(3) * (x1 - x0);
        int previous_sy = -1;
        for (int y = y0; y < y1; y++) {
            const int sy = std::min(TruncateToInt(y * f), source.height - 1);
            unsigned char* dst = PixelAt(out, stride, x0, y);
            if (sy == previous_sy) {
                // Same source row: the row above is this row.
                memcpy(dst, PixelAt(out, stride, x0, y - 1), row_bytes);
                continue;
            }
            previous_sy = sy;
            const unsigned char* src_row = t.data() + static_cast<size_t>(3) * source.width * static_cast<size_t>(sy);
            if (contiguous) {
                memcpy(dst, src_row + column[0], row_bytes);
                continue;
            }
            for (size_t i = 0; i < column.size(); i++, dst += 3) memcpy(dst, src_row + column[i], 3);
        }
        return true;
    }

    if (scale_type == kScaleSubsample) {
        const int s = source.width > 32767 ? 8 : 16;
        const int64_t one = int64_t{1} << s;
        const int64_t xstep = (static_cast<int64_t>(source.width) << s) / width;
        const int64_t ystep = (static_cast<int64_t>(source.height) << s) / height;
        const int64_t limit = static_cast<int64_t>(m_raster.Width()) << s;
        // The chart column each destination column takes, or −1 for black.
        std::vector<int> column(static_cast<size_t>(x1 - x0));
        int64_t xacc = x0 * xstep + static_cast<int64_t>(source.x) * one;
        for (int x = x0; x < x1; x++, xacc += xstep)
            column[x - x0] = (xacc < 0 || xacc >= limit) ? -1 : static_cast<int>(xacc >> s);
        // The sampled pixels of the last chart row fetched. A row whose line
        // cannot be read keeps what the row before it left; outside the
        // chart it is black.
        std::vector<unsigned char> sampled(static_cast<size_t>(3) * (x1 - x0) + 1, 0);
        const size_t row_bytes = static_cast<size_t>(3) * (x1 - x0);
        const uint32_t* table = m_palettes.Table();
        const int table_count = m_palettes.TableCount();
        if (table) {
            std::vector<int> lines;
            int64_t last = INT64_MIN;
            for (int y = y0; y < y1; y++) {
                const int64_t r = static_cast<int64_t>(source.y) + ((y * ystep) >> s);
                if (r != last && r >= 0 && r < m_raster.Height()) lines.push_back(static_cast<int>(r));
                last = r;
            }
            m_raster.DecodeLinesAhead(lines);
        }
        int64_t previous_r = INT64_MIN;
        RowBuffer temporary;
        for (int y = y0; y < y1; y++) {
            const int64_t r = static_cast<int64_t>(source.y) + ((y * ystep) >> s);
            unsigned char* dst = PixelAt(out, stride, x0, y);
            if (r == previous_r) {
                memcpy(dst, PixelAt(out, stride, x0, y - 1), row_bytes);
                continue;
            }
            previous_r = r;
            if (r < 0 || r >= m_raster.Height()) {
                std::fill(sampled.begin(), sampled.end(), 0);
            } else if (const unsigned char* indices = table ? m_raster.DecodeLineIndices(static_cast<int>(r), temporary) : nullptr) {
                for (size_t i = 0; i < column.size(); i++) {
                    if (column[i] < 0) continue;
                    const int index = indices[column[i]];
                    const uint32_t c = ColourOf(table, table_count, index);
                    sampled[3 * i] = static_cast<unsigned char>(c);
                    sampled[3 * i + 1] = static_cast<unsigned char>(c >> 8);
                    sampled[3 * i + 2] = static_cast<unsigned char>(c >> 16);
                }
            }
            for (size_t i = 0; i < column.size(); i++, dst += 3) {
                if (column[i] < 0)
                    memset(dst, 0, 3);
                else
                    memcpy(dst, &sampled[3 * i], 3);
            }
        }
        return true;
    }

    // Box averaging: each destination pixel is the mean of n × n source
    // pixels; whole rows are produced unless whole_rows is false.
    const int whole = TruncateToInt(factor);
    const int n = whole >= 2 ? whole : 2;
    const int64_t chart_columns_left = static_cast<int64_t>(m_raster.Width()) - source.x;
    const int columns = std::min(width, stride);
    const int first_column = whole_rows ? 0 : std::min(x0, columns);
    const int end_column = whole_rows ? columns : std::min(x1, columns);
    if (first_column >= end_column) return true;
    // Per destination column: the first source column of its box, or −1 for
    // a column past the chart's right edge (black). A box that runs past
    // the source rectangle is clamped to its last column.
    std::vector<int> box_start(static_cast<size_t>(end_column));
    int highest_start = -1;
    for (int x = first_column; x < end_column; x++) {
        box_start[x] = static_cast<int64_t>(x) * whole >= chart_columns_left ? -1 : TruncateToInt(x * factor);
        highest_start = std::max(highest_start, box_start[x]);
    }
    const int last_column = source.width - 1;
    // The source columns the boxes reach: all of them for whole rows, else
    // just those of dest's columns (a pixel of a chart column is the same
    // whichever rectangle it is fetched in).
    // Black columns lie at the right end, so the first column's box starts
    // the range whenever any box does.
    int t_first = 0, t_end = source.width;
    if (!whole_rows && highest_start >= 0) {
        t_first = std::min(box_start[first_column], last_column);
        t_end = static_cast<int>(std::min<int64_t>(source.width, static_cast<int64_t>(highest_start) + n));
    } else if (!whole_rows) {
        t_end = 1;  // every column is black; nothing is read from the boxes
    }
    const int t_width = t_end - t_first;
    const size_t row_bytes = static_cast<size_t>(3) * t_width;
    // The source rectangle of destination row y: n rows of t_width pixels.
    const int rect_x = static_cast<int>(static_cast<int64_t>(source.x) + t_first);
    auto rect_of_row = [&](int y) { return wxRect(rect_x, BoxRowTop(source.y, factor, y), t_width, n); };
    const BoxRow box{box_start.data(), first_column, end_column, n, last_column};

    const uint32_t* table = m_palettes.Table();
    if (table) {
        std::vector<int> lines;
        for (int y = y0; y < y1; y++) AppendRectLines(lines, rect_of_row(y), 1, m_raster.Width(), m_raster.Height());
        m_raster.DecodeLinesAhead(lines);
        if (m_raster.KeepsAll(lines) &&
            AverageKeptLines(out, stride, box, lines, source.x, source.y, factor, y0, y1, t_width))
            return true;
    }
    std::vector<unsigned char> t;
    try {
        t.resize(row_bytes * n);
    } catch (const std::bad_alloc&) {
        return true;
    }
    for (int y = y0; y < y1; y++) {
        GetRectPixels(rect_of_row(y), t.data(), 1);
        AverageBoxRow(box, t.data(), row_bytes, t_first, PixelAt(out, stride, first_column, y));
    }
    return true;
}

bool ChartView::AverageKeptLines(unsigned char* out, int stride, const BoxRow& box, const std::vector<int>& lines,
                                 int64_t chart_x, int64_t source_y, double factor, int y0, int y1,
                                 int t_width) {
    // The lines are marked used here in the order the fetch would use them.
    const std::vector<const unsigned char*> kept = m_raster.UseKeptLines(lines);
    if (kept.empty()) return false;
    BoxColours colours;
    FillBoxColours(colours, m_palettes.Table(), m_palettes.TableCount());
    const int n = box.n;
    DecodePool* pool = DecodeThreads::Pool(static_cast<long long>(y1 - y0) * n * t_width);
    // One task on the calling thread without a pool.
    const TaskSplit split(static_cast<size_t>(y1 - y0), pool ? pool->Threads() : 1, pool ? 1 : static_cast<size_t>(y1 - y0));
    const int tasks = split.Tasks();
    // The n lines of each task's current row, a slice a task.
    std::vector<const unsigned char*> row_lines;
    try {
        row_lines.resize(static_cast<size_t>(tasks) * n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int height = m_raster.Height(), chart_width = m_raster.Width();
    auto average_task = [&](int, int task) {
        const unsigned char** slice = row_lines.data() + static_cast<size_t>(task) * n;
        const int end = y0 + static_cast<int>(split.End(task));
        for (int y = y0 + static_cast<int>(split.Begin(task)); y < end; y++) {
            const int64_t top = BoxRowTop(source_y, factor, y);
            for (int k = 0; k < n; k++) {
                const int64_t line = top + k;
                slice[k] = line >= 0 && line < height ? kept[static_cast<size_t>(line)] : nullptr;
            }
            AverageBoxRowOfIndices(box, slice, chart_x, chart_width, colours, PixelAt(out, stride, box.first_column, y));
        }
    };
    // Averaged straight from the kept indices, on the decoding threads
    // when the call is large enough to share out.
    if (pool)
        pool->Run(tasks, average_task);
    else
        average_task(0, 0);
    return true;
}
