// The host's drawing requests, handed to the chart's view.
#include "chart/chart_orvik.h"

void ChartOrvik::ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* pSourceRect) {
    m_view.ComputeSourceRectangle(vp, pSourceRect);
}

// PostInit sets m_ready_to_render as its last step but one, once the georeference setup has
// returned 0; a header-only open returns before that.
wxBitmap& ChartOrvik::RenderRegionView(const PlugIn_ViewPort& VPoint, const wxRegion& Region) {
    return m_view.RenderRegionView(m_ready_to_render, VPoint, Region);
}

bool ChartOrvik::AdjustVP(PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed) {
    // Indexing an empty m_covr_tables would be undefined, so a chart without coverage passes null
    // and 0 points.
    const bool covered = !m_covr_tables.empty();
    // The table holds latitude and longitude in turn: 8 floats make 4 points.
    return m_view.AdjustVP(covered ? m_covr_tables[0].data() : nullptr,
                           covered ? static_cast<int>(m_covr_tables[0].size() / 2) : 0, vp_last, vp_proposed);
}

void ChartOrvik::GetValidCanvasRegion(const PlugIn_ViewPort& VPoint, wxRegion* pValidRegion) {
    m_view.GetValidCanvasRegion(m_ready_to_render, VPoint, pValidRegion);
}

wxBitmap* ChartOrvik::GetThumbnail(int tnx, int tny, int cs) {
    return m_view.GetThumbnail(m_ready_to_render, m_color_scheme, tnx, tny, cs);
}
