#include "viewer/overview_panel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>

#include "loader/chart_access.h"
#include "viewer/chart_canvas.h"
#include "viewer/no_chart_colour.h"

OverviewPanel::OverviewPanel(wxWindow* parent, ChartCanvas* canvas)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kThumbWidth + 8, kThumbHeight + 8)), m_canvas(canvas) {
    SetMinSize(wxSize(kThumbWidth + 8, kThumbHeight + 8));
    Bind(wxEVT_PAINT, &OverviewPanel::OnPaint, this);
}

void OverviewPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(NoChartColour(m_canvas->scheme())));
    dc.DrawRectangle(0, 0, size.x, size.y);
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) return;
    wxBitmap* thumb = chart->GetThumbnail(kThumbWidth, kThumbHeight, m_canvas->scheme());
    if (!thumb || !thumb->IsOk() || chart->GetSize_X() <= 0 || chart->GetSize_Y() <= 0) return;
    const int x0 = 4, y0 = 4;
    dc.DrawBitmap(*thumb, x0, y0, false);

    // The view's corners in chart pixels, scaled to the thumbnail.
    ChartOrvik* orvik = AsOrvikChart(chart);
    const PlugIn_ViewPort& vp = m_canvas->view();
    if (!orvik || !vp.bValid) return;
    const double sx = static_cast<double>(thumb->GetWidth()) / chart->GetSize_X();
    const double sy = static_cast<double>(thumb->GetHeight()) / chart->GetSize_Y();
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    const int corners[4][2] = {{0, 0}, {vp.pix_width, 0}, {0, vp.pix_height}, {vp.pix_width, vp.pix_height}};
    for (const auto& c : corners) {
        double lat = 0, lon = 0, px = 0, py = 0;
        orvik->viewpix_to_latlong(vp, c[0], c[1], &lat, &lon);
        chart->latlong_to_chartpix(lat, lon, px, py);
        if (!std::isfinite(px) || !std::isfinite(py)) return;
        left = std::min(left, px * sx);
        right = std::max(right, px * sx);
        top = std::min(top, py * sy);
        bottom = std::max(bottom, py * sy);
    }
    // Keep the outline drawable however far the view lies off the chart.
    auto clamp = [](double v, double limit) { return static_cast<int>(std::max(-limit, std::min(limit, v))); };
    const double limit = 4.0 * (kThumbWidth + kThumbHeight);
    dc.SetPen(wxPen(wxColour(220, 30, 30), 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetClippingRegion(x0, y0, thumb->GetWidth(), thumb->GetHeight());
    dc.DrawRectangle(x0 + clamp(left, limit), y0 + clamp(top, limit), clamp(right - left, limit) + 1,
                     clamp(bottom - top, limit) + 1);
    dc.DestroyClippingRegion();
}
