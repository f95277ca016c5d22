// Whether the longitudes of one chart cross the 180° meridian, from the
// longitudes alone: where points lie on the raster says nothing once a
// chart is turned on it.
#pragma once

#include <algorithm>

class LongitudeSpan {
public:
    void Add(double lon) {
        m_min = std::min(m_min, lon);
        m_max = std::max(m_max, lon);
        const double east = lon < 0 ? lon + 360 : lon;
        m_east_min = std::min(m_east_min, east);
        m_east_max = std::max(m_east_max, east);
    }
    // Written past 180° (179.7 ... 180.3, or -180.3 ... -179.7), or of both
    // signs over more than half a turn that becomes less than half a turn
    // once the negative longitudes gain 360° (179.5 ... -179.5). A chart
    // across 0° spans less than half a turn and does not cross.
    bool Crosses180() const {
        if (m_max > 180 || m_min < -180) return true;
        return m_min < 0 && m_max > 0 && m_max - m_min > 180 && m_east_max - m_east_min < 180;
    }

private:
    double m_min = 1e9, m_max = -1e9;
    double m_east_min = 1e9, m_east_max = -1e9;
};
