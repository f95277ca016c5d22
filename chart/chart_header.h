// The parsed header records of one chart, as a plain value: what the header
// text says, before any check of the open sequence. The one place a parsed
// header lives: the open sequence hands its parts what they need of it, and
// the programs read headers into it (through the header library, which needs
// wx's base part only).
#pragma once

#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "georef/georef_records.h"
#include "georef/reference_point.h"
#include "raster/chart_palettes.h"
#include "tolvar_plugin_enums.h"

// One logical line of the header with the physical line it starts on.
struct HeaderRecordLine {
    int number = 0;    // from 1, counted as an editor shows lines (LF, CR LF, a lone CR)
    std::string text;  // the logical line's bytes as the parser got them
    std::string Tag() const { return text.substr(0, 3); }
};

// A "REF" record's numbers as written, in double precision with its own
// index, for reports of the header (the chart uses ReferencePoint).
struct ReferenceRecord {
    int index = 0;
    double x = 0, y = 0, lat = 0, lon = 0;
};

// A "PLY" record's position as written, in double precision.
struct CoverageRecord {
    int index = 0;
    double lat = 0, lon = 0;
};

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
    bool has_dx = false;
    bool has_dy = false;

    // "CED": edition and dates.
    wxString se;
    wxString pub_date;
    wxDateTime edition_date = wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0);

    // "REF" points and "PLY" (latitude, longitude) pairs, in file order, as
    // the chart uses them.
    std::vector<ReferencePoint> ref_points;
    std::vector<float> ply_points;
    // The same records as written, for reports: a field is read as a
    // decimal number at its start (blanks before it allowed, what follows it
    // in the field ignored); a record joins only when every field it needs
    // (REF: index, x, y, latitude, longitude; PLY: latitude, longitude) is a
    // finite number.
    std::vector<ReferenceRecord> reference_records;
    std::vector<CoverageRecord> coverage_records;

    // "RGB", "DAY", ...: one palette slot per tag.
    ChartPalettes palettes;
    // Records of each palette tag, in kPaletteTags order (each record adds
    // one entry to its palette, whatever its index).
    int palette_records[kPaletteSlotCount] = {};

    // "KNP/PP", "DTM", "CPH" and the four polynomials.
    GeorefRecords records;

    // "ECR" of type 3.
    int region3_offset = 0;
    int region3_length = 0;

    // Every logical line with its physical line number, when the header was
    // read through a LineCountingSource (ReadNumberedHeaderRecords); empty
    // otherwise, as for a chart's own open.
    std::vector<HeaderRecordLine> lines;
};
