/*
 * Builds a dialog with a grid of labels and values above a collapsible pane holding the full
 * report, and can describe its own layout as one line of text. The constructor fills m_labels and
 * m_values in step, so the same index in both means the same row. The show handler and Describe
 * both rely on those lists: the first to measure the texts again, the second to find those that
 * are cut off.
 */
#include "viewer/chart_info_dialog.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {
constexpr int kValueWidth = 420;  // a value longer than this wraps
}

ChartInfoDialog::ChartInfoDialog(wxWindow* parent, const std::vector<ReportLine>& sailor, const std::string& details)
    : wxDialog(parent, wxID_ANY, UiText("Chart information"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Two columns, 4 pixels between rows and 12 between columns; only the values' column takes up
    // extra width.
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 4, 12);
    grid->AddGrowableCol(1, 1);
    for (const ReportLine& line : sailor) {
        // Texts from the chart are shown as every name is: escaped, one line.
        wxStaticText* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(line.label.c_str()));
        label->SetFont(label->GetFont().Bold());
        wxStaticText* value = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(PrintableName(line.value).c_str()));
        if (value->GetBestSize().x > kValueWidth) value->Wrap(kValueWidth);
        grid->Add(label, 0, wxALIGN_TOP);
        grid->Add(value, 1, wxEXPAND);
        // These pointers do not own the controls: the dialog is their parent and destroys them.
        m_labels.push_back(label);
        m_values.push_back(value);
    }
    // wxCP_NO_TLW_RESIZE stops the pane from resizing the dialog by itself, so the handler bound
    // below calls Fit when it opens or closes.
    m_details_pane = new wxCollapsiblePane(this, wxID_ANY, UiText("Details"), wxDefaultPosition, wxDefaultSize,
                                           wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    wxWindow* inside = m_details_pane->GetPane();
    // The details are the report's lines, their values escaped already.
    m_details = new wxTextCtrl(inside, wxID_ANY, wxString::FromUTF8(details.c_str()), wxDefaultPosition,
                               wxSize(600, 260), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_details->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    m_details->SetInsertionPoint(0);
    m_details->ShowPosition(0);
    wxBoxSizer* pane_sizer = new wxBoxSizer(wxVERTICAL);
    pane_sizer->Add(m_details, 1, wxEXPAND | wxTOP, 4);
    inside->SetSizer(pane_sizer);
    m_details_pane->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) {
        Fit();
        m_details->ShowPosition(0);
    });

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 12);
    sizer->Add(m_details_pane, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    sizer->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 12);
    SetSizer(sizer);
    Fit();
    // The texts take their final font only once the dialog is on the
    // screen: their sizes are asked again then, and the dialog fits them.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        for (wxStaticText* t : m_labels) t->InvalidateBestSize();
        for (wxStaticText* t : m_values) t->InvalidateBestSize();
        // Lifts the minimum left by an earlier showing, so that Fit is free to shrink the dialog.
        // The fitted size then becomes the new minimum, and the user cannot make the dialog
        // smaller than its texts need.
        SetMinSize(wxDefaultSize);
        Fit();
        SetMinSize(GetSize());
    });
}

// Gives, for two rows of which the second's value is too narrow: labels Name;Chart_datum cut 1
// 1:80x16<95x16 details closed. Each cut entry is the row's index, the size it has and the size it
// needs; a row with both texts cut is counted twice.
std::string ChartInfoDialog::Describe() const {
    std::string labels, cut_names;
    int cut = 0;
    for (size_t i = 0; i < m_labels.size(); i++) {
        std::string label(m_labels[i]->GetLabel().utf8_str());
        // Spaces separate the parts of the result, so those inside a label become underscores.
        for (char& c : label)
            if (c == ' ') c = '_';
        labels += (i ? ";" : "") + label;
        for (const wxStaticText* t : {m_labels[i], m_values[i]}) {
            const wxSize have = t->GetSize(), need = t->GetBestSize();
            if (have.x < need.x || have.y < need.y) {
                cut++;
                cut_names += fmt::format(" {}:{}x{}<{}x{}", i, have.x, have.y, need.x, need.y);
            }
        }
    }
    long column = 0, row = -1;
    // The line found just inside the top left corner is the first visible one; 0 means that the
    // details show from their start.
    if (m_details_pane->IsExpanded()) m_details->HitTest(wxPoint(4, 4), &column, &row);
    return "labels " + labels + " cut " + std::to_string(cut) + cut_names + " details " +
           (m_details_pane->IsExpanded() ? "open top_line " + std::to_string(row) : std::string("closed"));
}
