#include "toolkit/chart_rows.h"

#include <cstring>

#include <fmt/format.h>

#include "toolkit/ui_text.h"

namespace {

// Two marks no written pixel can hold both of.
constexpr uint8_t kMarks[2][3] = {{0x5A, 0xC3, 0x0F}, {0xA5, 0x3C, 0xF0}};

void Mark(uint8_t* pixel, int which) { std::memcpy(pixel, kMarks[which], 3); }
bool Marked(const uint8_t* pixel, int which) { return std::memcmp(pixel, kMarks[which], 3) == 0; }

}  // namespace

ChartRows::ChartRows(PlugInChartBase& chart)
    : m_chart(chart), m_width(chart.GetSize_X()), m_height(chart.GetSize_Y()) {
    m_state.assign(static_cast<size_t>(m_height > 0 ? m_height : 0), kUnknown);
}

void ChartRows::Ask(int x, int y, int columns, int rows, uint8_t* bgr) {
    const size_t row_bytes = static_cast<size_t>(3) * static_cast<size_t>(columns);
    for (int r = 0; r < rows; r++) Mark(bgr + row_bytes * static_cast<size_t>(r), 0);
    wxRect rect(x, y, columns, rows);
    m_chart.GetChartBits(rect, bgr, 1);
    for (int r = 0; r < rows; r++) {
        uint8_t* row = bgr + row_bytes * static_cast<size_t>(r);
        uint8_t& state = m_state[static_cast<size_t>(y + r)];
        if (!Marked(row, 0)) {
            state = kReadable;
            continue;
        }
        // A row that begins in the mark's colour, or one left alone.
        Mark(row, 1);
        wxRect line(x, y + r, columns, 1);
        m_chart.GetChartBits(line, row, 1);
        if (!Marked(row, 1)) {
            state = kReadable;
            continue;
        }
        std::memset(row, 0, row_bytes);
        state = kUnreadable;
        m_unreadable++;
    }
}

int ChartRows::Read(int x, int y, int columns, int rows, uint8_t* bgr) {
    if (columns <= 0 || rows <= 0) return 0;
    const size_t row_bytes = static_cast<size_t>(3) * static_cast<size_t>(columns);
    int unreadable = 0;
    // Runs of rows not known to be unreadable, asked for together.
    for (int r = 0; r < rows;) {
        if (Unreadable(y + r)) {
            std::memset(bgr + row_bytes * static_cast<size_t>(r), 0, row_bytes);
            unreadable++;
            r++;
            continue;
        }
        int end = r + 1;
        while (end < rows && !Unreadable(y + end)) end++;
        Ask(x, y + r, columns, end - r, bgr + row_bytes * static_cast<size_t>(r));
        for (int k = r; k < end; k++) unreadable += Unreadable(y + k);
        r = end;
    }
    return unreadable;
}

std::vector<int> ChartRows::UnreadableRows() const {
    std::vector<int> rows;
    for (int y = 0; y < m_height; y++)
        if (Unreadable(y)) rows.push_back(y);
    return rows;
}

std::string RowRanges(const std::vector<int>& rows, size_t ranges) {
    std::string out;
    size_t written = 0;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) j++;
        if (written == ranges) {
            out += ", ...";
            break;
        }
        if (!out.empty()) out += ", ";
        out += i == j ? fmt::format("{}", rows[i]) : fmt::format("{}-{}", rows[i], rows[j]);
        written++;
        i = j + 1;
    }
    return out;
}

std::string DamagedLinesText(const std::string& name, const std::vector<int>& rows, int height) {
    if (rows.size() == 1) return name + ": " + UiFormat("1 of {} lines does not decode (line {})", height, rows[0]);
    return name + ": " + UiFormat("{} of {} lines do not decode (lines {})", rows.size(), height, RowRanges(rows));
}
