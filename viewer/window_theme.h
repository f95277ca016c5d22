// The colours of the whole window for a colour scheme. By day the desktop's
// own theme; at dusk and at night a dark one, so that menus, the side pane,
// the go-to box, the status bar and the dialogs do not light up the
// bridge around a darkened chart: dusk in dim greys, night in dim red on
// black (red light keeps the eyes' adaptation to the dark).
#pragma once

#include <string>

#include <wx/colour.h>

class wxWindow;

struct WindowColours {
    wxColour background, text, dim_text, border, selection;
};

// The scheme's colours (the host's scheme numbers); by day the system's.
WindowColours SchemeWindowColours(int scheme);

// The application's GTK style sheet for the scheme (empty by day).
std::string SchemeStyleSheet(int scheme);

// Applies the scheme to the application (its style sheet: menus, panes,
// text boxes, dialogs) and to the windows that wxWidgets draws itself
// under root (the status bar). False when the toolkit took no style sheet,
// so that only the windows wx draws follow the scheme.
bool ApplyWindowTheme(wxWindow* root, int scheme);
