#include "georef/datum_aliases.h"

#include <cstring>
#include <string>

#include "georef/datum_table.h"

// Common names of the table's datums as chart headers write them in
// "KNP/GD". Sources: the EPSG dataset's datum names and their usual
// abbreviations (NAD27: "North American Datum 1927", ED50: "European Datum
// 1950", OSGB36: "OSGB 1936", AGD66/84, SAD69, NZGD49, TM65, ETRS89), the
// long names of NIMA TR 8350.2 (the source of the table's shifts), and the
// spellings of the hydrographic offices' raster charts ("NAD27", "NAD83",
// "WGS84", "NORTH AMERICAN 1927"). NAD27 without a region is the mean for
// the conterminous United States; ETRS89 lies within a metre of WGS 84.
const DatumAlias kDatumAliases[] = {
    {"NAD27", "NAD27 CONUS"},
    {"NAD 1927", "NAD27 CONUS"},
    {"North American 1927", "NAD27 CONUS"},
    {"North American Datum 1927", "NAD27 CONUS"},
    {"North American Datum of 1927", "NAD27 CONUS"},
    {"NAD 1983", "NAD83"},
    {"North American 1983", "NAD83"},
    {"North American Datum 1983", "NAD83"},
    {"North American Datum of 1983", "NAD83"},
    {"ED50", "European 1950"},
    {"ED 1950", "European 1950"},
    {"European Datum 1950", "European 1950"},
    {"ED79", "European 1979"},
    {"European Datum 1979", "European 1979"},
    {"WGS 1984", "WGS 84"},
    {"World Geodetic System 1984", "WGS 84"},
    {"ETRS89", "WGS 84"},
    {"WGS 1972", "WGS 72"},
    {"World Geodetic System 1972", "WGS 72"},
    {"OSGB36", "Ord Srvy Grt Britn"},
    {"OSGB 1936", "Ord Srvy Grt Britn"},
    {"Ordnance Survey Great Britain 1936", "Ord Srvy Grt Britn"},
    {"AGD66", "Australian Geod  66"},
    {"Australian Geodetic Datum 1966", "Australian Geod  66"},
    {"Australian Geodetic 1966", "Australian Geod  66"},
    {"AGD84", "Australian Geod  84"},
    {"Australian Geodetic Datum 1984", "Australian Geod  84"},
    {"Australian Geodetic 1984", "Australian Geod  84"},
    {"SAD69", "South American  69"},
    {"South American 1969", "South American  69"},
    {"South American Datum 1969", "South American  69"},
    {"NZGD49", "Geodetic Datum  49"},
    {"New Zealand Geodetic Datum 1949", "Geodetic Datum  49"},
    {"Geodetic Datum 1949", "Geodetic Datum  49"},
    {"TM65", "Ireland 1965"},
    {"Tokyo Datum", "Tokyo"},
};
const int kDatumAliasCount = static_cast<int>(sizeof kDatumAliases / sizeof kDatumAliases[0]);

namespace {

// Letters (upper case) and digits only: "WGS-84", "wgs 84" and "WGS84" read
// the same.
std::string Folded(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

int FindDatumByName(const char* name) {
    if (!name) return -1;
    const int exact = FindDatumIndex(name);
    if (exact >= 0) return exact;
    const std::string folded = Folded(name);
    if (folded.empty()) return -1;
    for (int i = 0; i < kDatumCount; i++)
        if (Folded(kDatumTable[i].name) == folded) return i;
    for (int i = 0; i < kDatumAliasCount; i++)
        if (Folded(kDatumAliases[i].name) == folded) return FindDatumIndex(kDatumAliases[i].datum);
    return -1;
}

DatumChoice ChooseDatum(const char* name, double dtm_lat, double dtm_lon) {
    DatumChoice choice;
    const bool own_shift = dtm_lat != 0 || dtm_lon != 0;
    const int exact = FindDatumIndex(name);
    if (exact >= 0) {
        choice.row = exact;
        choice.known = true;
        return choice;
    }
    const int row = FindDatumByName(name);
    choice.known = row >= 0;
    // WGS 84 under another spelling ("WGS84", the name of a header that gives
    // none) keeps the "DTM" route, zero or not, as it always has.
    choice.row = row >= 0 && row != kWgs84DatumIndex && !own_shift ? row : -1;
    choice.unplaced = row < 0 && !own_shift;
    return choice;
}
