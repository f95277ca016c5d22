// The viewer's main window: the chart canvas, and beside it a pane with the
// overview and the go-to box; menus and status bar.
#pragma once

#include <string>

#include <wx/frame.h>

#include "toolkit/chart_open.h"

class ChartCanvas;
class ChartInfoDialog;
class LogCapture;
class OverviewPanel;
class PluginLoader;
class wxPanel;
class wxTextCtrl;

class ViewerFrame : public wxFrame {
public:
    // interactive: failures are shown in dialogs, else printed on stderr.
    ViewerFrame(PluginLoader& loader, LogCapture& log, bool interactive);
    ~ViewerFrame() override;

    // Opens path (the file system's bytes) fully and shows it. On failure
    // reports the plug-in's message and keeps what was shown before.
    bool OpenChartFile(const std::string& path);
    // Deletes the chart; the window stays, empty.
    void CloseChart();
    // Shows or hides the side pane (the overview and the go-to box); the
    // canvas takes its room.
    void ShowOverview(bool show);
    bool overview_shown() const;
    // Where the overview lies on the screen.
    wxRect OverviewScreenRect() const;
    // Home: the whole chart, with what the status bar should say of it.
    void ZoomToChart();
    // Switches the chart and the whole window to a colour scheme.
    void SetScheme(int scheme);
    // Makes the canvas's client area width x height pixels.
    void SetCanvasSize(int width, int height);
    // Makes the whole window width x height pixels (within the screen's
    // work area; false when it had to be made smaller).
    bool SetWindowSize(int width, int height);
    // Centres the view on a typed position; false (and a message) when the
    // text is not one.
    bool GoTo(const wxString& text);

    ChartCanvas* canvas() const { return m_canvas; }
    // The file system's bytes of the open chart's path, or empty.
    const std::string& chart_path() const { return m_chart_path; }
    // The status bar's fields joined by " | ".
    wxString StatusText() const;
    // The status bar's fields whose text is wider than the field, as
    // "0,3", or "-" for none.
    std::string CutStatusFields() const;
    // The chart information dialog while it is open, else null.
    const ChartInfoDialog* info_dialog() const { return m_info_dialog; }

private:
    void ReportFailure(const std::string& text);
    void UpdateStatus();
    void UpdateSchemeMenu();
    bool OnCanvasKey(int key_code);
    void OnOpen(wxCommandEvent& event);
    void OnInfo(wxCommandEvent& event);
    void OnScheme(wxCommandEvent& event);
    void SizeStatusFields();

    PluginLoader& m_loader;
    LogCapture& m_log;
    bool m_interactive;
    ChartHandle m_chart;
    std::string m_chart_path;
    ChartCanvas* m_canvas = nullptr;
    wxPanel* m_side = nullptr;
    OverviewPanel* m_overview = nullptr;
    wxTextCtrl* m_goto = nullptr;
    wxString m_message;  // the status bar's last field
    ChartInfoDialog* m_info_dialog = nullptr;
};
