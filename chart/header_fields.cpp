// The host's attributes of the chart, from its parsed header.
#include "chart/chart_orvik.h"
#include "messages/translate.h"

// DescribeGeoreference reports m_projection and m_datum_name as set here, so this must run before
// the chart answers queries.
void ChartOrvik::ShowHeaderAttributes() {
    m_name = m_header.name;
    m_id = m_header.id;
    m_native_scale = m_header.native_scale;
    m_chart_skew = m_header.chart_skew;
    m_depth_units = m_header.depth_units;
    m_datum_name = m_header.datum_name;
    m_soundings_datum = m_header.soundings_datum;
    m_projection = m_header.projection;
    m_se = m_header.se;
    m_pub_date = m_header.pub_date;
    m_edition_date = m_header.edition_date;
}

wxString ChartOrvik::ProjectionWarning() const {
    const GeorefRecords& r = m_georef.Records();
    // Only a projection that is named but not known gives the warning; a header naming none gets
    // an empty string.
    if (!r.projection_named || r.projection_known) return wxString();
    return OrvikTranslate(ORVIK_TEXT("---<<< Warning:  Chart projection unknown, Mercator assumed. >>>---"));
}
