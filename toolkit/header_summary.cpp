/*
 * Splits the text before the 0x1A terminator into logical records, then picks reference points,
 * coverage corners, projection values and palette counts out of them by tag. ReadHeaderSummary
 * collects the bytes from the file and hands them to ParseHeaderSummary, which cuts at the
 * terminator itself and so may be given raster bytes after it. A point or value with a missing or
 * unreadable number is passed over without an error, so the result can be partly or wholly empty.
 */
#include "toolkit/header_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// A finite decimal number at the start of text (after blanks); what follows
// it is ignored, as chart readers do.
std::optional<double> Number(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    // from_chars takes a minus sign but no plus sign, so "+12.5" would fail without this step.
    if (i < text.size() && text[i] == '+') i++;
    double v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::fixed);
    // from_chars also accepts "inf" and "nan"; both are dropped here.
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) out.push_back(field);
    return out;
}

// The value of KEY= among a record's fields.
std::optional<double> Keyed(const std::vector<std::string>& fields, const std::string& key) {
    for (const std::string& f : fields) {
        size_t i = 0;
        while (i < f.size() && f[i] == ' ') i++;
        // The first field with the key decides: if its value is no number, later fields are not
        // tried.
        if (f.compare(i, key.size() + 1, key + "=") == 0) return Number(f.substr(i + key.size() + 1));
    }
    return std::nullopt;
}

}  // namespace

HeaderSummary ParseHeaderSummary(const std::string& text) {
    static const std::set<std::string> kPaletteTags = {"RGB", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC", "PRG"};
    HeaderSummary s;
    // Logical records: a line that starts with a blank continues the one
    // before it.
    std::vector<std::string> records;
    size_t start = 0;
    // Without a terminator find gives npos, the largest size_t, so min picks the text's size.
    const size_t end = std::min(text.find('\x1a'), text.size());
    while (start < end) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos || stop > end) stop = end;
        std::string line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The comma makes the continuation start a new field: "KNP/PP=58" followed by "  DX=5"
        // becomes "KNP/PP=58,  DX=5", and Keyed skips the blanks. A leading blank on the very
        // first record has nothing to continue and starts a record.
        if (!line.empty() && line[0] == ' ' && !records.empty()) records.back() += "," + line;
        else if (!line.empty()) records.push_back(line);
        start = stop + 1;
    }
    for (const std::string& record : records) {
        const size_t slash = record.find('/');
        if (slash == std::string::npos) continue;
        const std::string tag = record.substr(0, slash);
        const std::vector<std::string> f = Fields(record.substr(slash + 1));
        if (tag == "REF" && f.size() >= 5) {
            const auto n = Number(f[0]), x = Number(f[1]), y = Number(f[2]), lat = Number(f[3]), lon = Number(f[4]);
            if (n && x && y && lat && lon)
                s.references.push_back({static_cast<int>(*n), *x, *y, *lat, *lon});
        } else if (tag == "PLY" && f.size() >= 3) {
            const auto lat = Number(f[1]), lon = Number(f[2]);
            if (lat && lon) s.coverage.emplace_back(*lat, *lon);
        } else if (tag == "KNP") {
            // A later KNP record replaces just the values it gives; the others stay.
            if (auto v = Keyed(f, "PP")) s.projection_parameter = v;
            if (auto v = Keyed(f, "DX")) s.dx = v;
            if (auto v = Keyed(f, "DY")) s.dy = v;
        } else if (kPaletteTags.count(tag)) {
            s.palettes[tag]++;
        }
    }
    return s;
}

bool ReadHeaderSummary(const std::string& path, HeaderSummary* out, size_t max_bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Piece by piece up to the terminator: the raster after it can be many
    // megabytes, and a folder scan reads every chart.
    std::string text;
    char piece[65536];
    // A piece is at most 64 KiB, so looking back that far covers what the last read added without
    // searching the whole text again.
    while (text.size() < max_bytes && text.find('\x1a', text.size() > sizeof piece ? text.size() - sizeof piece : 0) ==
                                          std::string::npos) {
        file.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, max_bytes - text.size())));
        // A short last read still delivers its bytes; the read after it gives none and ends the
        // loop.
        if (file.gcount() <= 0) break;
        text.append(piece, static_cast<size_t>(file.gcount()));
    }
    *out = ParseHeaderSummary(text);
    return true;
}
