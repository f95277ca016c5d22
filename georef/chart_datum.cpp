/*
 * Narrows the datum name into a zeroed buffer for ChooseDatum; a failed conversion passes an empty
 * name.
 */
#include "georef/chart_datum.h"

#include <cstring>

DatumChoice ChooseChartDatum(const wxString& datum_name, const GeorefRecords& records) {
    const wxCharBuffer narrow = datum_name.mb_str(wxConvLibc);
    char name[100] = {};
    if (narrow.data()) strncpy(name, narrow.data(), sizeof name - 1);
    return ChooseDatum(name, records.dtm_lat, records.dtm_lon);
}
