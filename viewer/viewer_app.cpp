#include "viewer/viewer_app.h"

#include <cstdio>

#include <wx/config.h>
#include <wx/image.h>
#include <wx/log.h>

#include "toolkit/command_context.h"
#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/locale_setup.h"
#include "toolkit/log_capture.h"
#include "toolkit/plugin_loader.h"
#include "toolkit/ui_text.h"
#include "viewer/chart_canvas.h"
#include "viewer/script_runner.h"
#include "viewer/viewer_frame.h"

int ViewerApp::init_failure_code = 0;

ViewerApp::ViewerApp(const CommandLine& args) : m_args(args) {}

ViewerApp::~ViewerApp() = default;

bool ViewerApp::OnInit() {
    // wx's own parsing of the command line is not wanted: main has done it.
    // Messages go to standard error: wx's GUI log would open modal dialogs,
    // which nobody answers in scripted runs.
    // The plug-in's messages only with --verbose, as on the command line.
    m_log = new LogCapture(m_args.Has("--verbose"));
    delete wxLog::SetActiveTarget(m_log);
    UseLosslessFileNames();
    SetAppName("orvik");
    wxImage::AddHandler(new wxPNGHandler);

    auto fail = [](const std::string& what, int code) {
        init_failure_code = Fail(code, what);
        return false;
    };
    // The locale comes before the plug-in's Init adds its catalogue, and
    // before the script's messages.
    {
        std::string error;
        const std::string lang = m_args.Get("--lang");
        if (!SetUpLanguage(m_args.Has("--lang") ? &lang : nullptr, m_locale, &error)) return fail(error, 2);
    }
    if (m_args.values.size() > 1) return fail(UiUtf8("view takes at most one chart"), 2);
    if (m_args.Has("--script")) {
        std::string error;
        if (!ReadScript(m_args.Get("--script"), &m_steps, &error)) return fail(UiFormat("script {}", error), 2);
        m_scripted = true;
    }
    m_loader = std::make_unique<PluginLoader>();
    if (!m_loader->Load(m_args.Get("--plugin", PluginLoader::DefaultLibraryPath())))
        return fail(m_loader->error(), 1);

    m_frame = new ViewerFrame(*m_loader, *m_log, !m_scripted);
    // --size is the whole window's size, its side pane, menus and status
    // bar included; without it the chart gets 800 x 600 pixels.
    if (m_args.Has("--size")) {
        const int width = m_args.First("--size"), height = m_args.Second("--size");
        if (!m_frame->SetWindowSize(width, height)) {
            const wxSize granted = m_frame->GetSize();
            Note(UiFormat("--size {}x{} is larger than the screen: the window is {}x{}", width, height, granted.x,
                          granted.y));
        }
    } else {
        m_frame->SetCanvasSize(800, 600);
    }
    m_frame->Show();
    const std::string chart = m_args.values.empty() ? DefaultSampleChart() : m_args.values[0];
    // A chart that does not open leaves an empty, usable window; a script
    // still runs but ends with a failure.
    if (!m_frame->OpenChartFile(chart) && m_scripted) m_exit_code = 1;

    if (m_scripted) {
        m_runner = std::make_unique<ScriptRunner>(m_frame, m_steps, [](int code) {
            static_cast<ViewerApp*>(wxApp::GetInstance())->Finish(code);
        });
        m_runner->Start();
    }
    return true;
}

void ViewerApp::Finish(int exit_code) {
    if (exit_code != 0) m_exit_code = exit_code;
    ExitMainLoop();
}

int ViewerApp::OnRun() {
    const int loop = wxApp::OnRun();
    return m_exit_code != 0 ? m_exit_code : loop;
}

int ViewerApp::OnExit() {
    m_runner.reset();
    // The chart goes before the library that holds its code.
    if (m_frame) m_frame->CloseChart();
    wxLog::FlushActive();
    m_loader.reset();
    m_locale.reset();
    delete wxConfigBase::Set(nullptr);
    return wxApp::OnExit();
}
