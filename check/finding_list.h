// Findings of one chart as the checks add them, each with the severity its
// code has in the catalogue.
#pragma once

#include <string>
#include <vector>

#include "check/finding.h"
#include "check/header_scan.h"

class FindingList {
public:
    // code must be one of the catalogue's.
    Finding& Add(const char* code, std::string message);
    std::vector<Finding> Take() { return std::move(m_findings); }
    const std::vector<Finding>& All() const { return m_findings; }

private:
    std::vector<Finding> m_findings;
};

// Sets where a finding stands in the header.
void AtHeaderLine(Finding& finding, const HeaderLine& line);

// Lines as a short list of ranges ("3, 10-14, 20"), at most max_ranges of
// them, then "…".
std::string LineRanges(const std::vector<int>& lines, size_t max_ranges = 8);
