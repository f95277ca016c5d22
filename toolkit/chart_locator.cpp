/*
 * Builds a converter between chart pixels and WGS 84 out of the plug-in's query functions. Make
 * copies the georeference, fixes the centre, then samples the raster's edge and its resolution
 * through the same PixelToLatLon that callers use later. The centre must come first, because
 * longitudes are unwrapped around it. The locator keeps a reference to the chart, so the chart
 * must outlive it.
 */
#include "toolkit/chart_locator.h"

#include <cmath>
#include <cstring>

#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"

using orvik_geodesy::LocalMetres;
using orvik_geodesy::WrapLongitude;

// Each failure sets *error and returns null. The object is held by a unique_ptr from the moment it
// exists, so a return halfway through frees the partly filled locator.
std::unique_ptr<ChartLocator> ChartLocator::Make(PlugInChartBase& chart, const ChartQuery& query, std::string* error) {
    if (!query.complete()) {
        *error = UiUtf8("the plug-in answers no questions about its charts' georeference");
        return nullptr;
    }
    // The reference points come in a second call, with room for them.
    OrvikChartGeoreference g = {};
    g.size = sizeof g;
    if (!query.georeference(&chart, &g)) {
        *error = UiUtf8("the chart is not of the plug-in's class");
        return nullptr;
    }
    // The first call had no room for points and served to learn their number; a negative count is
    // taken as none.
    std::vector<OrvikReferencePoint> references(static_cast<size_t>(std::max(g.reference_count, 0)));
    g.reference_capacity = static_cast<int>(references.size());
    g.reference_points = references.data();
    query.georeference(&chart, &g);

    std::unique_ptr<ChartLocator> l(new ChartLocator(chart, query));
    switch (g.mode) {
        case ORVIK_MODE_HEADER_POLYNOMIALS: l->m_mode = Mode::kHeaderPolynomials; break;
        case ORVIK_MODE_TRANSVERSE_MERCATOR: l->m_mode = Mode::kTransverseMercator; break;
        case ORVIK_MODE_MERCATOR: l->m_mode = Mode::kMercator; break;
        case ORVIK_MODE_POLYCONIC: l->m_mode = Mode::kPolyconic; break;
        default:
            *error = UiUtf8("the chart has no georeference of its own");
            return nullptr;
    }
    l->m_width = g.size_x;
    l->m_height = g.size_y;
    l->m_datum_index = g.datum_index;
    l->m_proj_ref_lat = g.reference_latitude;
    l->m_proj_ref_lon = g.reference_longitude;
    // The length is bounded by the array, so a warning that fills it without a closing zero byte
    // is still read within bounds.
    l->m_warning = std::string(g.warning, strnlen(g.warning, sizeof g.warning));
    // The second call may have written another count, so the smaller of count and capacity keeps
    // the loop inside the vector.
    for (int i = 0; i < std::min(g.reference_count, g.reference_capacity); i++)
        l->m_reference_pixels.emplace_back(references[static_cast<size_t>(i)].x, references[static_cast<size_t>(i)].y);

    // The raster's centre pixel, the centre of every longitude below.
    {
        // The call's result is not looked at; values left at NaN by a call that writes nothing are
        // caught by the check below.
        double lat = NAN, lon = NAN;
        query.pixel_to_position(&chart, l->m_width / 2, l->m_height / 2, &lat, &lon);
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) {
            *error = UiUtf8("the chart's georeference gives no position for its centre");
            return nullptr;
        }
        l->m_centre_lat = lat;
        // NearCentre reads this, so it must be set before the first PixelToLatLon call.
        l->m_centre_lon = WrapLongitude(lon);
    }

    // The raster's outer edge, a few dozen samples a side.
    l->m_south = 1e9;
    l->m_north = -1e9;
    l->m_west = 1e9;
    l->m_east = -1e9;
    const int steps = 64;
    const double right = l->m_width - 0.5, bottom = l->m_height - 0.5;
    for (int i = 0; i <= steps; i++) {
        // Runs from the outer edge of the first pixel to that of the last: for a width of 1000, i
        // = 0 gives -0.5, i = 32 gives 499.5 and i = 64 gives 999.5, which equals right.
        const double c = -0.5 + l->m_width * i / static_cast<double>(steps);
        const double r = -0.5 + l->m_height * i / static_cast<double>(steps);
        const double border[4][2] = {{c, -0.5}, {c, bottom}, {-0.5, r}, {right, r}};
        for (const auto& p : border) {
            const Sample s = l->PixelToLatLon(p[0], p[1]);
            // A sample without a position is left out, so one gap in the edge does not spoil the
            // extent.
            if (!std::isfinite(s.lat) || !std::isfinite(s.lon)) continue;
            l->m_south = std::min(l->m_south, s.lat);
            l->m_north = std::max(l->m_north, s.lat);
            l->m_west = std::min(l->m_west, s.lon);
            l->m_east = std::max(l->m_east, s.lon);
        }
    }
    // Longitudes lie around the centre, so a chart centred at -179.5 and two degrees wide gives
    // -180.5 to -178.5. Both ends move together to 179.5 and 181.5, which keeps west below east.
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
    // The cross product is the area of the parallelogram the two steps span, so a rotated chart
    // comes out right as well. With d = 100 and steps of 500 m east and 500 m south, the root of
    // 250000 is 500, and the result is 5 m a pixel.
    l->m_pixel_metres = std::sqrt(std::fabs(ax * by - ay * bx)) / d;
    if (!std::isfinite(l->m_pixel_metres) || l->m_pixel_metres <= 0) {
        *error = UiUtf8("the chart's georeference gives no resolution at its centre");
        return nullptr;
    }
    return l;
}

// Both coordinates are set back to NaN when the query fails, whatever it may have written, so
// callers need only test for finite values.
ChartLocator::Sample ChartLocator::PixelToLatLon(double x, double y) const {
    Sample s;
    s.x = x;
    s.y = y;
    s.lat = s.lon = NAN;
    if (!m_query.pixel_to_position(&m_chart, x, y, &s.lat, &s.lon)) s.lat = s.lon = NAN;
    else s.lon = NearCentre(s.lon);
    return s;
}

void ChartLocator::LatLonToPixel(double lat, double lon, double* x, double* y) const {
    *x = NAN;
    *y = NAN;
    if (!m_query.position_to_pixel(&m_chart, lat, lon, x, y)) *x = *y = NAN;
}

double ChartLocator::NearCentre(double lon) const { return orvik_geodesy::LongitudeNear(lon, m_centre_lon); }

// Uses the first coverage table only, and returns an empty list when there is none or it has fewer
// than 3 points.
std::vector<std::pair<double, double>> ChartLocator::CoveragePixels() const {
    std::vector<std::pair<double, double>> out;
    if (m_chart.GetCOVREntries() < 1) return out;
    const int n = m_chart.GetCOVRTablenPoints(0);
    const float* p = m_chart.GetCOVRTableHead(0);
    if (!p || n < 3) return out;
    // The plug-in moves the polygon by the header's "DTM" shift, onto WGS
    // 84, but leaves it in the chart's datum when that datum is in its
    // table: such a point goes back onto WGS 84 by the offsets at that very
    // place, as the raster does there.
    const bool table_datum = m_datum_index >= 0;
    for (int i = 0; i < n; i++) {
        // The table is a flat array of floats, latitude before longitude for each point.
        double lat = p[2 * i], lon = p[2 * i + 1];
        double lat_offset = 0, lon_offset = 0;
        if (table_datum && m_query.datum_offsets(&m_chart, lat, lon, &lat_offset, &lon_offset)) {
            lat -= lat_offset;
            lon -= lon_offset;
        }
        double x = 0, y = 0;
        LatLonToPixel(lat, NearCentre(lon), &x, &y);
        // One point without a pixel drops the whole polygon, since leaving out a single corner
        // would give a different shape.
        if (!std::isfinite(x) || !std::isfinite(y)) return {};
        out.emplace_back(x, y);
    }
    return out;
}
