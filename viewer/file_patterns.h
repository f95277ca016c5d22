// The file dialog's pattern for the plug-in's search mask in the letter
// cases charts come in, as the command line and the folder scan accept them:
// "*.CAP" gives "*.CAP;*.cap;*.Cap" (the toolkit's patterns match case).
#pragma once

#include <wx/string.h>

wxString AnyCasePattern(const wxString& mask);
