// The georeference records of a chart header: plain data, as the header
// parser fills them and the georeference reads them.
#pragma once

#include "georef/georef_fit.h"
#include "tolvar_plugin_enums.h"

// The georeference records of a chart header, as parsed.
struct GeorefRecords {
    int projection = PI_PROJECTION_MERCATOR;
    // "KNP/PR" was given, and named a projection the parser knows; without
    // a known name the projection is the one assumed.
    bool projection_named = false;
    bool projection_known = false;
    double projection_parameter = 0;  // "KNP/PP"
    bool projection_parameter_given = false;
    double cph = 0;                   // "CPH"
    double dtm_lat = 0;               // "DTM", seconds
    double dtm_lon = 0;
    // "WPX", "WPY": position to pixel; "PWX", "PWY": pixel to position.
    double wpx[kGeorefCoefficientCount] = {};
    double wpy[kGeorefCoefficientCount] = {};
    double pwx[kGeorefCoefficientCount] = {};
    double pwy[kGeorefCoefficientCount] = {};
    int wpx_order = 0, wpy_order = 0, pwx_order = 0, pwy_order = 0;
    int wpx_count = 0, wpy_count = 0, pwx_count = 0, pwy_count = 0;
};
