// The overview: the chart's thumbnail with the outline of the current view.
#pragma once

#include <wx/panel.h>

class ChartCanvas;

class OverviewPanel : public wxPanel {
public:
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;

    OverviewPanel(wxWindow* parent, ChartCanvas* canvas);

private:
    void OnPaint(wxPaintEvent& event);

    ChartCanvas* m_canvas;
};
