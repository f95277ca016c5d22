// The host's constants and enumerations of its plug-in and chart
// interfaces, apart from its classes, so that code without wx's GUI part
// (the header library) can name them.
#pragma once

// Capability bit of a plug-in that supplies chart classes.
constexpr int INSTALLS_PLUGIN_CHART = 0x1000;

// Chart Init flag: read the header only.
constexpr int PI_HEADER_ONLY = 1;

enum TolvarProjTypePI {
    PI_PROJECTION_UNKNOWN = 0,
    PI_PROJECTION_MERCATOR = 1,
    PI_PROJECTION_TRANSVERSE_MERCATOR = 2,
    PI_PROJECTION_POLYCONIC = 3,
};

enum ChartTypeEnumPI {
    PI_CHART_TYPE_UNKNOWN = 0,
    PI_CHART_TYPE_PLUGIN = 8,
};

enum ChartFamilyEnumPI {
    PI_CHART_FAMILY_UNKNOWN = 0,
    PI_CHART_FAMILY_RASTER = 1,
};

enum ChartDepthUnitTypePI {
    PI_DEPTH_UNIT_UNKNOWN = 0,
    PI_DEPTH_UNIT_FEET = 1,
    PI_DEPTH_UNIT_METERS = 2,
    PI_DEPTH_UNIT_FATHOMS = 3,
};

enum PI_ColorScheme {
    PI_GLOBAL_COLOR_SCHEME_RGB = 0,
    PI_GLOBAL_COLOR_SCHEME_DAY = 1,
    PI_GLOBAL_COLOR_SCHEME_DUSK = 2,
    PI_GLOBAL_COLOR_SCHEME_NIGHT = 3,
};
