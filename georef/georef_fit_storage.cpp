#include "georef/georef_fit.h"

#include <new>

bool AllocateGeorefFit(GeorefFit& fit, int count) {
    ReleaseGeorefFit(fit);
    if (count < 0) return false;
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
    fit.px = new (std::nothrow) double[n]();
    fit.py = new (std::nothrow) double[n]();
    fit.east = new (std::nothrow) double[n]();
    fit.north = new (std::nothrow) double[n]();
    fit.allocated = 1;
    if (!fit.px || !fit.py || !fit.east || !fit.north) {
        ReleaseGeorefFit(fit);
        return false;
    }
    fit.count = count;
    return true;
}

void ReleaseGeorefFit(GeorefFit& fit) {
    if (fit.allocated) {
        delete[] fit.px;
        delete[] fit.py;
        delete[] fit.east;
        delete[] fit.north;
    }
    fit.px = fit.py = fit.east = fit.north = nullptr;
    fit.allocated = 0;
}
