// Operations whose real bodies arrive with the georeference and rendering
// work. Until then each answers safely: no drawing, no position, no change.
#include "chart/chart_orvik.h"

double ChartOrvik::GetNormalScaleMin(double, bool) { return 1.0; }
double ChartOrvik::GetNormalScaleMax(double, int) { return 2.0e7; }
double ChartOrvik::GetNearestPreferredScalePPM(double target_scale_ppm) { return target_scale_ppm; }

wxBitmap& ChartOrvik::RenderRegionView(const PlugIn_ViewPort&, const wxRegion&) {
    static wxBitmap empty;
    return empty;
}

bool ChartOrvik::AdjustVP(PlugIn_ViewPort&, PlugIn_ViewPort&) { return false; }

void ChartOrvik::GetValidCanvasRegion(const PlugIn_ViewPort&, wxRegion* pValidRegion) {
    if (pValidRegion) pValidRegion->Clear();
}

wxBitmap* ChartOrvik::GetThumbnail(int, int, int) { return nullptr; }

void ChartOrvik::ComputeSourceRectangle(const PlugIn_ViewPort&, wxRect* pSourceRect) {
    if (pSourceRect) *pSourceRect = wxRect(0, 0, 0, 0);
}

bool ChartOrvik::GetChartBits(wxRect&, unsigned char*, int) { return false; }

void ChartOrvik::latlong_to_chartpix(double, double, double&, double&) {}

int ChartOrvik::latlong_to_viewpix(double, double, int*, int*, const PlugIn_ViewPort&) { return 0; }

int ChartOrvik::viewpix_to_latlong(const PlugIn_ViewPort&, int, int, double*, double*) { return 0; }

// The raster stage: until it exists a full open cannot make a chart ready.
int ChartOrvik::OpenRaster() { return 2; }
