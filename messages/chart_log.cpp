#include "messages/chart_log.h"

#include <wx/log.h>

#include "messages/translate.h"

namespace {

// What wxLogMessage("%s", message) logs, without formatting the message
// through printf first: a chart logs its closing whenever it is deleted.
void LogMessageText(const wxString& message) {
    if (wxLog::IsLevelEnabled(wxLOG_Message, wxASCII_STR(wxLOG_COMPONENT)))
        wxLog::OnLog(wxLOG_Message, message, wxLogRecordInfo(__FILE__, __LINE__, __WXFUNCTION__, wxLOG_COMPONENT));
}

}  // namespace

void LogTranslatedChartMessage(const char* text, const wxString& path) { LogMessageText(OrvikTranslate(text) + path); }

void LogChartMessage(const char* text, const wxString& path) { LogMessageText(wxString::FromUTF8(text) + path); }
