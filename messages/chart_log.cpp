#include "messages/chart_log.h"

#include <wx/log.h>
#include <wx/time.h>

#include "messages/translate.h"

namespace {

// What wxLogMessage("%s", message) logs, without formatting the message
// through printf first: a chart logs its closing whenever it is deleted.
// The record is stamped with the current time as wxLogMessage stamps it,
// so that a time-stamping log target shows when the chart spoke.
void LogMessageText(const wxString& message) {
    if (!wxLog::IsLevelEnabled(wxLOG_Message, wxASCII_STR(wxLOG_COMPONENT))) return;
    wxLogRecordInfo info(__FILE__, __LINE__, __WXFUNCTION__, wxLOG_COMPONENT);
    info.timestampMS = wxGetUTCTimeMillis().GetValue();
#if WXWIN_COMPATIBILITY_3_0
    info.timestamp = static_cast<time_t>(info.timestampMS / 1000);
#endif
    wxLog::OnLog(wxLOG_Message, message, info);
}

}  // namespace

void LogTranslatedChartMessage(const char* text, const wxString& path) { LogMessageText(OrvikTranslate(text) + path); }

void LogChartMessage(const char* text, const wxString& path) { LogMessageText(wxString::FromUTF8(text) + path); }

void LogTranslatedChartMessage(const char* text, const wxString& path, const wxString& named) {
    LogMessageText(OrvikTranslate(text) + path + wxS(": ") + named);
}
