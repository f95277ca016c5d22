// A fully opened chart's georeference as the export commands use it, asked
// of the plug-in through its chart query (chart/chart_query.h), not by the
// chart's layout: fractional chart pixels (whole numbers at pixel centres)
// to WGS 84 and back, each conversion with the datum offsets of a view
// centred at the position itself (as drawing there uses them), so that no
// conversion depends on a view set up before. Also where the chart lands,
// its resolution, its reference points and its coverage in chart pixels.
// Every conversion only reads the chart: several threads may convert at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/plugin_loader.h"
#include "tolvar_plugin.h"

class ChartLocator {
public:
    enum class Mode { kHeaderPolynomials, kTransverseMercator, kMercator, kPolyconic };

    // Null with *error set when the chart is not of the plug-in's class, the
    // plug-in has no chart query, or the chart has no georeference of its own.
    static std::unique_ptr<ChartLocator> Make(PlugInChartBase& chart, const ChartQuery& query, std::string* error);

    struct Sample {
        double x = 0, y = 0, lat = 0, lon = 0;
    };
    // The chart's own pixel -> WGS 84 conversion at chart pixel (x, y), the
    // exact inverse of its forward conversion; the longitude within a turn
    // of the chart's centre. NaN where there is none.
    Sample PixelToLatLon(double x, double y) const;
    // The chart's own WGS 84 -> chart pixel conversion.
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
    // centres) lands: east may exceed 180 for a chart across that meridian.
    double south() const { return m_south; }
    double west() const { return m_west; }
    double north() const { return m_north; }
    double east() const { return m_east; }
    // Pixels of the header's reference points.
    const std::vector<std::pair<double, double>>& reference_pixels() const { return m_reference_pixels; }
    // The projection parameters of the chart's plane.
    double proj_ref_lat() const { return m_proj_ref_lat; }
    double proj_ref_lon() const { return m_proj_ref_lon; }
    // The coverage polygon as chart pixels.
    std::vector<std::pair<double, double>> CoveragePixels() const;
    // The warning the chart gives a host about itself (its accuracy is
    // poor, its projection assumed), UTF-8; empty when none.
    const std::string& warning() const { return m_warning; }

    // Longitude brought within half a turn of the chart's centre.
    double NearCentre(double lon) const;

private:
    ChartLocator(PlugInChartBase& chart, const ChartQuery& query) : m_chart(chart), m_query(query) {}

    PlugInChartBase& m_chart;
    ChartQuery m_query;
    Mode m_mode = Mode::kMercator;
    int m_width = 0, m_height = 0;
    int m_datum_index = -1;
    double m_proj_ref_lat = 0, m_proj_ref_lon = 0;
    double m_centre_lat = 0, m_centre_lon = 0, m_pixel_metres = 1;
    double m_south = 0, m_west = 0, m_north = 0, m_east = 0;
    std::vector<std::pair<double, double>> m_reference_pixels;
    std::string m_warning;
};
