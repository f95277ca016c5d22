// The chart's messages in a host's time-stamped log: each carries the time
// it was logged, whichever way it reached the log (the open's checks, the
// georeference set-up, the closing line).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/log.h>

#include "support/synthetic_charts.h"

namespace {

// wxLogStream with a time stamp before every line, as a host's log window or
// wxLogStderr with time stamps shows them.
class StampedLog {
public:
    StampedLog() : m_target(&m_text) {
        m_previous = wxLog::SetActiveTarget(&m_target);
        m_previous_format = wxLog::GetTimestamp();
        wxLog::SetTimestamp("%Y-%m-%d|");
    }
    ~StampedLog() {
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetTimestamp(m_previous_format);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(m_text.str());
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    std::ostringstream m_text;
    wxLogStream m_target;
    wxLog* m_previous = nullptr;
    wxString m_previous_format;
};

std::string Today() { return std::string(wxDateTime::Now().Format("%Y-%m-%d").utf8_str()); }

TEST(ChartLog, EveryMessageIsStampedWithTheTimeItWasLogged) {
    synthetic::Layout layout;
    synthetic::Chart poor(layout);
    // Header polynomials 25 % off in latitude: the check logs and the set-up
    // tries the internal solution.
    poor.AddLinearPolynomials();
    poor.description().pwy->coefficients[2] *= 1.25;
    synthetic::Chart two_ply(layout);
    two_ply.description().coverage.resize(2);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expected;  // a line that must be among those logged
    };
    const Case cases[] = {
        {"a refused open", two_ply.Bytes(), "   Chart File contains less than 3 PLY points: "},
        {"the set-up's check", poor.Bytes(), "   Trying again with internally calculated georef solution "},
        {"the closing line", poor.Bytes(), "ORVIK_PI:  Closing chart "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Today();
        std::vector<std::string> lines;
        {
            StampedLog log;
            TempChartFile file(synthetic::AsString(c.bytes));
            {
                ChartOrvik chart;
                chart.Init(wxString::FromUTF8(file.path()), 0);
            }
            lines = log.Lines();
        }
        const std::string after = Today();
        bool found = false;
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            const std::string stamp = line.substr(0, line.find('|'));
            EXPECT_TRUE(stamp == before || stamp == after) << line;
            found = found || line.find(c.expected) != std::string::npos;
        }
        EXPECT_TRUE(found) << ::testing::PrintToString(lines);
    }
}

}  // namespace
