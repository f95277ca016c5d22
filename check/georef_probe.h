// The chart's georeference set up as a full open sets it up (the same
// ChartGeoreference, records, datum look-up and accuracy check), with what
// a check measures against it.
#pragma once

#include <vector>

#include <wx/string.h>

#include "chart/chart_header.h"
#include "georef/chart_datum.h"
#include "georef/chart_georeference.h"

struct GeorefProbe {
    bool placed = false;            // the set-up placed the chart
    ChartGeoreference geo;          // offsets 0: conversions in the chart's own datum
    std::vector<ReferencePoint> points;  // after the set-up (longitudes past 180 where it crosses)
    GeorefSetupReport report;
    bool header_polynomials = false;     // PWX and PWY were given
    bool polynomials_dropped = false;    // the accuracy check fell back to the internal fit
    DatumChoice datum;                   // as the chart's open chooses it
    int datum_index = -1;                // its row: -1, the "DTM" shift
    // Ground metres a chart pixel, between the two reference points farthest
    // apart on the raster; 0 when there are no such two.
    double metres_per_pixel = 0;
    int farthest_a = 0, farthest_b = 0;
};

GeorefProbe ProbeGeoreference(const ChartHeader& header, const wxString& path);

// Geodesic distance on WGS 84, metres.
double GeodesicDistance(double lat1, double lon1, double lat2, double lon2);
