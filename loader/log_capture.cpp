#include "loader/log_capture.h"

#include <cstdio>

#include "loader/file_names.h"

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    if (level > wxLOG_Info) return;  // debug and trace chatter of wx itself
    m_messages.push_back(msg);
    // Paths in the messages with \xNN for bytes that are not UTF-8.
    if (m_echo) std::fprintf(stderr, "%s\n", PrintableName(msg).c_str());
}
