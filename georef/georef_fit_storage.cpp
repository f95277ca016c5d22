/*
 * Sizes and frees a fit record's point arrays, dropping old storage before each allocation.
 */
#include "georef/georef_fit.h"

#include <new>

bool AllocateGeorefFit(GeorefFit& fit, int count) {
    ReleaseGeorefFit(fit);
    if (count < 0) return false;
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
    try {
        fit.px.assign(n, 0.0);
        fit.py.assign(n, 0.0);
        fit.east.assign(n, 0.0);
        fit.north.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        // Earlier arrays may already be filled when a later one fails.
        ReleaseGeorefFit(fit);
        return false;
    }
    fit.count = count;
    return true;
}

void ReleaseGeorefFit(GeorefFit& fit) {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    for (std::vector<double>* points : {&fit.px, &fit.py, &fit.east, &fit.north}) std::vector<double>().swap(*points);
}
