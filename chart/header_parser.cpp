// Dispatch of one logical header line to the header field it fills.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include <wx/datetime.h>
#include <wx/tokenzr.h>

#include "messages/chart_log.h"
#include "chart/header_parser.h"
#include "chart/header_bytes.h"
#include "chart/number_scan.h"
#include "messages/translate.h"

namespace {

const char kKeyDelimiters[] = "/,=";

// ISO-8859-1 is the first 256 code points: each byte widens to the
// character of its value, as wxConvISO8859_1 converts it, without the
// converter's detour through a measuring pass and a buffer of its own.
wxString FromLatin1(const char* bytes, size_t length) {
    wchar_t small[128];
    std::wstring large;
    wchar_t* wide = small;
    if (length > std::size(small)) {
        large.resize(length);
        wide = large.data();
    }
    for (size_t i = 0; i < length; i++) wide[i] = static_cast<unsigned char>(bytes[i]);
    return wxString(wide, length);
}

// A coordinate that a "REF" or "PLY" record does not give: the open refuses
// such a point rather than place it at 0.
constexpr float kNoNumber = std::numeric_limits<float>::quiet_NaN();

// The fields of a positional or list record start at the fifth byte.
const char* FieldStart(const char* line) {
    size_t length = strnlen(line, 4);
    return line + length;
}

// Splits a keyed line at "/,=" as wxStringTokenizer's strtok mode does (empty
// tokens skipped), but over the raw bytes, so that a position is a byte
// offset of the raw line: the delimiters are ASCII, which never occurs
// inside a multi-byte UTF-8 character, so the tokens are those of the
// decoded text whatever its encoding.
class KeyTokens {
public:
    explicit KeyTokens(const char* line) : m_line(line) {}
    bool HasMoreTokens() const { return m_line[m_pos + strspn(m_line + m_pos, kKeyDelimiters)] != '\0'; }
    // The next non-empty token; the position moves past the delimiter that
    // ends it. Empty, position unchanged, when no token is left.
    std::string_view GetNextToken() {
        while (HasMoreTokens()) {
            const size_t start = m_pos;
            const size_t length = strcspn(m_line + start, kKeyDelimiters);
            m_pos = start + length;
            if (m_line[m_pos] != '\0') m_pos++;
            if (length > 0) return std::string_view(m_line + start, length);
        }
        return std::string_view();
    }
    // Byte offset just after the delimiter that ended the last token.
    size_t GetPosition() const { return m_pos; }

private:
    const char* m_line;
    size_t m_pos = 0;
};

// UTF-8, or ISO-8859-1 for bytes that are not valid UTF-8, so that such a
// value still shows its ASCII characters.
wxString FromUtf8OrLatin1(const char* bytes, size_t length) {
    const wxString text = wxString::FromUTF8(bytes, length);
    return text.empty() && length > 0 ? FromLatin1(bytes, length) : text;
}

// Raw text from position to the end of the line, cut before the first comma.
wxString TextToComma(const char* line, size_t position, size_t raw_length) {
    const char* start = line + position;
    const char* comma = static_cast<const char*>(memchr(start, ',', raw_length - position));
    size_t length = comma ? static_cast<size_t>(comma - start) : raw_length - position;
    return FromLatin1(start, length);
}

}  // namespace

HeaderParser::HeaderParser(const wxString& source, ChartHeader start)
    : m_source(source), m_header(std::move(start)) {}

namespace {

// The three bytes of a record tag as one number, so that a line is
// dispatched by one comparison a tag rather than a string comparison each.
constexpr uint32_t TagKey(const char* tag) {
    return static_cast<uint32_t>(static_cast<unsigned char>(tag[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[2])) << 16;
}

}  // namespace

void HeaderParser::ParseRecord(const char* line) {
    // Every tag is three bytes other than zero; a shorter line is no record
    // (and what follows its end in the buffer is not part of it).
    if (line[0] == '\0' || line[1] == '\0' || line[2] == '\0') return;
    GeorefRecords& records = m_header.records;
    switch (TagKey(line)) {
        case TagKey("BSB"): return ParseBsbRecord(line);
        case TagKey("KNP"): return ParseKnpRecord(line);
        case TagKey("CED"): return ParseCedRecord(line);
        case TagKey("REF"): return ParseRefRecord(line);
        case TagKey("PLY"): return ParsePlyRecord(line);
        case TagKey("DTM"): return ParseDtmRecord(line);
        case TagKey("CPH"): return ParseCphRecord(line);
        case TagKey("ECR"): return ParseEcrRecord(line);
        case TagKey("WPX"): return ParsePolynomialRecord(line, &records.wpx_order, &records.wpx_count, records.wpx);
        case TagKey("WPY"): return ParsePolynomialRecord(line, &records.wpy_order, &records.wpy_count, records.wpy);
        case TagKey("PWX"): return ParsePolynomialRecord(line, &records.pwx_order, &records.pwx_count, records.pwx);
        case TagKey("PWY"): return ParsePolynomialRecord(line, &records.pwy_order, &records.pwy_count, records.pwy);
        default: break;
    }
    for (int slot = 0; slot < kPaletteSlotCount; slot++) {
        if (TagKey(line) == TagKey(kPaletteTags[slot])) {
            int values[4] = {0, 0, 0, 0};
            const bool parsed = ScanPositional(FieldStart(line), "dddd", values, nullptr) == 4;
            m_header.palette_records[slot]++;
            return m_header.palettes.AddEntry(slot, parsed ? values : nullptr);
        }
    }
}

void HeaderParser::ParseBsbRecord(const char* line) {
    const size_t raw_length = strlen(line);
    KeyTokens tokens(line);
    constexpr size_t kNameLimit = 80;
    while (tokens.HasMoreTokens()) {
        const std::string_view token = tokens.GetNextToken();
        const size_t position = tokens.GetPosition();
        if (token == "RA") {
            m_header.size_x = LeadingInt(line + position);
            tokens.GetNextToken();
            m_header.size_y = LeadingInt(line + tokens.GetPosition());
        } else if (token == "NA" || token == "NU") {
            size_t stop = std::min(raw_length, kNameLimit);
            size_t end = position;
            while (end < stop && line[end] != ',') end++;
            wxString value = position < stop ? FromLatin1(line + position, end - position) : wxString();
            (token == "NA" ? m_header.name : m_header.id) = value;
        } else if (token == "DU") {
            m_header.drawing_units = LeadingInt(line + position);
            tokens.GetNextToken();
        }
    }
}

void HeaderParser::ParseKnpRecord(const char* line) {
    const size_t raw_length = strlen(line);
    KeyTokens tokens(line);
    while (tokens.HasMoreTokens()) {
        const std::string_view token = tokens.GetNextToken();
        const size_t position = tokens.GetPosition();
        if (token == "SC") {
            m_header.native_scale = LeadingInt(line + position);
            if (m_header.native_scale == 0) m_header.native_scale = 100000000;
        } else if (token == "SK") {
            float skew = 0;
            if (!ScanFloat(line + position, &skew, nullptr)) skew = 0;
            m_header.chart_skew = skew;
        } else if (token == "UN") {
            m_header.depth_units = TextToComma(line, position, raw_length);
        } else if (token == "GD") {
            m_header.datum_name = TextToComma(line, position, raw_length);
            m_header.datum_name.Trim(true);
        } else if (token == "SD") {
            m_header.soundings_datum = TextToComma(line, position, raw_length);
            m_header.soundings_datum.Trim(true);
        } else if (token == "PP") {
            wxString text = TextToComma(line, position, raw_length);
            text.Trim(true);
            double value = 0;
            if (ParseWholeDouble(text.mb_str(wxConvISO8859_1), &value)) {
                m_header.records.projection_parameter = value;
                m_header.records.projection_parameter_given = true;
            }
        } else if (token == "PR") {
            const wxString projection = FromLatin1(line + position, raw_length - position).Upper();
            bool known = false;
            if (projection.Matches(wxS("*MERCATOR*"))) m_header.projection = PI_PROJECTION_MERCATOR, known = true;
            if (projection.Matches(wxS("*TRANSVERSE*"))) m_header.projection = PI_PROJECTION_TRANSVERSE_MERCATOR, known = true;
            if (projection.Matches(wxS("*POLYCONIC*"))) m_header.projection = PI_PROJECTION_POLYCONIC, known = true;
            if (projection.Matches(wxS("*UTM*"))) m_header.projection = PI_PROJECTION_TRANSVERSE_MERCATOR, known = true;
            m_header.records.projection_named = true;
            m_header.records.projection_known = known;
            if (!known)
                LogTranslatedChartMessage(ORVIK_TEXT("   Chart projection is UNKNOWN, assuming Mercator: "),
                                          m_source);
        } else if (token == "DX" || token == "DY") {
            // Kept for a check of the chart, not used for drawing.
            float value = 0;
            if (ScanFloat(line + position, &value, nullptr)) {
                (token == "DX" ? m_header.dx : m_header.dy) = value;
                (token == "DX" ? m_header.has_dx : m_header.has_dy) = true;
            }
        }
    }
}

void HeaderParser::ParseCedRecord(const char* line) {
    const size_t raw_length = strlen(line);
    KeyTokens tokens(line);
    while (tokens.HasMoreTokens()) {
        const std::string_view token = tokens.GetNextToken();
        const size_t position = tokens.GetPosition();
        if (token == "ED") {
            const char* start = line + position;
            while (*start == ' ' || (*start >= '\t' && *start <= '\r')) start++;
            const char* end = start;
            while (*end && *end != ' ' && !(*end >= '\t' && *end <= '\r')) end++;
            const wxString text = FromUtf8OrLatin1(start, static_cast<size_t>(end - start));
            wxDateTime date;
            wxString::const_iterator parsed_end;
            if (!text.IsEmpty() && date.ParseDate(text, &parsed_end) && date.IsValid()) {
                int year = date.GetYear(wxDateTime::Local);
                if (year < 100) {
                    year += 1900;
                    date.SetYear(year);
                }
                m_header.edition_date = date;
                m_header.pub_date = wxString::Format(wxS("%d"), year);
            } else {
                m_header.edition_date = wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0);
                m_header.pub_date = text;
            }
        } else if (token == "SE") {
            m_header.se = TextToComma(line, position, raw_length);
        }
    }
}

// A "REF" or "PLY" record whose index field is not a number, or whose
// latitude has text after it, is no point of the chart: the index is never
// used, but such a record was not written as the format says, so its
// numbers are not trusted. It is skipped with a log line naming it. The
// fields read are counted up to the latitude (latitude_field of them).
bool HeaderParser::SkipsUnreadableRecord(const char* line, int converted, int latitude_field, const char* stop) {
    const bool index_unread = converted == 0;
    const bool text_after_latitude = converted == latitude_field && *stop != ',' && *stop != '\0';
    if (!index_unread && !text_after_latitude) return false;
    LogTranslatedChartMessage(ORVIK_TEXT("   Chart File record skipped, it does not read as its format, on chart "),
                              m_source, FromLatin1(line, strlen(line)));
    return true;
}

void HeaderParser::ParseRefRecord(const char* line) {
    int ints[3] = {0, 0, 0};
    float floats[2] = {kNoNumber, kNoNumber};
    const char* stop = nullptr;
    const int converted = ScanPositional(FieldStart(line), "dddff", ints, floats, &stop);
    if (SkipsUnreadableRecord(line, converted, 4, stop)) return;
    double written[5];
    if (LeadingDoubleFields(FieldStart(line), written, 5) == 5) {
        try {
            m_header.reference_records.push_back(
                ReferenceRecord{static_cast<int>(written[0]), written[1], written[2], written[3], written[4]});
        } catch (const std::bad_alloc&) {
        }
    }
    // The points are counted in an int.
    if (m_header.ref_points.size() >= static_cast<size_t>(std::numeric_limits<int>::max() / 2)) return;
    ReferencePoint point;
    point.x = static_cast<float>(ints[1]);
    point.y = static_cast<float>(ints[2]);
    point.lat = floats[0];
    point.lon = floats[1];
    // Growth is geometric, so a header of many records stays linear in its
    // length.
    try {
        m_header.ref_points.push_back(point);
    } catch (const std::bad_alloc&) {
    }
}

void HeaderParser::ParsePlyRecord(const char* line) {
    int index = 0;
    float floats[2] = {kNoNumber, kNoNumber};
    const char* stop = nullptr;
    const int converted = ScanPositional(FieldStart(line), "dff", &index, floats, &stop);
    if (SkipsUnreadableRecord(line, converted, 2, stop)) return;
    double written[3];
    if (LeadingDoubleFields(FieldStart(line), written, 3) == 3) {
        try {
            m_header.coverage_records.push_back(
                CoverageRecord{static_cast<int>(written[0]), written[1], written[2]});
        } catch (const std::bad_alloc&) {
        }
    }
    try {
        m_header.ply_points.push_back(floats[0]);
        m_header.ply_points.push_back(floats[1]);
    } catch (const std::bad_alloc&) {
        if (m_header.ply_points.size() % 2) m_header.ply_points.pop_back();
    }
}

void HeaderParser::ParseDtmRecord(const char* line) {
    float floats[2] = {0, 0};
    ScanPositional(FieldStart(line), "ff", nullptr, floats);
    m_header.records.dtm_lat = floats[0];
    m_header.records.dtm_lon = floats[1];
}

void HeaderParser::ParseCphRecord(const char* line) {
    float value = 0;
    ScanPositional(FieldStart(line), "f", nullptr, &value);
    m_header.records.cph = value;
}

void HeaderParser::ParseEcrRecord(const char* line) {
    const wxString fields = wxString::FromUTF8(line).Mid(4);
    wxStringTokenizer tokens(fields, ",", wxTOKEN_STRTOK);
    int values[3] = {0, 0, 0};
    for (int& value : values) {
        if (!tokens.HasMoreTokens()) break;
        value = LeadingInt(tokens.GetNextToken().utf8_str());
    }
    if (values[0] == 3) {
        m_header.region3_offset = values[1];
        m_header.region3_length = values[2];
    }
}

void HeaderParser::ParsePolynomialRecord(const char* line, int* order, int* count, double* coefficients) {
    const wxString fields = wxString::FromUTF8(line).Mid(4);
    wxStringTokenizer tokens(fields, ",", wxTOKEN_STRTOK);
    int stored = 0;
    if (tokens.HasMoreTokens()) {
        const wxString first = tokens.GetNextToken();
        const wxScopedCharBuffer first_bytes = first.utf8_str();
        *order = LeadingInt(first_bytes);
        long whole = 0;
        if (ParseWholeInt(first_bytes, &whole)) {
            while (stored < kGeorefCoefficientCount && tokens.HasMoreTokens()) {
                double value = 0;
                if (ParseWholeDouble(tokens.GetNextToken().utf8_str(), &value)) coefficients[stored++] = value;
            }
        }
    }
    *count = stored;
}

ChartHeader ParseHeader(std::string_view bytes, const wxString& source) {
    HeaderBytes stream(bytes);
    HeaderParser parser(source);
    ReadHeaderRecords(stream, parser);
    return parser.TakeHeader();
}
