// Operations whose real bodies arrive with the georeference and rendering
// work. Until then each answers safely: no drawing, no position, no change.
#include "chart/chart_orvik.h"


wxBitmap& ChartOrvik::RenderRegionView(const PlugIn_ViewPort&, const wxRegion&) {
    static wxBitmap empty;
    return empty;
}

bool ChartOrvik::AdjustVP(PlugIn_ViewPort&, PlugIn_ViewPort&) { return false; }

void ChartOrvik::GetValidCanvasRegion(const PlugIn_ViewPort&, wxRegion* pValidRegion) {
    if (pValidRegion) pValidRegion->Clear();
}

wxBitmap* ChartOrvik::GetThumbnail(int, int, int) { return nullptr; }


bool ChartOrvik::GetChartBits(wxRect&, unsigned char*, int) { return false; }

