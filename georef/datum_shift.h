// Shift of a position between two datums of the datum table.
#pragma once

// Shifts (lat, lon), degrees at ellipsoidal height 0, from the datum of row
// from to the datum of row to by the standard Molodensky formulas. Only the
// source row's origin shift is used; the target contributes its ellipsoid.
// A row outside the table leaves the position unchanged.
void DatumShift(double lat, double lon, double* lat_out, double* lon_out, int from, int to);
