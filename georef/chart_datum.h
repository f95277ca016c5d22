// The datum of a chart from its header, chosen once for the chart's open and
// for every program that judges a chart (orvik check), so that they agree on
// which names are known and which shift applies.
#pragma once

#include <wx/string.h>

#include "georef/datum_aliases.h"
#include "georef/georef_records.h"

// The header's datum name (narrowed by the C library's converter, at most
// 99 bytes, as the chart has always read it) through ChooseDatum, with the
// header's "DTM" shift.
DatumChoice ChooseChartDatum(const wxString& datum_name, const GeorefRecords& records);
