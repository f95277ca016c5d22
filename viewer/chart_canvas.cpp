/*
 * Shows a plug-in's chart in a window and turns mouse, wheel and key input into pans, zooms,
 * measures and a mark. A view change goes through ProposeView, which stores the view in m_vp,
 * raises m_view_serial and asks for a repaint. OnPaint composes the chart into m_frame, puts the
 * overlays on a copy, m_shown, and notes the serial it painted; IsPaintedUpToDate compares the two
 * serials. The mark and the measure's ends are kept as latitude and longitude and turned into
 * pixels at each paint, so they stay on their places while the view moves. Reading a position off
 * the view needs both a chart and m_query.
 */
#include "viewer/chart_canvas.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>

#include "toolkit/chart_positions.h"
#include "toolkit/chart_report.h"
#include "toolkit/ui_text.h"
#include "toolkit/geodesy.h"
#include "viewer/no_chart_colour.h"
#include "viewer/scale_bar.h"
#include "viewer/sea_measure.h"
#include "viewer/view_navigation.h"

namespace {
constexpr int kArrowStep = 32;     // view pixels per arrow key press
constexpr int kScaleBarRoom = 150;  // longest scale bar, view pixels

using orvik_geodesy::kMetresPerNauticalMile;

// The measure's and the mark's colours: magenta on white by day, dimmed
// with the chart at dusk and at night.
struct OverlayColours {
    wxColour line, text, paper;
};
OverlayColours OverlayColoursFor(int scheme) {
    switch (scheme) {
        case PI_GLOBAL_COLOR_SCHEME_DUSK: return {wxColour(150, 40, 130), wxColour(190, 120, 180), wxColour(30, 28, 34)};
        case PI_GLOBAL_COLOR_SCHEME_NIGHT: return {wxColour(110, 20, 70), wxColour(150, 40, 36), wxColour(14, 8, 8)};
        default: return {wxColour(200, 0, 160), wxColour(160, 0, 130), wxColour(255, 255, 255)};
    }
}

// Rounds the bearing before taking it modulo 360, so 359.7 becomes 360 and then prints as 000
// rather than 360. The format pads to three digits: 7.2 gives 007.
wxString MeasureLabel(const SeaMeasure& d) {
    return UiFormatText("{:.2f} NM, {:03.0f}°T", d.nautical_miles, std::fmod(std::round(d.bearing_true), 360.0));
}
}  // namespace

// wxWANTS_CHARS lets keys such as the arrows, which a parent may otherwise use for moving the
// focus, reach OnChar.
ChartCanvas::ChartCanvas(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(640, 480), wxBORDER_NONE | wxWANTS_CHARS) {
    // Everything is painted from our own frame bitmap; no erase flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The mouse events share one handler, so OnMouse has to tell them apart itself. Capture loss
    // has its own, which wxWidgets requires of any window that captures the mouse.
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
    m_scheme = scheme;
    m_vp = PlugIn_ViewPort();  // no current view: AdjustVP moves nothing
    m_has_mark = false;
    // Raised here because the path without a chart never reaches ProposeView.
    m_view_serial++;
    if (!m_chart) {
        Refresh(false);
        return;
    }
    m_chart->SetColorScheme(scheme, true);
    // A chart opens as Home shows it: all of it.
    PlugIn_ViewPort proposed;
    // The view was just reset and has no size yet, so the proposal takes it from the window before
    // the whole-chart view is worked out.
    const wxSize client = GetClientSize();
    SetViewSize(&proposed, client.x, client.y);
    ProposeView(WholeChartView(*m_chart, m_query, proposed, kDisplayPixelsPerMetre));
    if (on_message) on_message(HomeNote());
}

// Takes the proposal by value so that AdjustVP can be given the old view and the new one side by
// side; m_vp then becomes the proposal as it stands after that call. Setting bValid is what lets
// the pixel and position conversions work from then on. Does nothing without a chart.
void ChartCanvas::ProposeView(PlugIn_ViewPort proposed) {
    if (!m_chart) return;
    proposed.bValid = true;
    m_chart->AdjustVP(m_vp, proposed);
    m_vp = proposed;
    m_view_serial++;
    Refresh(false);
}

// Positive dx and dy drag the chart right and down. A zero step is dropped, which spares a
// repaint.
void ChartCanvas::PanBy(int dx, int dy) {
    if (m_chart && (dx != 0 || dy != 0)) ProposeView(PannedView(*m_chart, m_query, m_vp, dx, dy));
}

bool ChartCanvas::Zoom(bool in, const wxPoint* about) {
    if (!m_chart) return false;
    const double ppm = ZoomedScalePPM(*m_chart, m_vp, in, kDisplayPixelsPerMetre);
    // An unchanged scale means that the step was refused. The message then depends on the
    // direction and, when zooming out, on whether the whole chart already shows.
    if (ppm == m_vp.view_scale_ppm) {
        if (on_message) {
            const WholeChartScale whole = WholeChartPPM(*m_chart, m_vp.pix_width, m_vp.pix_height, kDisplayPixelsPerMetre);
            on_message(in ? UiText("Zoom in: the chart's largest scale is reached")
                       : m_vp.view_scale_ppm <= whole.ppm * (1 + 1e-9)
                           ? UiText("Zoom out: the whole chart is in view")
                           : UiText("Zoom out: the chart's smallest scale is reached"));
        }
        // Returns with the view and its serial untouched, so a refused step causes no repaint.
        return false;
    }
    PlugIn_ViewPort proposed = m_vp;
    SetViewScale(&proposed, ppm, kDisplayPixelsPerMetre);
    double lat = 0, lon = 0, x = 0, y = 0;
    // The position is read in the old view. If the pointer is off the chart, this step is skipped
    // and the zoom keeps the view's centre.
    if (about && ViewPixelPosition(about->x, about->y, &lat, &lon)) {
        // The place under the pointer stays under it: the zoomed view is
        // dragged by what separates the two.
        const PlugIn_ViewPort current = m_vp;
        // ViewPixelOf works on m_vp, so the zoomed view is put there just for the call and the
        // current one is restored before ProposeView needs it as the old view. If the pointer is
        // at x = 100 and the place would land at x = 80, the zoomed view is dragged 20 pixels to
        // the right.
        m_vp = proposed;
        const bool found = ViewPixelOf(lat, lon, &x, &y);
        m_vp = current;
        if (found)
            proposed = PannedView(*m_chart, m_query, proposed, static_cast<int>(std::lround(about->x - x)),
                                  static_cast<int>(std::lround(about->y - y)));
    }
    // An empty message clears an earlier refusal from the display.
    if (on_message) on_message(wxString());
    ProposeView(proposed);
    return true;
}

wxString ChartCanvas::ZoomToChart() {
    if (!m_chart || m_vp.pix_width <= 0 || m_vp.pix_height <= 0) return wxString();
    ProposeView(WholeChartView(*m_chart, m_query, m_vp, kDisplayPixelsPerMetre));
    return HomeNote();
}

wxString ChartCanvas::HomeNote() const {
    if (!m_chart) return wxString();
    const WholeChartScale whole = WholeChartPPM(*m_chart, m_vp.pix_width, m_vp.pix_height, kDisplayPixelsPerMetre);
    // Pixels per metre of display divided by pixels per metre of ground gives the scale's
    // denominator: with 4000 and 0.08 it is 1:50000. A chart that does not fit is reported first,
    // so it never gets the note on normal scales as well.
    const double n = kDisplayPixelsPerMetre / whole.ppm;
    if (!whole.fits)
        return UiFormatText("Whole chart: too large for the window even at 1:{:.0f}, the smallest scale it is drawn at",
                            n);
    if (whole.past_normal)
        return UiFormatText("Whole chart at 1:{:.0f}, past its normal scales (to 1:{:.0f}): details are thinned out", n,
                            m_chart->GetNormalScaleMax(kDisplayPixelsPerMetre, m_vp.pix_width));
    return wxString();
}

// The serial is raised although the view is the same, because the painted picture is now out of
// date.
void ChartCanvas::SetMark(double lat, double lon) {
    m_mark[0] = lat;
    m_mark[1] = lon;
    m_has_mark = true;
    m_view_serial++;
    Refresh(false);
}

void ChartCanvas::ClearMark() {
    if (!m_has_mark) return;
    m_has_mark = false;
    m_view_serial++;
    Refresh(false);
}

// Leaves the outputs untouched when there is no mark.
bool ChartCanvas::Mark(double* lat, double* lon) const {
    if (!m_has_mark) return false;
    *lat = m_mark[0];
    *lon = m_mark[1];
    return true;
}

// Finds how far the wanted chart pixel lies from the centre's, converts that to view pixels and
// drags the chart the opposite way. With r = 2 and a target 300 chart pixels to the right, dx is
// 150 and the chart is dragged 150 pixels to the left. A failure in either pass returns before
// ProposeView, so the view is never left half moved.
void ChartCanvas::CenterOnChartPixel(double x, double y) {
    if (!m_chart || !m_query) return;
    PlugIn_ViewPort proposed = m_vp;
    const double r = NativeResolution(*m_chart) / m_vp.view_scale_ppm;  // chart pixels per view pixel
    // Two steps: the second corrects what the projection's curvature left.
    for (int pass = 0; pass < 2; pass++) {
        double cx = NAN, cy = NAN;
        m_chart->latlong_to_chartpix(proposed.clat, proposed.clon, cx, cy);
        // Written as !(r > 0) so that a NaN ratio is refused as well as zero and negative ones.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !(r > 0)) return;
        const double dx = (x - cx) / r, dy = (y - cy) / r;
        // Keeps the rounded distances well inside the range of int for the casts below.
        if (std::fabs(dx) > 1e7 || std::fabs(dy) > 1e7) return;
        proposed = PannedView(*m_chart, m_query, proposed, -static_cast<int>(std::lround(dx)),
                              -static_cast<int>(std::lround(dy)));
    }
    ProposeView(proposed);
}

// Works in locals and writes the outputs only on success, so a caller's values survive a failure.
// Latitudes beyond the poles count as failure.
bool ChartCanvas::ViewPixelPosition(int x, int y, double* lat, double* lon) const {
    if (!m_chart || !m_query || !m_vp.bValid) return false;
    double a = NAN, b = NAN;
    if (!ViewPixelToPosition(*m_chart, *m_query, m_vp, x, y, &a, &b) || a < -90 || a > 90) return false;
    *lat = a;
    *lon = b;
    return true;
}

// The view pixel of a position through the host's conversion to chart
// pixels: the centre's chart pixel plus the difference at the view's scale.
bool ChartCanvas::ViewPixelOf(double lat, double lon, double* x, double* y) const {
    if (!m_chart || !m_vp.bValid) return false;
    double px = NAN, py = NAN, cx = NAN, cy = NAN;
    m_chart->latlong_to_chartpix(lat, lon, px, py);
    m_chart->latlong_to_chartpix(m_vp.clat, m_vp.clon, cx, cy);
    const double r = NativeResolution(*m_chart) / m_vp.view_scale_ppm;
    // One NaN or infinity among the four makes the sum non-finite, so a single test covers them
    // all. In a view 640 wide, a position 100 chart pixels right of the centre with r = 2 lands at
    // 320 + 50 = 370.
    if (!std::isfinite(px + py + cx + cy) || !(r > 0)) return false;
    *x = m_vp.pix_width / 2 + (px - cx) / r;
    *y = m_vp.pix_height / 2 + (py - cy) / r;
    return true;
}

bool ChartCanvas::ViewPixelCentrePosition(int x, int y, double* lat, double* lon) const {
    if (!m_chart || !m_query || !m_vp.bValid) return false;
    // The view's centre is the chart pixel of its centre position, at view
    // pixel (W/2, H/2) as the view's own conversions count; a view pixel's
    // middle lies half a pixel further.
    double cx = NAN, cy = NAN, a = NAN, b = NAN;
    const double r = NativeResolution(*m_chart) / m_vp.view_scale_ppm;  // chart pixels per view pixel
    if (!ChartPositionPixel(*m_chart, *m_query, m_vp.clat, m_vp.clon, &cx, &cy) || !(r > 0)) return false;
    // For x = 320 in a view 640 wide the offset is half a view pixel; with r = 2 that is one chart
    // pixel right of the centre.
    const double px = cx + (x + 0.5 - m_vp.pix_width / 2) * r, py = cy + (y + 0.5 - m_vp.pix_height / 2) * r;
    if (!ChartPixelPosition(*m_chart, *m_query, px, py, &a, &b) || a < -90 || a > 90) return false;
    *lat = a;
    *lon = b;
    return true;
}

// m_pointer keeps its last value after the pointer has left, so m_pointer_inside must be checked
// first.
bool ChartCanvas::PointerPosition(double* lat, double* lon) const {
    return m_pointer_inside && ViewPixelCentrePosition(m_pointer.x, m_pointer.y, lat, lon);
}

void ChartCanvas::SetOverlays(bool on) {
    m_overlays = on;
    m_view_serial++;
    Refresh(false);
}

// Drops any earlier measure, finished or not. The armed flag makes OnMouse treat the next left
// click as a point instead of the start of a drag.
void ChartCanvas::StartMeasure() {
    m_measure_armed = true;
    m_measure_count = 0;
    if (on_message) on_message(UiText("Measure: click the first point"));
    Refresh(false);
}

void ChartCanvas::CancelMeasure() {
    m_measure_armed = false;
    m_measure_count = 0;
    if (on_message) on_message(wxString());
    m_view_serial++;
    Refresh(false);
}

// The ends and the count are set before the message goes out, because MeasureText returns an empty
// text unless the count is 2.
void ChartCanvas::SetMeasure(double lat1, double lon1, double lat2, double lon2) {
    m_measure[0][0] = lat1;
    m_measure[0][1] = lon1;
    m_measure[1][0] = lat2;
    m_measure[1][1] = lon2;
    m_measure_count = 2;
    m_measure_armed = false;
    if (on_message) on_message(MeasureText());
    m_view_serial++;
    Refresh(false);
}

wxString ChartCanvas::MeasureText() const {
    if (m_measure_count != 2) return wxString();
    return MeasureLabel(MeasureOnEllipsoid(m_measure[0][0], m_measure[0][1], m_measure[1][0], m_measure[1][1]));
}

// A click whose position cannot be read changes nothing, so the measure goes on waiting for the
// same point. A count of 0 or 2 starts a new pair; a count of 1 completes it through SetMeasure.
void ChartCanvas::AddMeasurePoint(const wxPoint& pos) {
    double lat = 0, lon = 0;
    if (!ViewPixelCentrePosition(pos.x, pos.y, &lat, &lon)) return;
    if (m_measure_count != 1) {
        m_measure[0][0] = lat;
        m_measure[0][1] = lon;
        m_measure_count = 1;
        m_measure_armed = false;
        if (on_message) on_message(UiText("Measure: click the second point"));
        m_view_serial++;
        Refresh(false);
        return;
    }
    SetMeasure(m_measure[0][0], m_measure[0][1], lat, lon);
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

// Returns early when the size is unchanged. OnPaint calls this each time, and without that test
// each paint would propose a view and so request the next paint. An empty client area, as when
// minimised, leaves the view as it was.
void ChartCanvas::FollowClientSize() {
    const wxSize client = GetClientSize();
    if (!m_chart || client.x <= 0 || client.y <= 0) return;
    if (client.x == m_vp.pix_width && client.y == m_vp.pix_height) return;
    PlugIn_ViewPort proposed = m_vp;
    SetViewSize(&proposed, client.x, client.y);
    ProposeView(proposed);
}

// The serial alone is not enough: after a resize the frame or the view may still have the old size
// although no new view has been proposed yet.
bool ChartCanvas::IsPaintedUpToDate() const {
    const wxSize client = GetClientSize();
    return m_painted_serial == m_view_serial && m_frame.IsOk() && m_frame.GetWidth() == client.x &&
           m_frame.GetHeight() == client.y && (!m_chart || (m_vp.pix_width == client.x && m_vp.pix_height == client.y));
}

// Before the first paint there is no bitmap, and the result is an image whose IsOk is false.
wxImage ChartCanvas::PaintedImage() const { return m_shown.IsOk() ? m_shown.ConvertToImage() : wxImage(); }

void ChartCanvas::DrawOverlays(wxDC& dc) {
    DrawScaleBar(dc);
    DrawMeasure(dc);
    DrawMark(dc);
}

void ChartCanvas::DrawMark(wxDC& dc) {
    double x = 0, y = 0;
    if (!m_has_mark || !ViewPixelOf(m_mark[0], m_mark[1], &x, &y)) return;
    // A mark this far outside the window is not drawn, which also keeps the casts to int in range.
    if (std::fabs(x) > 1e5 || std::fabs(y) > 1e5) return;
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    // A cross in a ring, in the measure's colour, with an edge of the
    // paper's so that it shows on water and on the no-chart background alike.
    const OverlayColours colours = OverlayColoursFor(m_scheme);
    // Two passes: a wide stroke in the paper's colour first, then a thin one on top, which leaves
    // an edge on both sides. The arms run from 4 to 12 pixels, so the marked spot itself stays
    // uncovered.
    for (const auto& [colour, width] : {std::pair{colours.paper, 5}, std::pair{colours.line, 2}}) {
        dc.SetPen(wxPen(colour, width));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawLine(cx - 12, cy, cx - 4, cy);
        dc.DrawLine(cx + 4, cy, cx + 12, cy);
        dc.DrawLine(cx, cy - 12, cx, cy - 4);
        dc.DrawLine(cx, cy + 4, cx, cy + 12);
        dc.DrawCircle(cx, cy, 8);
    }
}

void ChartCanvas::DrawScaleBar(wxDC& dc) {
    const int x0 = 12, y0 = m_vp.pix_height - 14;
    // Ground metres per view pixel along the bar's own line.
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    const int probe = 100;
    // If either probe point has no position, no bar is drawn.
    if (!ViewPixelPosition(x0, y0, &lat1, &lon1) || !ViewPixelPosition(x0 + probe, y0, &lat2, &lon2)) return;
    // Measured on the ground rather than taken from the view's scale. If the 100 pixels span 5000
    // m, a pixel is 50 m and the 150 pixels of room hold at most 7500 m.
    const double metres_per_pixel = MeasureOnEllipsoid(lat1, lon1, lat2, lon2).metres / probe;
    const ScaleBarLength metres = ScaleBarFor(metres_per_pixel, 1, kScaleBarRoom);
    const ScaleBarLength miles = ScaleBarFor(metres_per_pixel, kMetresPerNauticalMile, kScaleBarRoom);
    const bool night = m_scheme == PI_GLOBAL_COLOR_SCHEME_NIGHT || m_scheme == PI_GLOBAL_COLOR_SCHEME_DUSK;
    const wxColour ink = night ? wxColour(200, 120, 40) : wxColour(0, 0, 0);
    const wxColour paper = night ? wxColour(20, 20, 24) : wxColour(255, 255, 255);
    dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    dc.SetTextForeground(ink);
    // The longer bar sets the backing's width, with 56 pixels more for margins and the label.
    const int width = std::max(metres.pixels, miles.pixels) + 56;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(paper));
    dc.DrawRectangle(x0 - 6, y0 - 24, width, 34);
    dc.SetPen(wxPen(ink, 2));
    // Metres above the line, nautical miles below it.
    if (metres.units > 0) {
        dc.DrawLine(x0, y0 - 6, x0 + metres.pixels, y0 - 6);
        dc.DrawLine(x0, y0 - 10, x0, y0 - 2);
        dc.DrawLine(x0 + metres.pixels, y0 - 10, x0 + metres.pixels, y0 - 6);
        dc.DrawText(wxString::FromUTF8(metres.label.c_str()), x0 + metres.pixels + 4, y0 - 22 + 4);
    }
    if (miles.units > 0) {
        dc.DrawLine(x0, y0 + 2, x0 + miles.pixels, y0 + 2);
        dc.DrawLine(x0 + miles.pixels, y0 - 2, x0 + miles.pixels, y0 + 6);
        dc.DrawText(wxString::FromUTF8(miles.label.c_str()), x0 + miles.pixels + 4, y0 - 6);
    }
}

// Draws a finished pair, or a line from the first end to the pointer while the second is awaited.
// If the pointer is outside, the line shrinks to the first point; if it is over a place without a
// position, the line is drawn without a label.
void ChartCanvas::DrawMeasure(wxDC& dc) {
    if (m_measure_count == 0) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ViewPixelOf(m_measure[0][0], m_measure[0][1], &x1, &y1)) return;
    wxString label;
    if (m_measure_count == 2) {
        if (!ViewPixelOf(m_measure[1][0], m_measure[1][1], &x2, &y2)) return;
        label = MeasureText();
    } else if (m_pointer_inside) {
        // The line follows the pointer until the second click.
        x2 = m_pointer.x;
        y2 = m_pointer.y;
        double lat = 0, lon = 0;
        if (ViewPixelCentrePosition(m_pointer.x, m_pointer.y, &lat, &lon))
            label = MeasureLabel(MeasureOnEllipsoid(m_measure[0][0], m_measure[0][1], lat, lon));
    } else {
        x2 = x1;
        y2 = y1;
    }
    // Ends may lie far outside the window when zoomed in. They are limited before the cast because
    // converting a double beyond int's range is undefined.
    auto clamp = [](double v) { return static_cast<int>(std::max(-1e5, std::min(1e5, v))); };
    const OverlayColours colours = OverlayColoursFor(m_scheme);
    dc.SetPen(wxPen(colours.line, 2, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(clamp(x1), clamp(y1), clamp(x2), clamp(y2));
    dc.SetPen(wxPen(colours.line, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(clamp(x1), clamp(y1), 4);
    if (m_measure_count == 2) dc.DrawCircle(clamp(x2), clamp(y2), 4);
    if (label.empty()) return;
    dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).Bold()));
    // The extent depends on the font, so the font has to be set before this is asked.
    const wxSize extent = dc.GetTextExtent(label);
    const int tx = clamp((x1 + x2) / 2 + 8), ty = clamp((y1 + y2) / 2 - extent.y - 4);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours.paper));
    dc.DrawRectangle(tx - 3, ty - 1, extent.x + 6, extent.y + 2);
    dc.SetTextForeground(colours.text);
    dc.DrawText(label, tx, ty);
}

// Paints the frame without overlays. The pen and brush set at the start serve all the background
// rectangles, including the one that stands in when the chart's bitmap is not usable.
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
    // The region is reduced to its bounding box and cut to the window, so the rest of the method
    // deals with one rectangle.
    const wxRect v = valid.IsEmpty() ? wxRect() : valid.GetBox().Intersect(wxRect(client));
    m_valid_rect = v;
    // The no-chart background: the bands around the valid rectangle.
    if (v.IsEmpty()) {
        dc.DrawRectangle(0, 0, client.x, client.y);
        return;
    }
    // GetBottom and GetRight are the last pixels inside, hence the + 1 and - 1. With a window 480
    // high and v from 40 to 439, the lower band starts at 440 and is 40 high. The side bands have
    // only v's height, so the four do not overlap.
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
    // The bitmap is placed at the window's origin, and without clipping its pixels outside v would
    // cover the background bands.
    dc.SetClippingRegion(v);
    dc.DrawBitmap(bitmap, 0, 0, false);
    dc.DestroyClippingRegion();
}

void ChartCanvas::OnPaint(wxPaintEvent&) {
    // The paint DC has to exist even if the handler returns early; on Windows the area would
    // otherwise stay invalid and paint events would keep coming.
    wxPaintDC dc(this);
    FollowClientSize();
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    wxRegion damage = GetUpdateRegion();
    if (!m_frame.IsOk() || m_frame.GetWidth() != client.x || m_frame.GetHeight() != client.y) {
        m_frame = wxBitmap(client.x, client.y);
        // A new bitmap has no defined content, so the whole of it must be rendered, not just the
        // part the system reports.
        damage = wxRegion(0, 0, client.x, client.y);
    }
    {
        // The braces end the memory DC's life, which releases m_frame before it is copied below.
        wxMemoryDC frame_dc(m_frame);
        ComposeView(frame_dc, damage);
    }
    if (m_overlays && m_chart) {
        // GetSubBitmap makes a separate copy. Overlays drawn into m_frame itself would remain
        // there when a later paint renders only part of the chart.
        m_shown = m_frame.GetSubBitmap(wxRect(0, 0, client.x, client.y));
        wxMemoryDC shown_dc(m_shown);
        DrawOverlays(shown_dc);
    } else {
        m_shown = m_frame;
    }
    dc.DrawBitmap(m_shown, 0, 0, false);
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
        if (event.GetWheelRotation() != 0) Zoom(event.GetWheelRotation() > 0, &pos);
        return;
    }
    // Tested before the ordinary press, so a measuring click sets a point and starts no drag.
    if (event.LeftDown() && (m_measure_armed || m_measure_count == 1)) {
        SetFocus();
        AddMeasurePoint(pos);
    } else if (event.LeftDown()) {
        SetFocus();
        m_dragging = true;
        m_drag_last = pos;
        // With the mouse captured, the drag goes on and its release is seen even outside the
        // window.
        if (!HasCapture()) CaptureMouse();
    } else if (event.LeftUp()) {
        m_dragging = false;
        // Releasing without holding the capture is an error in wxWidgets, and a measuring click or
        // a lost capture leads here without it.
        if (HasCapture()) ReleaseMouse();
    } else if (event.Dragging() && m_dragging) {
        const wxPoint d = pos - m_drag_last;
        m_drag_last = pos;
        PanBy(d.x, d.y);
    }
    m_pointer_inside = !event.Leaving();
    m_pointer = pos;
    // The rubber line of a measure follows the pointer.
    if (m_measure_count == 1) {
        m_view_serial++;
        Refresh(false);
    }
    if (on_pointer) on_pointer();
}

// The capture is already gone, so only the drag is ended.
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
        case WXK_ESCAPE:
            CancelMeasure();
            ClearMark();
            break;
        default:
            // A key that the callback does not take is skipped, so wxWidgets can go on handling
            // it.
            if (!on_key || !on_key(event.GetKeyCode())) event.Skip();
    }
}
