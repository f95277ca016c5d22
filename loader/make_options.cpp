/*
 * Checks the parsed command line of orvik make option by option and copies the values into the
 * maker's request. The small readers at the top accept a text only if it is used up to its last
 * character, and the first value that does not pass ends the reading with one translated line.
 * Options that are not given and are tested with Has leave the request's field as it was, so the
 * defaults are those of the request itself.
 */
#include "loader/make_options.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include "toolkit/ui_text.h"

namespace {

// A whole decimal number with "." whatever the locale.
bool ReadNumber(const std::string& text, double* out) {
    // from_chars stops at the first character it cannot use, so the end check refuses "12m". It
    // also reads "inf" and "nan", which isfinite turns away. Empty text and a leading space or
    // plus sign fail.
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(*out);
}

// The same whole-text rule for integers; a number too large for long long comes back as an error
// and so reads as false.
bool ReadInt(const std::string& text, long long* out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one. A missing field in
// --gcp therefore shows up as a part that does not read as a number.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> out(1);
    for (char ch : text) {
        if (ch == at) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

bool ValidDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    long long y = 0, m = 0, d = 0;
    if (!ReadInt(text.substr(0, 4), &y) || !ReadInt(text.substr(5, 2), &m) || !ReadInt(text.substr(8, 2), &d))
        return false;
    // The month has to be checked before it is used as an index into days.
    if (m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table holds 29 for February, and a year that is not a leap year replaces it with 28:
    // 2024-02-29 passes, 2023-02-29 does not. By the century rule 2000 is a leap year and 1900 is
    // not.
    return d <= (m == 2 && !leap ? 28 : days[m - 1]);
}

}  // namespace

// The request is filled as the reading goes on, so after false it may be partly set and should not
// be used.
bool ReadMakeOptions(const CommandLine& args, orvik_make::MakeRequest* r, std::string* mistake) {
    // Returns false itself, so that a check can store its message and leave in one statement.
    auto fail = [&](const char* text, const std::string& what) {
        *mistake = UiUtf8(text) + (what.empty() ? "" : ": " + what);
        return false;
    };
    if (args.values.size() != 1) return fail(UI_TEXT("orvik make takes one INPUT image"), "");
    r->input = args.values[0];
    if (!args.Has("-o") || args.Get("-o").empty()) return fail(UI_TEXT("orvik make needs -o CHART.CAP"), "");
    r->output = args.Get("-o");
    r->name = args.Get("--name");
    r->number = args.Get("--number");
    r->srs = args.Get("--srs");
    r->force = args.Has("--force");
    for (const std::string* text : {&r->name, &r->number})
        for (unsigned char ch : *text)
            if (ch < 0x20 || ch == 0x7F || ch == ',' || ch == 0xFF)
                return fail(UI_TEXT("--name and --number take no commas or control characters"), *text);
    if (args.Has("--scale")) {
        std::string v = args.Get("--scale");
        // The prefix is optional: "1:50000" and "50000" both give 50000.
        if (v.rfind("1:", 0) == 0) v = v.substr(2);
        long long n = 0;
        // The upper limit also keeps the number within an int for the cast below.
        if (!ReadInt(v, &n) || n < 1 || n > 100000000) return fail(UI_TEXT("--scale takes 1:N"), args.Get("--scale"));
        r->scale = static_cast<int>(n);
    }
    if (args.Has("--colours")) {
        long long k = 0;
        if (!ReadInt(args.Get("--colours"), &k) || k < 1 || k > 127)
            return fail(UI_TEXT("--colours takes a number from 1 to 127"), args.Get("--colours"));
        r->colours = static_cast<int>(k);
    }
    if (args.Has("--projection")) {
        const std::string p = args.Get("--projection");
        if (p == "mercator") r->projection = orvik_make::Projection::kMercator;
        else if (p == "transverse-mercator") r->projection = orvik_make::Projection::kTransverseMercator;
        else if (p == "auto") r->projection = orvik_make::Projection::kAuto;
        else return fail(UI_TEXT("--projection takes mercator, transverse-mercator or auto"), p);
    }
    if (args.Has("--edition")) {
        if (!ValidDate(args.Get("--edition"))) return fail(UI_TEXT("--edition takes a date YYYY-MM-DD"), args.Get("--edition"));
        r->edition = args.Get("--edition");
    }
    if (args.Has("--nodata")) {
        double v = 0;
        if (!ReadNumber(args.Get("--nodata"), &v)) return fail(UI_TEXT("--nodata takes a number"), args.Get("--nodata"));
        r->nodata = v;
    }
    for (const std::string& gcp : args.All("--gcp")) {
        const std::vector<std::string> parts = Split(gcp, ',');
        orvik_make::ControlPoint p;
        // The count is tested first, because the later conditions index parts up to 3. The range
        // checks come after the reading that fills p.
        if (parts.size() != 4 || !ReadNumber(parts[0], &p.px) || !ReadNumber(parts[1], &p.py) ||
            !ReadNumber(parts[2], &p.lat) || !ReadNumber(parts[3], &p.lon) || std::fabs(p.lat) > 90 ||
            std::fabs(p.lon) > 360)
            return fail(UI_TEXT("--gcp takes PX,PY,LAT,LON (decimal degrees, south and west negative)"), gcp);
        r->control_points.push_back(p);
    }
    // No control points at all is accepted; one or two are not.
    if (!r->control_points.empty() && r->control_points.size() < 3)
        return fail(UI_TEXT("--gcp needs at least three control points"), "");
    return true;
}
