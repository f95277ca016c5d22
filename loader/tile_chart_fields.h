// What the tile maker knows of a chart, taken from the plug-in's chart and
// its locator: one copy for orvik tiles and orvik serve.
#pragma once

#include "export/tile_chart.h"
#include "tolvar_plugin.h"
#include "toolkit/chart_locator.h"

inline void TakeTileChartFields(PlugInChartBase& chart, const ChartLocator& locator, orvik_export::TileChart* t) {
    t->width = locator.width();
    t->height = locator.height();
    t->scale = chart.GetNativeScale();
    t->pixel_metres = locator.pixel_metres();
    t->centre_lat = locator.centre_lat();
    t->centre_lon = locator.centre_lon();
    t->south = locator.south();
    t->north = locator.north();
    t->west = locator.west();
    t->east = locator.east();
    t->coverage = locator.CoveragePixels();
}
