/*
 * Paints the chart's thumbnail and the view's outline with one scale and origin, and turns mouse
 * positions back into chart pixels with the same numbers. OnPaint projects the view's corners onto
 * the chart, widens the area shown to hold them, then stores the mapping. OnMouse reads that
 * mapping through ChartPixelAt and recentres the canvas. Clicks therefore depend on the last
 * paint, and do nothing while it found no usable chart.
 */
#include "viewer/overview_panel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/image.h>

#include "toolkit/chart_positions.h"
#include "viewer/chart_canvas.h"
#include "viewer/no_chart_colour.h"

namespace {
constexpr int kMargin = 4;
}

OverviewPanel::OverviewPanel(wxWindow* parent, ChartCanvas* canvas)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kThumbWidth + 2 * kMargin, kThumbHeight + 2 * kMargin)),
      m_canvas(canvas) {
    SetMinSize(wxSize(kThumbWidth + 2 * kMargin, kThumbHeight + 2 * kMargin));
    // OnPaint fills the whole client area itself, so the system need not erase it first, which
    // would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &OverviewPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &OverviewPanel::OnMouse, this);
    Bind(wxEVT_MOTION, &OverviewPanel::OnMouse, this);
}

// Inverts the painted mapping. On false x and y are left untouched. A point beside the thumbnail
// gives a pixel outside the chart, negative or past its size.
bool OverviewPanel::ChartPixelAt(const wxPoint& point, double* x, double* y) const {
    if (!m_mapped || !(m_scale > 0)) return false;
    *x = (point.x - m_origin_x) / m_scale;
    *y = (point.y - m_origin_y) / m_scale;
    return true;
}

void OverviewPanel::OnMouse(wxMouseEvent& event) {
    if (!(event.LeftDown() || (event.Dragging() && event.LeftIsDown()))) return;
    double x = 0, y = 0;
    if (ChartPixelAt(event.GetPosition(), &x, &y)) m_canvas->CenterOnChartPixel(x, y);
}

void OverviewPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(NoChartColour(m_canvas->scheme())));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // Cleared first, so that an early return below leaves no mapping of an earlier chart for
    // clicks to use.
    m_mapped = false;
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart || chart->GetSize_X() <= 0 || chart->GetSize_Y() <= 0) return;
    const double width = chart->GetSize_X(), height = chart->GetSize_Y();

    // The view's corners in chart pixels.
    const ChartQuery* query = m_canvas->query();
    const PlugIn_ViewPort& vp = m_canvas->view();
    double left = 0, right = width, top = 0, bottom = height;  // the chart, then the view with it
    double view[4] = {0, 0, 0, 0};
    bool have_view = false;
    if (query && vp.bValid) {
        view[0] = view[2] = 1e300;
        view[1] = view[3] = -1e300;
        have_view = true;
        const int corners[4][2] = {{0, 0}, {vp.pix_width, 0}, {0, vp.pix_height}, {vp.pix_width, vp.pix_height}};
        for (const auto& c : corners) {
            // px and py start as NaN, so a corner without a position fails the finite test below.
            // One such corner drops the whole outline.
            double lat = 0, lon = 0, px = NAN, py = NAN;
            if (ViewPixelToPosition(*chart, *query, vp, c[0], c[1], &lat, &lon))
                chart->latlong_to_chartpix(lat, lon, px, py);
            if (!std::isfinite(px) || !std::isfinite(py)) {
                have_view = false;
                break;
            }
            view[0] = std::min(view[0], px);
            view[1] = std::max(view[1], px);
            view[2] = std::min(view[2], py);
            view[3] = std::max(view[3], py);
        }
    }
    if (have_view) {
        // A view hundreds of times the chart would shrink it to nothing;
        // beyond that the outline is only cut at the panel's edge.
        const double reach = 4 * std::max(width, height);
        // For a chart 1000 by 800 reach is 4000: a view from -10000 to 2000 across extends the
        // area to -4000 and 2000.
        left = std::min(left, std::max(view[0], -reach));
        right = std::max(right, std::min(view[1], width + reach));
        top = std::min(top, std::max(view[2], -reach));
        bottom = std::max(bottom, std::min(view[3], height + reach));
    }
    const double room_x = size.x - 2 * kMargin, room_y = size.y - 2 * kMargin;
    if (room_x <= 0 || room_y <= 0) return;
    // The smaller ratio fits both directions. The area holds at least the whole chart, so neither
    // divisor is zero.
    m_scale = std::min(room_x / (right - left), room_y / (bottom - top));
    // Centres the area in the room. A 1000 by 800 chart alone in a 168 by 128 panel gets scale
    // 0.15 and origin 9, 4.
    m_origin_x = kMargin + (room_x - (right - left) * m_scale) / 2 - left * m_scale;
    m_origin_y = kMargin + (room_y - (bottom - top) * m_scale) / 2 - top * m_scale;
    m_mapped = true;

    wxBitmap* thumb = chart->GetThumbnail(kThumbWidth, kThumbHeight, m_canvas->scheme());
    if (thumb && thumb->IsOk()) {
        const int tw = std::max(1, static_cast<int>(std::lround(width * m_scale)));
        const int th = std::max(1, static_cast<int>(std::lround(height * m_scale)));
        const int tx = static_cast<int>(std::lround(m_origin_x)), ty = static_cast<int>(std::lround(m_origin_y));
        if (tw == thumb->GetWidth() && th == thumb->GetHeight()) {
            dc.DrawBitmap(*thumb, tx, ty, false);
        } else {
            wxImage image = thumb->ConvertToImage();
            dc.DrawBitmap(wxBitmap(image.Scale(tw, th, wxIMAGE_QUALITY_BILINEAR)), tx, ty, false);
        }
    }
    if (!have_view) return;
    // Clamped before rounding, since a huge double does not fit an int.
    auto at = [](double v) { return static_cast<int>(std::lround(std::max(-1e5, std::min(1e5, v)))); };
    const int x0 = at(m_origin_x + view[0] * m_scale), x1 = at(m_origin_x + view[1] * m_scale);
    const int y0 = at(m_origin_y + view[2] * m_scale), y1 = at(m_origin_y + view[3] * m_scale);
    dc.SetPen(wxPen(wxColour(220, 30, 30), 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // At least 2 pixels each way, so that a view deep inside the chart remains visible.
    dc.DrawRectangle(x0, y0, std::max(2, x1 - x0 + 1), std::max(2, y1 - y0 + 1));
}
