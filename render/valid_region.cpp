// The one rectangle of the host's canvas onto which the chart's raster
// falls.
#include "render/chart_view.h"
#include "georef/int_conversion.h"

void ChartView::GetValidCanvasRegion(bool ready, const PlugIn_ViewPort& VPoint, wxRegion* pValidRegion) {
    pValidRegion->Clear();
    if (!ready || !(VPoint.view_scale_ppm > 0)) return;
    PrepareViewPort(VPoint);
    const double s = VPoint.view_scale_ppm / m_georef.PixelsPerMetre();
    const int left = m_source_rect.x < 0 ? TruncateToInt(-static_cast<double>(m_source_rect.x) * s) : 0;
    double v = (m_raster.Width() - static_cast<double>(m_source_rect.x)) * s;
    const int right = VPoint.pix_width > v ? TruncateToInt(v) : VPoint.pix_width;
    const int top = m_source_rect.y < 0 ? TruncateToInt(-static_cast<double>(m_source_rect.y) * s) : 0;
    v = (m_raster.Height() - static_cast<double>(m_source_rect.y)) * s;
    const int bottom = VPoint.pix_height > v ? TruncateToInt(v) : VPoint.pix_height;
    // A view that misses the chart has no valid region.
    if (right > left && bottom > top) pValidRegion->Union(wxRect(left, top, right - left, bottom - top));
}
