// Chart messages for the host's log: a text followed by the chart's path.
// Both go through a "%s" format, so a '%' in a file name stays text.
#pragma once

#include <wx/string.h>

// Logs OrvikTranslate(text) followed by path.
void LogTranslatedChartMessage(const char* text, const wxString& path);
// Logs text as it stands followed by path.
void LogChartMessage(const char* text, const wxString& path);
