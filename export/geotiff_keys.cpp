/*
 * Translates a georeference into GeoTIFF keys and the tags that tie pixels to the ground. Keys go
 * into gtif, while the arrays of doubles go out through set_doubles, so the caller decides how
 * tags are stored. A projected chart gets a user-defined plane with an affine map, another one WGS
 * 84 control points; both shift pixel coordinates by half a pixel.
 */
#include "export/geotiff_keys.h"

#include <vector>

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiffio.h>
#include <geotiff/xtiffio.h>

namespace orvik_export {

// The caller must still write gtif's keys to the file. The arrays passed to set_doubles are local,
// so it must copy them before returning.
void SetGeoreferenceKeys(GTIF* gtif, const GeoTiffGeoreference& georef, int width, int height,
                         const std::function<void(int tag, int count, const double* values)>& set_doubles) {
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    GTIFKeySet(gtif, GTCitationGeoKey, TYPE_ASCII, 0, georef.citation.c_str());
    GTIFKeySet(gtif, GeographicTypeGeoKey, TYPE_SHORT, 1, GCS_WGS_84);
    GTIFKeySet(gtif, GeogAngularUnitsGeoKey, TYPE_SHORT, 1, Angular_Degree);
    if (georef.projected) {
        const ChartPlane& p = georef.plane;
        const bool mercator = p.kind == ChartPlane::Kind::kMercator;
        GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
        // No EPSG code has these parameters: a user-defined projection.
        GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, KvUserDefined);
        GTIFKeySet(gtif, PCSCitationGeoKey, TYPE_ASCII, 0, georef.citation.c_str());
        GTIFKeySet(gtif, ProjectionGeoKey, TYPE_SHORT, 1, KvUserDefined);
        GTIFKeySet(gtif, ProjCoordTransGeoKey, TYPE_SHORT, 1, mercator ? CT_Mercator : CT_TransverseMercator);
        GTIFKeySet(gtif, ProjLinearUnitsGeoKey, TYPE_SHORT, 1, Linear_Meter);
        GTIFKeySet(gtif, ProjNatOriginLatGeoKey, TYPE_DOUBLE, 1, 0.0);
        GTIFKeySet(gtif, ProjNatOriginLongGeoKey, TYPE_DOUBLE, 1, p.lon0);
        GTIFKeySet(gtif, ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 1, mercator ? 0.9996 : 1.0);
        GTIFKeySet(gtif, ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 0.0);
        GTIFKeySet(gtif, ProjFalseNorthingGeoKey, TYPE_DOUBLE, 1, mercator ? p.MercatorFalseNorthing() : 0.0);

        // Raster space puts the centre of pixel i at i + 0.5 (pixel is
        // area); chart pixel coordinates put it at i.
        const double* c = georef.affine.c;
        // The origin moves from the centre of the first pixel to its outer corner: with c = {1000,
        // 2, 0, 5000, 0, -2}, e0 is 999 and n0 is 5001.
        const double e0 = c[0] - 0.5 * c[1] - 0.5 * c[2];
        const double n0 = c[3] - 0.5 * c[4] - 0.5 * c[5];
        if (georef.affine.IsAxisAligned(width, height)) {
            // The tag takes a positive row scale for northings that fall down the image, hence the
            // sign change: c[5] = -2 gives 2.
            double scale[3] = {c[1], -c[5], 0.0};
            double tie[6] = {0, 0, 0, e0, n0, 0};
            set_doubles(TIFFTAG_GEOPIXELSCALE, 3, scale);
            set_doubles(TIFFTAG_GEOTIEPOINTS, 6, tie);
        } else {
            // Row by row, this 4 x 4 matrix takes (column, row, 0, 1) to easting and northing.
            // Unlike the scale, it can hold rotation and shear.
            double matrix[16] = {c[1], c[2], 0, e0, c[4], c[5], 0, n0, 0, 0, 0, 0, 0, 0, 0, 1};
            set_doubles(TIFFTAG_GEOTRANSMATRIX, 16, matrix);
        }
    } else {
        GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
        std::vector<double> ties;
        ties.reserve(georef.gcps.size() * 6);
        for (const GroundControlPoint& g : georef.gcps) {
            // Each point is six numbers, raster position then ground position, longitude before
            // latitude. Column 10, row 20 becomes 10.5, 20.5.
            const double t[6] = {g.col + 0.5, g.row + 0.5, 0, g.lon, g.lat, 0};
            ties.insert(ties.end(), t, t + 6);
        }
        set_doubles(TIFFTAG_GEOTIEPOINTS, static_cast<int>(ties.size()), ties.data());
    }
}

}  // namespace orvik_export
