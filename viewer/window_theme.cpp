/*
 * Turns a colour scheme number into window colours and applies them by two routes: a style sheet
 * handed to GTK for the whole application, and direct colour calls on the status bars found under
 * a root window. ApplyWindowTheme runs both, and both draw on SchemeWindowColours, so they agree
 * in the dark schemes. Dusk and night are the dark schemes; any other number counts as day, when
 * the sheet is empty and the status bars get null colours. No state is kept here between calls.
 */
#include "viewer/window_theme.h"

#include <fmt/format.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/window.h>

#include "tolvar_plugin.h"
#include "viewer/gtk_calls.h"

namespace {

// Each channel is padded to two hex digits, so the night background (12, 6, 6) becomes #0c0606.
// Alpha is dropped.
std::string Css(const wxColour& c) { return fmt::format("#{:02x}{:02x}{:02x}", c.Red(), c.Green(), c.Blue()); }

// wx draws these itself from its own colours, which a style sheet does not
// reach.
void ColourDrawnWindows(wxWindow* window, const WindowColours& colours, bool day) {
    if (auto* bar = dynamic_cast<wxStatusBar*>(window)) {
        // A null colour makes wx forget the one set earlier, so a bar darkened at night returns to
        // its default by day.
        bar->SetBackgroundColour(day ? wxNullColour : colours.background);
        bar->SetForegroundColour(day ? wxNullColour : colours.text);
        bar->Refresh();
    }
    // The walk goes on below a status bar too, so bars at any depth are reached.
    for (wxWindow* child : window->GetChildren()) ColourDrawnWindows(child, colours, day);
}

}  // namespace

// The braces fill WindowColours by position: background, text, dim text, border, selection.
WindowColours SchemeWindowColours(int scheme) {
    switch (scheme) {
        case PI_GLOBAL_COLOR_SCHEME_DUSK:
            return {wxColour(40, 40, 46), wxColour(176, 168, 150), wxColour(120, 114, 102), wxColour(64, 64, 72),
                    wxColour(72, 70, 80)};
        case PI_GLOBAL_COLOR_SCHEME_NIGHT:
            return {wxColour(12, 6, 6), wxColour(150, 40, 36), wxColour(100, 28, 26), wxColour(44, 16, 14),
                    wxColour(52, 14, 12)};
        default:
            // Asked of the system on each call rather than cached.
            return {wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT),
                    wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT),
                    wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER),
                    wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)};
    }
}

std::string SchemeStyleSheet(int scheme) {
    // ApplyWindowTheme makes the same test for day; a further dark scheme has to be added in both
    // places and in the switch above.
    if (scheme != PI_GLOBAL_COLOR_SCHEME_DUSK && scheme != PI_GLOBAL_COLOR_SCHEME_NIGHT) return std::string();
    // In the format text below a literal CSS brace is doubled, while a single pair names an
    // argument bound at the end: at night {sel} becomes #340e0c.
    const WindowColours c = SchemeWindowColours(scheme);
    // Every widget, then those whose theme draws them with images or
    // gradients of their own.
    return fmt::format(
        // The theme's own named colours first: what it draws with them
        // (the go-to box's hint among it) follows.
        "@define-color theme_bg_color {bg}; @define-color theme_fg_color {fg};"
        " @define-color theme_base_color {bg}; @define-color theme_text_color {fg};"
        " @define-color theme_selected_bg_color {sel}; @define-color theme_selected_fg_color {fg};"
        " @define-color insensitive_fg_color {dim}; @define-color placeholder_text_color {dim};"
        " @define-color borders {border}; @define-color unfocused_borders {border};\n"
        "* {{ background-color: {bg}; color: {fg}; border-color: {border}; caret-color: {fg};"
        " background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none;"
        " outline-color: {border}; }}\n"
        "*:disabled, *:backdrop, .dim-label {{ color: {dim}; }}\n"
        "*:selected, *:selected:focus, menuitem:hover, button:hover, row:selected {{"
        " background-color: {sel}; color: {fg}; }}\n"
        "menubar, menu, .menu, popover, tooltip, tooltip *, statusbar {{ background-color: {bg}; color: {fg}; }}\n"
        "entry, textview, textview text, treeview, treeview.view, list, iconview {{"
        " background-color: {bg}; color: {fg}; }}\n"
        "entry, button, frame border, scrolledwindow, separator {{ border: 1px solid {border}; }}\n"
        "scrollbar slider {{ background-color: {border}; min-width: 8px; min-height: 8px; }}\n"
        "headerbar, .titlebar {{ background-color: {bg}; color: {fg}; }}\n",
        fmt::arg("bg", Css(c.background)), fmt::arg("fg", Css(c.text)), fmt::arg("dim", Css(c.dim_text)),
        fmt::arg("border", Css(c.border)), fmt::arg("sel", Css(c.selection)));
}

// The result speaks only for the style sheet. With a null root the sheet is still applied and only
// the status bars are left out.
bool ApplyWindowTheme(wxWindow* root, int scheme) {
    const bool day = scheme != PI_GLOBAL_COLOR_SCHEME_DUSK && scheme != PI_GLOBAL_COLOR_SCHEME_NIGHT;
    const bool styled = gtk_calls::SetApplicationStyle(SchemeStyleSheet(scheme), !day);
    if (root) {
        ColourDrawnWindows(root, SchemeWindowColours(scheme), day);
        root->Refresh();
    }
    return styled;
}
