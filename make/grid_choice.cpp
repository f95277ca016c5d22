/*
 * Decides which projection and pixel grid a chart gets. MeasureExtent finds the image's bounds,
 * centre and ground size, ChoosePlane picks the projection from them, and ChooseGrid lays a
 * north-up grid of square pixels on that plane. Where the image's own pixels already form such a
 * grid, ChooseGrid keeps them one for one; otherwise it sizes a new grid for warping. ChoosePlane
 * also calls ChooseGrid as a test, because a plane that avoids warping is preferred when no
 * projection was requested.
 */
#include "make/grid_choice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "make/control_point_fit.h"

namespace orvik_make {
namespace {

constexpr int kOutlineSteps = 64;

// Image pixel coordinates (GDAL's) along the outline of the raster.
std::vector<std::pair<double, double>> OutlinePixels(const InputImage& image) {
    std::vector<std::pair<double, double>> out;
    const double w = image.width(), h = image.height();
    // Walks all four sides at once in 65 steps. The edges run from 0 to w and 0 to h, since pixel
    // centres lie at halves in these coordinates. Corners appear twice, which does not matter for
    // a minimum or maximum.
    for (int i = 0; i <= kOutlineSteps; i++) {
        const double t = static_cast<double>(i) / kOutlineSteps;
        out.push_back({t * w, 0});
        out.push_back({t * w, h});
        out.push_back({0, t * h});
        out.push_back({w, t * h});
    }
    return out;
}

// 12.3 becomes 24.6, then 25, then 12.5.
double RoundToHalf(double v) { return std::round(v * 2) / 2; }

}  // namespace

// e.ok is set only at the very end, so an early return means the extent must not be used, even if
// some fields are already filled.
ImageExtent MeasureExtent(const InputImage& image) {
    ImageExtent e;
    std::vector<std::pair<double, double>> positions;  // lat, lon
    if (image.has_control_points()) {
        for (const ControlPoint& c : image.control_points()) positions.push_back({c.lat, c.lon});
    } else {
        for (const auto& p : OutlinePixels(image)) {
            double lat = 0, lon = 0;
            if (!image.georeference()->ToPosition(p.first, p.second, &lat, &lon)) return e;
            positions.push_back({lat, lon});
        }
    }
    if (positions.empty()) return e;
    // Longitudes unwrapped about the first, so that a chart across 180
    // degrees has a continuous extent.
    const double ref = positions[0].second;
    // Starting values beyond any coordinate, so the first position replaces all four.
    e.south = e.west = 1e300;
    e.north = e.east = -1e300;
    for (auto& p : positions) {
        if (!std::isfinite(p.first) || !std::isfinite(p.second) || std::fabs(p.first) > 90) return e;
        p.second = LongitudeNear(p.second, ref);
        e.south = std::min(e.south, p.first);
        e.north = std::max(e.north, p.first);
        e.west = std::min(e.west, p.second);
        e.east = std::max(e.east, p.second);
    }
    if (image.has_control_points()) {
        e.centre_lat = (e.south + e.north) / 2;
        e.centre_lon = (e.west + e.east) / 2;
    } else if (!image.georeference()->ToPosition(image.width() / 2.0, image.height() / 2.0, &e.centre_lat,
                                                 &e.centre_lon)) {
        return e;
    }
    // The georeference may give the centre a full turn away from the unwrapped bounds, so it is
    // brought to the same reference.
    e.centre_lon = LongitudeNear(e.centre_lon, ref);
    // With 179 unwrapped about -179 the bounds are -181 to -179; the shift makes them 179 to 181
    // and moves the centre along with them.
    if (e.west < -180) {
        e.west += 360;
        e.east += 360;
        e.centre_lon += 360;
    }
    e.ground_height = GroundMetres(e.south, e.centre_lon, e.north, e.centre_lon);
    // Measures half the width and doubles it, because a geodesic takes the shorter way round: a
    // span of 200 degrees measured in one piece would come out as 160.
    e.ground_width = 2 * GroundMetres(e.centre_lat, e.centre_lon, e.centre_lat, e.centre_lon + (e.east - e.west) / 2);
    e.ok = true;
    return e;
}

ChartPlane ChoosePlane(const InputImage& image, const ImageExtent& extent, Projection requested) {
    const double centre_lon = WrapLongitude(extent.centre_lon);
    const std::optional<double> meridian = image.crs_central_meridian();
    // A Transverse Mercator image's own meridian, where it is near enough
    // to serve the chart.
    const bool own_meridian =
        meridian && std::fabs(std::remainder(*meridian - centre_lon, 360.0)) <= 6 && !image.has_control_points();
    // Wrapped after rounding, since 179.9 rounds up to 180.
    const double tm_parameter = own_meridian ? *meridian : WrapLongitude(RoundToHalf(centre_lon));
    const ChartPlane mercator(Projection::kMercator, RoundToHalf(extent.centre_lat), centre_lon);
    const ChartPlane transverse(Projection::kTransverseMercator, tm_parameter, centre_lon);
    if (requested == Projection::kMercator) return mercator;
    if (requested == Projection::kTransverseMercator) return transverse;
    if (!image.has_control_points()) {
        // Transverse Mercator is tried only on the image's own meridian; a rounded meridian is
        // left to the shape rules below.
        if (own_meridian && ChooseGrid(image, transverse).identity) return transverse;
        if (ChooseGrid(image, mercator).identity) return mercator;
    }
    const bool polar = std::max(std::fabs(extent.south), std::fabs(extent.north)) > 70;
    // An area 40 km high and 15 km wide counts as tall, since 40 >= 30.
    const bool tall = extent.ground_height >= 2 * extent.ground_width;
    return polar || tall ? transverse : mercator;
}

// Tries to keep the image's pixels and falls back to a warped grid. Without a grid in the result,
// a position could not be computed; a grid of 0 x 0 means the chart would be empty or exceed the
// size limits.
GridChoice ChooseGrid(const InputImage& image, const ChartPlane& plane) {
    GridChoice choice;
    const InputGeoreference* georef = image.georeference();
    const int w = image.width(), h = image.height();

    // The image's grid in the plane, sampled 9 x 9 over pixel centres, and
    // the north-up square grid nearest it: x = x0 + s c, y = y0 - s r.
    {
        const int n = 9;
        std::vector<double> cs, rs, xs, ys;
        bool all = true;
        for (int j = 0; j < n && all; j++) {
            for (int i = 0; i < n && all; i++) {
                const double c = (w - 1) * static_cast<double>(i) / (n - 1), r = (h - 1) * static_cast<double>(j) / (n - 1);
                double lat = 0, lon = 0, x = 0, y = 0;
                // ToPosition counts from the pixel's corner, so 0.5 moves to its centre, while the
                // fit itself uses whole numbers for centres. The first failure ends both loops.
                all = georef->ToPosition(c + 0.5, r + 0.5, &lat, &lon);
                plane.Forward(lat, lon, &x, &y);
                all = all && std::isfinite(x) && std::isfinite(y);
                cs.push_back(c);
                rs.push_back(r);
                xs.push_back(x);
                ys.push_back(y);
            }
        }
        if (all) {
            // Least squares with s shared: minimise sum (x - x0 - s c)^2 +
            // (y - y0 + s r)^2.
            const double m = static_cast<double>(cs.size());
            double mc = 0, mr = 0, mx = 0, my = 0;
            for (size_t k = 0; k < cs.size(); k++) {
                mc += cs[k] / m;
                mr += rs[k] / m;
                mx += xs[k] / m;
                my += ys[k] / m;
            }
            double num = 0, den = 0;
            for (size_t k = 0; k < cs.size(); k++) {
                // With x0 and y0 eliminated through the means, s is covariance over variance. The
                // row term is subtracted because y falls as rows go down.
                num += (cs[k] - mc) * (xs[k] - mx) - (rs[k] - mr) * (ys[k] - my);
                den += (cs[k] - mc) * (cs[k] - mc) + (rs[k] - mr) * (rs[k] - mr);
            }
            // A 1 x 1 image has no spread, so den is 0; s = 0 then sends it to the warped case.
            const double s = den > 0 ? num / den : 0;
            if (s > 0 && std::isfinite(s)) {
                const double x0 = mx - s * mc, y0 = my + s * mr;
                double worst = 0;
                for (size_t k = 0; k < cs.size(); k++)
                    worst = std::max(worst, std::hypot(xs[k] - (x0 + s * cs[k]), ys[k] - (y0 - s * rs[k])) / s);
                choice.identity_misfit = worst;
                if (worst <= kIdentityPixels) {
                    choice.grid.emplace(plane, x0, y0, s, w, h);
                    choice.identity = true;
                    return choice;
                }
            }
        }
    }

    // Warped: the image's ground resolution at its centre (the square root
    // of the plane area of one image pixel there), over its outline.
    double cx = w / 2.0, cy = h / 2.0;
    // A step of an eighth of the shorter side, at least one pixel: 375 for 4000 x 3000.
    const double d = std::max(1.0, std::min(w, h) / 8.0);
    double lat = 0, lon = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!georef->ToPosition(cx, cy, &lat, &lon)) return choice;
    plane.Forward(lat, lon, &x0, &y0);
    if (!georef->ToPosition(cx + d, cy, &lat, &lon)) return choice;
    plane.Forward(lat, lon, &x1, &y1);
    if (!georef->ToPosition(cx, cy + d, &lat, &lon)) return choice;
    plane.Forward(lat, lon, &x2, &y2);
    // The cross product is the area spanned by the two steps. Steps of 375 pixels that each cover
    // 3750 plane units give sqrt(3750 * 3750) / 375 = 10 units per pixel, whatever the image's
    // rotation.
    const double s = std::sqrt(std::fabs((x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0))) / d;
    // Written as !(s > 0) so that NaN is caught too.
    if (!(s > 0) || !std::isfinite(s)) return choice;
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (const auto& p : OutlinePixels(image)) {
        double x = 0, y = 0;
        if (!georef->ToPosition(p.first, p.second, &lat, &lon)) return choice;
        plane.Forward(lat, lon, &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y)) return choice;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    // The small allowance keeps rounding noise from adding a row or column: 1000.0000001 stays
    // 1000.
    const double cw = std::ceil((maxx - minx) / s - 1e-6), ch = std::ceil((maxy - miny) / s - 1e-6);
    // Sizes are still doubles here, so the product cannot overflow an int, and the casts below run
    // only on values within the limits.
    if (!(cw >= 1 && ch >= 1) || cw > InputImage::kMaxSide || ch > InputImage::kMaxSide ||
        cw * ch > InputImage::kMaxPixels) {
        choice.grid.emplace(plane, minx, maxy, s, 0, 0);
        return choice;
    }
    // Pixel (0, 0)'s centre half a pixel inside the outline's corner.
    choice.grid.emplace(plane, minx + s / 2, maxy - s / 2, s, static_cast<int>(cw), static_cast<int>(ch));
    return choice;
}

}  // namespace orvik_make
