// Turning the host's view port into chart pixels: the datum offsets for the
// view's centre, the source rectangle and the raster scale factor.
#include <cstdio>

#include "render/chart_view.h"

void ChartView::ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* source) {
    *source = m_georef.SourceRectangle(vp, &m_raster_scale_factor);
    if (m_debug)
        printf(" ComputeSourceRect... PPM: %g  vp.view_scale_ppm: %g   m_raster_scale_factor: %g\n",
               m_georef.PixelsPerMetre(), vp.view_scale_ppm, m_raster_scale_factor);
}

void ChartView::PrepareViewPort(const PlugIn_ViewPort& vp) {
    m_georef.SetOffsetsFor(vp);
    ComputeSourceRectangle(vp, &m_source_rect);
}
