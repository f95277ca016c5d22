#include "viewer/viewer_frame.h"

#include <cmath>
#include <cstdio>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "loader/chart_report.h"
#include "loader/log_capture.h"
#include "loader/plugin_loader.h"
#include "viewer/chart_canvas.h"
#include "viewer/overview_panel.h"

namespace {

enum {
    kIdZoomIn = wxID_HIGHEST + 1,
    kIdZoomOut,
    kIdDay,
    kIdDusk,
    kIdNight,
    kIdOverview,
    kIdInfo,
};

// Degrees and decimal minutes, hemisphere last: "58° 53.998' N".
wxString FormatAngle(double degrees, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    double a = std::fabs(degrees);
    int whole = static_cast<int>(a);
    double minutes = (a - whole) * 60;
    if (minutes >= 59.9995) {
        whole++;
        minutes = 0;
    }
    return wxString::Format(wxString::FromUTF8("%d\xC2\xB0 %06.3f' %c"), whole, minutes, hemisphere);
}

}  // namespace

ViewerFrame::ViewerFrame(PluginLoader& loader, LogCapture& log, bool interactive)
    : wxFrame(nullptr, wxID_ANY, "Orvik", wxPoint(0, 0), wxDefaultSize),
      m_loader(loader),
      m_log(log),
      m_interactive(interactive) {
    wxMenu* file = new wxMenu;
    file->Append(wxID_OPEN, "&Open chart...\tCtrl+O");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    wxMenu* view = new wxMenu;
    view->Append(kIdZoomIn, "Zoom &in (+, wheel)");
    view->Append(kIdZoomOut, "Zoom &out (-, wheel)");
    view->AppendSeparator();
    view->AppendRadioItem(kIdDay, "&Day\tD");
    view->AppendRadioItem(kIdDusk, "Dus&k\tK");
    view->AppendRadioItem(kIdNight, "&Night\tN");
    view->AppendSeparator();
    view->AppendCheckItem(kIdOverview, "O&verview\tV");
    wxMenu* chart = new wxMenu;
    chart->Append(kIdInfo, "&Info...\tCtrl+I");
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(chart, "&Chart");
    SetMenuBar(bar);
    CreateStatusBar(3);
    const int widths[3] = {-3, -2, -2};
    SetStatusWidths(3, widths);

    m_canvas = new ChartCanvas(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_canvas, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(800, 600);

    m_overview_window = new wxFrame(this, wxID_ANY, "Overview", wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
    m_overview = new OverviewPanel(m_overview_window, m_canvas);
    wxBoxSizer* overview_sizer = new wxBoxSizer(wxVERTICAL);
    overview_sizer->Add(m_overview, 1, wxEXPAND);
    m_overview_window->SetSizerAndFit(overview_sizer);
    m_overview_window->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_overview_window->Hide();
        GetMenuBar()->Check(kIdOverview, false);
    });

    m_canvas->on_painted = [this] {
        UpdateStatus();
        if (m_overview_window->IsShown()) m_overview->Refresh(false);
    };
    m_canvas->on_pointer = [this](bool inside, double lat, double lon) {
        m_pointer_inside = inside;
        m_pointer_lat = lat;
        m_pointer_lon = lon;
        UpdateStatus();
    };

    Bind(wxEVT_MENU, &ViewerFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(true); }, kIdZoomIn);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_canvas->Zoom(false); }, kIdZoomOut);
    Bind(wxEVT_MENU, &ViewerFrame::OnScheme, this, kIdDay, kIdNight);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        m_overview_window->Show(e.IsChecked());
        if (e.IsChecked()) m_overview->Refresh(false);
    }, kIdOverview);
    Bind(wxEVT_MENU, &ViewerFrame::OnInfo, this, kIdInfo);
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

void ViewerFrame::ShowOverview() {
    const wxRect frame = GetRect();
    m_overview_window->Move(frame.GetRight() + 8, frame.y);
    m_overview_window->Show();
    GetMenuBar()->Check(kIdOverview, true);
}

void ViewerFrame::SetCanvasSize(int width, int height) {
    const wxSize now = m_canvas->GetClientSize();
    const wxSize client = GetClientSize();
    SetClientSize(client.x + width - now.x, client.y + height - now.y);
    Layout();
}

bool ViewerFrame::OpenChartFile(const std::string& path) {
    ChartHandle chart(m_loader.CreateChart());
    if (!chart) {
        ReportFailure("the plug-in's chart class cannot be created");
        return false;
    }
    m_log.Clear();
    if (chart->Init(wxString::FromUTF8(path.c_str()), 0) != 0) {
        ReportFailure(FailureReason(path, m_log));
        return false;
    }
    // The canvas lets go of the old chart before it is deleted.
    m_canvas->SetChart(chart.get(), m_canvas->scheme());
    m_chart = std::move(chart);
    SetTitle("Orvik - " + m_chart->GetName());
    m_overview->Refresh(false);
    return true;
}

void ViewerFrame::ReportFailure(const std::string& text) {
    if (m_interactive) {
        wxMessageBox(wxString::FromUTF8(text.c_str()), "Orvik: the chart did not open", wxOK | wxICON_ERROR, this);
    } else {
        std::fprintf(stderr, "orvik: %s\n", text.c_str());
    }
}

void ViewerFrame::UpdateStatus() {
    if (!GetStatusBar()) return;
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        SetStatusText("no chart", 0);
        SetStatusText("", 1);
        SetStatusText("", 2);
        return;
    }
    SetStatusText(m_pointer_inside ? FormatAngle(m_pointer_lat, 'N', 'S') + "  " + FormatAngle(m_pointer_lon, 'E', 'W')
                                   : wxString(),
                  0);
    const PlugIn_ViewPort& vp = m_canvas->view();
    SetStatusText(wxString::Format("1:%.0f", kDisplayPixelsPerMetre / vp.view_scale_ppm), 1);
    SetStatusText(wxString::Format("raster scale factor %g", chart->GetRasterScaleFactor()), 2);
}

void ViewerFrame::UpdateSchemeMenu() {
    const int scheme = m_canvas->scheme();
    const int id = scheme == PI_GLOBAL_COLOR_SCHEME_DUSK    ? kIdDusk
                   : scheme == PI_GLOBAL_COLOR_SCHEME_NIGHT ? kIdNight
                                                            : kIdDay;
    GetMenuBar()->Check(id, true);
}

void ViewerFrame::OnScheme(wxCommandEvent& event) {
    const int scheme = event.GetId() == kIdDusk    ? PI_GLOBAL_COLOR_SCHEME_DUSK
                       : event.GetId() == kIdNight ? PI_GLOBAL_COLOR_SCHEME_NIGHT
                                                   : PI_GLOBAL_COLOR_SCHEME_DAY;
    m_canvas->SetScheme(scheme);
    UpdateSchemeMenu();
    m_overview->Refresh(false);
}

void ViewerFrame::OnOpen(wxCommandEvent&) {
    // The plug-in names its files.
    wxString mask = "*.CAP";
    if (PlugInChartBase* probe = m_loader.CreateChart()) {
        mask = probe->GetFileSearchMask();
        delete probe;
    }
    wxFileDialog dialog(this, "Open chart", "", "", "Charts (" + mask + ")|" + mask + "|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) OpenChartFile(std::string(dialog.GetPath().utf8_str()));
}

void ViewerFrame::OnInfo(wxCommandEvent&) {
    PlugInChartBase* chart = m_canvas->chart();
    if (!chart) {
        wxMessageBox("No chart is open.", "Chart information", wxOK | wxICON_INFORMATION, this);
        return;
    }
    const std::string text = FormatReportText(ReadChartReport(*chart), true);
    wxDialog dialog(this, wxID_ANY, "Chart information", wxDefaultPosition, wxSize(620, 460),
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
