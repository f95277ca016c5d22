// Charts placed in any projection's plane, for tests of real-chart shapes:
// the plane is given as a pair of functions (PROJ's, or the formulas of
// support/synthetic_chart_layout.h), the raster is an affine map of that
// plane that may be turned by a quarter, half or three quarters, and the
// header may carry cubic polynomials fitted to the plane (as a chart maker's
// WPX/WPY and PWX/PWY records are). Header-only; neither the plug-in nor wx.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/synthetic_chart_layout.h"
#include "writer/chart_writer.h"

namespace plane_chart {

using LatLon = std::pair<double, double>;
using XY = std::pair<double, double>;

struct Plane {
    std::function<XY(double lat, double lon)> forward;
    std::function<LatLon(double x, double y)> inverse;
};

// The synthetic Mercator (radius 0.9996 a, parallel of origin lat0).
inline Plane MercatorPlane(double lat0) {
    return {[lat0](double lat, double lon) { return synthetic::MercatorXY(lat, lon, lat0, 0.0); },
            [lat0](double x, double y) { return synthetic::MercatorLatLon(x, y, lat0, 0.0); }};
}

struct Layout {
    int width = 400;
    int height = 300;
    double centre_lat = 54.4;  // position of the raster's centre
    double centre_lon = 10.3;
    double metres_per_pixel = 50.0;
    int quarter_turns = 0;     // the raster turned clockwise by this many quarters
    int grid = 3;              // grid x grid reference points, corners included
    // Longitudes written as computed (past 180 where the chart lies there),
    // or brought into (-180, 180].
    bool normalise_longitudes = true;
    std::string projection = "MERCATOR";
    double projection_parameter = 54.0;
};

// Least squares for a cubic in two variables (term order 1, u, v, u², uv,
// v², u³, u²v, uv², v³) through centred and scaled variables, returned
// expanded to the raw ones as a chart header writes them.
inline std::array<double, 10> FitCubic(const std::vector<double>& u, const std::vector<double>& v,
                                       const std::vector<double>& value) {
    const size_t m = u.size();
    double u0 = 0, v0 = 0;
    for (size_t i = 0; i < m; i++) u0 += u[i] / m, v0 += v[i] / m;
    double su = 0, sv = 0;
    for (size_t i = 0; i < m; i++) su = std::max(su, std::fabs(u[i] - u0)), sv = std::max(sv, std::fabs(v[i] - v0));
    const int pu[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
    const int pv[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
    // Householder QR of the scaled design matrix.
    std::vector<std::array<double, 11>> a(m);
    for (size_t i = 0; i < m; i++) {
        const double s = (u[i] - u0) / su, t = (v[i] - v0) / sv;
        for (int k = 0; k < 10; k++) a[i][k] = std::pow(s, pu[k]) * std::pow(t, pv[k]);
        a[i][10] = value[i];
    }
    for (int k = 0; k < 10; k++) {
        double norm = 0;
        for (size_t i = k; i < m; i++) norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        const double alpha = a[k][k] > 0 ? -norm : norm;
        std::vector<double> w(m, 0.0);
        for (size_t i = k; i < m; i++) w[i] = a[i][k];
        w[k] -= alpha;
        double wn = 0;
        for (size_t i = k; i < m; i++) wn += w[i] * w[i];
        if (wn == 0) continue;
        for (int j = k; j < 11; j++) {
            double dot = 0;
            for (size_t i = k; i < m; i++) dot += w[i] * a[i][j];
            for (size_t i = k; i < m; i++) a[i][j] -= 2 * dot / wn * w[i];
        }
    }
    double c[10];
    for (int k = 9; k >= 0; k--) {
        double s = a[k][10];
        for (int j = k + 1; j < 10; j++) s -= a[k][j] * c[j];
        c[k] = s / a[k][k];
    }
    // ((u - u0) / su)^i ((v - v0) / sv)^j expanded by the binomial theorem.
    auto binomial = [](int n, int k) { return n == 3 && (k == 1 || k == 2) ? 3.0 : (n == 2 && k == 1 ? 2.0 : 1.0); };
    std::array<double, 10> raw{};
    for (int t = 0; t < 10; t++) {
        const int i = pu[t], j = pv[t];
        const double scale = c[t] / (std::pow(su, i) * std::pow(sv, j));
        for (int ku = 0; ku <= i; ku++) {
            for (int kv = 0; kv <= j; kv++) {
                const double term = scale * binomial(i, ku) * std::pow(-u0, i - ku) * binomial(j, kv) *
                                    std::pow(-v0, j - kv);
                for (int r = 0; r < 10; r++)
                    if (pu[r] == ku && pv[r] == kv) raw[r] += term;
            }
        }
    }
    return raw;
}

class Chart {
public:
    Chart(const Plane& plane, const Layout& layout) : m_plane(plane), m_layout(layout) {
        using orvik::writer::PaletteEntry;
        const XY centre = plane.forward(layout.centre_lat, layout.centre_lon);
        m_cx = centre.first;
        m_cy = centre.second;
        m_description.name = "Plane";
        m_description.number = "1";
        m_description.scale = 50000;
        m_description.projection = layout.projection;
        m_description.projection_parameter = layout.projection_parameter;
        m_description.depth_units = "METERS";
        m_description.palettes["RGB"] = {PaletteEntry{1, 255, 255, 255}, PaletteEntry{2, 0, 0, 0},
                                         PaletteEntry{3, 200, 30, 30}, PaletteEntry{4, 30, 30, 200}};
        const int g = layout.grid < 2 ? 2 : layout.grid;
        for (int j = 0; j < g; j++) {
            for (int i = 0; i < g; i++) {
                const int x = (layout.width - 1) * i / (g - 1);
                const int y = (layout.height - 1) * j / (g - 1);
                const LatLon ll = LatLonAt(x, y);
                m_description.references.push_back({x, y, ll.first, Written(ll.second)});
            }
        }
        for (const auto& c : {std::pair<int, int>{0, 0}, {layout.width - 1, 0}, {layout.width - 1, layout.height - 1},
                              {0, layout.height - 1}}) {
            const LatLon ll = LatLonAt(c.first, c.second);
            m_description.coverage.push_back({ll.first, Written(ll.second)});
        }
        m_image = synthetic::CheckerImage(layout.width, layout.height);
    }

    // Position of chart pixel (x, y), the longitude as the plane gives it.
    LatLon LatLonAt(double x, double y) const {
        const XY d = Turned(x - m_layout.width / 2.0, m_layout.height / 2.0 - y);
        return m_plane.inverse(m_cx + d.first * m_layout.metres_per_pixel, m_cy + d.second * m_layout.metres_per_pixel);
    }

    // Chart pixel of a position.
    XY PixelAt(double lat, double lon) const {
        const XY p = m_plane.forward(lat, lon);
        const XY d = Unturned((p.first - m_cx) / m_layout.metres_per_pixel, (p.second - m_cy) / m_layout.metres_per_pixel);
        return {m_layout.width / 2.0 + d.first, m_layout.height / 2.0 - d.second};
    }

    // Cubic WPX/WPY and PWX/PWY fitted to the plane on a 12 x 12 grid
    // reaching a tenth beyond the raster.
    void AddFittedPolynomials() {
        std::vector<double> col, row, lat, lon;
        for (int j = 0; j < 12; j++) {
            for (int i = 0; i < 12; i++) {
                const double x = m_layout.width * (-0.1 + 1.2 * i / 11), y = m_layout.height * (-0.1 + 1.2 * j / 11);
                const LatLon ll = LatLonAt(x, y);
                col.push_back(x);
                row.push_back(y);
                lat.push_back(ll.first);
                lon.push_back(Written(ll.second));
            }
        }
        auto record = [](const std::array<double, 10>& c) {
            return orvik::writer::Polynomial{3, std::vector<double>(c.begin(), c.end())};
        };
        m_description.wpx = record(FitCubic(lon, lat, col));
        m_description.wpy = record(FitCubic(lon, lat, row));
        m_description.pwx = record(FitCubic(col, row, lon));
        m_description.pwy = record(FitCubic(col, row, lat));
    }

    std::vector<uint8_t> Bytes() const {
        std::string error;
        return orvik::writer::BuildChartBytes(m_description, m_image, {}, &error);
    }
    orvik::writer::ChartDescription& description() { return m_description; }
    const Layout& layout() const { return m_layout; }

private:
    double Written(double lon) const { return m_layout.normalise_longitudes ? synthetic::NormaliseLongitude(lon) : lon; }
    // Raster offsets (right, up) to plane offsets (east, north): the raster
    // turned clockwise turns the plane's axes counter-clockwise on it.
    XY Turned(double right, double up) const {
        switch (((m_layout.quarter_turns % 4) + 4) % 4) {
            case 1: return {-up, right};
            case 2: return {-right, -up};
            case 3: return {up, -right};
            default: return {right, up};
        }
    }
    XY Unturned(double east, double north) const {
        switch (((m_layout.quarter_turns % 4) + 4) % 4) {
            case 1: return {north, -east};
            case 2: return {-east, -north};
            case 3: return {-north, east};
            default: return {east, north};
        }
    }

    Plane m_plane;
    Layout m_layout;
    orvik::writer::ChartDescription m_description;
    orvik::writer::ChartImage m_image;
    double m_cx = 0, m_cy = 0;
};

}  // namespace plane_chart
