/*
 * Builds the main window and joins its parts: the canvas that draws the chart, the side pane, the
 * menus and the status bar. Menu items, canvas keys and the application's own calls end in the
 * same methods, which change the canvas and then bring the menus, the overview and the status bar
 * into line. The canvas answers through callbacks set in the constructor. The frame owns the chart
 * and the canvas holds only its address, so the canvas must be given another chart, or none,
 * before the old one is deleted. m_message is the text last said to the user, and UpdateStatus
 * shows it.
 */
#include "viewer/viewer_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "toolkit/chart_open.h"
#include "toolkit/chart_positions.h"
#include "toolkit/chart_report.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/log_capture.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"
#include "viewer/chart_canvas.h"
#include "viewer/chart_info_dialog.h"
#include "viewer/gtk_calls.h"
#include "viewer/window_theme.h"
#include "viewer/file_patterns.h"
#include "viewer/overview_panel.h"

namespace {

// Starting above wxID_HIGHEST keeps these clear of the stock ids. kIdDay to kIdNight must stay
// next to each other, because OnScheme is bound to them as one range.
enum {
    kIdZoomIn = wxID_HIGHEST + 1,
    kIdZoomOut,
    kIdZoomChart,
    kIdDay,
    kIdDusk,
    kIdNight,
    kIdOverview,
    kIdGoTo,
    kIdMeasure,
    kIdInfo,
};

// What a sailor reads at a glance: where the pointer is, the scale shown,
// the chart's name, and what the viewer has to say.
enum StatusField { kPositionField, kScaleField, kNameField, kMessageField, kFieldCount };

// Written by OnOpen after a file is chosen, and read there while m_chart_path is empty.
const char kLastFolderKey[] = "/Viewer/LastFolder";

}  // namespace

// interactive is false for a scripted run: ReportFailure then opens no message box.
ViewerFrame::ViewerFrame(PluginLoader& loader, LogCapture& log, bool interactive)
    : wxFrame(nullptr, wxID_ANY, "Orvik", wxPoint(0, 0), wxDefaultSize),
      m_loader(loader),
      m_log(log),
      m_interactive(interactive) {
    // Plain letters are handled by the canvas (menu accelerators without a
    // modifier never reach the frame); the menu names them.
    wxMenu* file = new wxMenu;
    file->Append(wxID_OPEN, UiText("&Open chart...\tCtrl+O"));
    file->AppendSeparator();
    file->Append(wxID_EXIT, UiText("&Quit\tCtrl+Q"));
    wxMenu* view = new wxMenu;
    view->Append(kIdZoomIn, UiText("Zoom &in (+, wheel)"));
    view->Append(kIdZoomOut, UiText("Zoom &out (-, wheel)"));
    view->Append(kIdZoomChart, UiText("Zoom to &chart (Home)"));
    view->Append(kIdGoTo, UiText("&Go to position...\tCtrl+G"));
    view->AppendSeparator();
    // Radio items that follow one another form one group, so checking one clears the other two;
    // UpdateSchemeMenu relies on that.
    view->AppendRadioItem(kIdDay, UiText("&Day (D)"));
    view->AppendRadioItem(kIdDusk, UiText("Dus&k (K)"));
    view->AppendRadioItem(kIdNight, UiText("&Night (N)"));
    view->AppendSeparator();
    view->AppendCheckItem(kIdOverview, UiText("Side pane: o&verview and go-to (V)"));
    wxMenu* chart = new wxMenu;
    chart->Append(kIdMeasure, UiText("&Measure distance (M, Esc ends)"));
    chart->Append(kIdInfo, UiText("&Info...\tCtrl+I"));
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, UiText("&File"));
    bar->Append(view, UiText("&View"));
    bar->Append(chart, UiText("&Chart"));
    SetMenuBar(bar);
    CreateStatusBar(kFieldCount);
    SizeStatusFields();

    m_canvas = new ChartCanvas(this);
    m_canvas->SetChartQuery(&m_loader.query());
    m_side = new wxPanel(this);
    m_overview = new OverviewPanel(m_side, m_canvas);
    // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER that is bound
    // below.
    m_goto = new wxTextCtrl(m_side, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_goto->SetHint(UiText("50 00.3 N 1 02.0 W"));
    wxBoxSizer* side = new wxBoxSizer(wxVERTICAL);
    side->Add(m_overview, 0, wxEXPAND | wxALL, 2);
    side->Add(new wxStaticText(m_side, wxID_ANY, UiText("Go to position:")), 0, wxLEFT | wxTOP, 4);
    side->Add(m_goto, 0, wxEXPAND | wxALL, 2);
    m_side->SetSizer(side);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the canvas all the spare width, while the pane with 0 keeps its own.
    sizer->Add(m_canvas, 1, wxEXPAND);
    sizer->Add(m_side, 0, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(800 + m_side->GetBestSize().x, 600);

    // Status and overview follow each paint, so a command that only moves the view, such as the
    // zoom items, need not update them itself.
    m_canvas->on_painted = [this] {
        UpdateStatus();
        if (m_overview->IsShown()) m_overview->Refresh(false);
    };
    m_canvas->on_pointer = [this] { UpdateStatus(); };
    // The text is kept in m_message because UpdateStatus writes the message field anew each time;
    // set directly, it would be lost at the next pointer move.
    m_canvas->on_message = [this](const wxString& text) {
        m_message = text;
        UpdateStatus();
    };
    m_canvas->on_key = [this](int key) { return OnCanvasKey(key); };
    m_goto->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        // After a refused position the field keeps the keyboard, so the text can be corrected.
        if (GoTo(m_goto->GetValue())) m_canvas->SetFocus();
    });
    // The hook sees a key before the field does. Everything but Escape must be skipped on, or
    // nothing could be typed.
    m_goto->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) m_canvas->SetFocus();
        else e.Skip();
    });

    Bind(wxEVT_MENU, &ViewerFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(true); }, kIdZoomIn);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(false); }, kIdZoomOut);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ZoomToChart(); }, kIdZoomChart);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The field lies in the side pane, and a hidden control cannot take the focus.
        if (!overview_shown()) ShowOverview(true);
        m_goto->SetFocus();
        m_goto->SelectAll();
    }, kIdGoTo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->StartMeasure(); }, kIdMeasure);
    // The last two arguments are the first and last id of a range, so this one binding serves day,
    // dusk and night.
    Bind(wxEVT_MENU, &ViewerFrame::OnScheme, this, kIdDay, kIdNight);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ShowOverview(e.IsChecked()); }, kIdOverview);
    Bind(wxEVT_MENU, &ViewerFrame::OnInfo, this, kIdInfo);
    GetMenuBar()->Check(kIdOverview, true);
    UpdateSchemeMenu();
    UpdateStatus();
    m_canvas->SetFocus();
}

// Left to the language, m_chart would be destroyed with the other members, before the wxFrame base
// class destroys the child windows. Both are therefore done here by hand.
ViewerFrame::~ViewerFrame() {
    // The windows hold the chart's address; they go before the chart does.
    DestroyChildren();
    m_chart.reset();
}

// Leaves the window without a chart, but usable. ViewerApp::OnExit calls this while the plug-in
// library is still loaded, as the chart's code lies in it. m_chart_path is kept.
void ViewerFrame::CloseChart() {
    m_canvas->SetChart(nullptr, m_canvas->scheme());
    m_chart.reset();
}

void ViewerFrame::ShowOverview(bool show) {
    // The whole pane goes, and the canvas (and the view) take its width.
    m_side->Show(show);
    Layout();
    // The pane is also switched by the V key and by the go-to item, so the tick is set here for
    // every route.
    GetMenuBar()->Check(kIdOverview, show);
    if (show) m_overview->Refresh(false);
    // The focus must not stay in a hidden field: the canvas needs it for its letter keys.
    if (!show && m_goto->HasFocus()) m_canvas->SetFocus();
}

bool ViewerFrame::overview_shown() const { return m_side->IsShown(); }

// The overview's client area in screen coordinates, without any border.
wxRect ViewerFrame::OverviewScreenRect() const {
    return wxRect(m_overview->ClientToScreen(wxPoint(0, 0)), m_overview->GetClientSize());
}

// Changes the client area by what the canvas lacks, so that the pane keeps its width. With a
// client area of 1000 x 600 and a canvas of 790 x 600, asking for 800 x 600 makes the client area
// 1010 x 600.
void ViewerFrame::SetCanvasSize(int width, int height) {
    const wxSize now = m_canvas->GetClientSize();
    const wxSize client = GetClientSize();
    SetClientSize(client.x + width - now.x, client.y + height - now.y);
    // Applies the sizer now rather than at a later size event.
    Layout();
}

// Returns false when the size had to be cut. In a room of 1920 x 1040, a wish for 2500 x 900 gives
// 1920 x 900 and false, which ViewerApp turns into a note.
bool ViewerFrame::SetWindowSize(int width, int height) {
    // Never larger than the screen's room for windows: a side pane pushed
    // off the screen cannot be reached.
    const int display = wxDisplay::GetFromWindow(this);
    // A window that lies on no display is measured against the first one.
    const wxRect room = wxDisplay(display == wxNOT_FOUND ? 0 : static_cast<unsigned>(display)).GetClientArea();
    // A room reported with no width or height sets no limit.
    const int w = room.width > 0 ? std::min(width, room.width) : width;
    const int h = room.height > 0 ? std::min(height, room.height) : height;
    SetSize(w, h);
    Layout();
    return w == width && h == height;
}

// False means that the text is no position or that no chart is open; the view has not moved then.
// A position beside the chart is still gone to, and returns true.
bool ViewerFrame::GoTo(const wxString& text) {
    double lat = 0, lon = 0;
    if (!ParsePosition(std::string(text.utf8_str()), &lat, &lon) || lat < -90 || lat > 90 || lon < -360 ||
        lon > 360) {
        m_message = UiText("Go to: not a position (try 50 00.3 N 1 02.0 W or 50.005 -1.033)");
        UpdateStatus();
        return false;
    }
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) return false;
    m_canvas->SetCenter(lat, lon);
    // The place is marked; one beside the chart is said to be so.
    m_canvas->SetMark(lat, lon);
    double x = NAN, y = NAN;
    const bool placed = ChartPositionPixel(*chart, m_loader.query(), lat, lon, &x, &y);
    // Whole numbers are pixel centres, so the raster reaches half a pixel further: with 1000
    // columns, x from -0.5 up to but not including 999.5 is inside. A position that cannot be
    // converted counts as outside.
    const bool inside = placed && x >= -0.5 && y >= -0.5 && x < chart->GetSize_X() - 0.5 && y < chart->GetSize_Y() - 0.5;
    // An empty string on success also clears what an earlier attempt left in the message field.
    m_message = inside ? wxString() : UiText("Go to: outside the chart, the position is marked");
    UpdateStatus();
    return true;
}

// The new chart is made and initialised before the current one is touched, so a file that does not
// open leaves the current chart, title and path as they were.
bool ViewerFrame::OpenChartFile(const std::string& path) {
    ChartHandle chart(m_loader.CreateChart());
    if (!chart) {
        ReportFailure(UiUtf8("the plug-in's chart class cannot be created"));
        return false;
    }
    // Emptied first, so that FailureReason finds only what this Init logs.
    m_log.Clear();
    if (chart->Init(PathFromBytes(path), 0) != 0) {
        ReportFailure(FailureReason(path, m_log));
        return false;
    }
    // The canvas lets go of the old chart before it is deleted.
    m_canvas->SetChart(chart.get(), m_canvas->scheme());
    // The move deletes the old chart; the canvas already has the new one.
    m_chart = std::move(chart);
    m_chart_path = path;
    // What the opening view means (Home's note), if anything.
    m_message = m_canvas->HomeNote();
    SetTitle(wxString::FromUTF8(("Orvik - " + PrintableName(std::string(m_chart->GetName().utf8_str()))).c_str()));
    m_overview->Refresh(false);
    UpdateStatus();
    return true;
}

// A message box would hold up a scripted run until somebody closed it. The code that Fail returns
// is not used here: OpenChartFile's false is what makes ViewerApp end a script with 1.
void ViewerFrame::ReportFailure(const std::string& text) {
    if (m_interactive) {
        wxMessageBox(wxString::FromUTF8(PrintableName(text).c_str()), UiText("Orvik: the chart did not open"),
                     wxOK | wxICON_ERROR, this);
    } else {
        Fail(kExitFailed, text);
    }
}

// Empty fields keep their separators, so a field's place in the string is fixed: with no chart and
// no message it reads " |  | no chart | ".
wxString ViewerFrame::StatusText() const {
    wxString text;
    for (int i = 0; i < kFieldCount; i++) text += (i ? " | " : "") + GetStatusBar()->GetStatusText(i);
    return text;
}

// Lists the numbers of the fields whose text is wider than its room, such as "0,3", or "-" when
// there are none.
std::string ViewerFrame::CutStatusFields() const {
    wxStatusBar* bar = GetStatusBar();
    std::string cut;
    for (int i = 0; bar && i < kFieldCount; i++) {
        wxRect field;
        // A field whose rectangle cannot be had is left out rather than reported as cut.
        if (!bar->GetFieldRect(i, field)) continue;
        // The field's own border takes a few pixels on either side.
        if (bar->GetTextExtent(bar->GetStatusText(i)).x > field.width - 4) cut += (cut.empty() ? "" : ",") + std::to_string(i);
    }
    return cut.empty() ? "-" : cut;
}

void ViewerFrame::SizeStatusFields() {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    // The position and the scale as wide as their longest forms, the
    // chart's name as wide as it is (within reason), the message the rest.
    const int pad = 24;
    // Measured in the bar's own font, with wide digits in place of a real position.
    const int position = bar->GetTextExtent(wxString::FromUTF8("88° 88.888' N  188° 88.888' W")).x + pad;
    const int scale = bar->GetTextExtent("1:88888888").x + pad;
    // The constructor calls this before it creates the canvas, hence the test of m_canvas itself.
    const wxString name = m_canvas && m_canvas->chart()
                              ? wxString::FromUTF8(PrintableName(std::string(m_canvas->chart()->GetName().utf8_str())).c_str())
                              : UiText("no chart");
    const int name_width = std::min(bar->GetTextExtent(name).x + pad, 260);
    // A window too narrow for them shares its width out instead.
    if (position + scale + name_width + 100 > bar->GetClientSize().x) {
        // Negative widths are shares of the whole, here 11 in all: a bar of 1100 pixels gives
        // about 300, 200, 200 and 400. The 100 in the test above is the least room wanted for the
        // message.
        const int shares[kFieldCount] = {-3, -2, -2, -4};
        SetStatusWidths(kFieldCount, shares);
        return;
    }
    // The -1 gives the message whatever the three fixed widths leave.
    const int widths[kFieldCount] = {position, scale, name_width, -1};
    SetStatusWidths(kFieldCount, widths);
}

// Works out every field again from the present state, so callers need not say what changed.
// Anything that sets m_message has to call this for it to be seen.
void ViewerFrame::UpdateStatus() {
    if (!GetStatusBar()) return;
    // Repeated each time because the chart's name and the bar's width may both have changed.
    SizeStatusFields();
    // Comes before the test for a chart, so that a message shows in an empty window too.
    SetStatusText(m_message, kMessageField);
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        SetStatusText("", kPositionField);
        SetStatusText("", kScaleField);
        SetStatusText(UiText("no chart"), kNameField);
        return;
    }
    // The place under the pointer in the view as it is now: a zoom or a key
    // moves the chart under a pointer that stays where it was.
    double lat = 0, lon = 0;
    // Stays empty, and so clears the field, when PointerPosition has no answer.
    wxString position;
    if (m_canvas->PointerPosition(&lat, &lon))
        position = wxString::FromUTF8((FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
                                       FormatDegreesMinutes(lon, Axis::kLongitude)).c_str());
    SetStatusText(position, kPositionField);
    const PlugIn_ViewPort& vp = m_canvas->view();
    // The scale is display pixels per metre over view pixels per metre of ground: 4000 on the
    // display and 0.2 in the view would read 1:20000.
    SetStatusText(wxString::FromUTF8(fmt::format("1:{:.0f}", kDisplayPixelsPerMetre / vp.view_scale_ppm)), kScaleField);
    SetStatusText(wxString::FromUTF8(PrintableName(std::string(chart->GetName().utf8_str())).c_str()), kNameField);
}

// The canvas's answer replaces the message, so an empty one clears the old text.
void ViewerFrame::ZoomToChart() {
    m_message = m_canvas->ZoomToChart();
    UpdateStatus();
}

// Reads the scheme back from the canvas; any value other than dusk or night is shown as day.
void ViewerFrame::UpdateSchemeMenu() {
    const int scheme = m_canvas->scheme();
    const int id = scheme == PI_GLOBAL_COLOR_SCHEME_DUSK    ? kIdDusk
                   : scheme == PI_GLOBAL_COLOR_SCHEME_NIGHT ? kIdNight
                                                            : kIdDay;
    GetMenuBar()->Check(id, true);
}

// Menu and keys both come through here. The canvas is set first because UpdateSchemeMenu asks it
// for the scheme.
void ViewerFrame::SetScheme(int scheme) {
    m_canvas->SetScheme(scheme);
    UpdateSchemeMenu();
    // The whole window darkens with the chart.
    ApplyWindowTheme(this, scheme);
    m_overview->Refresh(false);
}

// Returns true when the key was used here and false for any other key. Letters work in either
// case, so Caps Lock does not matter.
bool ViewerFrame::OnCanvasKey(int key) {
    switch (key) {
        case 'd': case 'D': SetScheme(PI_GLOBAL_COLOR_SCHEME_DAY); return true;
        case 'k': case 'K': SetScheme(PI_GLOBAL_COLOR_SCHEME_DUSK); return true;
        case 'n': case 'N': SetScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT); return true;
        case 'v': case 'V': ShowOverview(!overview_shown()); return true;
        case 'm': case 'M': m_canvas->StartMeasure(); return true;
        case WXK_HOME: case WXK_NUMPAD_HOME: ZoomToChart(); return true;
        default: return false;
    }
}

void ViewerFrame::OnScheme(wxCommandEvent& event) {
    SetScheme(event.GetId() == kIdDusk    ? PI_GLOBAL_COLOR_SCHEME_DUSK
              : event.GetId() == kIdNight ? PI_GLOBAL_COLOR_SCHEME_NIGHT
                                          : PI_GLOBAL_COLOR_SCHEME_DAY);
}

void ViewerFrame::OnOpen(wxCommandEvent&) {
    // The plug-in names its files.
    wxString mask = "*.CAP";
    // This chart is made only to be asked for its file mask and never opens a file. If it cannot
    // be made, the mask set above stands.
    if (PlugInChartBase* probe = m_loader.CreateChart()) {
        mask = probe->GetFileSearchMask();
        delete probe;
    }
    // The open chart's folder, else the folder used last time.
    wxConfigBase* config = wxConfigBase::Get();
    wxString folder;
    if (!m_chart_path.empty()) folder = wxFileName(PathFromBytes(m_chart_path)).GetPath();
    else if (config) folder = config->Read(kLastFolderKey, wxString());
    const wxString charts = UiText("Charts") + " (" + mask + ")";
    wxFileDialog dialog(this, UiText("Open chart"), folder, "",
                        charts + "|" + AnyCasePattern(mask) + "|" + UiText("All files") + "|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The chooser's own filters match the file's name as bytes, so that a
    // name that is not UTF-8 is listed; its own file name is read as bytes.
    gtk_calls::UseByteFilters(dialog, std::string(charts.utf8_str()), PathToBytes(mask),
                              std::string(UiText("All files").utf8_str()));
    // Cancelling changes neither the open chart nor the remembered folder.
    if (dialog.ShowModal() != wxID_OK) return;
    std::string chosen = gtk_calls::ChosenFile(dialog);
    // The name as bytes is preferred; the dialog's own path is used only when that is empty.
    if (chosen.empty()) chosen = PathToBytes(dialog.GetPath());
    if (config) {
        const size_t slash = chosen.rfind('/');
        // The folder is cut from the chosen bytes: "/charts/a.cap" gives "/charts". It is stored
        // before the chart is opened, so it is remembered even if the opening fails.
        config->Write(kLastFolderKey, slash == std::string::npos ? dialog.GetDirectory() : PathFromBytes(chosen.substr(0, slash)));
        // Writes the setting out at once instead of leaving it until the program ends.
        config->Flush();
    }
    OpenChartFile(chosen);
}

void ViewerFrame::OnInfo(wxCommandEvent&) {
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        wxMessageBox(UiText("No chart is open."), UiText("Chart information"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const ChartReport report = ReadChartReport(*chart, &m_loader.query(), m_chart_path, false);
    // The details: everything orvik info --full prints but the line check,
    // then the view's own numbers.
    std::vector<ReportLine> details = ReportLines(report, true);
    const PlugIn_ViewPort& vp = m_canvas->view();
    details.push_back({UiUtf8("Raster scale factor:"), fmt::format("{:g}", chart->GetRasterScaleFactor())});
    details.push_back({UiUtf8("View:"), UiFormat("{} x {} pixels at {:.6g} pixels per metre, centre {}  {}", vp.pix_width,
                                                 vp.pix_height, vp.view_scale_ppm,
                                                 FormatDegreesMinutes(vp.clat, Axis::kLatitude),
                                                 FormatDegreesMinutes(vp.clon, Axis::kLongitude))});
    ChartInfoDialog dialog(this, SailorLines(report), FormatLines(details));
    // Points at a local object, so it holds only while ShowModal runs. Events are still handled
    // during that time, which lets other code reach the dialog; it must be null again before the
    // dialog is destroyed on return.
    m_info_dialog = &dialog;
    dialog.ShowModal();
    m_info_dialog = nullptr;
}
