// The overview: the chart's thumbnail with the outline of the current view,
// in the main window's side pane. When the view reaches beyond the chart,
// both are drawn smaller so that the outline stays in sight. A click or a
// drag moves the view's centre there.
#pragma once

#include <wx/panel.h>

class ChartCanvas;

class OverviewPanel : public wxPanel {
public:
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;

    OverviewPanel(wxWindow* parent, ChartCanvas* canvas);

    // The chart pixel under a point of the panel, by the last paint's
    // mapping; false before a chart was painted.
    bool ChartPixelAt(const wxPoint& point, double* x, double* y) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    ChartCanvas* m_canvas;
    // The last paint's mapping: panel = origin + chart pixel * scale.
    bool m_mapped = false;
    double m_origin_x = 0, m_origin_y = 0, m_scale = 1;
};
