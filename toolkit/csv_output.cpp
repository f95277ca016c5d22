/*
 * Builds CSV text one line at a time from a fixed list of columns. The header and each row's
 * values go through CsvField, which first disarms formulas and then quotes. The column list alone
 * decides the order and number of cells, whatever order the caller gives the fields in.
 */
#include "toolkit/csv_output.h"

#include <algorithm>
#include <cstdlib>

namespace {

// "-1.5", "+2e3": numbers (west longitudes among them) stay numbers.
bool IsPlainNumber(const std::string& s) {
    // strtod alone would also accept leading blanks, "inf", "nan" and hexadecimal, so the
    // characters are checked first; "1-2" passes here but fails below, where strtod stops after
    // "1".
    if (s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && end != s.c_str();
}

bool LooksLikeFormula(const std::string& s) {
    return !s.empty() && std::string("=+-@\t\r").find(s[0]) != std::string::npos && !IsPlainNumber(s);
}

}  // namespace

std::string CsvField(const std::string& text) {
    // The apostrophe goes in before quoting, so that it ends up inside the quotes: =A,1 becomes
    // "'=A,1".
    const std::string s = LooksLikeFormula(text) ? "'" + text : text;
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string CsvTable::Header() const {
    std::string out;
    for (size_t i = 0; i < m_columns.size(); i++) out += (i ? "," : "") + CsvField(m_columns[i]);
    return out + "\n";
}

std::string CsvTable::Row(const std::vector<std::pair<std::string, std::string>>& fields) const {
    std::vector<std::string> cells(m_columns.size());
    for (const auto& [name, value] : fields) {
        const auto it = std::find(m_columns.begin(), m_columns.end(), name);
        // A column named twice keeps the later value.
        if (it != m_columns.end()) cells[static_cast<size_t>(it - m_columns.begin())] = CsvField(value);
    }
    std::string out;
    for (size_t i = 0; i < cells.size(); i++) out += (i ? "," : "") + cells[i];
    return out + "\n";
}
