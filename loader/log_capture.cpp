#include "loader/log_capture.h"

#include <cstdio>

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level > wxLOG_Info) return;  // debug and trace chatter of wx itself
    m_messages.push_back(msg);
    if (m_echo) {
        const wxScopedCharBuffer text = msg.utf8_str();
        std::fprintf(stderr, "%s\n", text.data());
    }
}
