// The one table the benchmark run prints: per case Orvik's median, the
// independent reader's median and their ratio, and the ratio to the floor.
#pragma once

#include <cmath>
#include <string>
#include <vector>

struct TableRow {
    std::string name;
    double orvik_ms = NAN;
    double gdal_ms = NAN;
    std::string gdal_note;  // what GDAL did, or why it has no time
    double floor_ms = NAN;
    std::string floor_note;  // which floor
    std::string note;
};

class ResultTable {
public:
    void Section(const std::string& title);
    void Add(const TableRow& row);
    // Markdown, so that the same text goes into the documentation.
    std::string Format() const;

private:
    struct Entry {
        bool section;
        std::string title;
        TableRow row;
    };
    std::vector<Entry> entries_;
};

// Time in a short human form: µs, ms or s with three significant digits.
std::string FormatMs(double ms);
