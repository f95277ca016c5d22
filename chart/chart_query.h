// What the programs around the plug-in may ask of a fully opened chart,
// without knowing the chart's layout: its georeference as a plain struct,
// conversions between positions and chart pixels, and between positions and
// the pixels of a view the caller names, none depending on a view set up
// before.
//
// The plug-in exports these functions with C linkage beside create_pi and
// destroy_pi; a program that loaded the plug-in with dlopen finds them with
// dlsym under the names below (ORVIK_CHART_*_SYMBOL). Each checks that the
// object is a chart of this plug-in's own class (its wx class information)
// and that it opened fully, and returns false otherwise, touching nothing.
// They only read the chart: several threads may call them at once on one
// chart, also while another thread draws it.
//
// Chart pixels: x is the column from the raster's left edge, y the row from
// its top edge, fractional, with whole numbers at pixel centres: pixel
// (0, 0) covers -0.5 <= x < 0.5, -0.5 <= y < 0.5. The reference points and
// the header's polynomials use these coordinates, and a view at one chart
// pixel per view pixel shows, at each view pixel, the chart pixel whose
// centre lies nearest.
//
// Positions are WGS 84 degrees, positive north and east. A conversion
// applies the datum offsets that drawing uses for a view centred at the
// position itself: the Molodensky shift of the chart's datum at that place,
// or the header's "DTM" shift for a datum outside the table. Position to
// pixel is the chart's own conversion, the one that places every view
// drawn; pixel to position is its exact inverse (found by Newton's method,
// to 1e-8 chart pixels). Longitudes given may lie in any turn; longitudes
// returned lie in [-180, 180].
//
// View pixels: whole pixels of a view the host's way (PlugIn_ViewPort: its
// centre clat/clon, view_scale_ppm and pix_width/pix_height are read), x to
// the right and y down from the view's top-left pixel, the view's centre at
// pixel (pix_width / 2, pix_height / 2) in whole numbers. These conversions
// are the chart's own view conversions, which its drawing of that view
// uses, with the datum offsets of the view's centre and the view's own
// source rectangle, as drawing the view sets them up; they give the same
// numbers whatever view was drawn last. They are not exact inverses of each
// other: a view pixel's position may come back one view pixel off.
//
// C++ programs include this header; the struct is plain data.
#pragma once

#include <stdint.h>

class PlugInChartBase;
struct PlugIn_ViewPort;

// Version of the struct this header describes.
#define ORVIK_CHART_QUERY_VERSION 1

// The conversion mode in force.
enum OrvikConversionMode {
    ORVIK_MODE_NONE = 0,                  // no georeference of its own: the conversions fail
    ORVIK_MODE_HEADER_POLYNOMIALS = 1,    // the header's WPX/WPY (and PWX/PWY) polynomials
    ORVIK_MODE_TRANSVERSE_MERCATOR = 2,   // internal affine fit in a Transverse Mercator plane
    ORVIK_MODE_MERCATOR = 3,              // internal affine fit in a Mercator plane
    ORVIK_MODE_POLYCONIC = 4,             // internal affine fit in a Polyconic plane
};

// One "REF" record as the chart uses it (longitudes of a chart across 180°
// rewritten past 180, as the chart holds them).
struct OrvikReferencePoint {
    double x;    // chart pixel
    double y;
    double lat;  // degrees, the chart's own datum
    double lon;
};

struct OrvikChartGeoreference {
    // In: sizeof(OrvikChartGeoreference) as the caller was built with. The
    // plug-in fills only what lies within that size, so a program built
    // against an older header keeps working with a newer plug-in.
    uint32_t size;
    // Out: ORVIK_CHART_QUERY_VERSION of the plug-in.
    uint32_t version;

    int mode;                     // OrvikConversionMode
    int projection;               // host projection number: 1 Mercator, 2 Transverse Mercator, 3 Polyconic
    int projection_assumed;       // 1: the header names no projection the plug-in knows; projection is assumed
    double projection_parameter;  // "KNP/PP" as read, 0 when absent
    double reference_latitude;    // of the internal plane: Mercator's parallel of origin, degrees
    double reference_longitude;   // its meridian of origin (central meridian), degrees
    double pixels_per_metre;      // native resolution: chart pixels per metre of the projection's plane
    int crosses_180;              // the chart crosses the 180° meridian
    int size_x;                   // raster width and height, pixels
    int size_y;

    char datum_name[128];         // "KNP/GD", UTF-8 (cut to fit), "WGS84" when absent
    int datum_known;              // 1: the name (or a common alias of it) names a datum the plug-in knows
    int datum_index;              // row of the datum table whose Molodensky shift applies, -1 when the
                                  // "DTM" shift applies instead
    double dtm_lat_seconds;       // the header's "DTM" shift, seconds of arc
    double dtm_lon_seconds;

    double error_factor;          // the accuracy check's error factor
    char warning[256];            // the chart's extra information (a warning a host shows), UTF-8, or empty

    // Reference points: the caller gives room for reference_capacity points
    // at reference_points (or none); the call writes at most that many and
    // sets reference_count to the number the chart has.
    int reference_count;
    int reference_capacity;
    struct OrvikReferencePoint* reference_points;
};

extern "C" {

// Fills *out (out->size, reference_capacity and reference_points set by the
// caller). False, *out untouched, for another class, a chart not fully
// opened or a size below that of version 1.
bool orvik_chart_georeference(const PlugInChartBase* chart, struct OrvikChartGeoreference* out);

// The chart pixel of a WGS 84 position. False when the chart has no
// georeference of its own or the position is not finite.
bool orvik_chart_position_to_pixel(const PlugInChartBase* chart, double lat, double lon, double* x, double* y);

// The WGS 84 position of a chart pixel: the position whose chart pixel is
// (x, y). False when there is none to be found.
bool orvik_chart_pixel_to_position(const PlugInChartBase* chart, double x, double y, double* lat, double* lon);

// The degrees a view centred at (lat, lon) adds to a WGS 84 position before
// converting it: chart datum position = WGS 84 position + offsets.
bool orvik_chart_datum_offsets(const PlugInChartBase* chart, double lat, double lon, double* lat_offset,
                               double* lon_offset);

// The WGS 84 position shown at view pixel (x, y) of the view *vp. False,
// *lat and *lon untouched, for a view with no finite centre or no positive
// scale, and where the chart gives no finite position.
bool orvik_chart_view_pixel_to_position(const PlugInChartBase* chart, const struct PlugIn_ViewPort* vp, int x, int y,
                                        double* lat, double* lon);

// The view pixel of the view *vp at which a WGS 84 position is shown (it
// may lie outside the view; far-off positions saturate at the int range).
// False, *x and *y untouched, for such a view or a position not finite.
bool orvik_chart_position_to_view_pixel(const PlugInChartBase* chart, const struct PlugIn_ViewPort* vp, double lat,
                                        double lon, int* x, int* y);

}  // extern "C"

#define ORVIK_CHART_GEOREFERENCE_SYMBOL "orvik_chart_georeference"
#define ORVIK_CHART_POSITION_TO_PIXEL_SYMBOL "orvik_chart_position_to_pixel"
#define ORVIK_CHART_PIXEL_TO_POSITION_SYMBOL "orvik_chart_pixel_to_position"
#define ORVIK_CHART_DATUM_OFFSETS_SYMBOL "orvik_chart_datum_offsets"
#define ORVIK_CHART_VIEW_PIXEL_TO_POSITION_SYMBOL "orvik_chart_view_pixel_to_position"
#define ORVIK_CHART_POSITION_TO_VIEW_PIXEL_SYMBOL "orvik_chart_position_to_view_pixel"

typedef bool (*OrvikChartGeoreferenceFunction)(const PlugInChartBase*, struct OrvikChartGeoreference*);
typedef bool (*OrvikChartPositionToPixelFunction)(const PlugInChartBase*, double, double, double*, double*);
typedef bool (*OrvikChartPixelToPositionFunction)(const PlugInChartBase*, double, double, double*, double*);
typedef bool (*OrvikChartDatumOffsetsFunction)(const PlugInChartBase*, double, double, double*, double*);
typedef bool (*OrvikChartViewPixelToPositionFunction)(const PlugInChartBase*, const struct PlugIn_ViewPort*, int, int,
                                                      double*, double*);
typedef bool (*OrvikChartPositionToViewPixelFunction)(const PlugInChartBase*, const struct PlugIn_ViewPort*, double,
                                                      double, int*, int*);
