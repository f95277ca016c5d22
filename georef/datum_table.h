// Fixed tables of geodetic datums and their ellipsoids, and lookup by name.
#pragma once

#include <cstdint>

struct EllipsoidRecord {
    const char* name;
    double a;      // semi-major axis, metres
    double inv_f;  // inverse flattening 1/f
};

struct DatumRecord {
    const char* name;
    int16_t ellipsoid;  // row of kEllipsoidTable
    double dx;          // shift of the datum's geocentric origin to WGS 84, metres
    double dy;
    double dz;
};

constexpr int kEllipsoidCount = 23;
constexpr int kDatumCount = 102;
constexpr int kWgs84DatumIndex = 100;  // the host's datum

extern const EllipsoidRecord kEllipsoidTable[kEllipsoidCount];
extern const DatumRecord kDatumTable[kDatumCount];

// Row whose name equals name byte for byte (case and blanks count, except
// trailing blanks on either side), searching from row 0; -1 when there is
// none or name is null.
int FindDatumIndex(const char* name);
