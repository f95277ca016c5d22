#include "toolkit/log_capture.h"

#include <cstdio>

#include "toolkit/file_names.h"

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level > wxLOG_Info) return;  // debug and trace chatter of wx itself
    m_messages.push_back(msg);
    // Paths in the messages with \xNN for bytes that are not UTF-8.
    if (m_echo) std::fputs((PrintableName(msg) + "\n").c_str(), stderr);
}
