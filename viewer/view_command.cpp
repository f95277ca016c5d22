#include "viewer/view_command.h"

#include <cstdio>
#include <memory>

#include <wx/init.h>
#include <wx/log.h>

#include "toolkit/command_module.h"
#include "toolkit/failure.h"
#include "toolkit/locale_setup.h"
#include "toolkit/ui_text.h"
#include "viewer/viewer_app.h"

int RunView(int argc, char** argv, const CommandLine& args) {
    // Only the program name goes to the toolkit: the words are ours.
    int toolkit_argc = argc > 0 ? 1 : 0;
    char* toolkit_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    wxApp::SetInstance(new ViewerApp(args));
    // Whether there is a display is the toolkit's answer (gtk_init_check
    // inside wxEntryStart), not $DISPLAY's: a Wayland session has none.
    bool started = false;
    {
        wxLogNull quiet;  // the toolkit's own complaint; ours follows
        started = wxEntryStart(toolkit_argc, toolkit_argv);
    }
    if (!started) {
        // Said in the user's language all the same.
        wxInitializer base;
        std::unique_ptr<wxLocale> locale;
        const std::string lang = args.Get("--lang");
        std::string error;
        if (base.IsOk()) SetUpLanguage(args.Has("--lang") ? &lang : nullptr, locale, &error);
        return Fail(kExitFailed, UiUtf8("orvik view needs a display (run it under xvfb-run -a for scripts)"));
    }
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        result = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    if (ViewerApp::init_failure_code != 0) return ViewerApp::init_failure_code;
    return result;
}

ORVIK_COMMAND_ENTRY(view) { return RunView(request.argc, request.argv, *request.line); }
