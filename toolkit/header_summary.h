// What a chart's text header says beyond the host's attributes, read by the
// loading program itself for `orvik info`: reference points, coverage
// polygon, projection parameter, DX/DY and the palettes. The header is only
// read, never trusted: numbers that are not finite are left out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct HeaderSummary {
    struct Reference {
        int number = 0;
        double x = 0, y = 0, lat = 0, lon = 0;
    };
    std::vector<Reference> references;
    std::vector<std::pair<double, double>> coverage;  // lat, lon
    std::optional<double> projection_parameter;       // KNP PP=
    std::optional<double> dx, dy;                     // KNP DX=, DY=
    std::map<std::string, int> palettes;              // tag -> entries
};

// Parses header text (up to the 0x1A terminator, if any).
HeaderSummary ParseHeaderSummary(const std::string& header);
// Reads at most the first max_bytes of the file; false when it cannot.
bool ReadHeaderSummary(const std::string& path, HeaderSummary* out, size_t max_bytes = 16 << 20);
