#include "toolkit/chart_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/file_names.h"
#include "toolkit/failure.h"
#include "toolkit/ui_text.h"

namespace {

// What the plug-in logs on an open that goes on: a warning is not why an
// open failed. Compared in the user's language, as the plug-in logs them.
bool IsWarning(const wxString& message) {
    static const char* const kWarnings[] = {
        "   Chart projection is UNKNOWN, assuming Mercator: ",
        "   ORVIK_PI: Warning:  ECR3 region length inconsistent: ",
        "   VP Final Check: Georeference Chart_Error_Factor on chart ",
        "   Trying again with internally calculated georef solution ",
        "   VP Final Check with internal georef: Georeference Chart_Error_Factor on chart ",
        "   Result: OK, Internal georef solution used.",
        "   Chart File record skipped, it does not read as its format, on chart ",
        "   Chart projection parameter is no latitude, the reference points' middle latitude is the Mercator "
        "parallel of origin, on chart ",
        "   Chart gives no central meridian, the reference points' middle longitude is the Polyconic central "
        "meridian, on chart ",
        "   Chart reference points do not fix the chart, accuracy may be poor, on chart ",
        "   Chart datum is UNKNOWN, positions may be off by its shift, on chart ",
    };
    for (const char* w : kWarnings) {
        const wxString english = wxString::FromUTF8(w);
        if (message.StartsWith(english) || message.StartsWith(wxGetTranslation(english))) return true;
    }
    return false;
}

}  // namespace

std::string FailureReason(const std::string& path, const LogCapture& log) {
    const auto& messages = log.messages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (IsWarning(*it)) continue;
        wxString message = *it;
        message.Trim(false);
        return PrintableName(message);
    }
    const std::string name = PrintableName(path);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return (errno == ELOOP ? UiUtf8("a loop of symbolic links: ") : UiUtf8("no such file: ")) + name;
    if (access(path.c_str(), R_OK) != 0) return UiUtf8("not readable: ") + name;
    return UiUtf8("not a usable chart file: ") + name;
}

ChartHandle TryOpenChart(CommandContext& c, const std::string& path, int flags, std::string* reason) {
    ChartHandle chart(c.loader.CreateChart());
    if (!chart) {
        *reason = UiUtf8("the plug-in's chart class cannot be created");
        return nullptr;
    }
    c.log.Clear();
    if (chart->Init(PathFromBytes(path), flags) != 0) {
        *reason = FailureReason(path, c.log);
        return nullptr;
    }
    return chart;
}

ChartHandle OpenChart(CommandContext& c, const std::string& path, int flags) {
    std::string reason;
    ChartHandle chart = TryOpenChart(c, path, flags, &reason);
    if (!chart) Fail(kExitFailed, reason);
    return chart;
}
