// File names as the file system has them: bytes, UTF-8 as a rule but not
// always (charts copied from older systems bring ISO-8859-1 names). Paths
// reach the plug-in as wxStrings that wx turns back into the same bytes.
// File names and header texts are shown through one function, PrintableName:
// readable, one line, nothing a terminal or a spreadsheet acts on; JSON
// carries the exact bytes besides (JsonName).
#pragma once

#include <string>

#include <wx/string.h>

// Makes wx's file-name conversion lossless for the whole process (the
// plug-in opens its files through it): UTF-8, with each byte that is not
// part of a UTF-8 character kept as a private-use character and written
// back as that byte. Call once, after the toolkit has started.
void UseLosslessFileNames();

wxString PathFromBytes(const std::string& bytes);
std::string PathToBytes(const wxString& path);

// How a file name or a header text is shown in text output, CSV and the
// viewer's windows: UTF-8 as it is, except
//   a backslash                        two backslashes
//   tab, line feed, carriage return    \t \n \r
//   other control bytes (C0, DEL)      \xNN
//   bytes that are not UTF-8           \xNN
//   C1 controls and the invisible characters that reorder or hide text
//   (bidirectional controls, zero-width characters, line and paragraph
//   separators, the byte order mark)   \uNNNN
// so that a terminal is never sent an escape sequence, a name stays on one
// line, and the form reads back to the very bytes (\xNN is always the byte
// NN, as the backslash itself is doubled).
std::string PrintableName(const std::string& bytes);
// The same of a path the plug-in hands back.
std::string PrintableName(const wxString& path);

// Whether the bytes are UTF-8 throughout (JSON can hold them exactly).
bool IsUtf8(const std::string& bytes);

// Base64 (RFC 4648, with padding) of bytes, and back; false for text that
// is not base64.
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string* bytes);
