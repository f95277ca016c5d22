/*
 * Turns finished checks and run totals into three outputs: text, JSON lines and CSV rows. The
 * functions return strings and write nothing themselves; the line from CsvHeader has to come
 * before the rows of ChartCsvRows. Text output passes severities and labels through the catalogue,
 * while JSON and CSV take SeverityName and fixed keys. Counts come from the findings still in the
 * ChartCheck, so codes filtered out by a run are not counted.
 */
#include "check/check_printers.h"

#include <algorithm>

#include <fmt/format.h>

#include "check/check_text.h"
#include "toolkit/csv_output.h"
#include "toolkit/file_names.h"
#include "toolkit/json_output.h"

namespace {

// One object a line, without blanks.
std::string Dump(const Json& j) {
    // The compact layout keeps an object on one line, which the line-by-line output relies on.
    JsonLayout layout;
    layout.compact = true;
    return WriteJson(j, layout);
}

// The CSV columns, in order; a row names its fields.
const CsvTable& FindingCsv() {
    static const CsvTable table({"file", "severity", "code", "message", "header_line", "header_text", "raster_line",
                                 "reference_point"});
    return table;
}

// Gives the English word still to be translated; ChartText passes it to CheckText.
const char* SeverityText(Severity s) {
    switch (s) {
        case Severity::kError: return UI_TEXT("error");
        case Severity::kWarning: return UI_TEXT("warning");
        case Severity::kNote: return UI_TEXT("note");
    }
    return "";
}

std::string Where(const Finding& f) {
    std::string where;
    auto add = [&where](const std::string& part) { where += (where.empty() ? "" : ", ") + part; };
    if (f.reference_point > 0) add(CheckFormat("REF {}", f.reference_point));
    if (f.header_line > 0) add(CheckFormat("header line {}", f.header_line));
    if (f.raster_line >= 0) add(CheckFormat("raster line {}", f.raster_line));
    return where;
}

// Each count goes in twice: first to choose the plural form, then to fill the {} field.
std::string Counts(int errors, int warnings, int notes) {
    return CheckPlural("{} error", "{} errors", errors, errors) + ", " +
           CheckPlural("{} warning", "{} warnings", warnings, warnings) + ", " +
           CheckPlural("{} note", "{} notes", notes, notes);
}

}  // namespace

std::string ChartText(const ChartCheck& c) {
    // Names and header texts as the toolkit shows them: escaped, one line.
    // The severity's column as wide as its longest word in the user's
    // language (counted in characters).
    auto width = [](const std::string& s) { return wxString::FromUTF8(s.c_str()).length(); };
    size_t column = 8;
    for (Severity s : {Severity::kError, Severity::kWarning, Severity::kNote})
        column = std::max(column, width(CheckText(SeverityText(s))));
    // Pads by characters, not bytes, so a translated word with accents still lines up: "error" in
    // a column of 8 gets 3 blanks. The std::min keeps the unsigned subtraction from wrapping round
    // if a text were wider than the column.
    auto padded = [&](const std::string& s) { return s + std::string(column - std::min(column, width(s)), ' '); };
    std::string out = PrintableName(c.file) + "\n";
    for (const Finding& f : c.findings) {
        const std::string where = Where(f);
        out += "  " + padded(CheckText(SeverityText(f.severity))) +
               fmt::format(" {:<24} {}{}\n", f.code, where.empty() ? std::string() : where + ": ",
                           PrintableName(f.message));
        // The header text goes on a line of its own, brought under the message by empty padded
        // fields.
        if (!f.header_text.empty())
            out += "  " + padded("") + fmt::format(" {:<24}   > {}\n", "", PrintableName(f.header_text));
    }
    out += "  " + Counts(c.Count(Severity::kError), c.Count(Severity::kWarning), c.Count(Severity::kNote)) + "\n";
    return out;
}

std::string RunSummaryText(const RunSummary& s) {
    std::string out = CheckPlural("{} chart", "{} charts", s.charts, s.charts) + ": " +
                      CheckFormat("{} with errors, {} with warnings, {} clean; ", s.with_errors, s.with_warnings,
                                  s.clean) +
                      Counts(s.errors, s.warnings, s.notes) + CheckFormat(", {:.3f} s", s.seconds);
    if (s.interrupted) out += CheckText(" (interrupted)");
    return out + "\n";
}

std::string ChartJsonLines(const ChartCheck& c) {
    std::string out;
    for (const Finding& f : c.findings) {
        Json j;
        SetJsonName(j, "file", c.file);
        j["severity"] = SeverityName(f.severity);
        j["code"] = f.code;
        j["message"] = JsonText(f.message);
        // A place that is not set keeps its key with an empty value, so the findings' objects
        // share the same keys.
        j["header_line"] = f.header_line > 0 ? Json(f.header_line) : Json();
        j["header_text"] = f.header_line > 0 ? JsonText(f.header_text) : Json();
        j["raster_line"] = f.raster_line >= 0 ? Json(f.raster_line) : Json();
        j["reference_point"] = f.reference_point > 0 ? Json(f.reference_point) : Json();
        out += Dump(j) + "\n";
    }
    Json s;
    s["summary"] = "chart";
    SetJsonName(s, "file", c.file);
    s["errors"] = c.Count(Severity::kError);
    s["warnings"] = c.Count(Severity::kWarning);
    s["notes"] = c.Count(Severity::kNote);
    s["width"] = c.width;
    s["height"] = c.height;
    s["lines_decoded"] = c.lines_decoded;
    // Zero is a measured factor and is printed; the -1 of a check that did not run becomes an
    // empty value.
    s["error_factor"] = c.error_factor >= 0 ? Json(c.error_factor) : Json();
    s["seconds"] = c.seconds;
    return out + Dump(s) + "\n";
}

std::string RunSummaryJson(const RunSummary& r) {
    Json s;
    s["summary"] = "run";
    s["charts"] = r.charts;
    s["with_errors"] = r.with_errors;
    s["with_warnings"] = r.with_warnings;
    s["clean"] = r.clean;
    s["errors"] = r.errors;
    s["warnings"] = r.warnings;
    s["notes"] = r.notes;
    s["seconds"] = r.seconds;
    s["interrupted"] = r.interrupted;
    return Dump(s) + "\n";
}

std::string CsvHeader() { return FindingCsv().Header(); }

std::string ChartCsvRows(const ChartCheck& c) {
    std::string out;
    for (const Finding& f : c.findings) {
        out += FindingCsv().Row({{"file", PrintableName(c.file)},
                                 {"severity", SeverityName(f.severity)},
                                 {"code", f.code},
                                 {"message", PrintableName(f.message)},
                                 {"header_line", f.header_line > 0 ? std::to_string(f.header_line) : ""},
                                 {"header_text", f.header_line > 0 ? PrintableName(f.header_text) : ""},
                                 {"raster_line", f.raster_line >= 0 ? std::to_string(f.raster_line) : ""},
                                 {"reference_point", f.reference_point > 0 ? std::to_string(f.reference_point) : ""}});
    }
    return out;
}
