// Chart › Info: what a sailor reads of the chart (name, number, scale,
// edition, datum, projection, soundings and depth units, whether its
// positions can be trusted) in lines that fit, and every other attribute
// under "Details", folded away and opening at its first line.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "toolkit/chart_report.h"

class wxCollapsiblePane;
class wxStaticText;
class wxTextCtrl;

class ChartInfoDialog : public wxDialog {
public:
    // details: the text under "Details" (the whole report and the view's,
    // its values escaped).
    ChartInfoDialog(wxWindow* parent, const std::vector<ReportLine>& sailor, const std::string& details);

    // For the viewer's script: the labels shown, how many texts do not get
    // the room they need, whether the details are open and the first line
    // they show.
    std::string Describe() const;

private:
    std::vector<wxStaticText*> m_labels, m_values;
    wxCollapsiblePane* m_details_pane = nullptr;
    wxTextCtrl* m_details = nullptr;
};
