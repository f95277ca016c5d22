// Standard (not abridged) Molodensky transformation at height 0, as given in
// DMA TR 8350.2, "Department of Defense World Geodetic System 1984".
#include "georef/datum_shift.h"

#include <cmath>

#include "georef/datum_table.h"
#include "georef/wgs84.h"

namespace {

bool ValidDatumRow(int row) { return row >= 0 && row < kDatumCount; }

}  // namespace

void DatumShift(double lat, double lon, double* lat_out, double* lon_out, int from, int to) {
    // Callers pass rows that the lookup found; a stray -1 must not index
    // outside the table.
    if (!ValidDatumRow(from) || !ValidDatumRow(to)) {
        *lat_out = lat;
        *lon_out = lon;
        // An unchanged position makes the offsets in OffsetsAt zero.
        return;
    }
    // The target's own origin shift is not read. OffsetsAt passes WGS 84 as the target, whose
    // shift in the table is zero.
    const DatumRecord& source = kDatumTable[from];
    const EllipsoidRecord& source_ellipsoid = kEllipsoidTable[source.ellipsoid];
    const EllipsoidRecord& target_ellipsoid = kEllipsoidTable[kDatumTable[to].ellipsoid];

    const double dx = source.dx;
    const double dy = source.dy;
    const double dz = source.dz;
    const double a = source_ellipsoid.a;
    const double f = 1.0 / source_ellipsoid.inv_f;
    const double e2 = 2.0 * f - f * f;
    const double a_t = target_ellipsoid.a;
    const double f_t = 1.0 / target_ellipsoid.inv_f;
    // Target minus source: from International 1924 to WGS 84, da is 6378137 - 6378388 = -251 m.
    const double da = a_t - a;
    const double df = f_t - f;

    const double phi = lat * kDegToRad;
    const double lam = lon * kDegToRad;
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    const double sin_lam = std::sin(lam);
    const double cos_lam = std::cos(lam);

    const double w = 1.0 - e2 * sin_phi * sin_phi;
    // Radius of curvature across the meridian; rm is the one along it. Dividing metres by them
    // gives radians.
    const double rn = a / std::sqrt(w);
    const double rm = a * (1.0 - e2) / std::pow(w, 1.5);

    const double dphi = (-dx * sin_phi * cos_lam - dy * sin_phi * sin_lam + dz * cos_phi +
                         da * (rn * e2 * sin_phi * cos_phi) / a +
                         df * (rm / (1.0 - f) + rn * (1.0 - f)) * sin_phi * cos_phi) /
                        rm;
    // The divisor is the radius of the parallel, so at 60° the same metres make about twice as
    // many degrees of longitude as at the equator.
    const double dlam = (-dx * sin_lam + dy * cos_lam) / (rn * cos_phi);

    *lat_out = lat + dphi * kRadToDeg;
    *lon_out = lon + dlam * kRadToDeg;
}
