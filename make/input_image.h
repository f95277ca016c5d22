// The image a chart is made from, read through GDAL: its size, its kind of
// pixels, and its georeference (its own CRS and geotransform or control
// points, a world file with --srs, or --gcp fitted in the chart's plane).
// Image pixel coordinates here are GDAL's: pixel (i, j) covers [i, i + 1) x
// [j, j + 1), so its centre is (i + 0.5, j + 0.5).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdal.h>

#include "make/chart_grid.h"
#include "make/make_module.h"

namespace orvik_make {

// WGS 84 positions of image pixels and back.
class InputGeoreference {
public:
    virtual ~InputGeoreference() = default;
    // n points in place: image pixel -> (lon, lat), or with to_pixel set
    // (lon, lat) -> image pixel. ok[i] false where a point has no answer.
    virtual void Transform(bool to_pixel, int n, double* x, double* y, int* ok) const = 0;

    bool ToPosition(double px, double py, double* lat, double* lon) const;
    bool ToPixel(double lat, double lon, double* px, double* py) const;
};

class InputImage {
public:
    enum class Kind { kPalette, kGrey, kRgb };

    ~InputImage();
    // Opens request.input and its georeference. Null with *failure set when
    // the file does not open, has no pixels or a size beyond the limits,
    // pixels other than 8-bit, or no georeference.
    static std::unique_ptr<InputImage> Open(const MakeRequest& request, MakeFailure* failure);

    GDALDatasetH dataset() const { return m_dataset; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Kind kind() const { return m_kind; }
    // The bands the chart's colours come from (1-based), and the alpha band
    // (0 when none).
    const std::vector<int>& colour_bands() const { return m_colour_bands; }
    int alpha_band() const { return m_alpha_band; }
    // The colour table of a paletted image: R, G, B and whether the entry
    // is opaque.
    const std::vector<std::array<uint8_t, 4>>& palette() const { return m_palette; }
    std::optional<double> nodata() const { return m_nodata; }

    // Set up by Open unless the georeference comes from --gcp, which waits
    // for the chart's plane (UseControlPoints).
    const InputGeoreference* georeference() const { return m_georeference.get(); }
    bool has_control_points() const { return !m_control_points.empty(); }
    const std::vector<ControlPoint>& control_points() const { return m_control_points; }
    // Fits --gcp in the plane: affine, by least squares; residuals of every
    // point in metres and image pixels. False when the points are too few or
    // lie on a line.
    bool UseControlPoints(const ChartPlane& plane, std::vector<ControlPointResidual>* residuals);
    // The central meridian of a Transverse Mercator CRS, so that an image
    // in such a grid can keep it.
    std::optional<double> crs_central_meridian() const { return m_central_meridian; }

    // Largest image accepted: the chart's limit a side, and a pixel count
    // that a chart file's 32-bit offsets could still hold.
    static constexpr int kMaxSide = 1000000;
    static constexpr double kMaxPixels = 2147483648.0;

private:
    InputImage() = default;
    bool ReadPixelsKind(const MakeRequest& request, MakeFailure* failure);
    bool ReadGeoreference(const MakeRequest& request, MakeFailure* failure);

    GDALDatasetH m_dataset = nullptr;
    int m_width = 0, m_height = 0;
    Kind m_kind = Kind::kRgb;
    std::vector<int> m_colour_bands;
    int m_alpha_band = 0;
    std::vector<std::array<uint8_t, 4>> m_palette;
    std::optional<double> m_nodata;
    std::vector<ControlPoint> m_control_points;
    std::optional<double> m_central_meridian;
    std::unique_ptr<InputGeoreference> m_georeference;
};

// GDAL's last error message, for a failure's detail.
std::string GdalMessage();

}  // namespace orvik_make
