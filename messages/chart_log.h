// Chart messages for the host's log: a text followed by the chart's path.
// Both go through a "%s" format, so a '%' in a file name stays text.
#pragma once

#include <wx/string.h>

// Logs OrvikTranslate(text) followed by path.
void LogTranslatedChartMessage(const char* text, const wxString& path);
// Logs text as it stands followed by path.
void LogChartMessage(const char* text, const wxString& path);
// Logs OrvikTranslate(text), path, ": " and what the message names (a
// header record, a name), the last as it stands.
void LogTranslatedChartMessage(const char* text, const wxString& path, const wxString& named);
