#include "viewer/chart_canvas.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "loader/chart_access.h"
#include "loader/chart_report.h"
#include "viewer/no_chart_colour.h"
#include "viewer/view_navigation.h"

namespace {
constexpr int kArrowStep = 32;  // view pixels per arrow key press
}

ChartCanvas::ChartCanvas(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(640, 480), wxBORDER_NONE | wxWANTS_CHARS) {
    // Everything is painted from our own frame bitmap; no erase flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ChartCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &ChartCanvas::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ChartCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &ChartCanvas::OnMouse, this);
    Bind(wxEVT_MOTION, &ChartCanvas::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &ChartCanvas::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &ChartCanvas::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ChartCanvas::OnCaptureLost, this);
    Bind(wxEVT_CHAR, &ChartCanvas::OnChar, this);
}

void ChartCanvas::SetChart(PlugInChartBase* chart, int scheme) {
    m_chart = chart;
    m_orvik = AsOrvikChart(chart);
    m_scheme = scheme;
    m_vp = PlugIn_ViewPort();  // no current view: AdjustVP moves nothing
    m_view_serial++;
    if (!m_chart) {
        Refresh(false);
        return;
    }
    m_chart->SetColorScheme(scheme, true);
    _ExtentPI extent;
    m_chart->GetChartExtent(&extent);
    PlugIn_ViewPort proposed;
    proposed.clat = (extent.SLAT + extent.NLAT) / 2;
    proposed.clon = (extent.WLON + extent.ELON) / 2;
    if (proposed.clon > 180) proposed.clon -= 360;
    SetViewScale(&proposed, NativeResolution(*m_chart), kDisplayPixelsPerMetre);
    const wxSize client = GetClientSize();
    SetViewSize(&proposed, client.x, client.y);
    ProposeView(proposed);
}

void ChartCanvas::ProposeView(PlugIn_ViewPort proposed) {
    if (!m_chart) return;
    proposed.bValid = true;
    m_chart->AdjustVP(m_vp, proposed);
    m_vp = proposed;
    m_view_serial++;
    Refresh(false);
}

void ChartCanvas::PanBy(int dx, int dy) {
    if (m_chart && (dx != 0 || dy != 0)) ProposeView(PannedView(m_orvik, m_vp, dx, dy));
}

bool ChartCanvas::Zoom(bool in) {
    if (!m_chart) return false;
    const double ppm = ZoomedScalePPM(*m_chart, m_vp, in, kDisplayPixelsPerMetre);
    if (ppm == m_vp.view_scale_ppm) return false;
    PlugIn_ViewPort proposed = m_vp;
    SetViewScale(&proposed, ppm, kDisplayPixelsPerMetre);
    ProposeView(proposed);
    return true;
}

void ChartCanvas::SetCenter(double lat, double lon) {
    PlugIn_ViewPort proposed = m_vp;
    proposed.clat = lat;
    proposed.clon = lon;
    ProposeView(proposed);
}

void ChartCanvas::SetScalePPM(double ppm) {
    PlugIn_ViewPort proposed = m_vp;
    SetViewScale(&proposed, ppm, kDisplayPixelsPerMetre);
    ProposeView(proposed);
}

void ChartCanvas::SetScheme(int scheme) {
    m_scheme = scheme;
    if (m_chart) m_chart->SetColorScheme(scheme, true);
    m_view_serial++;
    Refresh(false);
}

void ChartCanvas::FollowClientSize() {
    const wxSize client = GetClientSize();
    if (!m_chart || client.x <= 0 || client.y <= 0) return;
    if (client.x == m_vp.pix_width && client.y == m_vp.pix_height) return;
    PlugIn_ViewPort proposed = m_vp;
    SetViewSize(&proposed, client.x, client.y);
    ProposeView(proposed);
}

bool ChartCanvas::IsPaintedUpToDate() const {
    const wxSize client = GetClientSize();
    return m_painted_serial == m_view_serial && m_frame.IsOk() && m_frame.GetWidth() == client.x &&
           m_frame.GetHeight() == client.y && (!m_chart || (m_vp.pix_width == client.x && m_vp.pix_height == client.y));
}

wxImage ChartCanvas::PaintedImage() const { return m_frame.IsOk() ? m_frame.ConvertToImage() : wxImage(); }

void ChartCanvas::ComposeView(wxDC& dc, const wxRegion& damage) {
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(NoChartColour(m_scheme)));
    m_valid_rect = wxRect();
    if (!m_chart) {
        dc.DrawRectangle(0, 0, client.x, client.y);
        return;
    }
    wxRegion valid;
    m_chart->GetValidCanvasRegion(m_vp, &valid);
    const wxRect v = valid.IsEmpty() ? wxRect() : valid.GetBox().Intersect(wxRect(client));
    m_valid_rect = v;
    // The no-chart background: the bands around the valid rectangle.
    if (v.IsEmpty()) {
        dc.DrawRectangle(0, 0, client.x, client.y);
        return;
    }
    dc.DrawRectangle(0, 0, client.x, v.y);
    dc.DrawRectangle(0, v.GetBottom() + 1, client.x, client.y - v.GetBottom() - 1);
    dc.DrawRectangle(0, v.y, v.x, v.height);
    dc.DrawRectangle(v.GetRight() + 1, v.y, client.x - v.GetRight() - 1, v.height);

    wxRegion region(damage);
    region.Intersect(v);
    wxBitmap& bitmap = m_chart->RenderRegionView(m_vp, region);
    if (!bitmap.IsOk()) {
        dc.DrawRectangle(v);
        return;
    }
    dc.SetClippingRegion(v);
    dc.DrawBitmap(bitmap, 0, 0, false);
    dc.DestroyClippingRegion();
}

void ChartCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    FollowClientSize();
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    wxRegion damage = GetUpdateRegion();
    if (!m_frame.IsOk() || m_frame.GetWidth() != client.x || m_frame.GetHeight() != client.y) {
        m_frame = wxBitmap(client.x, client.y);
        damage = wxRegion(0, 0, client.x, client.y);
    }
    {
        wxMemoryDC frame_dc(m_frame);
        ComposeView(frame_dc, damage);
    }
    dc.DrawBitmap(m_frame, 0, 0, false);
    m_painted_serial = m_view_serial;
    if (on_painted) on_painted();
}

void ChartCanvas::OnSize(wxSizeEvent& event) {
    FollowClientSize();
    event.Skip();
}

void ChartCanvas::OnMouse(wxMouseEvent& event) {
    const wxPoint pos = event.GetPosition();
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        if (event.GetWheelRotation() != 0) Zoom(event.GetWheelRotation() > 0);
        return;
    }
    if (event.LeftDown()) {
        SetFocus();
        m_dragging = true;
        m_drag_last = pos;
        if (!HasCapture()) CaptureMouse();
    } else if (event.LeftUp()) {
        m_dragging = false;
        if (HasCapture()) ReleaseMouse();
    } else if (event.Dragging() && m_dragging) {
        const wxPoint d = pos - m_drag_last;
        m_drag_last = pos;
        PanBy(d.x, d.y);
    }
    if (on_pointer) {
        if (event.Leaving() || !m_orvik) {
            on_pointer(false, 0, 0);
        } else {
            double lat = 0, lon = 0;
            m_orvik->viewpix_to_latlong(m_vp, pos.x, pos.y, &lat, &lon);
            on_pointer(true, lat, lon);
        }
    }
}

void ChartCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) { m_dragging = false; }

void ChartCanvas::OnChar(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case '+': case '=': case WXK_NUMPAD_ADD: Zoom(true); break;
        case '-': case WXK_NUMPAD_SUBTRACT: Zoom(false); break;
        // An arrow moves the view that way: the chart is dragged the other way.
        case WXK_LEFT: PanBy(kArrowStep, 0); break;
        case WXK_RIGHT: PanBy(-kArrowStep, 0); break;
        case WXK_UP: PanBy(0, kArrowStep); break;
        case WXK_DOWN: PanBy(0, -kArrowStep); break;
        default: event.Skip();
    }
}
