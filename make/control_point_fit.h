// Least-squares affine maps between image pixels and a plane (the export's
// fit), what the maker needs of them besides, and ground distances on
// WGS 84.
#pragma once

#include "export/chart_plane.h"

namespace orvik_make {

using orvik_export::Affine;
using orvik_export::PlanePoint;

// Plane area of one pixel, signed.
inline double Determinant(const Affine& a) { return a.c[1] * a.c[5] - a.c[2] * a.c[4]; }

// The pixel of a plane point.
void InverseAffine(const Affine& a, double x, double y, double* col, double* row);

// Geodesic distance in metres between two WGS 84 positions (PROJ's
// implementation of Karney's algorithm).
double GroundMetres(double lat1, double lon1, double lat2, double lon2);

}  // namespace orvik_make
