#include "toolkit/chart_locator.h"

#include <cmath>

#include "toolkit/chart_access.h"
#include "toolkit/chart_positions.h"
#include "toolkit/chart_report.h"
#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"
#include "georef/datum_table.h"

using orvik_geodesy::LocalMetres;
using orvik_geodesy::WrapLongitude;

std::unique_ptr<ChartLocator> ChartLocator::Make(PlugInChartBase& chart, std::string* error) {
    ChartOrvik* orvik = AsOrvikChart(&chart);
    if (!orvik) {
        *error = UiUtf8("the chart is not of the plug-in's class");
        return nullptr;
    }
    std::unique_ptr<ChartLocator> l(new ChartLocator(*orvik));
    if (orvik->Georef().UsesHeaderPolynomials()) l->m_mode = Mode::kHeaderPolynomials;
    else if (chart.GetChartProjection() == PI_PROJECTION_TRANSVERSE_MERCATOR) l->m_mode = Mode::kTransverseMercator;
    else if (chart.GetChartProjection() == PI_PROJECTION_MERCATOR) l->m_mode = Mode::kMercator;
    if (l->m_mode == Mode::kNone || !chart.IsReadyToRender()) {
        *error = UiUtf8("the chart has no georeference of its own");
        return nullptr;
    }
    l->m_width = chart.GetSize_X();
    l->m_height = chart.GetSize_Y();
    for (const ReferencePoint& r : orvik->ReferencePoints()) l->m_reference_pixels.emplace_back(r.x, r.y);

    // First at the centre of the chart's extent, then at the raster's centre
    // pixel, so that the datum offsets are those of a view of the whole
    // chart.
    _ExtentPI extent;
    chart.GetChartExtent(&extent);
    double lat = (extent.SLAT + extent.NLAT) / 2, lon = (extent.WLON + extent.ELON) / 2;
    lon = WrapLongitude(lon);
    l->m_centre_lon = lon;
    for (int pass = 0; pass < 2; pass++) {
        l->SetUpViewAt(lat, lon);
        const Sample centre = l->PixelToLatLon(l->m_width / 2, l->m_height / 2);
        lat = centre.lat;
        lon = WrapLongitude(centre.lon);
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) {
            *error = UiUtf8("the chart's georeference gives no position for its centre");
            return nullptr;
        }
        l->m_centre_lon = lon;
    }
    l->m_centre_lat = lat;
    l->m_view_lat = l->m_vp.clat;
    l->m_view_lon = l->m_vp.clon;

    // The raster's outer edge, a few dozen samples a side.
    l->m_south = 1e9;
    l->m_north = -1e9;
    l->m_west = 1e9;
    l->m_east = -1e9;
    const int steps = 64;
    const double right = l->m_width - 0.5, bottom = l->m_height - 0.5;
    for (int i = 0; i <= steps; i++) {
        const double c = -0.5 + l->m_width * i / static_cast<double>(steps);
        const double r = -0.5 + l->m_height * i / static_cast<double>(steps);
        const double border[4][2] = {{c, -0.5}, {c, bottom}, {-0.5, r}, {right, r}};
        for (const auto& p : border) {
            double plat = 0, plon = 0;
            l->PositionAt(p[0], p[1], &plat, &plon);
            l->m_south = std::min(l->m_south, plat);
            l->m_north = std::max(l->m_north, plat);
            l->m_west = std::min(l->m_west, plon);
            l->m_east = std::max(l->m_east, plon);
        }
    }
    if (l->m_west < -180) {
        l->m_west += 360;
        l->m_east += 360;
    }
    // The area one pixel covers at the centre, from a 100-pixel step each way.
    const int cx = l->m_width / 2, cy = l->m_height / 2, d = std::max(1, std::min(100, l->m_width / 4));
    const Sample o = l->PixelToLatLon(cx, cy), ex = l->PixelToLatLon(cx + d, cy), ey = l->PixelToLatLon(cx, cy + d);
    double ax = 0, ay = 0, bx = 0, by = 0;
    LocalMetres(o.lat, ex.lat - o.lat, ex.lon - o.lon, &ax, &ay);
    LocalMetres(o.lat, ey.lat - o.lat, ey.lon - o.lon, &bx, &by);
    const double dx = ex.x - o.x, dy = ey.y - o.y;
    l->m_pixel_metres = std::sqrt(std::fabs(ax * by - ay * bx) / std::fabs(dx * dy));
    if (!std::isfinite(l->m_pixel_metres) || l->m_pixel_metres <= 0) {
        *error = UiUtf8("the chart's georeference gives no resolution at its centre");
        return nullptr;
    }
    return l;
}

void ChartLocator::SetUpViewAt(double lat, double lon) {
    // The host's way to have the view set up: datum offsets and source
    // rectangle for this centre, at the chart's native resolution.
    m_vp = NativeViewAt(m_chart, lat, lon);
    m_chart.latlong_to_chartpix(lat, lon, m_centre_px, m_centre_py);
}

ChartLocator::Sample ChartLocator::PixelToLatLon(int col, int row) const {
    Sample s;
    int vx = 0, vy = 0;
    if (m_mode == Mode::kHeaderPolynomials) {
        // One view pixel is one chart pixel, counted from the source
        // rectangle's corner.
        vx = col - m_chart.View().SourceRect().x;
        vy = row - m_chart.View().SourceRect().y;
        s.x = col;
        s.y = row;
    } else {
        // The internal solution counts view pixels from the view centre's
        // own chart pixel.
        const double fx = std::floor(m_centre_px), fy = std::floor(m_centre_py);
        const int half_width = m_vp.pix_width / 2, half_height = m_vp.pix_height / 2;
        vx = col - static_cast<int>(fx) + half_width;
        vy = row - static_cast<int>(fy) + half_height;
        s.x = m_centre_px + (vx - half_width);
        s.y = m_centre_py + (vy - half_height);
    }
    m_chart.viewpix_to_latlong(m_vp, vx, vy, &s.lat, &s.lon);
    s.lon = NearCentre(s.lon);
    return s;
}

ChartLocator::Sample ChartLocator::PixelToLatLonViewedThere(int col, int row) {
    const Sample first = PixelToLatLon(col, row);
    SetUpViewAt(first.lat, WrapLongitude(first.lon));
    const Sample there = PixelToLatLon(col, row);
    SetUpViewAt(m_view_lat, m_view_lon);
    return there;
}

void ChartLocator::PositionAt(double x, double y, double* lat, double* lon) const {
    const int col = static_cast<int>(std::floor(x)), row = static_cast<int>(std::floor(y));
    const Sample o = PixelToLatLon(col, row);
    // The samples may sit up to a pixel beyond the one asked for; step
    // toward the point.
    const int sx = x >= o.x ? 1 : -1, sy = y >= o.y ? 1 : -1;
    const Sample a = PixelToLatLon(col + sx, row), b = PixelToLatLon(col, row + sy);
    const double fx = (x - o.x) / (a.x - o.x), fy = (y - o.y) / (b.y - o.y);
    *lat = o.lat + fx * (a.lat - o.lat) + fy * (b.lat - o.lat);
    *lon = o.lon + fx * (a.lon - o.lon) + fy * (b.lon - o.lon);
}

void ChartLocator::LatLonToPixel(double lat, double lon, double* x, double* y) const {
    *x = NAN;
    *y = NAN;
    m_chart.latlong_to_chartpix(lat, NearCentre(lon), *x, *y);
}

double ChartLocator::NearCentre(double lon) const { return orvik_geodesy::LongitudeNear(lon, m_centre_lon); }

double ChartLocator::proj_ref_lat() const { return m_chart.Georef().ReferenceLatitude(); }
double ChartLocator::proj_ref_lon() const { return m_chart.Georef().ReferenceLongitude(); }

std::vector<std::pair<double, double>> ChartLocator::CoveragePixels() const {
    std::vector<std::pair<double, double>> out;
    if (m_chart.GetCOVREntries() < 1) return out;
    const int n = m_chart.GetCOVRTablenPoints(0);
    const float* p = m_chart.GetCOVRTableHead(0);
    if (!p || n < 3) return out;
    // The plug-in moves the polygon by the header's datum shift record but
    // leaves it in the chart's datum when that datum is in the table, while
    // its conversions shift the raster from that datum: the same offsets
    // bring the polygon back onto the raster.
    const ChartGeoreference& georef = m_chart.Georef();
    const bool table_datum = georef.DatumIndex() >= 0 && georef.DatumIndex() != kWgs84DatumIndex;
    const double lat_shift = table_datum ? georef.LatOffset() : 0, lon_shift = table_datum ? georef.LonOffset() : 0;
    for (int i = 0; i < n; i++) {
        double x = 0, y = 0;
        LatLonToPixel(p[2 * i] - lat_shift, p[2 * i + 1] - lon_shift, &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y)) return {};
        out.emplace_back(x, y);
    }
    return out;
}
