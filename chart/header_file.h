// The header of a chart file read into its ChartHeader as a chart's open
// reads it, for the programs that report on a header without opening a
// chart.
#pragma once

#include <wx/string.h>

#include "chart/chart_header.h"

// Reads the header at the start of the file at path, up to the byte that
// ends it; the parser's messages name path. False (and *header untouched)
// when the file cannot be opened.
bool ReadHeaderFile(const wxString& path, ChartHeader* header);
