// A chart's georeference: the header's records (projection, polynomials,
// datum records), the fit made from the reference points, the resolution,
// the datum offsets in use and the conversions between positions, chart
// pixels and view pixels.
#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "georef/georef_fit.h"
#include "georef/georef_records.h"
#include "georef/reference_point.h"
#include "tolvar_plugin.h"

// What setting up the georeference leaves for the chart's attributes.
struct GeorefSetupReport {
    wxString extra_info;        // a warning for the chart's extra information, or empty
    double error_factor = 0;    // set once the accuracy check ran
    bool checked = false;       // the accuracy check ran on checked_view
    PlugIn_ViewPort checked_view;
};

// Degrees added to a WGS 84 position before it is converted to chart
// pixels (and taken off what is converted back).
struct DatumOffsets {
    double lat = 0;
    double lon = 0;
};

class ChartGeoreference {
public:
    // The header's polynomials while they are in force, otherwise the
    // internal solution in the plane of the chart's projection.
    enum class ConversionMode { kHeaderPolynomials, kTransverseMercator, kMercator, kPolyconic };

    // The records, filled as the header is read.
    GeorefRecords& Records() { return m_records; }
    const GeorefRecords& Records() const { return m_records; }
    // After the header: the projection named, the polynomials used when
    // both pixel-to-position records came, and the projection's reference
    // latitude or longitude.
    void FinishHeader(int projection);

    ConversionMode Mode() const;
    bool UsesHeaderPolynomials() const { return m_have_pw_polynomials; }
    double ReferenceLatitude() const { return m_proj_ref_lat; }
    double ReferenceLongitude() const { return m_proj_ref_lon; }
    double PixelsPerMetre() const { return m_chart_ppm; }
    bool Crosses180() const { return m_crosses_180; }
    const GeorefFit& Fit() const { return m_georef_fit; }

    // The datum, as an index of the datum table (−1: unknown, the header's
    // "DTM" shift applies).
    void SetDatumIndex(int index) { m_datum_index = index; }
    int DatumIndex() const { return m_datum_index; }
    // Offsets added to a position before it is converted.
    double LatOffset() const { return m_lat_offset; }
    double LonOffset() const { return m_lon_offset; }
    // The datum shift at the view's centre.
    void SetOffsetsFor(const PlugIn_ViewPort& vp);
    // The offsets a view centred at (lat, lon) sets up; changes nothing.
    DatumOffsets OffsetsAt(double lat, double lon) const;
    // The header's "DTM" shift.
    void UseHeaderOffsets();

    // Conversions; source_origin is the top left chart pixel of the view's
    // source rectangle.
    void ToChartPixel(double lat, double lon, double& pixx, double& pixy) const;
    void ToViewPixel(double lat, double lon, const PlugIn_ViewPort& vp, wxPoint source_origin, int* vx,
                     int* vy) const;
    void ToPosition(const PlugIn_ViewPort& vp, wxPoint source_origin, int vx, int vy, double* lat,
                    double* lon) const;
    // Conversions for the programs, which depend on no view: a position to
    // its chart pixel, with the offsets of a view centred there, and the
    // exact inverse of that. Chart pixels are fractional, whole numbers at
    // pixel centres. Transverse Mercator projects in double precision here
    // (the view's conversions take single precision). False where the chart
    // has no georeference of its own, or the inverse finds no pixel.
    bool ExactChartPixel(double lat, double lon, double* x, double* y) const;
    bool ExactPosition(double x, double y, double* lat, double* lon) const;
    // The view conversions above for the view vp as drawing vp sets it up
    // (the offsets at its centre, its source rectangle), whatever view was
    // set up last: the same numbers ToPosition and ToViewPixel give right
    // after vp was drawn, and only reads. False for a view with no finite
    // centre or positive scale, and where no finite position comes out;
    // the outputs are then left as they were.
    bool ViewPixelPosition(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) const;
    bool PositionViewPixel(const PlugIn_ViewPort& vp, double lat, double lon, int* vx, int* vy) const;

    // The chart pixels a view shows, and their number per view pixel (kept
    // to five decimals so that nearly equal scales share one size).
    wxRect SourceRectangle(const PlugIn_ViewPort& vp, double* factor) const;

    // The fit from the reference points (longitudes across 180° are
    // rewritten past it) and the accuracy check, logging as an open does
    // for the chart at path. 0, or 2 when the chart cannot be placed.
    int Setup(std::vector<ReferencePoint>& points, const wxString& path, GeorefSetupReport& report);

    // Set-ups without a file.
    void SetPixelsPerMetre(double ppm) { m_chart_ppm = ppm; }
    void SetOffsets(double lat, double lon) { m_lat_offset = lat, m_lon_offset = lon; }
    void SetCrosses180(bool crosses) { m_crosses_180 = crosses; }
    void UseHeaderPolynomials(bool use) { m_have_pw_polynomials = use; }

private:
    // What drawing a view sets up and its conversions read.
    struct ViewSetup {
        DatumOffsets offsets;
        wxPoint source_origin;
    };
    ViewSetup SetupOf(const PlugIn_ViewPort& vp) const;
    wxRect SourceRectangle(const DatumOffsets& offsets, const PlugIn_ViewPort& vp, double* factor) const;
    void ToViewPixel(const ViewSetup& setup, double lat, double lon, const PlugIn_ViewPort& vp, int* vx,
                     int* vy) const;
    void ToPosition(const ViewSetup& setup, const PlugIn_ViewPort& vp, int vx, int vy, double* lat,
                    double* lon) const;
    double PolynomialLongitude(double lon) const;
    // Position (offsets not yet added) to chart pixel; exact_tm projects
    // Transverse Mercator in double precision.
    void ForwardPixel(const DatumOffsets& offsets, double lat, double lon, bool exact_tm, double& pixx,
                      double& pixy) const;
    // A first position for the exact inverse, from the chart's own
    // pixel-to-position maps.
    bool ApproximatePosition(double x, double y, double* lat, double* lon) const;
    void ProjectInternal(double lat, double lon, bool wrap_180, double& x, double& y) const;
    void InverseInternal(double x, double y, double& lat, double& lon) const;
    double MeasureError(const PlugIn_ViewPort& vp, std::vector<ReferencePoint>& points, float min_lat,
                        float max_lat, float min_lon, float max_lon);

    GeorefRecords m_records;
    bool m_have_pw_polynomials = false;
    double m_proj_ref_lat = 0;
    double m_proj_ref_lon = 0;
    GeorefFit m_georef_fit;
    bool m_crosses_180 = false;
    double m_chart_ppm = 0;
    int m_datum_index = 0;
    double m_lat_offset = 0;
    double m_lon_offset = 0;
};
