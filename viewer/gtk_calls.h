// The few GTK calls the viewer makes beyond what wxWidgets offers: the
// application's style sheet (dusk and night darken menus, panes and
// dialogs, which wx cannot colour) and the file chooser's own file names
// (bytes, which wx's conversion loses when they are not UTF-8). They are
// found at run time in the GTK library that wxWidgets already loaded, so
// the build needs no GTK headers; where they are missing (another port of
// wxWidgets) each call reports false and the viewer does without.
#pragma once

#include <string>

class wxFileDialog;
class wxImage;

namespace gtk_calls {

// Replaces the application's style sheet (CSS, empty for none) and asks
// for the theme's dark variant or not. False when GTK is not there.
bool SetApplicationStyle(const std::string& css, bool prefer_dark);

// Gives dialog (not yet shown) two filters of its own: charts by pattern
// (matched against the file name's bytes, in any letter case, so that a
// name that is not UTF-8 is listed too) and all files. False when GTK is
// not there; the dialog then keeps wx's filters.
bool UseByteFilters(wxFileDialog& dialog, const std::string& chart_label, const std::string& pattern,
                    const std::string& all_label);

// The file system's bytes of the file chosen in dialog (after ShowModal
// returned OK); empty when GTK cannot say.
std::string ChosenFile(wxFileDialog& dialog);

// The screen's pixels of a rectangle as the X server has them now (after
// everything drawn so far has reached it). False when GTK is not there.
bool ScreenPixels(int x, int y, int width, int height, wxImage* image);

}  // namespace gtk_calls
