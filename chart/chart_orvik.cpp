// Construction, destruction and the plain accessors of ChartOrvik.
#include "chart/chart_orvik.h"

#include "messages/chart_log.h"
#include "chart/header_stream.h"

wxIMPLEMENT_DYNAMIC_CLASS(ChartOrvik, wxObject);

ChartOrvik::ChartOrvik()
    // The default edition date made once, for the header and the host's
    // attribute (making one asks the time zone).
    : m_header(wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0)),
      m_color_scheme(0),
      m_min_lat(0), m_max_lat(0), m_min_lon(0), m_max_lon(0) {
    // The base-class attributes, set after the host's own constructor.
    m_chart_type = PI_CHART_TYPE_PLUGIN;
    m_chart_family = PI_CHART_FAMILY_RASTER;
    m_projection = PI_PROJECTION_MERCATOR;
    m_native_scale = 10000;
    m_chart_skew = 0;
    m_edition_date = m_header.edition_date;
    m_ready_to_render = false;
    m_datum_name = wxS("WGS84");
    m_depth_unit_id = PI_DEPTH_UNIT_UNKNOWN;
    m_chart_error_factor = 0;
}

ChartOrvik::~ChartOrvik() {
    if (!m_full_path.IsEmpty()) LogChartMessage("ORVIK_PI:  Closing chart ", m_full_path);
}

wxString ChartOrvik::GetFileSearchMask() { return "*.CAP"; }

int ChartOrvik::GetSize_X() { return m_header.size_x; }
int ChartOrvik::GetSize_Y() { return m_header.size_y; }

int ChartOrvik::GetCOVREntries() { return static_cast<int>(m_covr_tables.size()); }
int ChartOrvik::GetCOVRTablePoints(int iTable) { return static_cast<int>(m_covr_tables[iTable].size() / 2); }
int ChartOrvik::GetCOVRTablenPoints(int iTable) { return static_cast<int>(m_covr_tables[iTable].size() / 2); }
float* ChartOrvik::GetCOVRTableHead(int iTable) { return m_covr_tables[iTable].data(); }

double ChartOrvik::GetRasterScaleFactor() { return m_view.RasterScaleFactor(); }
