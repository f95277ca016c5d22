// One "REF" record: a chart pixel and its geographic position.
#pragma once

struct ReferencePoint {
    float x = 0;  // pixel column
    float y = 0;  // pixel row
    float lat = 0;
    float lon = 0;
    float lon_error = 0;  // written by the georeference accuracy check
    float lat_error = 0;
};
