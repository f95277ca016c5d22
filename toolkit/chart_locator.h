// A fully opened chart's georeference as the export commands use it: the
// chart's own conversions, with the datum offsets of one view centred on the
// chart (set up once, before any other thread calls a conversion), pixel to
// WGS 84 and back, where the chart lands and its reference points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tolvar_plugin.h"

class ChartOrvik;

class ChartLocator {
public:
    enum class Mode { kHeaderPolynomials, kTransverseMercator, kMercator, kNone };

    // Null with *error set when the chart is not of the plug-in's class or
    // has no georeference of its own.
    static std::unique_ptr<ChartLocator> Make(PlugInChartBase& chart, std::string* error);

    // The chart's own pixel -> WGS 84 conversion near chart pixel
    // (col, row): it returns the exact chart pixel it converted (within a
    // pixel of the one asked for; exactly it with header polynomials) and
    // the position, the longitude within a turn of the chart's centre.
    struct Sample {
        double x = 0, y = 0, lat = 0, lon = 0;
    };
    Sample PixelToLatLon(int col, int row) const;
    // The same with the datum offsets of a view centred on the pixel itself,
    // as the chart has them when it is drawn there (the view of the whole
    // chart is set up again afterwards). Not while other threads convert.
    Sample PixelToLatLonViewedThere(int col, int row);
    // The position of any chart pixel coordinate, linear between the
    // conversion's own results at pixels one apart around it.
    void PositionAt(double x, double y, double* lat, double* lon) const;
    // The chart's own WGS 84 -> chart pixel conversion. Only reads the
    // chart, so several threads may call it at once.
    void LatLonToPixel(double lat, double lon, double* x, double* y) const;

    Mode mode() const { return m_mode; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    double centre_lat() const { return m_centre_lat; }
    double centre_lon() const { return m_centre_lon; }
    // Ground metres of a chart pixel at the centre (the square root of the
    // area a pixel covers there).
    double pixel_metres() const { return m_pixel_metres; }
    // Where the raster's outer edge (half a pixel beyond the border pixels'
    // centres) lands: east may exceed 180 for a chart
    // across that meridian.
    double south() const { return m_south; }
    double west() const { return m_west; }
    double north() const { return m_north; }
    double east() const { return m_east; }
    // Pixels of the header's reference points.
    const std::vector<std::pair<double, double>>& reference_pixels() const { return m_reference_pixels; }
    // The projection parameters of the chart's plane.
    double proj_ref_lat() const;
    double proj_ref_lon() const;
    // The coverage polygon as chart pixels.
    std::vector<std::pair<double, double>> CoveragePixels() const;

    // Longitude brought within half a turn of the chart's centre.
    double NearCentre(double lon) const;

private:
    explicit ChartLocator(ChartOrvik& chart) : m_chart(chart) {}
    void SetUpViewAt(double lat, double lon);

    ChartOrvik& m_chart;
    Mode m_mode = Mode::kNone;
    PlugIn_ViewPort m_vp;
    double m_view_lat = 0, m_view_lon = 0;  // centre of the view of the whole chart
    double m_centre_px = 0, m_centre_py = 0;  // chart pixel of the view centre
    int m_width = 0, m_height = 0;
    double m_centre_lat = 0, m_centre_lon = 0, m_pixel_metres = 1;
    double m_south = 0, m_west = 0, m_north = 0, m_east = 0;
    std::vector<std::pair<double, double>> m_reference_pixels;
};
