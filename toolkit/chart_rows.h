// A fully opened chart's pixels through the host's pixel request, with the
// rows that cannot be read told apart. The request says nothing of a line
// it cannot read: it leaves that row of the caller's buffer as it was. So
// the first pixel of every row is set to a mark before the request, and a
// row that still holds it is asked for again over another mark: a row
// that holds both marks was not written, its line is unreadable. Such a
// row is zeroed, remembered, and not asked for again (a line that failed
// once stays failed for the run, so that every use of it agrees).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tolvar_plugin.h"

class ChartRows {
public:
    explicit ChartRows(PlugInChartBase& chart);

    // B,G,R of the rectangle (x, y, columns, rows), which lies within the
    // raster, 3 * columns bytes a row; unreadable rows zeroed. Returns the
    // number of those rows.
    int Read(int x, int y, int columns, int rows, uint8_t* bgr);

    bool Unreadable(int row) const { return m_state[static_cast<size_t>(row)] == kUnreadable; }
    // The unreadable rows found so far, in order.
    std::vector<int> UnreadableRows() const;
    int unreadable_count() const { return m_unreadable; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    enum : uint8_t { kUnknown = 0, kReadable = 1, kUnreadable = 2 };
    // Asks for rows [y, y + rows) that are not known to be unreadable.
    void Ask(int x, int y, int columns, int rows, uint8_t* bgr);

    PlugInChartBase& m_chart;
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_state;  // one a raster row
    int m_unreadable = 0;
};

// Rows as a short list of ranges, "300-999, 1002"; at most `ranges` of
// them, then ", ..." (the count says how many there are).
std::string RowRanges(const std::vector<int>& rows, size_t ranges = 8);

// "NAME: 701 of 1000 lines do not decode (lines 299-999)", for the
// commands that draw a chart's lines.
std::string DamagedLinesText(const std::string& name, const std::vector<int>& rows, int height);
