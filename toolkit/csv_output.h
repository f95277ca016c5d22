// CSV as the programs write it (RFC 4180): one list of columns, each row
// given by column name, every field through one quoting function.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The field as it goes into a row. A text that a spreadsheet would take for
// a formula (it begins with =, +, -, @, a tab or a carriage return, and is
// not a plain number) gets a leading apostrophe (OWASP's rule against CSV
// injection: "=HYPERLINK(...)" stays text); then it is quoted, with its
// quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

class CsvTable {
public:
    explicit CsvTable(std::vector<std::string> columns) : m_columns(std::move(columns)) {}

    // The header line, with its line end.
    std::string Header() const;
    // One row, with its line end: the fields given by column name; columns
    // not given stay empty. A name that is not a column is a programming
    // mistake and is left out.
    std::string Row(const std::vector<std::pair<std::string, std::string>>& fields) const;

private:
    std::vector<std::string> m_columns;
};
