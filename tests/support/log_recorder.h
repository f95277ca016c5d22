// Collects the messages the plug-in logs while it is in scope.
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

class LogRecorder : public wxLog {
public:
    LogRecorder() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogRecorder() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<std::string> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Info) messages.emplace_back(msg.utf8_str());
    }

private:
    wxLog* m_previous = nullptr;
};
