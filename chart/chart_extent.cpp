// Geographic bounds of the chart, as the coverage extent computed them.
#include "chart/chart_orvik.h"

bool ChartOrvik::GetChartExtent(_ExtentPI* pext) {
    pext->SLAT = m_min_lat;
    pext->WLON = m_min_lon;
    pext->NLAT = m_max_lat;
    pext->ELON = m_max_lon;
    return true;
}
