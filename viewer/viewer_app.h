// The viewer application: loads the plug-in, opens the main window and the
// chart, and runs a script when one is given.
#pragma once

#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/weakref.h>

#include "toolkit/command_line.h"
#include "viewer/script_steps.h"
#include "viewer/viewer_frame.h"

class LogCapture;
class PluginLoader;
class ScriptRunner;

class ViewerApp : public wxApp {
public:
    explicit ViewerApp(const CommandLine& args);
    ~ViewerApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // Ends the application with exit_code (the script's end).
    void Finish(int exit_code);

    // Set when OnInit fails, for the caller of wxEntry.
    static int init_failure_code;

private:
    CommandLine m_args;
    std::vector<ScriptStep> m_steps;
    bool m_scripted = false;
    std::unique_ptr<wxLocale> m_locale;  // --lang; outlives the plug-in
    std::unique_ptr<PluginLoader> m_loader;
    LogCapture* m_log = nullptr;  // owned by wx as the active log target
    wxWeakRef<ViewerFrame> m_frame;  // cleared when the window is closed
    std::unique_ptr<ScriptRunner> m_runner;
    int m_exit_code = 0;
};
