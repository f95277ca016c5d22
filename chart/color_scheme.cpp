// The colour scheme: the palette slot it selects, and a fresh render.
#include "chart/chart_orvik.h"

void ChartOrvik::SetColorScheme(int cs, bool bApplyImmediate) {
    m_header.palettes.SelectScheme(cs);
    m_color_scheme = cs;
    if (bApplyImmediate) m_view.RedrawNextView();
}
