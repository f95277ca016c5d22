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

#include "toolkit/plugin_loader.h"
#include "tolvar_plugin.h"

class ChartCanvas : public wxWindow {
public:
    explicit ChartCanvas(wxWindow* parent);

    // Shows chart (not owned; null for none) as Home shows it: the whole
    // chart, centred.
    void SetChart(PlugInChartBase* chart, int scheme);
    PlugInChartBase* chart() const { return m_chart; }
    const ChartQuery* query() const { return m_query; }

    // View changes, each offered to the chart's AdjustVP.
    void PanBy(int dx, int dy);
    // One zoom step; with about, the position under that view pixel stays
    // under it. False (and a message) when the chart's scale range ends.
    bool Zoom(bool in, const wxPoint* about = nullptr);
    // Home: the whole chart in view, at the largest scale that shows it all,
    // past the chart's normal scales when it must be (down to the smallest
    // scale the chart's policy has). Returns what the user should know: the
    // view is past the normal scales, or the chart does not fit at all;
    // empty otherwise.
    wxString ZoomToChart();
    // What Home's view means, for the status bar (empty when it shows the
    // chart within its normal scales).
    wxString HomeNote() const;
    // A marked position (a go-to's), drawn over the chart until cleared.
    void SetMark(double lat, double lon);
    void ClearMark();
    bool Mark(double* lat, double* lon) const;
    void SetCenter(double lat, double lon);
    // Centres the view on a chart pixel (the overview's clicks).
    void CenterOnChartPixel(double x, double y);
    void SetScalePPM(double ppm);
    void SetScheme(int scheme);

    // Scale bar and measure line drawn over the chart (on by default).
    void SetOverlays(bool on);
    // Measuring: the next two clicks give a distance and a bearing.
    void StartMeasure();
    void CancelMeasure();
    // Sets the measured pair directly (both ends), as two clicks would.
    void SetMeasure(double lat1, double lon1, double lat2, double lon2);
    bool measuring() const { return m_measure_count == 1 || m_measure_armed; }
    // The text of the last complete measure, or empty.
    wxString MeasureText() const;

    // The plug-in's chart query, for positions read off the view and the
    // view conversions of pans and the overview (not owned; null: none).
    void SetChartQuery(const ChartQuery* query) { m_query = query; }

    // The position under the pointer, when it is over the chart's view: the
    // middle of the view pixel it is on, converted exactly through the
    // chart pixel there.
    bool PointerPosition(double* lat, double* lon) const;
    // The same for any view pixel's middle.
    bool ViewPixelCentrePosition(int x, int y, double* lat, double* lon) const;
    // The position of a view pixel through the view's own conversion (the
    // chart query's, for this view), as the host pans and zooms with it.
    bool ViewPixelPosition(int x, int y, double* lat, double* lon) const;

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

    // Called after each paint, when the pointer moves or leaves, with a
    // one-line message (a refused zoom, a measure), and with keys the canvas
    // does not handle itself (true when the frame did).
    std::function<void()> on_painted;
    std::function<void()> on_pointer;
    std::function<void(const wxString&)> on_message;
    std::function<bool(int key_code)> on_key;

private:
    void ProposeView(PlugIn_ViewPort proposed);
    void FollowClientSize();
    void ComposeView(wxDC& dc, const wxRegion& damage);
    void DrawOverlays(wxDC& dc);
    void DrawScaleBar(wxDC& dc);
    void DrawMeasure(wxDC& dc);
    void DrawMark(wxDC& dc);
    void AddMeasurePoint(const wxPoint& pos);
    bool ViewPixelOf(double lat, double lon, double* x, double* y) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnChar(wxKeyEvent& event);

    PlugInChartBase* m_chart = nullptr;
    const ChartQuery* m_query = nullptr;
    PlugIn_ViewPort m_vp;  // the current view, as last given to the chart
    int m_scheme = PI_GLOBAL_COLOR_SCHEME_DAY;
    wxBitmap m_frame;      // the chart as the last paint composed it
    wxBitmap m_shown;      // the same with the overlays: what is on the screen
    bool m_overlays = true;
    wxRect m_valid_rect;
    unsigned m_view_serial = 1;
    unsigned m_painted_serial = 0;
    bool m_dragging = false;
    wxPoint m_drag_last;
    bool m_pointer_inside = false;
    wxPoint m_pointer;
    bool m_measure_armed = false;  // waiting for the first click
    int m_measure_count = 0;       // ends set: 0, 1 or 2
    double m_measure[2][2] = {{0, 0}, {0, 0}};  // lat, lon of each end
    bool m_has_mark = false;
    double m_mark[2] = {0, 0};  // lat, lon
};
