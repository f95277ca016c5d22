/*
 * Opens charts through the plug-in and, when that fails, works out one reason to show the user.
 * TryOpenChart empties the log, runs Init and, on failure, hands the log to FailureReason. That
 * prefers the plug-in's own last message that is not a warning, with an explanation added where
 * the table has one, and otherwise examines the path and the file's first bytes. OpenChart does
 * the same and reports the reason itself.
 */
#include "toolkit/chart_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/file_names.h"
#include "toolkit/failure.h"
#include "toolkit/ui_text.h"


namespace {

// The plug-in's failures, whose texts are fixed by what the host expects
// (they name its functions and records), and what each means to the user,
// with what to do.
struct Explanation {
    // Compared as the start of a logged message, so the leading spaces count and the text must
    // match the plug-in's exactly. What follows it in the message, such as the chart's name, is
    // free.
    const char* plugin_text;
    // Passed through UiUtf8 only when it is shown.
    const char* ours;
};
// The lookup does not stop at the first match, so no plugin_text here should be the beginning of
// another, or both explanations would be appended.
const Explanation kExplanations[] = {
    {"   Chart File corrupt in PostInit() on chart ",
     UI_TEXT("the raster's line index is missing or points past the end of the file: the file is cut short or "
             "damaged (copy it again from its source)")},
    {"   Chart File RLL data corrupt on chart ",
     UI_TEXT("the header does not end with the bytes the format requires: the file is damaged")},
    {"   Chart File color bit depth not supported on chart ",
     UI_TEXT("the colour depth after the header is not 1 to 7 bits: the file is damaged or not BSB version 4")},
    {"   Chart File size exceeds the supported limit on chart ",
     UI_TEXT("the raster is wider or taller than 1000000 pixels, more than charts have")},
    {"   Chart File ECR3 region corrupt on chart ",
     UI_TEXT("the line index region that the ECR record names does not fit the file: the file is damaged")},
    {"   Chart File has no RGB palette on chart ",
     UI_TEXT("the header has no RGB palette, so the chart has no colours to be drawn in")},
    {"   ifs_bufsize too small PostInit() on chart ",
     UI_TEXT("a raster line is longer than any line of the chart's width can be: the file is damaged")},
    {"   Chart File contains less than 3 PLY points: ",
     UI_TEXT("the coverage polygon has fewer than 3 points (PLY records)")},
    {"   Chart File coordinates not finite or out of range on chart ",
     UI_TEXT("a reference or coverage point is no position on the earth (not a number, or beyond 90 degrees)")},
    {"   Chart projection is UNKNOWN and the header gives no polynomials, chart cannot be placed: ",
     UI_TEXT("its projection (KNP/PR) is none the plug-in knows, and the header has no polynomials (WPX, WPY, PWX, "
             "PWY) to place it by")},
    {"   Chart File georeference cannot be established on chart ",
     UI_TEXT("the chart cannot be placed: its reference points do not give a georeference")},
};

// The plug-in's text as logged: as written or in the user's language.
bool Logs(const wxString& message, const char* text) {
    // The translation is looked up at each comparison, so it follows the language in use when the
    // reason is sought.
    const wxString english = wxString::FromUTF8(text);
    return message.StartsWith(english) || message.StartsWith(wxGetTranslation(english));
}

// What a warning of the plug-in is: an open that goes on, not why an open
// failed.
bool IsWarning(const wxString& message) {
    // A warning missing from this list would be taken for the failure itself when it is the last
    // message logged, hiding the real cause before it.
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
    for (const char* w : kWarnings)
        if (Logs(message, w)) return true;
    return false;
}

// The length is given because a magic may hold zero bytes: the TIFF mark "II*\0" is 4 bytes long,
// but strlen would see 3 and drop the last one from the comparison.
bool StartsWith(const std::string& bytes, const char* magic, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, magic, length) == 0;
}

// What the file is when it is no chart at all, from its first bytes: kinds
// of file people mistake for charts, an empty one, a text without a chart
// header, a header cut short. Empty when it looks like a chart header.
std::string WhatTheFileIs(const std::string& path) {
    // A file that cannot be opened gives no description, and the caller then shows its general
    // text alone.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string();
    std::string head(64 * 1024, '\0');
    // Cut to the bytes really read, so that the searches below do not run over padding and the
    // size tells whether the file ended within the block.
    head.resize(std::fread(&head[0], 1, head.size(), f));
    std::fclose(f);
    if (head.empty()) return UiUtf8("the file is empty");
    const struct {
        const char* magic;
        size_t length;
        const char* kind;
    } kinds[] = {
        {"\x89PNG\r\n\x1a\n", 8, UI_TEXT("a PNG image, not a BSB chart")},
        {"\xFF\xD8\xFF", 3, UI_TEXT("a JPEG image, not a BSB chart")},
        {"GIF8", 4, UI_TEXT("a GIF image, not a BSB chart")},
        {"II*\0", 4, UI_TEXT("a TIFF image, not a BSB chart (a GeoTIFF opens with GDAL)")},
        {"MM\0*", 4, UI_TEXT("a TIFF image, not a BSB chart (a GeoTIFF opens with GDAL)")},
        {"%PDF", 4, UI_TEXT("a PDF document, not a BSB chart")},
        {"PK\x03\x04", 4, UI_TEXT("a ZIP archive: unpack it and open the .CAP file inside")},
        {"\x1f\x8b", 2, UI_TEXT("a gzip-compressed file: unpack it first")},
        {"SQLite format 3", 15, UI_TEXT("an SQLite database (MBTiles?), not a BSB chart")},
    };
    // Known kinds come before the search for records, so that a PNG is named as such and not
    // reported as a file without a chart header.
    for (const auto& k : kinds)
        if (StartsWith(head, k.magic, k.length)) return UiUtf8(k.kind);
    const bool has_records = head.find("BSB/") != std::string::npos || head.find("KNP/") != std::string::npos ||
                             head.find("VER/") != std::string::npos || head.find("NOS/") != std::string::npos;
    if (!has_records) return UiUtf8("no chart header: the file has no BSB records (BSB/, KNP/), so it is no BSB chart");
    // The missing mark proves a cut only when the file ended inside the block: a file of 3000
    // bytes without 0x1A is reported, while a full 64 KiB block may have its mark further on.
    if (head.find('\x1a') == std::string::npos && head.size() < 64 * 1024)
        return UiUtf8("the header is cut short: it stops before its end mark (the byte 0x1A), so the file is incomplete");
    return std::string();
}

}  // namespace

// The checks go from the most certain to the most general: a folder, the plug-in's message, a
// missing file, an unreadable one, and last the content. The folder comes before the log, so
// whatever the plug-in logged about it is not shown.
std::string FailureReason(const std::string& path, const LogCapture& log) {
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    // Kept at once, because the calls that follow may change errno before it is read for the
    // symbolic link case.
    const int stat_errno = exists ? 0 : errno;
    if (exists && S_ISDIR(st.st_mode))
        return UiFormat("{} is a folder, not a chart file (info and check search folders for charts)", path);
    const auto& messages = log.messages();
    // Walks from the newest message back, so the reason is the last thing logged that is not a
    // warning.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (IsWarning(*it)) continue;
        // Trimmed in a copy: the user sees no leading spaces, while the lookup below still needs
        // the untouched message, as the table's texts begin with them.
        wxString message = *it;
        message.Trim(false);
        std::string reason = PathToBytes(message);
        for (const Explanation& e : kExplanations)
            if (Logs(*it, e.plugin_text)) reason += ": " + UiUtf8(e.ours);
        return reason;
    }
    if (!exists)
        return (stat_errno == ELOOP ? UiUtf8("a loop of symbolic links: ") : UiUtf8("no such file: ")) + path;
    if (access(path.c_str(), R_OK) != 0) return UiUtf8("not readable: ") + path + ": " + std::strerror(errno);
    const std::string what = WhatTheFileIs(path);
    return UiUtf8("not a usable chart file: ") + path + (what.empty() ? std::string() : ": " + what);
}

// On success *reason is left as it was; on failure the half-opened chart is deleted by its handle
// on return.
ChartHandle TryOpenChart(CommandContext& c, const std::string& path, int flags, std::string* reason) {
    ChartHandle chart(c.loader.CreateChart());
    if (!chart) {
        *reason = UiUtf8("the plug-in's chart class cannot be created");
        return nullptr;
    }
    // Must come before Init, or a message from an earlier chart could be given as the reason for
    // this one.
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
