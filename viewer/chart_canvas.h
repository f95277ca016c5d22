// The chart canvas: drives the chart as the navigation host does. The view
// port follows the client size; every new view is offered to the chart's
// AdjustVP first; painting asks for the valid canvas region, renders the
// damaged part of it with RenderRegionView and blits the chart's bitmap,
// with a plain background where no chart lies.
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

#include "tolvar_plugin.h"

class ChartOrvik;

class ChartCanvas : public wxWindow {
public:
    explicit ChartCanvas(wxWindow* parent);

    // Shows chart (not owned; null for none) centred on its extent at its
    // native resolution.
    void SetChart(PlugInChartBase* chart, int scheme);
    PlugInChartBase* chart() const { return m_chart; }

    // View changes, each offered to the chart's AdjustVP.
    void PanBy(int dx, int dy);
    bool Zoom(bool in);
    void SetCenter(double lat, double lon);
    void SetScalePPM(double ppm);
    void SetScheme(int scheme);

    const PlugIn_ViewPort& view() const { return m_vp; }
    int scheme() const { return m_scheme; }
    // The valid canvas region of the view last painted.
    const wxRect& valid_rect() const { return m_valid_rect; }

    // True once the current view has been painted at the current client size.
    bool IsPaintedUpToDate() const;
    // The client area's pixels as last painted.
    wxImage PaintedImage() const;
    // Where the client area lies on the screen.
    wxPoint ScreenOrigin() const { return ClientToScreen(wxPoint(0, 0)); }

    // Called after each paint and with the position under the pointer.
    std::function<void()> on_painted;
    std::function<void(bool inside, double lat, double lon)> on_pointer;

private:
    void ProposeView(PlugIn_ViewPort proposed);
    void FollowClientSize();
    void ComposeView(wxDC& dc, const wxRegion& damage);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnChar(wxKeyEvent& event);

    PlugInChartBase* m_chart = nullptr;
    ChartOrvik* m_orvik = nullptr;
    PlugIn_ViewPort m_vp;  // the current view, as last given to the chart
    int m_scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    wxBitmap m_frame;      // what the last paint put on the screen
    wxRect m_valid_rect;
    unsigned m_view_serial = 1;
    unsigned m_painted_serial = 0;
    bool m_dragging = false;
    wxPoint m_drag_last;
};
