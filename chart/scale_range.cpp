// Which display scales suit the chart: a range around its native scale, and
// power-of-two multiples and fractions of its native resolution.
#include "chart/chart_orvik.h"
#include "render/scale_policy.h"

double ChartOrvik::GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) {
    const double native = canvas_scale_factor / m_georef.PixelsPerMetre();
    return b_allow_overzoom ? native * 0.03125 : native * 0.5;
}

double ChartOrvik::GetNormalScaleMax(double canvas_scale_factor, int) {
    return canvas_scale_factor / m_georef.PixelsPerMetre() * 4.0;
}

double ChartOrvik::GetNearestPreferredScalePPM(double target_scale_ppm) {
    return NearestPowerOfTwoPPM(m_georef.PixelsPerMetre(), target_scale_ppm, 0.01, 64.0);
}
