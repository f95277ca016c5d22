// Checks of the raster: the bytes after the header, the line index, every
// line as it decodes, and the type-3 region.
#include <map>

#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "check/finding_list.h"
#include "raster/raster_limits.h"

namespace {

// A finding of the lines named, "N lines ...: 3-7, 12": the texts take the
// count first and the lines' ranges last, args between.
template <class... Args>
void AddLines(FindingList& out, const char* code, const LineList& lines, const char* singular, const char* plural,
              const Args&... args) {
    // An empty list gives no finding, which also keeps front() valid below.
    if (lines.empty()) return;
    // The size is passed twice: first to choose between singular and plural, then to fill the
    // first {}. The order of args must match the placeholders between count and ranges.
    Finding& f = out.Add(code, CheckPlural(singular, plural, lines.size(), lines.size(), args..., LineRanges(lines)));
    f.raster_line = lines.front();
}

}  // namespace

// Goes from the header's end towards the single lines and returns at the first condition that
// leaves the later ones nothing sound to judge. Once the index has been read, the remaining checks
// add their findings side by side.
void CheckRaster(const ChartEvidence& e, FindingList& out) {
    const HeaderScan& h = e.header;
    // The bytes in h.start are only read after the end-of-header byte, so without it they hold no
    // values to judge.
    if (!h.ended) return;
    if (!h.start.terminator_ok) {
        out.Add("terminator-bad", CheckText("the header text is not followed by 1A 00 or 1A 0D 0A 1A 00: the chart "
                                            "does not open"));
        return;
    }
    if (h.start.depth < 1 || h.start.depth > 7) {
        out.Add("depth-bad", CheckFormat("the colour bit depth is {}: the chart does not open", h.start.depth));
        return;
    }
    const ChartHeader& header = h.header;
    // The limit itself is allowed; one dimension above it is enough to stop here.
    if (header.size_x > kMaxChartDimension || header.size_y > kMaxChartDimension) {
        out.Add("size-limit", CheckFormat("the raster of {} x {} pixels is larger than the plug-in opens",
                                          header.size_x, header.size_y));
        return;
    }
    // An unscanned raster has index_read at its default of false, which would otherwise be
    // reported below as a file too short for its index.
    if (!e.raster_scanned) return;
    const RasterScan& r = e.raster;
    // The scan does not parse a region that does not fit, so region_fits decides which of the two
    // texts applies.
    if (r.region3 && (!r.region_fits || !r.region_parsed)) {
        out.Add("region3-corrupt",
                r.region_fits ? CheckText("the type-3 region's head bytes do not fit it or a line's buffer: the chart "
                                          "does not open")
                              : CheckFormat("the type-3 region of {} bytes at {} lies outside the file or cannot hold "
                                            "{} line offsets: the chart does not open",
                                            header.region3_length, header.region3_offset, header.size_y));
        return;
    }
    // Without an index no line was decoded, and the per-line lists have nothing to say.
    if (!r.index_read) {
        out.Add("index-past-end", CheckFormat("the file of {} bytes cannot hold a line index of {} lines",
                                              r.file_length, header.size_y));
        return;
    }
    // An unusual length alone does not stop the checks. For 1000 lines the usual length is 12 *
    // 1000 + 8 = 12008 bytes; the widening to long long keeps the product from overflowing int.
    if (r.region3 && !r.region_conventional)
        out.Add("region3-mismatch", CheckFormat("the type-3 region holds {} bytes where {} lines take {}",
                                                header.region3_length, header.size_y,
                                                12 * static_cast<long long>(header.size_y) + 8));
    AddLines(out, "region3-mismatch", r.head_mismatch,
             UI_PLURAL("{} line whose own first bytes differ from its head bytes in the type-3 region (the head "
                       "bytes are used): {}",
                       "{} lines whose own first bytes differ from their head bytes in the type-3 region (the head "
                       "bytes are used): {}"));

    // The layout tests are independent, so one line can appear in several findings: with a file of
    // 850 bytes, a line from 900 to 800 both ends before it starts and reaches past the end.
    AddLines(out, "index-order", r.out_of_order,
             UI_PLURAL("{} line ends before it starts: {}", "{} lines end before they start: {}"));
    AddLines(out, "index-past-end", r.past_end,
             UI_PLURAL("{} line reaches past the end of the file: {}", "{} lines reach past the end of the file: {}"));
    AddLines(out, "index-in-header", r.in_header,
             UI_PLURAL("{} line starts inside the header: {}", "{} lines start inside the header: {}"));
    // The byte limit fills the second placeholder, between the count and the ranges. The raster's
    // last line is never in this list, because the scan leaves it out of the length test.
    AddLines(out, "line-too-long", r.too_long,
             UI_PLURAL("{} line holds more than {} bytes, 4 a pixel: the chart does not open: {}",
                       "{} lines hold more than {} bytes, 4 a pixel: the chart does not open: {}"),
             4 * static_cast<long long>(header.size_x));
    AddLines(out, "line-unreadable", r.unreadable,
             UI_PLURAL("{} line cannot be read: {}", "{} lines cannot be read: {}"));

    // Every line decoding to one other width, or numbered as lines further
    // on, is the header's size, not the lines, being wrong.
    const bool one_side = r.fewer_pixels.empty() != r.more_pixels.empty();
    // With a header width of 1000 and 800 decoded lines of 1010 pixels each, more_pixels holds all
    // 800 and one finding replaces 800 line faults. A single line of 1009 clears pixels_alike, and
    // the lines are reported instead.
    const bool width_wrong = r.lines_decoded > 0 && one_side && r.pixels_alike &&
                             (r.fewer_pixels.size() + r.more_pixels.size()) == static_cast<size_t>(r.lines_decoded);
    if (width_wrong) {
        // All lines are alike here, so the extreme of the side that has lines is the width of
        // every one; the other side's extreme is still 0.
        const uint64_t width = r.fewer_pixels.empty() ? r.most_pixels : r.fewest_pixels;
        out.Add("size-mismatch",
                CheckFormat("BSB/RA gives the width {}, but every line holds {} pixels", header.size_x, width));
    } else {
        // Short and long lines can both occur in one raster, so each kind gets its own finding.
        if (!r.fewer_pixels.empty())
            out.Add("line-pixels",
                    CheckPlural("{} line holds fewer pixels than the width {} (the fewest {}), the rest drawn in "
                                "index 0: {}",
                                "{} lines hold fewer pixels than the width {} (the fewest {}), the rest drawn in "
                                "index 0: {}",
                                r.fewer_pixels.size(), r.fewer_pixels.size(), header.size_x, r.fewest_pixels,
                                LineRanges(r.fewer_pixels)))
                .raster_line = r.fewer_pixels.front();
        if (!r.more_pixels.empty())
            out.Add("line-pixels",
                    CheckPlural("{} line holds more pixels than the width {} (the most {}), cut at the width: {}",
                                "{} lines hold more pixels than the width {} (the most {}), cut at the width: {}",
                                r.more_pixels.size(), r.more_pixels.size(), header.size_x, r.most_pixels,
                                LineRanges(r.more_pixels)))
                .raster_line = r.more_pixels.front();
    }
    const bool height_wrong = !r.wrong_number.empty() && r.numbers_shifted_alike &&
                              r.wrong_number.size() == static_cast<size_t>(r.lines_decoded) &&
                              r.number_shift != -1;
    if (height_wrong)
        out.Add("size-mismatch",
                CheckFormat("BSB/RA gives the height {}, but line 0 holds the number of line {}: the line index "
                            "was read for the wrong number of lines",
                            header.size_y, r.number_shift));
    if (!r.wrong_number.empty() && !height_wrong) {
        // When every decoded line carries its zero-based number, one general sentence replaces the
        // list of ranges; if only some do, they are listed like other wrong numbers.
        const bool from_zero = r.numbered_from_zero == r.lines_decoded;
        Finding& f = out.Add("line-number", from_zero
                                                ? CheckText("the lines are numbered from 0, not 1")
                                                : CheckPlural("{} line holds another line's number: {}",
                                                              "{} lines hold another line's number: {}",
                                                              r.wrong_number.size(), r.wrong_number.size(),
                                                              LineRanges(r.wrong_number)));
        f.raster_line = r.wrong_number.front();
    }
    // The count is taken only when the last line was read and properly closed, so 0 can also mean
    // that it was not measured. The finding is pinned to that last line.
    if (r.trailing_bytes > 0) {
        out.Add("trailing-bytes", CheckPlural("{} byte follows the end of the last line",
                                              "{} bytes follow the end of the last line", r.trailing_bytes,
                                              r.trailing_bytes))
            .raster_line = header.size_y - 1;
    }
}
