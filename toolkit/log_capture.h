// Shows the plug-in's log messages on standard error and remembers the
// messages of the current operation, so that a failed open can be reported
// with the plug-in's own words.
#pragma once

#include <vector>

#include <wx/log.h>
#include <wx/string.h>

class LogCapture : public wxLog {
public:
    explicit LogCapture(bool echo) : m_echo(echo) {}

    void Clear() { m_messages.clear(); }
    const std::vector<wxString>& messages() const { return m_messages; }
    void set_echo(bool echo) { m_echo = echo; }

protected:
    // The record as the plug-in wrote it, without wx's time stamp.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    bool m_echo;
    std::vector<wxString> m_messages;
};
