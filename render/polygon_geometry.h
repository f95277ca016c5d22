// Point-in-polygon test on the coverage polygon, whose points are stored
// (latitude, longitude) in single precision.
#pragma once

struct GeoPoint2 {
    float u;
    float v;
};

// +1 when R lies on one side of the line P→Q, −1 on the other side or on it.
int SideOf(GeoPoint2 p, GeoPoint2 q, GeoPoint2 r);
bool SegmentsIntersect(GeoPoint2 p1, GeoPoint2 p2, GeoPoint2 p3, GeoPoint2 p4);
// pairs: count (latitude, longitude) points.
bool IsPointInPolygon(const float* pairs, int count, float lon, float lat);
