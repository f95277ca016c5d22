// The parsed header records of one chart, as a plain value: what the header
// text says, before any check of the open sequence.
#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "georef/chart_georeference.h"
#include "georef/reference_point.h"
#include "raster/chart_palettes.h"
#include "tolvar_plugin.h"

struct ChartHeader {
    ChartHeader() = default;
    // With the edition date given, so that none is made only to be replaced
    // (making the default date asks the time zone, which costs a look at its
    // file).
    explicit ChartHeader(const wxDateTime& edition) : edition_date(edition) {}

    // "BSB": names and raster size.
    wxString name;  // "NA"
    wxString id;    // "NU"
    int size_x = 0;  // "RA"
    int size_y = 0;
    int drawing_units = 0;  // "DU", pixels an inch; not used for drawing

    // "KNP": scale, skew, units, datums, projection. The defaults are what a
    // chart shows when its header does not say.
    int native_scale = 10000;
    double chart_skew = 0;
    wxString depth_units;
    wxString datum_name = wxS("WGS84");
    wxString soundings_datum;
    TolvarProjTypePI projection = PI_PROJECTION_MERCATOR;
    // "DX", "DY": metres a pixel across and down, 0 when not given; not used
    // for drawing.
    double dx = 0;
    double dy = 0;
    // No "PR" name the parser knows: projection is the one assumed.
    bool projection_assumed = true;

    // "CED": edition and dates.
    wxString se;
    wxString pub_date;
    wxDateTime edition_date = wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0);

    // "REF" points and "PLY" (latitude, longitude) pairs, in file order.
    std::vector<ReferencePoint> ref_points;
    std::vector<float> ply_points;

    // "RGB", "DAY", ...: one palette slot per tag.
    ChartPalettes palettes;

    // "KNP/PP", "DTM", "CPH" and the four polynomials.
    GeorefRecords records;

    // "ECR" of type 3.
    int region3_offset = 0;
    int region3_length = 0;
};
