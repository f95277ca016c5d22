/*
 * Tests a point against a closed polygon by running a segment from it towards a very large
 * longitude and counting the edges it meets; odd means inside.
 */
#include "render/polygon_geometry.h"

int SideOf(GeoPoint2 p, GeoPoint2 q, GeoPoint2 r) {
    // The differences are taken in single precision before they are
    // multiplied.
    const float a = r.u - p.u;
    const float b = q.v - p.v;
    const float c = q.u - p.u;
    const float d = r.v - p.v;
    // Points in line give −1, never 0, so the products in SegmentsIntersect are always 1 or −1.
    return a * b > c * d ? 1 : -1;
}

bool SegmentsIntersect(GeoPoint2 p1, GeoPoint2 p2, GeoPoint2 p3, GeoPoint2 p4) {
    return SideOf(p1, p2, p3) * SideOf(p1, p2, p4) <= 0 && SideOf(p3, p4, p1) * SideOf(p3, p4, p2) <= 0;
}

bool IsPointInPolygon(const float* pairs, int count, float lon, float lat) {
    if (count <= 0 || !pairs) return false;
    const GeoPoint2 t{lat, lon};
    const GeoPoint2 far{lat, 1000000.0f};
    auto point = [pairs](int i) { return GeoPoint2{pairs[2 * i], pairs[2 * i + 1]}; };
    int crossings = 0;
    for (int i = 0; i + 1 < count; i++) {
        if (SegmentsIntersect(t, far, point(i), point(i + 1))) crossings++;
    }
    // Closes the ring; if the last point repeats the first, this zero-length edge counts no
    // crossing.
    if (SegmentsIntersect(t, far, point(count - 1), point(0))) crossings++;
    if (crossings % 2 == 1) return true;
    for (int i = 0; i < count; i++) {
        if (pairs[2 * i] == lat && pairs[2 * i + 1] == lon) return true;
    }
    return false;
}
