#include "toolkit/coverage_geojson.h"

#include <algorithm>
#include <cmath>

#include "toolkit/geodesy.h"
#include "toolkit/json_output.h"

namespace {

double SignedArea(const Ring& ring) {
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); i++)
        a += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
    return a / 2;
}

// The part of a closed ring on one side of the meridian x = at
// (Sutherland-Hodgman against a half-plane).
Ring ClipAt(const Ring& ring, double at, bool keep_west) {
    Ring out;
    if (ring.size() < 4) return out;
    auto inside = [&](const LonLat& p) { return keep_west ? p.first <= at : p.first >= at; };
    for (size_t i = 0; i + 1 < ring.size(); i++) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[i + 1];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const double t = (at - a.first) / (b.first - a.first);
            out.emplace_back(at, a.second + t * (b.second - a.second));
        }
    }
    if (out.size() < 3) return {};
    out.push_back(out.front());
    return out;
}

// A ring winding round more turns than this is no coverage: it is left out.
constexpr long kMaxTurns = 4;

void Shift(Ring& ring, double by) {
    for (LonLat& p : ring) p.first += by;
}

}  // namespace

std::vector<Ring> CoverageRings(const std::vector<std::pair<double, double>>& lat_lon) {
    if (lat_lon.size() < 3) return {};
    // Longitudes made continuous: each within 180 degrees of the one before,
    // so that an edge across the 180th meridian is the short way round.
    Ring ring;
    for (const auto& p : lat_lon) {
        double lon = p.second;
        lon = ring.empty() ? orvik_geodesy::WrapLongitude(lon) : orvik_geodesy::LongitudeNear(lon, ring.back().first);
        ring.emplace_back(lon, p.first);
    }
    if (ring.front() != ring.back()) ring.push_back(ring.front());
    if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());

    double west = 1e300, east = -1e300;
    for (const LonLat& p : ring) {
        west = std::min(west, p.first);
        east = std::max(east, p.first);
    }
    if (west >= -180 && east <= 180) return {ring};
    // A ring that runs past 180 (or -180), once or winding round several
    // times: its part in each turn [360 k - 180, 360 k + 180] is cut out at
    // both meridians and moved back by k turns, so that every longitude
    // written lies within [-180, 180].
    std::vector<Ring> out;
    const long first = std::lround(std::floor((west + 180) / 360)), last = std::lround(std::ceil((east - 180) / 360));
    if (last - first > kMaxTurns) return {};
    for (long k = first; k <= last; k++) {
        const double lo = 360.0 * k - 180, hi = 360.0 * k + 180;
        Ring part = ClipAt(ClipAt(ring, lo, false), hi, true);
        if (part.empty()) continue;
        Shift(part, -360.0 * k);
        out.push_back(std::move(part));
    }
    return out;
}

Json GeometryValue(const std::vector<Ring>& rings) {
    if (rings.empty()) return nullptr;
    auto ring_value = [](const Ring& r) {
        Json points = Json::array();
        for (const LonLat& p : r) points.push_back({p.first, p.second});
        return Json::array({points});
    };
    if (rings.size() == 1) return {{"type", "Polygon"}, {"coordinates", ring_value(rings[0])}};
    Json polygons = Json::array();
    for (const Ring& r : rings) polygons.push_back(ring_value(r));
    return {{"type", "MultiPolygon"}, {"coordinates", polygons}};
}

std::string GeometryJson(const std::vector<Ring>& rings) {
    JsonLayout layout;
    layout.compact = true;
    return WriteJson(GeometryValue(rings), layout);
}
