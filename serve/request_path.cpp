/*
 * Turns a request path into a route with its parameters, or into an error status. MatchPath checks
 * the length, the characters and the segments before it compares any route, and hands tile paths
 * of five segments to MatchTile. Bad syntax and numbers out of range give 400, unknown names 404.
 * The functions use only their arguments and constants, so several threads may call them at once.
 */
#include "serve/request_path.h"

#include <vector>

namespace orvik_serve {

namespace {

// The percent sign is not in the set, so an escaped path is refused rather than decoded, and the
// later checks see one spelling only.
bool PlainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '/';
}

// Expects the leading slash that MatchPath has checked. "/tiles/day.json" gives "tiles" and
// "day.json"; a trailing slash gives a last empty segment, which MatchPath then refuses.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        out.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// A whole number written plainly: digits only, no sign, no leading zero,
// at most 8 digits (2^24 has 8).
bool ParseNumber(const std::string& text, long* value) {
    // Without leading zeros a tile has a single spelling, and eight digits fit even a 32-bit long.
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text[0] == '0')) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// The route keeps its default, kPage, so callers must look at the status before the route.
PathMatch Status(int status) {
    PathMatch m;
    m.status = status;
    return m;
}

// Reads s[1] to s[4] unchecked; MatchPath calls it only with five segments.
PathMatch MatchTile(const std::vector<std::string>& s) {
    // tiles / scheme / z / x / y.format
    PathMatch m;
    m.route = Route::kTile;
    if (!ParseSchemeName(s[1], &m.tile.scheme)) return Status(404);
    // Splits at the first dot, so "5.a.png" has the format "a.png" and is not found.
    const size_t dot = s[4].find('.');
    if (dot == std::string::npos) return Status(404);
    const std::string y_text = s[4].substr(0, dot), format = s[4].substr(dot + 1);
    if (format == "png") m.tile.format = orvik_export::TileFormat::kPng;
    else if (format == "webp") m.tile.format = orvik_export::TileFormat::kWebp;
    else return Status(404);
    long z = 0;
    if (!ParseNumber(s[2], &z) || !ParseNumber(s[3], &m.tile.x) || !ParseNumber(y_text, &m.tile.y)) return Status(400);
    // Must come before the shift below, which is undefined once z reaches the width of long.
    if (z > kMaxTileZoom) return Status(400);
    m.tile.z = static_cast<int>(z);
    const long side = 1L << z;
    // At zoom 3 the side is 8, so x and y run from 0 to 7. ParseNumber takes no sign, so neither
    // can be negative.
    if (m.tile.x >= side || m.tile.y >= side) return Status(400);
    return m;
}

}  // namespace

const char* SchemeName(Scheme scheme) {
    switch (scheme) {
        case Scheme::kDusk: return "dusk";
        case Scheme::kNight: return "night";
        default: return "day";
    }
}

// Tries the values 0 to kSchemes - 1 through SchemeName, so a new scheme needs its name there and
// a higher kSchemes. The case of letters counts.
bool ParseSchemeName(const std::string& text, Scheme* scheme) {
    for (int i = 0; i < kSchemes; i++)
        if (text == SchemeName(static_cast<Scheme>(i))) {
            *scheme = static_cast<Scheme>(i);
            return true;
        }
    return false;
}

PathMatch MatchPath(const std::string& path) {
    if (path.size() > kMaxPathBytes) return Status(414);
    if (path.empty() || path[0] != '/') return Status(400);
    for (char c : path)
        if (!PlainCharacter(c)) return Status(400);
    if (path == "/") return PathMatch{};
    const std::vector<std::string> s = Segments(path);
    for (const std::string& segment : s)
        if (segment.empty() || segment == "." || segment == "..") return Status(400);
    PathMatch m;
    if (s.size() == 1 && s[0] == "health") {
        m.route = Route::kHealth;
        return m;
    }
    if (s.size() == 1 && s[0] == "charts.geojson") {
        m.route = Route::kCatalogue;
        return m;
    }
    // Below assets only the images folder may add a level: "/assets/images/layers.png" gives the
    // name "images/layers.png".
    if ((s.size() == 2 || (s.size() == 3 && s[1] == "images")) && s[0] == "assets") {
        m.route = Route::kAsset;
        m.asset = s.size() == 2 ? s[1] : s[1] + "/" + s[2];
        return m;
    }
    if (s.size() == 2 && s[0] == "tiles") {
        const std::string suffix = ".json";
        // The size test asks for at least one character before the suffix, so ".json" alone is not
        // found.
        if (s[1].size() <= suffix.size() || s[1].compare(s[1].size() - suffix.size(), suffix.size(), suffix) != 0)
            return Status(404);
        if (!ParseSchemeName(s[1].substr(0, s[1].size() - suffix.size()), &m.scheme)) return Status(404);
        m.route = Route::kTileJson;
        return m;
    }
    if (s.size() == 5 && s[0] == "tiles") return MatchTile(s);
    return Status(404);
}

}  // namespace orvik_serve
