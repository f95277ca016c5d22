// What a check has read of one chart, for the checks of each part.
#pragma once

#include <vector>

#include <wx/string.h>

#include "check/georef_probe.h"
#include "check/header_scan.h"
#include "check/raster_scan.h"

struct ChartEvidence {
    wxString path;
    HeaderScan header;
    bool georef_probed = false;
    GeorefProbe georef;
    // The coverage polygon ("PLY" as given) in chart pixels; empty when the
    // chart cannot be placed.
    std::vector<PixelPoint> polygon;
    bool raster_scanned = false;
    RasterScan raster;

    // The header lines of tag, in file order.
    std::vector<const HeaderLine*> LinesOf(const char* tag) const;
    // The line of the n-th record of tag (from 0), or null.
    const HeaderLine* NthLine(const char* tag, size_t n) const;
};

class FindingList;

void CheckHeader(const ChartEvidence& evidence, FindingList& findings);
void CheckGeoreference(const ChartEvidence& evidence, FindingList& findings);
void CheckCoverage(const ChartEvidence& evidence, FindingList& findings);
void CheckRaster(const ChartEvidence& evidence, FindingList& findings);
void CheckPalettes(const ChartEvidence& evidence, FindingList& findings);

// Whether a keyed record's line names key (tokens split at "/,=" as the
// parser splits them).
bool LineHasKey(const std::string& line, const char* key);
