/*
 * Gathers what one chart file shows into a ChartEvidence, then lets the part checks judge it. Each
 * reading step feeds the next: the header gives the reference points, the probe places the
 * coverage polygon on the raster, and the raster scan takes that polygon. The part checks get the
 * evidence as const and append to one FindingList, so the order of their calls is the order of the
 * findings.
 */
#include "check/chart_check.h"

#include <chrono>
#include <cmath>

#include <wx/log.h>

#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "check/finding_list.h"
#include "raster/raster_limits.h"

int ChartCheck::Count(Severity severity) const {
    int n = 0;
    for (const Finding& f : findings) n += f.severity == severity;
    return n;
}

std::vector<const HeaderLine*> ChartEvidence::LinesOf(const char* tag) const {
    std::vector<const HeaderLine*> out;
    for (const HeaderLine& l : header.lines)
        if (l.text.compare(0, 3, tag) == 0 && l.text.size() >= 3) out.push_back(&l);
    return out;
}

// Counts n down at each match, so n = 2 returns the third line of the tag. The pointer leads into
// header.lines and holds only while that list is unchanged.
const HeaderLine* ChartEvidence::NthLine(const char* tag, size_t n) const {
    for (const HeaderLine& l : header.lines) {
        if (l.text.size() >= 3 && l.text.compare(0, 3, tag) == 0) {
            if (n == 0) return &l;
            n--;
        }
    }
    return nullptr;
}

namespace {

// The coverage polygon on the raster, through the chart's own conversion
// in its own datum (the points are in that datum, as the reference points).
std::vector<PixelPoint> PolygonOnRaster(const ChartEvidence& e) {
    std::vector<PixelPoint> polygon;
    const GeorefProbe& g = e.georef;
    if (!g.placed) return polygon;
    const std::vector<float>& ply = e.header.header.ply_points;
    // Values come in pairs, latitude first; a lone value at the end is passed over, so 7 values
    // give 3 points.
    for (size_t i = 0; i + 1 < ply.size(); i += 2) {
        PixelPoint p;
        g.geo.ToChartPixel(ply[i], ply[i + 1], p.x, p.y);
        // One point without a finite pixel drops the whole polygon, since CheckShape matches it to
        // the PLY points by count and index.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        polygon.push_back(p);
    }
    return polygon;
}

bool RasterReadable(const HeaderScan& h) {
    const ChartHeader& header = h.header;
    return h.ended && h.start.terminator_ok && h.start.depth >= 1 && h.start.depth <= 7 && header.size_x > 0 &&
           header.size_y > 0 && header.size_x <= kMaxChartDimension && header.size_y <= kMaxChartDimension;
}

}  // namespace

ChartCheck CheckChart(const wxString& path, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    // The parts log as an open does; a check says what it finds itself.
    wxLogNull quiet;
    ChartCheck result;
    result.file = file;
    FindingList findings;
    ChartEvidence e;
    e.path = path;
    e.header = ScanHeader(path);
    if (!e.header.opened) {
        findings.Add("file-unreadable", CheckText("the file cannot be opened"));
    } else {
        const ChartHeader& h = e.header.header;
        result.width = h.size_x;
        result.height = h.size_y;
        // With fewer than two points the probe is skipped: the polygon stays empty and
        // error_factor stays -1.
        if (h.ref_points.size() >= 2) {
            e.georef = ProbeGeoreference(h, path);
            e.georef_probed = true;
            e.polygon = PolygonOnRaster(e);
            if (e.georef.report.checked) result.error_factor = e.georef.report.error_factor;
        }
        if (RasterReadable(e.header)) {
            e.raster = ScanRaster(path, e.header, e.polygon);
            e.raster_scanned = true;
            result.lines_decoded = e.raster.lines_decoded;
        }
        CheckHeader(e, findings);
        CheckGeoreference(e, findings);
        CheckCoverage(e, findings);
        CheckRaster(e, findings);
        CheckPalettes(e, findings);
    }
    result.findings = findings.Take();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}
