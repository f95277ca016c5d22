// Limits of what a full open accepts.
#pragma once

// Largest raster width or height a chart may have for a full open.
constexpr int kMaxChartDimension = 1000000;
