/*
 * Sets up a georeference from a parsed header and measures its ground resolution for the checks.
 * Records and projection go in first, then the datum row, and only then the reference points, as
 * the set-up builds on the earlier steps. The result carries both the ready conversion and the
 * facts about how it came about.
 */
#include "check/georef_probe.h"

#include <cmath>
#include <cstring>

#include <GeographicLib/Geodesic.hpp>

#include "georef/chart_datum.h"
#include "georef/farthest_pair.h"

double GeodesicDistance(double lat1, double lon1, double lat2, double lon2) {
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
    return s12;
}

GeorefProbe ProbeGeoreference(const ChartHeader& header, const wxString& path) {
    GeorefProbe probe;
    probe.geo.Records() = header.records;
    probe.geo.Records().projection = header.projection;
    probe.geo.FinishHeader(header.projection);
    // Must be read before Setup, which can switch the polynomials off; comparing the two states
    // afterwards gives polynomials_dropped.
    probe.header_polynomials = probe.geo.UsesHeaderPolynomials();
    // The datum as the chart's open chooses it.
    probe.datum = ChooseChartDatum(header.datum_name, header.records);
    probe.datum_index = probe.datum.row;
    probe.geo.SetDatumIndex(probe.datum_index);
    probe.points = header.ref_points;
    // One non-finite coordinate or a latitude beyond 90° keeps the whole set out of Setup, leaving
    // placed false and the resolution 0.
    bool finite = probe.points.size() >= 2;
    for (const ReferencePoint& p : probe.points)
        finite = finite && std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90;
    if (finite) probe.placed = probe.geo.Setup(probe.points, path, probe.report) == 0;
    probe.polynomials_dropped = probe.header_polynomials && !probe.geo.UsesHeaderPolynomials();
    probe.geo.SetOffsets(0, 0);

    if (finite) {
        std::vector<PixelXY> pixels;
        pixels.reserve(probe.points.size());
        for (const ReferencePoint& p : probe.points) pixels.push_back({p.x, p.y});
        const IndexPair pair = FindFarthestPair(pixels);
        const ReferencePoint& a = probe.points[static_cast<size_t>(pair.first)];
        const ReferencePoint& b = probe.points[static_cast<size_t>(pair.second)];
        const double pixel_distance = std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
        // Points all on one pixel give no distance to divide by. Otherwise 1000 m over 200 pixels
        // gives 5 m a pixel.
        if (pixel_distance > 0) {
            probe.metres_per_pixel = GeodesicDistance(a.lat, a.lon, b.lat, b.lon) / pixel_distance;
            probe.farthest_a = pair.first;
            probe.farthest_b = pair.second;
        }
    }
    return probe;
}
