// Checks of the header's records: what is missing, repeated or unknown, and
// what disagrees with the rest of the chart.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "chart/header_parser.h"
#include "chart/number_scan.h"
#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "toolkit/file_names.h"
#include "check/finding_list.h"
#include "georef/chart_datum.h"
#include "georef/wgs84.h"
#include "raster/chart_palettes.h"

namespace {

// Tags that CheckTags passes over in silence. The upper-case form of an unknown tag is looked up
// here too, which tells a miswritten "Ref" from a record that is really unknown.
const char* const kKnownTags[] = {"BSB", "KNP", "CED", "RGB", "DAY", "DSK", "NGT", "NGR", "GRY", "PRC",
                                  "PRG", "REF", "PLY", "DTM", "CPH", "ECR", "WPX", "WPY", "PWX", "PWY"};
// Records of the format that carry nothing for drawing the plug-in could use
// (version, copyright) are passed over; these carry something it ignores.
const char* const kIgnoredTags[] = {"KNQ", "OST", "IFM", "ERR"};
const char* const kSilentTags[] = {"VER", "CRR"};
// Records that a chart has once; the plug-in reads each in turn, so a later
// one overrides what an earlier one set.
const char* const kSingleTags[] = {"BSB", "KNP", "CED", "DTM", "CPH", "WPX", "WPY", "PWX", "PWY"};

// The count is passed because an array given as a pointer loses its length. Comparing with a
// std::string compares the text, not the addresses, and case matters.
bool IsOneOf(const std::string& tag, const char* const* tags, size_t count) {
    return std::any_of(tags, tags + count, [&](const char* t) { return tag == t; });
}

std::string LineNumbers(const std::vector<const HeaderLine*>& lines) {
    std::string out;
    for (const HeaderLine* l : lines) out += (out.empty() ? "" : ", ") + std::to_string(l->number);
    return out;
}

// The record alone, through the parser, over a start value of sentinels.
ChartHeader ParseAlone(const HeaderLine& line, ChartHeader start) {
    // A field that still holds its start value afterwards was not set by this record. The caller
    // picks a start value the record cannot produce, and the chart's own header is not touched.
    HeaderParser parser(wxString(), std::move(start));
    parser.ParseRecord(line.text.c_str());
    return parser.TakeHeader();
}

// Sizes, points and palettes are judged from the parsed header, where all records have taken
// effect; keys are looked for in the lines, because the header holds a default that looks like a
// given value.
void CheckRequired(const ChartEvidence& e, FindingList& out) {
    const ChartHeader& h = e.header.header;
    const auto bsb = e.LinesOf("BSB");
    if (h.size_x <= 0 || h.size_y <= 0) {
        Finding& f = out.Add("record-missing", CheckText("BSB/RA is missing or gives no size: the chart does not open"));
        // The last BSB line is shown, since a later record overrides an earlier one.
        if (!bsb.empty()) AtHeaderLine(f, *bsb.back());
    }
    // The vector holds two numbers a point, so 6 numbers are 3 points and a leftover number does
    // not count.
    const size_t ply = h.ply_points.size() / 2;
    if (ply < 3)
        out.Add("record-missing", CheckFormat("{} PLY points: the chart does not open without 3", ply));
    if (h.ref_points.size() < 2)
        out.Add("record-missing",
                CheckFormat("{} REF points: the chart cannot be placed without 2", h.ref_points.size()));
    if (!h.palettes.Slot(0))
        out.Add("record-missing", CheckText("no RGB palette: the chart does not open fully"));

    // One line with the key is enough, whichever of the tag's lines it is. Otherwise the finding
    // points at the first of them, or at no line when the record is absent altogether.
    auto missing_key = [&](const char* tag, const char* key, const std::string& message) {
        const auto lines = e.LinesOf(tag);
        for (const HeaderLine* l : lines)
            if (LineHasKey(l->text, key)) return;
        Finding& f = out.Add("key-missing", message);
        if (!lines.empty()) AtHeaderLine(f, *lines.front());
    };
    // Without any KNP record one finding covers all three defaults, instead of three that say the
    // same.
    if (e.LinesOf("KNP").empty()) {
        out.Add("key-missing", CheckText("no KNP record: the scale 1:10000, Mercator and WGS84 are assumed"));
    } else {
        missing_key("KNP", "SC", CheckText("KNP/SC is missing: the scale 1:10000 is assumed"));
        missing_key("KNP", "PR", CheckText("KNP/PR is missing: Mercator is assumed"));
        missing_key("KNP", "GD", CheckText("KNP/GD is missing: WGS84 is assumed, shifted by the DTM record"));
    }
    missing_key("CED", "ED", CheckText("CED/ED is missing: the edition date 2000-01-01 is assumed"));
    missing_key("BSB", "NA", CheckText("BSB/NA is missing: the chart has no name"));
}

void CheckRepeated(const ChartEvidence& e, FindingList& out) {
    for (const char* tag : kSingleTags) {
        const auto lines = e.LinesOf(tag);
        if (lines.size() < 2) continue;
        // These three records are made of key=value pairs, so repeated lines merge key by key. The
        // other single records are replaced as a whole, which is why their message names one line.
        const bool keyed = std::strcmp(tag, "BSB") == 0 || std::strcmp(tag, "KNP") == 0 || std::strcmp(tag, "CED") == 0;
        Finding& f = out.Add(
            "record-repeated",
            keyed ? CheckFormat("{} given {} times (lines {}): the plug-in reads them all, so a key given again "
                                "takes the value of the later line",
                                tag, lines.size(), LineNumbers(lines))
                  : CheckFormat("{} given {} times (lines {}): the plug-in uses the last, on line {}", tag,
                                lines.size(), LineNumbers(lines), lines.back()->number));
        AtHeaderLine(f, *lines.back());
    }
    // Type-3 regions: the last one named counts.
    std::vector<const HeaderLine*> regions;
    // The type of an ECR record is told by its effect: parsed alone from a region3_offset of -1,
    // only a record that changes the offset is counted as type 3.
    for (const HeaderLine* l : e.LinesOf("ECR")) {
        ChartHeader start;
        start.region3_offset = -1;
        if (ParseAlone(*l, start).region3_offset != -1) regions.push_back(l);
    }
    if (regions.size() > 1) {
        Finding& f = out.Add("record-repeated",
                             CheckFormat("ECR of type 3 given {} times (lines {}): the plug-in uses the last, on line {}",
                                         regions.size(), LineNumbers(regions), regions.back()->number));
        AtHeaderLine(f, *regions.back());
    }
    // Palette entries: a later record of an index replaces its colour.
    for (int slot = 0; slot < kPaletteSlotCount; slot++) {
        // A new map for each palette, so index 5 in both RGB and DAY is no repetition.
        std::map<int, std::vector<const HeaderLine*>> by_index;
        for (const HeaderLine* l : e.LinesOf(kPaletteTags[slot])) {
            int values[4] = {0, 0, 0, 0};
            // Skips the tag and its slash and wants all four numbers: "RGB/5,10,20,30" is filed
            // under index 5, while a record with fewer numbers is left out of the count.
            if (l->text.size() > 4 && ScanPositional(l->text.c_str() + 4, "dddd", values, nullptr) == 4)
                by_index[values[0]].push_back(l);
        }
        for (const auto& entry : by_index) {
            if (entry.second.size() < 2) continue;
            Finding& f = out.Add("record-repeated",
                                 CheckFormat("{} index {} given {} times (lines {}): the colour of line {} is used",
                                             kPaletteTags[slot], entry.first, entry.second.size(),
                                             LineNumbers(entry.second), entry.second.back()->number));
            AtHeaderLine(f, *entry.second.back());
        }
    }
}

// Lines are gathered by tag first, so a tag used on 50 lines gives one finding with its count and
// first line. The maps are ordered, which makes the findings come out sorted by tag.
void CheckTags(const ChartEvidence& e, FindingList& out) {
    std::map<std::string, std::vector<const HeaderLine*>> unknown, ignored;
    for (const HeaderLine& l : e.header.lines) {
        if (l.text.empty() || l.text[0] == '!') continue;  // a comment
        const std::string tag = l.Tag();
        if (IsOneOf(tag, kKnownTags, std::size(kKnownTags)) || IsOneOf(tag, kSilentTags, std::size(kSilentTags)))
            continue;
        (IsOneOf(tag, kIgnoredTags, std::size(kIgnoredTags)) ? ignored : unknown)[tag].push_back(&l);
    }
    for (const auto& entry : unknown) {
        std::string upper = entry.first;
        // The cast to unsigned char is needed because toupper is undefined for the negative values
        // a plain char can have with bytes above 127.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool other_case = upper != entry.first && IsOneOf(upper, kKnownTags, std::size(kKnownTags));
        Finding& f = out.Add(
            "record-unknown",
            other_case ? CheckPlural("record {} ({} line, on line {}) is ignored: tags are case-sensitive, {} was meant",
                                     "record {} ({} lines, first on line {}) is ignored: tags are case-sensitive, {} "
                                     "was meant",
                                     entry.second.size(), entry.first, entry.second.size(),
                                     entry.second.front()->number, upper)
                       : CheckPlural("record {} ({} line, on line {}) is unknown and ignored",
                                     "record {} ({} lines, first on line {}) is unknown and ignored",
                                     entry.second.size(), entry.first, entry.second.size(),
                                     entry.second.front()->number));
        AtHeaderLine(f, *entry.second.front());
    }
    for (const auto& entry : ignored) {
        Finding& f = out.Add("record-ignored",
                             CheckPlural("record {} ({} line, on line {}) is not read by the plug-in",
                                         "record {} ({} lines, first on line {}) is not read by the plug-in",
                                         entry.second.size(), entry.first, entry.second.size(),
                                         entry.second.front()->number));
        AtHeaderLine(f, *entry.second.front());
    }
}

// Looks at the last CED line that has ED, as that one decides the date. With no such line it stays
// silent, because CheckRequired has already reported the missing key.
void CheckDate(const ChartEvidence& e, FindingList& out) {
    const auto lines = e.LinesOf("CED");
    const HeaderLine* line = nullptr;
    for (const HeaderLine* l : lines)
        if (LineHasKey(l->text, "ED")) line = l;
    if (!line) return;
    const ChartHeader& h = e.header.header;
    // The date the header holds when the text could not be read as one. The text "2000" is let
    // through, since that year's first day is the same date.
    const wxDateTime fallback(1, wxDateTime::Jan, 2000, 0, 0, 0, 0);
    const std::string text(h.pub_date.utf8_str());
    if (h.edition_date == fallback && text != "2000") {
        Finding& f = out.Add("date-invalid",
                             CheckFormat("the edition date \"{}\" is not a date: 2000-01-01 is used", text));
        AtHeaderLine(f, *line);
        return;
    }
    const int year = h.edition_date.GetYear();
    // The day of leeway keeps an edition dated today from counting as future through a difference
    // of clock or time zone. The year 1800 itself still passes.
    if (h.edition_date.IsLaterThan(wxDateTime::Now() + wxTimeSpan::Days(1)) || year < 1800) {
        Finding& f = out.Add("date-invalid",
                             CheckFormat("the edition date {} is impossible",
                                         std::string(h.edition_date.FormatISODate().utf8_str())));
        AtHeaderLine(f, *line);
    }
}

// Returns the last match, because a later line overrides the key, and null if no line has it.
// Callers use it both to ask whether the value was really given and to place the finding.
const HeaderLine* KnpLineWith(const ChartEvidence& e, const char* key) {
    const HeaderLine* found = nullptr;
    for (const HeaderLine* l : e.LinesOf("KNP"))
        if (LineHasKey(l->text, key)) found = l;
    return found;
}

// Centre and spans of the reference points.
struct RefExtent {
    // The limits start inverted so that the first point replaces them all. The longitude starts
    // lie far beyond 180 because continued longitudes can pass it. An empty set stays inverted, so
    // callers need at least one point before they use the extent.
    double min_lat = 90, max_lat = -90, min_lon = 1000, max_lon = -1000;
    double CentreLat() const { return (min_lat + max_lat) / 2; }
    double CentreLon() const { return (min_lon + max_lon) / 2; }
};

RefExtent ExtentOf(const std::vector<ReferencePoint>& points) {
    RefExtent x;
    for (const ReferencePoint& p : points) {
        x.min_lat = std::min<double>(x.min_lat, p.lat);
        x.max_lat = std::max<double>(x.max_lat, p.lat);
        x.min_lon = std::min<double>(x.min_lon, p.lon);
        x.max_lon = std::max<double>(x.max_lon, p.lon);
    }
    return x;
}

void CheckScaleAndResolution(const ChartEvidence& e, FindingList& out) {
    // The resolution is divided by below, and a positive one also proves that there are at least
    // two points for the extent.
    if (!e.georef_probed || e.georef.metres_per_pixel <= 0) return;
    const ChartHeader& h = e.header.header;
    const double mpp = e.georef.metres_per_pixel;
    const RefExtent extent = ExtentOf(e.georef.points);
    constexpr double kDeg = kPi / 180;

    if (h.drawing_units > 0 && KnpLineWith(e, "SC")) {
        // A Mercator chart's scale holds at its reference latitude; the
        // resolution measured across the chart holds at its middle.
        double at = mpp;
        const double lat0 = e.georef.geo.ReferenceLatitude();
        // With the reference latitude at the equator and the chart centred on 60°, 5 m a pixel
        // becomes 5 × 1 / 0.5 = 10 m. The bound of 85° keeps clear of the poles, where the cosine
        // goes to zero.
        if (h.projection == PI_PROJECTION_MERCATOR && KnpLineWith(e, "PP") && std::fabs(lat0) < 85)
            at = mpp * std::cos(lat0 * kDeg) / std::cos(extent.CentreLat() * kDeg);
        // Drawing units are dots an inch and 0.0254 is the metres in an inch: 5 m a pixel at 254
        // dots gives 1:50000.
        const double scale = at * h.drawing_units / 0.0254;
        const double ratio = h.native_scale / scale;
        // The tolerance is the same factor both ways. Against a measured 1:50000, a given 1:42000
        // passes with 0.84, while 1:40000 (0.8) and 1:62500 (1.25) are reported.
        if (ratio > 1.2 || ratio < 1 / 1.2) {
            Finding& f = out.Add("scale-mismatch",
                                 CheckFormat("KNP/SC gives 1:{}, the reference points at BSB/DU={} give 1:{:.0f}",
                                             h.native_scale, h.drawing_units, scale));
            AtHeaderLine(f, *KnpLineWith(e, "SC"));
        }
    }
    for (const char* key : {"DX", "DY"}) {
        const HeaderLine* line = KnpLineWith(e, key);
        const double given = std::strcmp(key, "DX") == 0 ? h.dx : h.dy;
        // A size that was not given or is not positive is nothing to compare. Measured against 5 m
        // a pixel, 5.4 m passes and 5.6 m is 12 % off and reported.
        if (!line || given <= 0) continue;
        if (std::fabs(given / mpp - 1) > 0.1) {
            Finding& f = out.Add("dxdy-mismatch",
                                 CheckFormat("KNP/{} gives {} m a pixel, the reference points {:.3g} m", key, given, mpp));
            AtHeaderLine(f, *line);
        }
    }
}

void CheckProjection(const ChartEvidence& e, FindingList& out) {
    const ChartHeader& h = e.header.header;
    const HeaderLine* pr = KnpLineWith(e, "PR");
    const bool polynomials = h.records.pwx_count != 0 && h.records.pwy_count != 0;
    if (pr) {
        // The parser sets a known projection and leaves an unknown one as it
        // was; it never sets "unknown" itself, so that value marks it (a
        // value outside the enumeration would be undefined behaviour).
        ChartHeader start;
        start.projection = PI_PROJECTION_UNKNOWN;
        bool known = false;
        // The result is overwritten on each turn, not combined, so the last line with PR decides
        // whether the projection is known.
        for (const HeaderLine* l : e.LinesOf("KNP"))
            if (LineHasKey(l->text, "PR")) known = ParseAlone(*l, start).projection != start.projection;
        if (!known) {
            Finding& f = out.Add("projection-unknown",
                                 CheckText("the projection in KNP/PR is unknown: the plug-in assumes Mercator"));
            AtHeaderLine(f, *pr);
        }
        // Only the header's polynomials can place a chart in a projection
        // the plug-in does not know; without them it refuses the chart.
        if (!known && !polynomials) {
            Finding& u = out.Add("projection-unsupported",
                                 CheckText("a projection the plug-in does not know and no PWX and PWY polynomials: "
                                           "the plug-in refuses the chart"));
            AtHeaderLine(u, *pr);
        }
    }

    if (h.ref_points.empty()) return;
    // The probe's points are preferred because their longitudes run on across the 180° meridian:
    // 179 to 181 is a narrow span, while 179 and -179 would look like nearly the whole globe.
    const RefExtent extent = ExtentOf(e.georef_probed ? e.georef.points : h.ref_points);
    const HeaderLine* pp = KnpLineWith(e, "PP");
    const double parameter = h.records.projection_parameter;
    if (h.projection == PI_PROJECTION_MERCATOR && pp) {
        // Positive only outside the band of latitudes. For points from 50° to 55°, a parameter of
        // 30° gives max(20, -25) = 20 and is reported, and one of 52° gives -2.
        const double off = std::max(extent.min_lat - parameter, parameter - extent.max_lat);
        if (off > 10) {
            Finding& f = out.Add("projection-parameter-far",
                                 CheckFormat("KNP/PP {}° lies {:.1f}° outside the reference points' latitudes "
                                             "({:.4f}° to {:.4f}°)",
                                             parameter, off, extent.min_lat, extent.max_lat));
            AtHeaderLine(f, *pp);
        }
    }
    if (h.projection == PI_PROJECTION_TRANSVERSE_MERCATOR) {
        const double meridian = pp ? parameter : 0;
        double off = std::max(extent.min_lon - meridian, meridian - extent.max_lon);
        // Longitudes are circular, so the shorter way round counts. Points from -179° to -178°
        // with a meridian of 177° give 355, which becomes 5 and passes the limit of 6.
        if (off > 180) off = 360 - off;
        if (off > 6) {
            Finding& f = out.Add("projection-parameter-far",
                                 pp ? CheckFormat("the central meridian KNP/PP {}° lies {:.1f}° from the reference "
                                                  "points' longitudes ({:.4f}° to {:.4f}°)",
                                                  meridian, off, extent.min_lon, extent.max_lon)
                                    : CheckFormat("no KNP/PP: the central meridian 0° lies {:.1f}° from the "
                                                  "reference points' longitudes",
                                                  off));
            if (pp) AtHeaderLine(f, *pp);
        }
    }
}

// Asks the same function as ProbeGeoreference with the same name and records, so this finding and
// the probe agree on what is known. Two zero offsets are treated as having no DTM record.
void CheckDatum(const ChartEvidence& e, FindingList& out) {
    const ChartHeader& h = e.header.header;
    // Known as the plug-in knows it: the table's names and their common
    // spellings (georef/datum_aliases.cpp).
    if (ChooseChartDatum(h.datum_name, h.records).known) return;
    const std::string name(h.datum_name.utf8_str());
    const GeorefRecords& r = h.records;
    std::string fallback =
        r.dtm_lat != 0 || r.dtm_lon != 0
            ? CheckFormat("the plug-in shifts it by its DTM record ({}″ north, {}″ east)", r.dtm_lat, r.dtm_lon)
            : CheckText("it has no DTM record, so the plug-in takes its positions as WGS 84");
    Finding& f = out.Add("datum-unknown", CheckFormat("the datum \"{}\" is not in the datum table: {}", name, fallback));
    if (const HeaderLine* gd = KnpLineWith(e, "GD")) AtHeaderLine(f, *gd);
}

// Turns every byte into one character, which reproduces how multi-byte text looks to a reader that
// takes it as ISO-8859-1: "é", the bytes C3 A9, comes out as "é".
std::string Latin1AsUtf8(const std::string& bytes) {
    return std::string(wxString(bytes.data(), wxConvISO8859_1, bytes.size()).utf8_str());
}

// Reports at most 20 lines one by one and counts the rest, so a header full of such text does not
// swamp the list.
void CheckEncoding(const ChartEvidence& e, FindingList& out) {
    constexpr int kMaxFindings = 20;
    int reported = 0, more = 0;
    for (const HeaderLine& l : e.header.lines) {
        const bool ascii = std::all_of(l.text.begin(), l.text.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) continue;
        const std::string tag = l.Tag();
        const bool latin1_record = tag == "BSB" || tag == "KNP";
        std::string message;
        // Tested before the record's tag, so bytes that are not valid UTF-8 are reported in any
        // record. Valid UTF-8 is reported only in BSB and KNP and passes elsewhere.
        if (!IsUtf8(l.text))
            message = CheckFormat("line {} is not UTF-8: \"{}\"", l.number, l.text);
        else if (latin1_record)
            message = CheckFormat("the plug-in reads {} text as ISO-8859-1: \"{}\" shows as \"{}\"", tag, l.text,
                                  Latin1AsUtf8(l.text));
        else
            continue;
        if (reported == kMaxFindings) {
            more++;
            continue;
        }
        reported++;
        AtHeaderLine(out.Add("text-encoding", message), l);
    }
    if (more > 0)
        out.Add("text-encoding", CheckPlural("{} more line of such text", "{} more lines of such text", more, more));
}

}  // namespace

// Walks the line piece by piece between slashes, commas and equals signs, and accepts only a piece
// followed by "=". In "KNP/SC=50000,PR=MERCATOR" it finds SC and PR but not MERCATOR, which is a
// value.
bool LineHasKey(const std::string& line, const char* key) {
    size_t pos = 0;
    const char* delimiters = "/,=";
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(delimiters, pos);
        if (start == std::string::npos) return false;
        // find_first_of gives the largest size_t when no delimiter follows; min turns that into
        // the end of the line, which keeps the length and the index below in range.
        const size_t end = std::min(line.find_first_of(delimiters, start), line.size());
        // The whole piece must match, so "SC" is not found in "SCX=1". A key with nothing after
        // its "=" still counts as present.
        if (line.compare(start, end - start, key) == 0 && end < line.size() && line[end] == '=') return true;
        pos = end;
    }
    return false;
}

// A header without its end byte is reported but does not stop the rest, so the records read up to
// that point are still checked.
void CheckHeader(const ChartEvidence& e, FindingList& out) {
    if (!e.header.ended) {
        out.Add("header-unended",
                CheckFormat("the header stops at line {} without the byte 0x1A: the chart does not open",
                            e.header.end_line))
            .header_line = e.header.end_line;
    }
    // Goes first because later checks rely on it: CheckDate, for one, says nothing about a missing
    // key. The scale check returns by itself when the georeference was not probed.
    CheckRequired(e, out);
    CheckRepeated(e, out);
    CheckTags(e, out);
    CheckDate(e, out);
    CheckScaleAndResolution(e, out);
    CheckProjection(e, out);
    CheckDatum(e, out);
    CheckEncoding(e, out);
}
