#include "viewer/view_command.h"

#include "viewer/viewer_app.h"

int RunView(int argc, char** argv, const Arguments& args) {
    // Only the program name goes to the toolkit: the words are ours.
    int toolkit_argc = argc > 0 ? 1 : 0;
    char* toolkit_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    wxApp::SetInstance(new ViewerApp(args));
    const int result = wxEntry(toolkit_argc, toolkit_argv);
    if (ViewerApp::init_failure_code != 0) return ViewerApp::init_failure_code;
    return result;
}
