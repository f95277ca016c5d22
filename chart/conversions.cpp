// The host's conversions, through the chart's georeference and the source
// rectangle of the last view set up.
#include "chart/chart_orvik.h"

void ChartOrvik::latlong_to_chartpix(double lat, double lon, double& pixx, double& pixy) {
    m_georef.ToChartPixel(lat, lon, pixx, pixy);
}

int ChartOrvik::latlong_to_viewpix(double lat, double lon, int* vx, int* vy, const PlugIn_ViewPort& vp) {
    m_georef.ToViewPixel(lat, lon, vp, m_view.SourceRect().GetPosition(), vx, vy);
    return 0;
}

int ChartOrvik::viewpix_to_latlong(const PlugIn_ViewPort& vp, int vx, int vy, double* lat, double* lon) {
    m_georef.ToPosition(vp, m_view.SourceRect().GetPosition(), vx, vy, lat, lon);
    return 0;
}
