/*
 * Delivers a chart's pixels in bands of rows, with a mask of the pixels that hold data. Where the
 * chart keeps the image's grid, Read takes the image's bands directly; otherwise Open builds a
 * warped virtual dataset whose transformer goes from chart pixel through latitude and longitude to
 * image pixel, and Read takes its bands instead. Open has to succeed before Read. Alpha, the
 * no-data value and transparent palette entries all end in the one mask. The image and the grid
 * are held by reference and must outlive the source.
 */
#include "make/band_source.h"

#include <algorithm>
#include <cmath>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>

namespace orvik_make {

struct BandSource::TransformerArg {
    const ChartGrid* grid;
    const InputGeoreference* georeference;
};

namespace {

// GDAL's warper asks for the image pixel of chart pixels given in its own
// coordinates (corner-based, so a chart pixel's centre is x + 0.5).
int ChartToImage(void* arg, int dst_to_src, int n, double* x, double* y, double* /*z*/, int* ok) {
    // dst_to_src goes from chart to image. Positions travel in the same arrays, longitude in x and
    // latitude in y. A point that fails is marked in ok and set to HUGE_VAL while the call still
    // returns TRUE, so the other points keep their results.
    const auto* a = static_cast<const BandSource::TransformerArg*>(arg);
    if (dst_to_src) {
        for (int i = 0; i < n; i++) {
            double lat = 0, lon = 0;
            a->grid->PixelToPosition(x[i] - 0.5, y[i] - 0.5, &lat, &lon);
            x[i] = lon;
            y[i] = lat;
        }
        a->georeference->Transform(true, n, x, y, ok);
    } else {
        a->georeference->Transform(false, n, x, y, ok);
        for (int i = 0; i < n; i++) {
            if (!ok[i]) continue;
            double px = 0, py = 0;
            a->grid->PositionToPixel(y[i], x[i], &px, &py);
            x[i] = px + 0.5;
            y[i] = py + 0.5;
            // PositionToPixel reports no failure, so a result that is not finite marks the point
            // as failed.
            ok[i] = std::isfinite(x[i]) && std::isfinite(y[i]);
        }
    }
    for (int i = 0; i < n; i++)
        if (!ok[i]) x[i] = y[i] = HUGE_VAL;
    return TRUE;
}

}  // namespace

int BandRows(int width) {
    // A width of 20000 gives 16777216 / 160000 = 104 rows; up to 8192 the cap of 256 holds, and a
    // very wide chart still gets one row. The width must not be 0.
    const long rows = (16L << 20) / (static_cast<long>(width) * 8);
    return static_cast<int>(std::clamp(rows, 1L, 256L));
}

BandSource::BandSource(const InputImage& image, const ChartGrid& grid, bool identity)
    : m_image(image), m_grid(grid), m_identity(identity) {}

// m_arg is freed after this body, so the pointer the transformer holds stays valid while GDAL
// closes.
BandSource::~BandSource() {
    // The warped dataset destroys its transformer, the approximation, with
    // itself.
    if (m_warped) GDALClose(m_warped);
    else if (m_approx) GDALDestroyApproxTransformer(m_approx);
}

// Goes through the georeference itself, not the approximation the warper uses. On the image's own
// grid, chart pixel 0 is 0.5 in GDAL's corner-based count.
bool BandSource::ImagePixelOf(double chart_x, double chart_y, double* px, double* py) const {
    if (m_identity) {
        *px = chart_x + 0.5;
        *py = chart_y + 0.5;
        return true;
    }
    double lat = 0, lon = 0;
    m_grid.PixelToPosition(chart_x, chart_y, &lat, &lon);
    return m_image.georeference()->ToPixel(lat, lon, px, py);
}

bool BandSource::Open(std::string* error) {
    if (m_identity) return true;
    m_arg.reset(new TransformerArg{&m_grid, m_image.georeference()});
    m_approx = GDALCreateApproxTransformer(ChartToImage, m_arg.get(), kApproximationPixels);
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = m_image.dataset();
    options->eResampleAlg = GRA_NearestNeighbour;
    options->eWorkingDataType = GDT_Byte;
    options->pfnTransformer = GDALApproxTransform;
    options->pTransformerArg = m_approx;
    const std::vector<int>& bands = m_image.colour_bands();
    options->nBandCount = static_cast<int>(bands.size());
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * bands.size()));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * bands.size()));
    for (size_t i = 0; i < bands.size(); i++) {
        options->panSrcBands[i] = bands[i];
        options->panDstBands[i] = static_cast<int>(i) + 1;
    }
    options->nSrcAlphaBand = m_image.alpha_band();
    options->nDstAlphaBand = static_cast<int>(bands.size()) + 1;
    if (m_image.nodata()) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * bands.size()));
        for (size_t i = 0; i < bands.size(); i++) options->padfSrcNoDataReal[i] = *m_image.nodata();
        // A pixel has no data when every band holds the value.
        options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "UNIFIED_SRC_NODATA", "YES");
    }
    // Chart pixels that no image pixel reaches stay 0 in every band, alpha included, and so are
    // not valid in Read.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "0");
    options->dfWarpMemoryLimit = 64.0 * 1024 * 1024;
    double transform[6] = {0, 1, 0, 0, 0, 1};
    m_warped = GDALCreateWarpedVRT(m_image.dataset(), m_grid.width(), m_grid.height(), transform, options);
    GDALDestroyWarpOptions(options);
    if (!m_warped) {
        *error = GdalMessage();
        return false;
    }
    return true;
}

bool BandSource::Read(int y, int rows, std::vector<std::vector<uint8_t>>* planes, std::vector<uint8_t>* valid,
                      std::string* error) {
    const int w = m_grid.width();
    const size_t n = static_cast<size_t>(w) * rows;
    const int channels = this->channels();
    planes->resize(static_cast<size_t>(channels));
    valid->assign(n, 1);
    GDALDatasetH source = m_identity ? m_image.dataset() : m_warped;
    for (int c = 0; c < channels; c++) {
        std::vector<uint8_t>& plane = (*planes)[static_cast<size_t>(c)];
        plane.resize(n);
        const int band = m_identity ? m_image.colour_bands()[static_cast<size_t>(c)] : c + 1;
        if (GDALRasterIO(GDALGetRasterBand(source, band), GF_Read, 0, y, w, rows, plane.data(), w, rows, GDT_Byte, 0,
                         0) != CE_None) {
            *error = GdalMessage();
            return false;
        }
    }
    // The warped alpha follows the colour bands, as Open laid it out: band 4 for three colours.
    const int alpha = m_identity ? m_image.alpha_band() : channels + 1;
    if (alpha > 0) {
        std::vector<uint8_t> a(n);
        if (GDALRasterIO(GDALGetRasterBand(source, alpha), GF_Read, 0, y, w, rows, a.data(), w, rows, GDT_Byte, 0,
                         0) != CE_None) {
            *error = GdalMessage();
            return false;
        }
        for (size_t i = 0; i < n; i++) (*valid)[i] = a[i] != 0;
    }
    // Only for direct reads; otherwise the warper has already put no-data into alpha. With 255 as
    // the value, (255, 255, 255) is dropped and (255, 255, 0) stays valid.
    if (m_identity && m_image.nodata()) {
        const double v = *m_image.nodata();
        for (size_t i = 0; i < n; i++) {
            bool all = true;
            for (int c = 0; c < channels && all; c++) all = (*planes)[static_cast<size_t>(c)][i] == v;
            if (all) (*valid)[i] = 0;
        }
    }
    if (m_image.kind() == InputImage::Kind::kPalette) {
        const auto& table = m_image.palette();
        const std::vector<uint8_t>& indices = (*planes)[0];
        for (size_t i = 0; i < n; i++)
            if (indices[i] >= table.size() || !table[indices[i]][3]) (*valid)[i] = 0;
    }
    return true;
}

}  // namespace orvik_make
