#include "toolkit/command_context.h"

#include <memory>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "toolkit/failure.h"
#include "toolkit/file_names.h"
#include "toolkit/locale_setup.h"
#include "toolkit/time_zone.h"

int RunWithPlugin(const CommandRequest& request, int (*run)(CommandContext&)) {
    const CommandLine& args = *request.line;
    PinTimeZone();
    int argc = request.argc;
    wxInitializer wx_init(argc, request.argv);
    if (!wx_init.IsOk()) return Fail(kExitFailed, "wxWidgets could not be initialised");
    UseLosslessFileNames();
    // Made before the plug-in's Init adds its catalogue, and kept until the
    // plug-in is gone.
    std::unique_ptr<wxLocale> locale;
    {
        std::string error;
        const std::string lang = args.Get("--lang");
        if (!SetUpLanguage(args.Has("--lang") ? &lang : nullptr, locale, &error)) return Fail(kExitMistake, error);
    }
    wxImage::AddHandler(new wxPNGHandler);
    LogCapture* log = new LogCapture(args.Has("--verbose"));
    delete wxLog::SetActiveTarget(log);
    int result = kExitFailed;
    {
        PluginLoader loader;
        if (!loader.Load(args.Get("--plugin", PluginLoader::DefaultLibraryPath()))) {
            Fail(kExitFailed, loader.error());
        } else {
            CommandContext context{loader, *log, args};
            result = run(context);
        }
        wxLog::FlushActive();
    }
    delete wxLog::SetActiveTarget(nullptr);
    return result;
}
