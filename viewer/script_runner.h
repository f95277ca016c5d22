// Runs a viewer script on a real window, one step at a time: each step
// waits until the window has painted the view that the step before it made.
#pragma once

#include <string>
#include <vector>

#include <wx/timer.h>

#include "viewer/script_steps.h"

class ViewerFrame;

class ScriptRunner : public wxEvtHandler {
public:
    // done(exit_code) is called once, when the script has ended.
    ScriptRunner(ViewerFrame* frame, std::vector<ScriptStep> steps, void (*done)(int));
    ~ScriptRunner() override;
    void Start();

private:
    void OnTimer(wxTimerEvent& event);
    bool Ready() const;
    void RunStep(const ScriptStep& step);
    void Fail(const ScriptStep& step, const std::string& what);
    void Finish();

    ViewerFrame* m_frame;
    std::vector<ScriptStep> m_steps;
    void (*m_done)(int);
    size_t m_next = 0;
    int m_exit_code = 0;
    int m_wanted_width = 0, m_wanted_height = 0;  // of a size step in progress
    std::string m_wanted_file;                    // of a wait step in progress
    int m_settle = 0;
    bool m_window_settled = false;  // ticks a window picture waits for the screen to show the last paint
    int m_waited = 0;                             // timer ticks spent waiting
    bool m_finished = false;
    wxTimer m_timer;
};
