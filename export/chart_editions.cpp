#include "export/chart_editions.h"

#include <algorithm>
#include <cstdlib>

namespace orvik_export {

namespace {

bool WholeNumber(const std::string& text, long* value) {
    // Nine digits at most always fit a long, even one of 32 bits, so strtol cannot overflow.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

int CompareEditions(const ChartRecord& a, const ChartRecord& b) {
    if (a.edition != b.edition) return a.edition < b.edition ? -1 : 1;
    long x = 0, y = 0;
    // Source editions decide only when both are numbers: "9" is older than "10", while "9A" and
    // "10" compare as the same.
    if (WholeNumber(a.source_edition, &x) && WholeNumber(b.source_edition, &y) && x != y) return x < y ? -1 : 1;
    return 0;
}

std::string JoinedCopyright(const std::vector<ChartRecord>& charts) {
    std::vector<std::string> seen;
    std::string joined;
    for (const ChartRecord& c : charts) {
        if (c.copyright.empty() || std::find(seen.begin(), seen.end(), c.copyright) != seen.end()) continue;
        seen.push_back(c.copyright);
        if (!joined.empty()) joined += "; ";
        joined += c.copyright;
    }
    return joined;
}

}  // namespace orvik_export
