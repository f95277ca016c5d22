/*
 * Collects section titles and rows in the order they are added and turns them into one Markdown
 * table on request. Times that were not measured are NAN and come out as empty cells, as do ratios
 * that need them.
 */
#include "bench/table.h"

#include <cstdio>

namespace {

std::string Ratio(double a, double b) {
    // Comparisons with NAN are false, so the negated tests catch it along with negative times and
    // a zero divisor.
    if (!(a >= 0) || !(b > 0)) return "";
    char text[32];
    const double r = a / b;
    // Keeps about three digits: 0.5 prints as 0.50×, 12.34 as 12.3× and 150 as 150×.
    std::snprintf(text, sizeof text, r >= 100 ? "%.0f×" : r >= 10 ? "%.1f×" : "%.2f×", r);
    return text;
}

}  // namespace

std::string FormatMs(double ms) {
    if (std::isnan(ms)) return "";
    char text[32];
    // 0.25 becomes 250 µs, and 1500 becomes 1.5 s.
    if (ms < 1)
        std::snprintf(text, sizeof text, "%.3g µs", ms * 1000);
    else if (ms < 1000)
        std::snprintf(text, sizeof text, "%.3g ms", ms);
    else
        std::snprintf(text, sizeof text, "%.3g s", ms / 1000);
    return text;
}

void ResultTable::Section(const std::string& title) { entries_.push_back({true, title, {}}); }

void ResultTable::Add(const TableRow& row) { entries_.push_back({false, "", row}); }

std::string ResultTable::Format() const {
    std::string out =
        "| Case | Orvik | GDAL | Orvik / GDAL | Floor | Orvik / floor | Notes |\n"
        "|---|---:|---:|---:|---:|---:|---|\n";
    for (const Entry& e : entries_) {
        if (e.section) {
            out += "| **" + e.title + "** | | | | | | |\n";
            continue;
        }
        const TableRow& r = e.row;
        std::string gdal = FormatMs(r.gdal_ms);
        std::string notes = r.note;
        // The separator is added only when notes already holds text.
        if (!r.gdal_note.empty()) notes += std::string(notes.empty() ? "" : "; ") + "GDAL: " + r.gdal_note;
        if (!r.floor_note.empty()) notes += std::string(notes.empty() ? "" : "; ") + "floor: " + r.floor_note;
        out += "| " + r.name + " | " + FormatMs(r.orvik_ms) + " | " + gdal + " | " + Ratio(r.orvik_ms, r.gdal_ms) +
               " | " + FormatMs(r.floor_ms) + " | " + Ratio(r.orvik_ms, r.floor_ms) + " | " + notes + " |\n";
    }
    return out;
}
