// The codes of the chart check, each with its severity and meaning. Codes
// are stable: scripts select and count findings by them.
#pragma once

#include <string>
#include <vector>

#include "check/finding.h"

struct CheckCode {
    const char* code;
    Severity severity;
    const char* meaning;  // catalogue text, English as written
};

// In the order of the parts they check: file, header, georeference,
// coverage, raster, palettes.
const std::vector<CheckCode>& CheckCodes();
// Null when code is none of them.
const CheckCode* FindCheckCode(const std::string& code);
