#include "viewer/viewer_frame.h"

#include <cmath>
#include <cstdio>

#include <wx/config.h>
#include <wx/dialog.h>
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
#include "toolkit/chart_report.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/log_capture.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/position_text.h"
#include "toolkit/ui_text.h"
#include "viewer/chart_canvas.h"
#include "viewer/file_patterns.h"
#include "viewer/overview_panel.h"

namespace {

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

enum StatusField { kPositionField, kScaleField, kFactorField, kMessageField, kFieldCount };

const char kLastFolderKey[] = "/Viewer/LastFolder";

}  // namespace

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
    view->AppendRadioItem(kIdDay, UiText("&Day (D)"));
    view->AppendRadioItem(kIdDusk, UiText("Dus&k (K)"));
    view->AppendRadioItem(kIdNight, UiText("&Night (N)"));
    view->AppendSeparator();
    view->AppendCheckItem(kIdOverview, UiText("O&verview (V)"));
    wxMenu* chart = new wxMenu;
    chart->Append(kIdMeasure, UiText("&Measure distance (M, Esc ends)"));
    chart->Append(kIdInfo, UiText("&Info...\tCtrl+I"));
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, UiText("&File"));
    bar->Append(view, UiText("&View"));
    bar->Append(chart, UiText("&Chart"));
    SetMenuBar(bar);
    CreateStatusBar(kFieldCount);
    const int widths[kFieldCount] = {-3, -2, -2, -4};
    SetStatusWidths(kFieldCount, widths);

    m_canvas = new ChartCanvas(this);
    m_canvas->SetChartQuery(&m_loader.query());
    m_side = new wxPanel(this);
    m_overview = new OverviewPanel(m_side, m_canvas);
    m_goto = new wxTextCtrl(m_side, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_goto->SetHint(UiText("50 00.3 N 1 02.0 W"));
    wxBoxSizer* side = new wxBoxSizer(wxVERTICAL);
    side->Add(m_overview, 0, wxEXPAND | wxALL, 2);
    side->Add(new wxStaticText(m_side, wxID_ANY, UiText("Go to position:")), 0, wxLEFT | wxTOP, 4);
    side->Add(m_goto, 0, wxEXPAND | wxALL, 2);
    m_side->SetSizer(side);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_canvas, 1, wxEXPAND);
    sizer->Add(m_side, 0, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(800 + m_side->GetBestSize().x, 600);

    m_canvas->on_painted = [this] {
        UpdateStatus();
        if (m_overview->IsShown()) m_overview->Refresh(false);
    };
    m_canvas->on_pointer = [this] { UpdateStatus(); };
    m_canvas->on_message = [this](const wxString& text) {
        m_message = text;
        UpdateStatus();
    };
    m_canvas->on_key = [this](int key) { return OnCanvasKey(key); };
    m_goto->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (GoTo(m_goto->GetValue())) m_canvas->SetFocus();
    });
    m_goto->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE) m_canvas->SetFocus();
        else e.Skip();
    });

    Bind(wxEVT_MENU, &ViewerFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(true); }, kIdZoomIn);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(false); }, kIdZoomOut);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->ZoomToChart(); }, kIdZoomChart);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        m_goto->SetFocus();
        m_goto->SelectAll();
    }, kIdGoTo);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->StartMeasure(); }, kIdMeasure);
    Bind(wxEVT_MENU, &ViewerFrame::OnScheme, this, kIdDay, kIdNight);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ShowOverview(e.IsChecked()); }, kIdOverview);
    Bind(wxEVT_MENU, &ViewerFrame::OnInfo, this, kIdInfo);
    GetMenuBar()->Check(kIdOverview, true);
    UpdateSchemeMenu();
    UpdateStatus();
    m_canvas->SetFocus();
}

ViewerFrame::~ViewerFrame() {
    // The windows hold the chart's address; they go before the chart does.
    DestroyChildren();
    m_chart.reset();
}

void ViewerFrame::CloseChart() {
    m_canvas->SetChart(nullptr, m_canvas->scheme());
    m_chart.reset();
}

void ViewerFrame::ShowOverview(bool show) {
    // The pane keeps its width, so the canvas (and the view) keep theirs.
    m_overview->Show(show);
    m_side->Layout();
    GetMenuBar()->Check(kIdOverview, show);
    if (show) m_overview->Refresh(false);
}

bool ViewerFrame::overview_shown() const { return m_overview->IsShown(); }

wxRect ViewerFrame::OverviewScreenRect() const {
    return wxRect(m_overview->ClientToScreen(wxPoint(0, 0)), m_overview->GetClientSize());
}

void ViewerFrame::SetCanvasSize(int width, int height) {
    const wxSize now = m_canvas->GetClientSize();
    const wxSize client = GetClientSize();
    SetClientSize(client.x + width - now.x, client.y + height - now.y);
    Layout();
}

bool ViewerFrame::GoTo(const wxString& text) {
    double lat = 0, lon = 0;
    if (!ParsePosition(std::string(text.utf8_str()), &lat, &lon) || lat < -90 || lat > 90 || lon < -360 ||
        lon > 360) {
        m_message = UiText("Go to: not a position (try 50 00.3 N 1 02.0 W or 50.005 -1.033)");
        UpdateStatus();
        return false;
    }
    if (!m_canvas->chart()) return false;
    m_message = wxString();
    m_canvas->SetCenter(lat, lon);
    return true;
}

bool ViewerFrame::OpenChartFile(const std::string& path) {
    ChartHandle chart(m_loader.CreateChart());
    if (!chart) {
        ReportFailure(UiUtf8("the plug-in's chart class cannot be created"));
        return false;
    }
    m_log.Clear();
    if (chart->Init(PathFromBytes(path), 0) != 0) {
        ReportFailure(FailureReason(path, m_log));
        return false;
    }
    // The canvas lets go of the old chart before it is deleted.
    m_canvas->SetChart(chart.get(), m_canvas->scheme());
    m_chart = std::move(chart);
    m_chart_path = path;
    m_message = wxString();
    SetTitle("Orvik - " + m_chart->GetName());
    m_overview->Refresh(false);
    return true;
}

void ViewerFrame::ReportFailure(const std::string& text) {
    if (m_interactive) {
        wxMessageBox(wxString::FromUTF8(text.c_str()), UiText("Orvik: the chart did not open"), wxOK | wxICON_ERROR,
                     this);
    } else {
        Fail(kExitFailed, text);
    }
}

wxString ViewerFrame::StatusText() const {
    wxString text;
    for (int i = 0; i < kFieldCount; i++) text += (i ? " | " : "") + GetStatusBar()->GetStatusText(i);
    return text;
}

void ViewerFrame::UpdateStatus() {
    if (!GetStatusBar()) return;
    SetStatusText(m_message, kMessageField);
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        SetStatusText(UiText("no chart"), kPositionField);
        SetStatusText("", kScaleField);
        SetStatusText("", kFactorField);
        return;
    }
    // The place under the pointer in the view as it is now: a zoom or a key
    // moves the chart under a pointer that stays where it was.
    double lat = 0, lon = 0;
    wxString position;
    if (m_canvas->PointerPosition(&lat, &lon))
        position = wxString::FromUTF8((FormatDegreesMinutes(lat, Axis::kLatitude) + "  " +
                                       FormatDegreesMinutes(lon, Axis::kLongitude)).c_str());
    SetStatusText(position, kPositionField);
    const PlugIn_ViewPort& vp = m_canvas->view();
    SetStatusText(wxString::FromUTF8(fmt::format("1:{:.0f}", kDisplayPixelsPerMetre / vp.view_scale_ppm)), kScaleField);
    SetStatusText(UiFormatText("raster scale factor {:g}", chart->GetRasterScaleFactor()), kFactorField);
}

void ViewerFrame::UpdateSchemeMenu() {
    const int scheme = m_canvas->scheme();
    const int id = scheme == PI_GLOBAL_COLOR_SCHEME_DUSK    ? kIdDusk
                   : scheme == PI_GLOBAL_COLOR_SCHEME_NIGHT ? kIdNight
                                                            : kIdDay;
    GetMenuBar()->Check(id, true);
}

void ViewerFrame::SetScheme(int scheme) {
    m_canvas->SetScheme(scheme);
    UpdateSchemeMenu();
    m_overview->Refresh(false);
}

bool ViewerFrame::OnCanvasKey(int key) {
    switch (key) {
        case 'd': case 'D': SetScheme(PI_GLOBAL_COLOR_SCHEME_DAY); return true;
        case 'k': case 'K': SetScheme(PI_GLOBAL_COLOR_SCHEME_DUSK); return true;
        case 'n': case 'N': SetScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT); return true;
        case 'v': case 'V': ShowOverview(!overview_shown()); return true;
        case 'm': case 'M': m_canvas->StartMeasure(); return true;
        case WXK_HOME: case WXK_NUMPAD_HOME: m_canvas->ZoomToChart(); return true;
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
    if (PlugInChartBase* probe = m_loader.CreateChart()) {
        mask = probe->GetFileSearchMask();
        delete probe;
    }
    // The open chart's folder, else the folder used last time.
    wxConfigBase* config = wxConfigBase::Get();
    wxString folder;
    if (!m_chart_path.empty()) folder = wxFileName(PathFromBytes(m_chart_path)).GetPath();
    else if (config) folder = config->Read(kLastFolderKey, wxString());
    wxFileDialog dialog(this, UiText("Open chart"), folder, "",
                        UiText("Charts") + " (" + mask + ")|" + AnyCasePattern(mask) + "|" + UiText("All files") + "|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    if (config) {
        config->Write(kLastFolderKey, dialog.GetDirectory());
        config->Flush();
    }
    OpenChartFile(PathToBytes(dialog.GetPath()));
}

void ViewerFrame::OnInfo(wxCommandEvent&) {
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        wxMessageBox(UiText("No chart is open."), UiText("Chart information"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    const std::string text = FormatReportText(ReadChartReport(*chart, &m_loader.query(), m_chart_path), true);
    wxDialog dialog(this, wxID_ANY, UiText("Chart information"), wxDefaultPosition, wxSize(620, 460),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxTextCtrl* body = new wxTextCtrl(&dialog, wxID_ANY, wxString::FromUTF8(text.c_str()), wxDefaultPosition,
                                      wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    body->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, 8);
    sizer->Add(dialog.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizer(sizer);
    dialog.ShowModal();
}
