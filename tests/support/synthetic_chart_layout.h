// Chart descriptions whose reference points follow a Mercator or Transverse
// Mercator projection exactly: every reference pixel is an integer, and its
// latitude and longitude are the inverse projection of that pixel under an
// affine pixel-to-metre map. Header-only, needing neither the plug-in nor
// wx, for tests and benchmarks.
//
// The projection formulas are written out here on their own (ellipsoidal
// Mercator with radius 0.9996 a, Transverse Mercator series with scale 1,
// both on WGS 84), so that the fixtures do not borrow the code under test.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "writer/chart_writer.h"

namespace synthetic {

namespace detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kA = 6378137.0;
constexpr double kF = 1.0 / 298.257223563;
constexpr double kE2 = 2 * kF - kF * kF;
constexpr double kEp2 = kE2 / (1 - kE2);
constexpr double kMercatorRadius = 0.9996 * kA;

inline double E() { return std::sqrt(kE2); }

// Mercator northing of latitude phi (radians), without origin.
inline double MercY(double phi) {
    const double es = E() * std::sin(phi);
    return kMercatorRadius * std::log(std::tan(kPi / 4 + phi / 2) * std::pow((1 - es) / (1 + es), E() / 2));
}

}  // namespace detail

// Ellipsoidal Mercator, zero at (lat0, lon0).
inline std::pair<double, double> MercatorXY(double lat, double lon, double lat0, double lon0) {
    using namespace detail;
    return {kMercatorRadius * (lon - lon0) * kDeg, MercY(lat * kDeg) - MercY(lat0 * kDeg)};
}

// Inverse by fixed-point iteration on the isometric latitude.
inline std::pair<double, double> MercatorLatLon(double x, double y, double lat0, double lon0) {
    using namespace detail;
    const double t = std::exp(-(y + MercY(lat0 * kDeg)) / kMercatorRadius);
    double phi = kPi / 2 - 2 * std::atan(t);
    for (int i = 0; i < 50; i++) {
        const double es = E() * std::sin(phi);
        phi = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), E() / 2));
    }
    return {phi / kDeg, lon0 + x / (kMercatorRadius * kDeg)};
}

// Transverse Mercator, scale 1, central meridian lon0, y zero on the equator.
inline std::pair<double, double> TransverseMercatorXY(double lat, double lon, double lon0) {
    using namespace detail;
    const double phi = lat * kDeg;
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double n = kA / std::sqrt(1 - kE2 * s * s);
    const double T = t * t, C = kEp2 * c * c, A = (lon - lon0) * kDeg * c;
    const double e4 = kE2 * kE2, e6 = e4 * kE2;
    const double m = kA * ((1 - kE2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                           (3 * kE2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                           (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
    const double x = n * (A + (1 - T + C) * std::pow(A, 3) / 6 +
                          (5 - 18 * T + T * T + 72 * C - 58 * kEp2) * std::pow(A, 5) / 120);
    const double y = m + n * t *
                             (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * std::pow(A, 4) / 24 +
                              (61 - 58 * T + T * T + 600 * C - 330 * kEp2) * std::pow(A, 6) / 720);
    return {x, y};
}

// Inverse by Newton steps on the forward series (numerical Jacobian).
inline std::pair<double, double> TransverseMercatorLatLon(double x, double y, double lon0) {
    double lat = y / 111000.0, lon = lon0;
    for (int i = 0; i < 30; i++) {
        const auto f = TransverseMercatorXY(lat, lon, lon0);
        const double h = 1e-7;
        const auto fa = TransverseMercatorXY(lat + h, lon, lon0);
        const auto fo = TransverseMercatorXY(lat, lon + h, lon0);
        const double j11 = (fa.first - f.first) / h, j12 = (fo.first - f.first) / h;
        const double j21 = (fa.second - f.second) / h, j22 = (fo.second - f.second) / h;
        const double dx = x - f.first, dy = y - f.second;
        const double det = j11 * j22 - j12 * j21;
        lat += (j22 * dx - j12 * dy) / det;
        lon += (j11 * dy - j21 * dx) / det;
    }
    return {lat, lon};
}

inline double NormaliseLongitude(double lon) {
    while (lon > 180) lon -= 360;
    while (lon <= -180) lon += 360;
    return lon;
}

enum class Projection { kMercator, kTransverseMercator };

// A raster of 8 x 8 squares in the colours 1 to 4, so that a misplaced
// pixel shows.
inline orvik::writer::ChartImage CheckerImage(int width, int height) {
    orvik::writer::ChartImage image;
    image.width = width;
    image.height = height;
    image.indices.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(1 + (x / 8 + y / 8) % 4);
    return image;
}

struct Layout {
    Projection projection = Projection::kMercator;
    int width = 400;
    int height = 300;
    double centre_lat = 54.4;   // position of the raster's centre pixel
    double centre_lon = 10.3;
    double metres_per_pixel = 50.0;
    // Mercator: reference parallel (PP=); Transverse Mercator: central
    // meridian (PP=).
    double projection_parameter = 54.0;
    int grid = 3;  // grid x grid reference points, corners included
};

// A chart of `layout` with its reference points, a coverage polygon on the
// raster corners and an "RGB" palette. Longitudes are written in (-180, 180].
class Chart {
public:
    explicit Chart(const Layout& layout) : m_layout(layout) {
        using orvik::writer::PaletteEntry;
        const bool tm = layout.projection == Projection::kTransverseMercator;
        m_description.name = "Synthetic";
        m_description.number = "1";
        m_description.scale = 50000;
        m_description.projection = tm ? "TRANSVERSE MERCATOR" : "MERCATOR";
        m_description.projection_parameter = layout.projection_parameter;
        m_description.depth_units = "METERS";
        m_description.palettes["RGB"] = {PaletteEntry{1, 255, 255, 255}, PaletteEntry{2, 0, 0, 0},
                                         PaletteEntry{3, 200, 30, 30}, PaletteEntry{4, 30, 30, 200}};
        const auto centre = Project(layout.centre_lat, layout.centre_lon);
        m_centre_x = centre.first;
        m_centre_y = centre.second;

        const int g = layout.grid < 2 ? 2 : layout.grid;
        for (int j = 0; j < g; j++) {
            for (int i = 0; i < g; i++) {
                const int x = (layout.width - 1) * i / (g - 1);
                const int y = (layout.height - 1) * j / (g - 1);
                const auto ll = LatLonAt(x, y);
                m_description.references.push_back({x, y, ll.first, NormaliseLongitude(ll.second)});
            }
        }
        const int corners[4][2] = {{0, 0}, {layout.width - 1, 0}, {layout.width - 1, layout.height - 1},
                                   {0, layout.height - 1}};
        for (const auto& c : corners) {
            const auto ll = LatLonAt(c[0], c[1]);
            m_description.coverage.push_back({ll.first, NormaliseLongitude(ll.second)});
        }

        m_image = CheckerImage(layout.width, layout.height);
    }

    // Exact geographic position of chart pixel (x, y); the longitude is not
    // normalised.
    std::pair<double, double> LatLonAt(double x, double y) const {
        const double e = m_centre_x + (x - m_layout.width / 2.0) * m_layout.metres_per_pixel;
        const double n = m_centre_y - (y - m_layout.height / 2.0) * m_layout.metres_per_pixel;
        if (m_layout.projection == Projection::kTransverseMercator)
            return TransverseMercatorLatLon(e, n, m_layout.projection_parameter);
        return MercatorLatLon(e, n, m_layout.projection_parameter, 0.0);
    }

    // Exact chart pixel of a geographic position.
    std::pair<double, double> PixelAt(double lat, double lon) const {
        const auto p = Project(lat, lon);
        return {m_layout.width / 2.0 + (p.first - m_centre_x) / m_layout.metres_per_pixel,
                m_layout.height / 2.0 - (p.second - m_centre_y) / m_layout.metres_per_pixel};
    }

    // Header polynomials of first order between the raster's corners: exact
    // for the Mercator longitude, close for the latitude on a small chart.
    void AddLinearPolynomials() {
        const auto tl = LatLonAt(0, 0);
        const auto br = LatLonAt(m_layout.width - 1, m_layout.height - 1);
        const double dlon_dx = (br.second - tl.second) / (m_layout.width - 1);
        const double dlat_dy = (br.first - tl.first) / (m_layout.height - 1);
        // Term order 1, x, y, ...: x is the column or the longitude.
        m_description.pwx = orvik::writer::Polynomial{1, {tl.second, dlon_dx, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        m_description.pwy = orvik::writer::Polynomial{1, {tl.first, 0, dlat_dy, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        m_description.wpx =
            orvik::writer::Polynomial{1, {-tl.second / dlon_dx, 1 / dlon_dx, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        m_description.wpy =
            orvik::writer::Polynomial{1, {-tl.first / dlat_dy, 0, 1 / dlat_dy, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    }

    // Chart pixels per metre of the projection's plane.
    double PixelsPerMetre() const { return 1.0 / m_layout.metres_per_pixel; }

    std::vector<uint8_t> Bytes(const orvik::writer::WriteOptions& options = {},
                               orvik::writer::ChartLayout* layout = nullptr) const {
        std::string error;
        return orvik::writer::BuildChartBytes(m_description, m_image, options, &error, layout);
    }

    orvik::writer::ChartDescription& description() { return m_description; }
    const orvik::writer::ChartDescription& description() const { return m_description; }
    orvik::writer::ChartImage& image() { return m_image; }
    const Layout& layout() const { return m_layout; }

private:
    std::pair<double, double> Project(double lat, double lon) const {
        if (m_layout.projection == Projection::kTransverseMercator)
            return TransverseMercatorXY(lat, lon, m_layout.projection_parameter);
        return MercatorXY(lat, lon, m_layout.projection_parameter, 0.0);
    }

    Layout m_layout;
    orvik::writer::ChartDescription m_description;
    orvik::writer::ChartImage m_image;
    double m_centre_x = 0;
    double m_centre_y = 0;
};

}  // namespace synthetic
