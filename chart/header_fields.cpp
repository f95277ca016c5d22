// The chart's header fields to and from a ChartHeader value: the base-class
// attributes, the palettes, the reference points and the georeference
// records.
#include <utility>

#include "chart/chart_orvik.h"

ChartHeader ChartOrvik::TakeHeaderFields() {
    ChartHeader header(m_edition_date);
    header.name = m_name;
    header.id = m_id;
    header.size_x = m_size_x;
    header.size_y = m_size_y;
    header.native_scale = m_native_scale;
    header.chart_skew = m_chart_skew;
    header.depth_units = m_depth_units;
    header.datum_name = m_datum_name;
    header.soundings_datum = m_soundings_datum;
    header.projection = m_projection;
    header.projection_assumed = m_projection_assumed;
    header.se = m_se;
    header.pub_date = m_pub_date;
    header.ref_points = std::move(m_ref_points);
    header.ply_points = std::move(m_ply_points);
    header.palettes = std::move(m_palettes);
    header.records = m_georef.Records();
    header.region3_offset = m_region3_offset;
    header.region3_length = m_region3_length;
    return header;
}

void ChartOrvik::ApplyHeader(ChartHeader header) {
    m_name = std::move(header.name);
    m_id = std::move(header.id);
    m_size_x = header.size_x;
    m_size_y = header.size_y;
    m_native_scale = header.native_scale;
    m_chart_skew = header.chart_skew;
    m_depth_units = std::move(header.depth_units);
    m_datum_name = std::move(header.datum_name);
    m_soundings_datum = std::move(header.soundings_datum);
    m_projection = header.projection;
    m_projection_assumed = header.projection_assumed;
    m_se = std::move(header.se);
    m_pub_date = std::move(header.pub_date);
    m_edition_date = header.edition_date;
    m_ref_points = std::move(header.ref_points);
    m_ply_points = std::move(header.ply_points);
    m_palettes = std::move(header.palettes);
    m_georef.Records() = header.records;
    m_region3_offset = header.region3_offset;
    m_region3_length = header.region3_length;
}
