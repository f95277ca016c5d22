#include "messages/chart_log.h"

#include <wx/log.h>

#include "messages/translate.h"

void LogTranslatedChartMessage(const char* text, const wxString& path) {
    wxString message = OrvikTranslate(text) + path;
    wxLogMessage("%s", message);
}

void LogChartMessage(const char* text, const wxString& path) {
    wxString message = wxString::FromUTF8(text) + path;
    wxLogMessage("%s", message);
}
