/*
 * Opens a raster through GDAL, refuses what a chart cannot be made from, and prepares the mapping
 * between its pixels and WGS 84. Open checks the path, the size, the bands and then the
 * georeference, and the first refusal fills the failure and ends the run. Two classes do the
 * mapping behind one interface: one through GDAL's transformer, the other through an affine fit in
 * the chart's plane. With --gcp, Open succeeds without a mapping, and georeference() stays null
 * until UseControlPoints has fitted the points in the chosen plane.
 */
#include "make/input_image.h"

#include <cmath>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include "make/control_point_fit.h"
#include "make/make_texts.h"

namespace orvik_make {
namespace {

// GDAL's pixel -> WGS 84 transformer and its inverse, for images with a
// CRS (geotransform or control points of their own).
class GdalGeoreference : public InputGeoreference {
public:
    // Takes ownership of the transformer, which the destructor destroys.
    explicit GdalGeoreference(void* transformer) : m_transformer(transformer) {}
    ~GdalGeoreference() override { GDALDestroyGenImgProjTransformer(m_transformer); }
    void Transform(bool to_pixel, int n, double* x, double* y, int* ok) const override {
        std::vector<double> z(static_cast<size_t>(n), 0.0);
        GDALGenImgProjTransform(m_transformer, to_pixel ? TRUE : FALSE, n, x, y, z.data(), ok);
        // A point GDAL reports as done but leaves infinite or NaN is marked failed too, so callers
        // need only test ok.
        for (int i = 0; i < n; i++)
            if (ok[i] && (!std::isfinite(x[i]) || !std::isfinite(y[i]))) ok[i] = FALSE;
    }

private:
    void* m_transformer;
};

// --gcp: an affine map between image pixels and the chart's plane.
class PlaneFitGeoreference : public InputGeoreference {
public:
    PlaneFitGeoreference(const ChartPlane& plane, const Affine& fit) : m_plane(plane), m_fit(fit) {}
    void Transform(bool to_pixel, int n, double* x, double* y, int* ok) const override {
        for (int i = 0; i < n; i++) {
            double a = 0, b = 0;
            if (to_pixel) {
                // Copied out first, because the results overwrite the arrays that hold the inputs.
                double lat = y[i], lon = x[i];
                m_plane.Forward(lat, lon, &a, &b);
                InverseAffine(m_fit, a, b, &x[i], &y[i]);
            } else {
                m_fit.Apply(x[i], y[i], &a, &b);
                m_plane.Inverse(a, b, &y[i], &x[i]);
            }
            ok[i] = std::isfinite(x[i]) && std::isfinite(y[i]);
        }
    }

private:
    ChartPlane m_plane;
    Affine m_fit;
};

}  // namespace

std::string GdalMessage() {
    const char* message = CPLGetLastErrorMsg();
    return message ? message : "";
}

bool InputGeoreference::ToPosition(double px, double py, double* lat, double* lon) const {
    int ok = 0;
    // The by-value parameters double as the in-place buffer: x goes in as the column and comes
    // back as longitude, y as the row and then latitude. The outputs are written even on failure,
    // so the result must be tested.
    Transform(false, 1, &px, &py, &ok);
    *lon = px;
    *lat = py;
    return ok != 0;
}

bool InputGeoreference::ToPixel(double lat, double lon, double* px, double* py) const {
    int ok = 0;
    Transform(true, 1, &lon, &lat, &ok);
    *px = lon;
    *py = lat;
    return ok != 0;
}

InputImage::~InputImage() {
    // The transformer was made from the dataset, so it goes first; left to member destruction, it
    // would outlive GDALClose.
    m_georeference.reset();
    if (m_dataset) GDALClose(m_dataset);
}

std::unique_ptr<InputImage> InputImage::Open(const MakeRequest& request, MakeFailure* failure) {
    failure->detail = request.input;
    struct stat st {};
    // Tested before GDAL sees the name, so that a missing file and a folder get their own texts
    // instead of the general unreadable one.
    if (stat(request.input.c_str(), &st) != 0) {
        failure->text = kTextNoSuchInput;
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        failure->text = kTextInputIsFolder;
        return nullptr;
    }
    // GDAL keeps its last error until reset, and an old one would otherwise end up in this
    // failure's detail.
    CPLErrorReset();
    std::unique_ptr<InputImage> image(new InputImage);
    image->m_dataset = GDALOpenEx(request.input.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!image->m_dataset) {
        failure->text = kTextInputUnreadable;
        const std::string why = GdalMessage();
        if (!why.empty()) failure->detail += ": " + why;
        return nullptr;
    }
    image->m_width = GDALGetRasterXSize(image->m_dataset);
    image->m_height = GDALGetRasterYSize(image->m_dataset);
    if (image->m_width < 1 || image->m_height < 1 || GDALGetRasterCount(image->m_dataset) < 1) {
        failure->text = kTextInputEmpty;
        return nullptr;
    }
    // The product is taken in double because two sides of 1000000 would overflow an int. Both
    // limits matter: 50000 x 50000 passes the side limit, but its 2.5e9 pixels exceed 2147483648.
    if (image->m_width > kMaxSide || image->m_height > kMaxSide ||
        static_cast<double>(image->m_width) * image->m_height > kMaxPixels) {
        failure->text = kTextInputTooLarge;
        failure->detail += ": " + std::to_string(image->m_width) + " x " + std::to_string(image->m_height);
        return nullptr;
    }
    if (!image->ReadPixelsKind(request, failure) || !image->ReadGeoreference(request, failure)) return nullptr;
    return image;
}

bool InputImage::ReadPixelsKind(const MakeRequest& request, MakeFailure* failure) {
    const int bands = GDALGetRasterCount(m_dataset);
    for (int b = 1; b <= bands; b++) {
        if (GDALGetRasterDataType(GDALGetRasterBand(m_dataset, b)) != GDT_Byte) {
            failure->text = kTextInputNot8Bit;
            return false;
        }
    }
    GDALRasterBandH first = GDALGetRasterBand(m_dataset, 1);
    for (int b = 1; b <= bands; b++)
        if (GDALGetRasterColorInterpretation(GDALGetRasterBand(m_dataset, b)) == GCI_AlphaBand) m_alpha_band = b;
    GDALColorTableH table = GDALGetRasterColorTable(first);
    // Only an RGB colour table on band 1 makes the image paletted; with any other table the band
    // count decides the kind.
    if (table && GDALGetPaletteInterpretation(table) == GPI_RGB) {
        m_kind = Kind::kPalette;
        m_colour_bands = {1};
        for (int i = 0; i < GDALGetColorEntryCount(table) && i < 256; i++) {
            const GDALColorEntry* e = GDALGetColorEntry(table, i);
            // The fourth value becomes a flag, not an opacity: alpha 0 gives 0, and anything from
            // 1 up counts as opaque.
            m_palette.push_back({static_cast<uint8_t>(e->c1), static_cast<uint8_t>(e->c2),
                                 static_cast<uint8_t>(e->c3), static_cast<uint8_t>(e->c4 > 0 ? 1 : 0)});
        }
    } else if (bands >= 3 && m_alpha_band != 1 && m_alpha_band != 2 && m_alpha_band != 3) {
        m_kind = Kind::kRgb;
        m_colour_bands = {1, 2, 3};
        // An unlabelled fourth band is taken as alpha, but a labelled one wins: with five bands
        // and alpha marked on the fifth, this stays 5.
        if (bands >= 4 && m_alpha_band == 0) m_alpha_band = 4;
    } else {
        m_kind = Kind::kGrey;
        m_colour_bands = {m_alpha_band == 1 ? 2 : 1};
        // Of two bands with neither marked as alpha, the first is the grey and the second its
        // alpha.
        if (bands == 2 && m_alpha_band == 0) m_alpha_band = 2;
    }
    if (request.nodata) {
        m_nodata = request.nodata;
    } else {
        int has = 0;
        // The file's nodata is read from the first colour band alone and stands for the whole
        // image; a value in the request replaces it.
        const double v = GDALGetRasterNoDataValue(GDALGetRasterBand(m_dataset, m_colour_bands[0]), &has);
        if (has) m_nodata = v;
    }
    return true;
}

bool InputImage::ReadGeoreference(const MakeRequest& request, MakeFailure* failure) {
    if (!request.control_points.empty()) {
        // A scan: the points alone place it, fitted once the chart's plane
        // is chosen.
        m_control_points = request.control_points;
        return true;
    }
    // Owned here in either case, newly made or cloned, so each way out below has to destroy it.
    OGRSpatialReferenceH srs = nullptr;
    if (!request.srs.empty()) {
        srs = OSRNewSpatialReference(nullptr);
        if (OSRSetFromUserInput(srs, request.srs.c_str()) != OGRERR_NONE) {
            OSRDestroySpatialReference(srs);
            failure->text = kTextBadSrs;
            failure->detail = request.srs;
            return false;
        }
    } else {
        OGRSpatialReferenceH own = GDALGetSpatialRef(m_dataset);
        if (!own) own = GDALGetGCPSpatialRef(m_dataset);
        if (own) srs = OSRClone(own);
    }
    double transform[6] = {0, 1, 0, 0, 0, 1};
    const bool has_transform = GDALGetGeoTransform(m_dataset, transform) == CE_None;
    // Three is the least that fixes an affine map: six unknowns, two equations a point.
    const bool has_gcps = GDALGetGCPCount(m_dataset) >= 3;
    if (!srs || (!has_transform && !has_gcps)) {
        if (srs) OSRDestroySpatialReference(srs);
        // With a placement present, only the CRS can be lacking; otherwise the placement itself is
        // missing, even if --srs was given.
        failure->text = has_transform || has_gcps ? kTextNoCrs : kTextNoGeoreference;
        return false;
    }
    if (OSRIsProjected(srs)) {
        const char* method = OSRGetAttrValue(srs, "PROJECTION", 0);
        if (method && std::string(method) == SRS_PT_TRANSVERSE_MERCATOR)
            m_central_meridian = OSRGetProjParm(srs, SRS_PP_CENTRAL_MERIDIAN, 0.0, nullptr);
    }
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    OSRDestroySpatialReference(srs);
    CPLStringList options;
    options.SetNameValue("SRC_SRS", wkt);
    options.SetNameValue("DST_SRS", "EPSG:4326");
    // A geotransform takes precedence, and the file's own control points serve only without one.
    // The null destination dataset below makes the transformer end in WGS 84 coordinates rather
    // than in another image's pixels.
    if (!has_transform) options.SetNameValue("METHOD", "GCP_POLYNOMIAL");
    CPLFree(wkt);
    CPLErrorReset();
    void* transformer = GDALCreateGenImgProjTransformer2(m_dataset, nullptr, options.List());
    if (!transformer) {
        failure->text = kTextNoTransformation;
        failure->detail = request.input + ": " + GdalMessage();
        return false;
    }
    m_georeference.reset(new GdalGeoreference(transformer));
    return true;
}

bool InputImage::UseControlPoints(const ChartPlane& plane, std::vector<ControlPointResidual>* residuals) {
    std::vector<PlanePoint> points;
    for (const ControlPoint& c : m_control_points) {
        PlanePoint p;
        // --gcp names pixel centres; GDAL's coordinates count from corners.
        p.col = c.px + 0.5;
        p.row = c.py + 0.5;
        plane.Forward(c.lat, c.lon, &p.x, &p.y);
        points.push_back(p);
    }
    Affine fit;
    // Leaves the georeference and the residuals as they were when no fit exists.
    if (!orvik_export::FitAffine(points, &fit)) return false;
    m_georeference.reset(new PlaneFitGeoreference(plane, fit));
    residuals->clear();
    // Residuals on the ground: the fitted place of each pixel against the
    // point's own, and in image pixels through the fit's scale.
    const double pixel_plane = std::sqrt(std::fabs(Determinant(fit)));
    for (size_t i = 0; i < points.size(); i++) {
        double lat = 0, lon = 0;
        // points and m_control_points share their order, so index i names the same control point
        // in both.
        m_georeference->ToPosition(points[i].col, points[i].row, &lat, &lon);
        ControlPointResidual r;
        r.point = m_control_points[i];
        r.metres = GroundMetres(lat, lon, r.point.lat, r.point.lon);
        double x = 0, y = 0;
        fit.Apply(points[i].col, points[i].row, &x, &y);
        r.pixels = std::hypot(x - points[i].x, y - points[i].y) / pixel_plane;
        residuals->push_back(r);
    }
    return true;
}

}  // namespace orvik_make
