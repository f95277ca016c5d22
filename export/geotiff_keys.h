// The GeoTIFF keys and raster-to-model tags of a georeference, written
// through libgeotiff onto any tag store it has methods for: libtiff's open
// file (the striped and tiled writer) or its simple in-memory tags (the
// cloud optimized writer, which lays out its directories itself).
#pragma once

#include <functional>

#include <geotiff/geotiff.h>

#include "export/geotiff_file.h"

namespace orvik_export {

// Sets the keys on gtif (GTIFWriteKeys writes them) and hands the
// pixel-scale, tie-point or transformation tag to set_doubles.
void SetGeoreferenceKeys(GTIF* gtif, const GeoTiffGeoreference& georef, int width, int height,
                         const std::function<void(int tag, int count, const double* values)>& set_doubles);

}  // namespace orvik_export
