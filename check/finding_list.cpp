/*
 * Builds findings from catalogue codes, ties them to header lines and shortens lists of line
 * numbers.
 */
#include "check/finding_list.h"

#include <cstdlib>

#include "check/check_codes.h"

Finding& FindingList::Add(const char* code, std::string message) {
    const CheckCode* entry = FindCheckCode(code);
    if (!entry) std::abort();  // a code missing from the catalogue is a programming error
    Finding f;
    f.severity = entry->severity;
    f.code = code;
    f.message = std::move(message);
    m_findings.push_back(std::move(f));
    // The reference holds until the next Add, which may move the vector's elements.
    return m_findings.back();
}

void AtHeaderLine(Finding& finding, const HeaderLine& line) {
    finding.header_line = line.number;
    finding.header_text = line.text;
}

// Joins runs of consecutive numbers in an ascending list: 3, 4, 5, 9 gives "3-5, 9", or "3-5, …"
// when max_ranges is 1.
std::string LineRanges(const std::vector<int>& lines, size_t max_ranges) {
    std::string out;
    size_t ranges = 0;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) j++;
        if (ranges == max_ranges) {
            out += ", …";
            break;
        }
        if (!out.empty()) out += ", ";
        out += std::to_string(lines[i]);
        if (j > i) out += "-" + std::to_string(lines[j]);
        ranges++;
        i = j + 1;
    }
    return out;
}
