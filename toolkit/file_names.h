// File names as the file system has them: bytes, UTF-8 as a rule but not
// always (charts copied from older systems bring ISO-8859-1 names). Paths
// reach the plug-in as wxStrings that wx turns back into the same bytes, and
// are printed with the bytes that are not UTF-8 written as \xNN.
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

// The bytes as UTF-8 text: valid UTF-8 unchanged, every other byte "\xNN".
std::string PrintableName(const std::string& bytes);
// The same of a path the plug-in hands back.
std::string PrintableName(const wxString& path);
