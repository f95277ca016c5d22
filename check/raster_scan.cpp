/*
 * Loads a chart's line index, then reads and decodes the scan lines from top to bottom, collecting
 * line faults and palette index counts in one RasterScan. The index comes from the type-3 region
 * if the header gives one, otherwise from the file's trailing index; without it the scan returns
 * before any line is read. A line that cannot be read is listed and skipped, so it adds nothing to
 * the pixel counts. Each decoded row is finally cut at the polygon's crossings to count the pixels
 * outside.
 */
#include "check/raster_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/line_reader.h"
#include "raster/raster_file.h"
#include "raster/row_buffer.h"
#include "raster/run_decoder.h"

namespace {

struct Crossing {
    double x;
    int direction;  // +1 where the polygon runs down the raster, -1 up
};

// Where the polygon's edges cross row y (pixel centres lie on whole
// coordinates), left to right.
void RowCrossings(const std::vector<PixelPoint>& polygon, double y, std::vector<Crossing>* out) {
    out->clear();
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; i++) {
        const PixelPoint& a = polygon[i];
        // The last point joins back to the first, so the polygon need not repeat its first point.
        const PixelPoint& b = polygon[(i + 1) % n];
        // Each edge includes its upper end and excludes its lower one. At row 5, edges running
        // from 2 to 5 and from 5 to 9 give one crossing, not two. Horizontal edges never match, so
        // the division below cannot be by zero.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            out->push_back({x, b.y > a.y ? 1 : -1});
        }
    }
    std::sort(out->begin(), out->end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
}

// Counts the row's pixels outside the polygon (even-odd rule, as a point
// test) and notes the winding numbers of the spans that hold pixels.
void CountOutside(const unsigned char* indices, int width, const std::vector<Crossing>& crossings,
                  RasterScan* scan) {
    int winding = 0;
    int column = 0;
    // Runs once more than there are crossings, for the span up to the right edge. Without
    // crossings the whole row is a single outside span.
    for (size_t i = 0; i <= crossings.size(); i++) {
        // The span from column to the pixel before the next crossing.
        int end = width;
        if (i < crossings.size()) {
            const double cx = crossings[i].x;
            // A crossing at 12.5 ends the span at 13, so pixel 12 lies before it; one at exactly
            // 12 leaves pixel 12 to the next span. Clamping comes first because converting a
            // double beyond int's range is undefined.
            end = cx <= 0 ? 0 : cx >= width ? width : static_cast<int>(std::ceil(cx));
        }
        if (end > column) {
            // An even number of crossings to the left means outside.
            if (i % 2 == 0) {
                for (int x = column; x < end; x++) scan->outside[indices[x]]++;
            }
            scan->winding_min = std::min(scan->winding_min, winding);
            scan->winding_max = std::max(scan->winding_max, winding);
            column = end;
        }
        // Must also run for spans without pixels, or later winding numbers would be off.
        if (i < crossings.size()) winding += crossings[i].direction;
    }
}

}  // namespace

RasterScan ScanRaster(const wxString& path, const HeaderScan& h, const std::vector<PixelPoint>& polygon) {
    RasterScan scan;
    const ChartHeader& header = h.header;
    const int width = header.size_x;
    const int lines = header.size_y;
    RasterFile file(path);
    if (!file.IsOk() || width <= 0 || lines <= 0) return scan;
    scan.file_length = file.Length();

    LineIndex index;
    scan.region3 = header.region3_length != 0;
    if (scan.region3) {
        scan.region_conventional = Region3LengthConventional(header.region3_length, lines);
        scan.region_fits = Region3Fits(header.region3_offset, header.region3_length, lines, scan.file_length);
        // Tested before the allocation, so that the buffer is not sized from a length that does
        // not fit the file.
        if (!scan.region_fits) return scan;
        std::vector<unsigned char> region(static_cast<size_t>(header.region3_length));
        file.ReadUpTo(header.region3_offset, region.data(), region.size());
        scan.region_parsed =
            ParseLineIndexRegion(region, lines, width, header.region3_offset, &index) == LineIndexRead::kOk;
        if (!scan.region_parsed) return scan;
    } else if (ReadTrailingLineIndex(file, lines, &index) != LineIndexRead::kOk) {
        return scan;
    }
    scan.index_read = true;

    LineReader reader;
    if (!reader.Prepare(width)) return scan;
    scan.layout = CheckLineLayout(&file, index, lines, reader.BufferSize());

    std::vector<unsigned char> indices(static_cast<size_t>(width));
    std::vector<unsigned char> own_head(static_cast<size_t>(std::max(index.HeadSize(), 0)));
    std::vector<Crossing> crossings;
    scan.polygon_measured = polygon.size() >= 3;
    bool first_fewer = true, first_more = true;
    uint64_t first_pixels = 0;
    for (int y = 0; y < lines; y++) {
        const int64_t offset = index.Offset(y);
        // For the last line this reads entry number lines, so the index needs one offset more than
        // there are lines.
        const int64_t next = index.Offset(y + 1);
        // An entry 0 marks a line as missing: it is only unreadable.
        if (offset != 0 && next != 0) {
            if (offset < h.raster_offset) scan.in_header.push_back(y);
            if (offset > scan.file_length || next > scan.file_length) scan.past_end.push_back(y);
            if (next < offset) scan.out_of_order.push_back(y);
            // The last line is exempt: what is stored beyond its closing zero is counted as
            // trailing bytes instead.
            if (y < lines - 1 && next - offset > reader.BufferSize()) scan.too_long.push_back(y);
        }

        int64_t stored = 0;
        if (!reader.Read(file, index, y, &stored)) {
            scan.unreadable.push_back(y);
            continue;
        }
        if (const unsigned char* head = index.Head(y)) {
            // A line that keeps zeros where its heads go decodes through them
            // alone; other bytes there should be the heads themselves.
            const size_t size = own_head.size();
            const size_t got = file.ReadUpTo(offset, own_head.data(), size);
            // Only the bytes actually read are tested; a read that got none counts as zeros and
            // gives no mismatch.
            const bool zeros = std::all_of(own_head.begin(), own_head.begin() + static_cast<long>(got),
                                           [](unsigned char b) { return b == 0; });
            if (!zeros && (got < size || std::memcmp(own_head.data(), head, size) != 0))
                scan.head_mismatch.push_back(y);
        }
        const StoredLineMeasure m =
            DecodeAndMeasureLine(reader.Bytes(), reader.Bytes() + stored, h.start.depth, indices.data(), width);
        scan.lines_decoded++;
        if (scan.lines_decoded == 1) first_pixels = m.pixels;
        else if (m.pixels != first_pixels) scan.pixels_alike = false;
        if (m.pixels < static_cast<uint64_t>(width)) {
            scan.fewer_pixels.push_back(y);
            // The flag is needed because fewest_pixels starts at 0, and a minimum taken against
            // that would stay 0.
            scan.fewest_pixels = first_fewer ? m.pixels : std::min(scan.fewest_pixels, m.pixels);
            first_fewer = false;
        } else if (m.pixels > static_cast<uint64_t>(width)) {
            scan.more_pixels.push_back(y);
            scan.most_pixels = first_more ? m.pixels : std::max(scan.most_pixels, m.pixels);
            first_more = false;
        }
        // Row 0 should hold number 1: a stored 3 gives shift 2, a stored 0 gives -1.
        const int64_t shift = static_cast<int64_t>(m.line_number) - (static_cast<int64_t>(y) + 1);
        if (scan.lines_decoded == 1) scan.number_shift = shift;
        else if (shift != scan.number_shift) scan.numbers_shifted_alike = false;
        if (m.line_number != static_cast<uint64_t>(y) + 1) {
            scan.wrong_number.push_back(y);
            if (m.line_number == static_cast<uint64_t>(y)) scan.numbered_from_zero++;
        }
        // Without the closing zero there is no line end to count from.
        if (y == lines - 1 && m.terminated) scan.trailing_bytes = stored - m.bytes_used;

        // Every decoded line adds exactly width pixels, however many it stored.
        for (int x = 0; x < width; x++) scan.used[indices[static_cast<size_t>(x)]]++;
        if (y == 0 || y == lines - 1) {
            for (int x = 0; x < width; x++) scan.edge[indices[static_cast<size_t>(x)]]++;
        } else {
            scan.edge[indices[0]]++;
            // A raster one pixel wide would otherwise count the same pixel twice.
            if (width > 1) scan.edge[indices[static_cast<size_t>(width) - 1]]++;
        }
        if (scan.polygon_measured) {
            RowCrossings(polygon, y, &crossings);
            CountOutside(indices.data(), width, crossings, &scan);
        }
    }
    return scan;
}
