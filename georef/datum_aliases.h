// A chart's datum from the name its header gives: the datum table's own
// spelling first (exactly, as the table has always been matched), then the
// common names and abbreviations charts write for the same datums
// (kDatumAliases), and what that leaves to the header's "DTM" shift.
#pragma once

struct DatumAlias {
    const char* name;   // as charts write it (compared without case, blanks or punctuation)
    const char* datum;  // the datum table's name
};

extern const DatumAlias kDatumAliases[];
extern const int kDatumAliasCount;

// The row of the datum table that name means: the row spelt exactly so, or
// one whose name, or a common alias of it, reads the same once case, blanks
// and punctuation are dropped ("EUROPEAN 1950", "NAD27", "WGS-84"); -1 for
// none.
int FindDatumByName(const char* name);

struct DatumChoice {
    int row = -1;         // the table row whose Molodensky shift applies, -1: the "DTM" shift
    bool known = false;   // the name means a datum of the table
    bool unplaced = false;  // neither the table nor a "DTM" shift says where the chart lies
};

// The datum for a chart whose header names name and gives the "DTM" shift
// (seconds of arc; 0 when absent). The exact name keeps its row as always. A
// name found only through its alias takes that row when the header gives no
// shift of its own; a chart that gives one keeps it (its maker's shift, as
// for every name outside the table), and WGS 84 under another spelling keeps
// the shift route too (its offsets are the same). A name that means nothing,
// on a chart with no shift, leaves the chart unplaced in WGS 84.
DatumChoice ChooseDatum(const char* name, double dtm_lat, double dtm_lon);
