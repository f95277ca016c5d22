// The charts of a tile set as its file keeps them (the table "orvik_charts"
// of an MBTiles file made by orvik tiles): which chart, which edition, where
// it lies and whose it is, so that a later --update knows what a new
// edition replaces and which charts share its tiles.
#pragma once

#include <string>
#include <vector>

namespace orvik_export {

struct ChartRecord {
    std::string number;          // the chart's number (NU=), or its file name when it has none: the key
    std::string name;            // NA=
    std::string edition;         // the edition date, YYYY-MM-DD
    std::string source_edition;  // SE=, as written
    int scale = 0;
    std::string path;            // the chart file, absolute: redrawn from when a chart beside it changes
    double west = 0, south = 0, east = 0, north = 0;
    std::string coverage;        // "lat,lon lat,lon ...", WGS 84
    std::string copyright;       // the CRR text
};

// Below 0 when a is an older edition than b, 0 when the same, above 0 when
// newer: the edition dates first, then the source editions when both are
// whole numbers.
int CompareEditions(const ChartRecord& a, const ChartRecord& b);

// The charts' copyright texts, each once, in order, joined by "; ".
std::string JoinedCopyright(const std::vector<ChartRecord>& charts);

}  // namespace orvik_export
