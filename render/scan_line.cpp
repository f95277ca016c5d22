// One scan line in colours: the raster's palette indices mapped through the
// colour table of the scheme in use.
#include "render/chart_view.h"
#include "raster/line_cache_call.h"
#include "raster/line_colours.h"

bool ChartView::DecodeScanLine(unsigned char* out, int y, int first, int end, int step) {
    if (!m_palettes.Table() || step < 1) return false;
    const LineCacheCall call(m_raster.Cache());
    // The scratch row is the raster's: the indices are used up before this
    // returns.
    const unsigned char* indices = m_raster.DecodeLineIndices(y, m_raster.ScratchLine());
    if (!indices) return false;
    MapLineIndices(indices, m_raster.Width(), m_palettes.Table(), m_palettes.TableCount(), out, first, end, step);
    return true;
}
