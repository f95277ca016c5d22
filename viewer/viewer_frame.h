// The viewer's main window: the chart canvas, its menus and status bar, and
// the overview window.
#pragma once

#include <string>

#include <wx/frame.h>

#include "loader/chart_open.h"

class ChartCanvas;
class LogCapture;
class OverviewPanel;
class PluginLoader;

class ViewerFrame : public wxFrame {
public:
    // interactive: failures are shown in dialogs, else printed on stderr.
    ViewerFrame(PluginLoader& loader, LogCapture& log, bool interactive);
    ~ViewerFrame() override;

    // Opens path fully and shows it. On failure reports the plug-in's
    // message and keeps what was shown before.
    bool OpenChartFile(const std::string& path);
    // Deletes the chart; the window stays, empty.
    void CloseChart();
    // Shows the overview window beside this one.
    void ShowOverview();
    // Makes the canvas's client area width x height pixels.
    void SetCanvasSize(int width, int height);

    ChartCanvas* canvas() const { return m_canvas; }

private:
    void ReportFailure(const std::string& text);
    void UpdateStatus();
    void UpdateSchemeMenu();
    void OnOpen(wxCommandEvent& event);
    void OnInfo(wxCommandEvent& event);
    void OnScheme(wxCommandEvent& event);

    PluginLoader& m_loader;
    LogCapture& m_log;
    bool m_interactive;
    ChartHandle m_chart;
    ChartCanvas* m_canvas = nullptr;
    wxFrame* m_overview_window = nullptr;
    OverviewPanel* m_overview = nullptr;
    bool m_pointer_inside = false;
    double m_pointer_lat = 0, m_pointer_lon = 0;
};
