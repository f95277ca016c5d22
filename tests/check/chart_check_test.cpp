// The check of one chart: a sound chart gives no error and no warning, and
// each way of damaging it gives its codes and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "check/chart_check.h"
#include "check/check_codes.h"
#include "check_fixtures.h"

namespace {

using namespace check_fixtures;

// Damages a sound chart in one way at a time and compares the codes the check gives with those
// listed for that damage. Each table row edits a fresh fixture, either its description or options
// before writing or its bytes afterwards through a hook. Build makes the bytes, CheckBytes puts
// them in a temporary file for CheckChart, and Codes reduces the findings to a set. What the sound
// chart gives is subtracted, so a row lists only what its damage adds. The table is also held
// against the catalogue, so a new code needs a row or an exception.
ChartCheck CheckBytes(const std::string& bytes) {
    TempChartFile file(bytes);
    return CheckChart(wxString::FromUTF8(file.path()), "chart.CAP");
}

// A set drops repeats and order, so the tests compare which codes appear and not how often each
// one does.
std::set<std::string> Codes(const ChartCheck& c) {
    std::set<std::string> codes;
    for (const Finding& f : c.findings) codes.insert(f.code);
    return codes;
}

// One line per finding, streamed into failed expectations so that a failure shows what the check
// really said.
std::string Describe(const ChartCheck& c) {
    std::string out;
    for (const Finding& f : c.findings) out += std::string(SeverityName(f.severity)) + " " + f.code + ": " + f.message + "\n";
    return out;
}

// Only the positions in the description move; the sample's georef and raster stay as they were.
// The wrap handles the upper end alone, so `by` must not be negative enough to pass -180. With by
// = 169.3, a point at 10.71 becomes 180.01 and is stored as -179.99, while one at 10.69 stays at
// 179.99.
void ShiftLongitudes(Fixture& f, double by) {
    auto wrap = [](double lon) { return lon > 180 ? lon - 360 : lon; };
    for (auto& r : f.sample.description.references) r.lon = wrap(r.lon + by);
    for (auto& p : f.sample.description.coverage) p.lat = p.lat, p.lon = wrap(p.lon + by);
}

// Positions of the reference and coverage points turned about the
// raster's centre by `degrees`, so that north is no longer up.
void Turn(Fixture& f, double degrees) {
    // The undamaged georeference serves both ways, to pixels and back, so only the rotation is
    // added. The x and y of the reference points are left alone: the same pixels now claim turned
    // positions.
    const SampleGeoref& g = f.sample.georef;
    const double cx = f.sample.image.width / 2.0, cy = f.sample.image.height / 2.0;
    const double a = degrees * 3.14159265358979323846 / 180;
    // Both arguments are overwritten in place, which works because the pixel position is taken
    // from them first. With the centre at (300, 225) and 10 degrees, a point 100 pixels right of
    // it lands about 98.5 right and 17.4 down.
    auto turn = [&](double& lat, double& lon) {
        double px = 0, py = 0;
        g.LatLonToPixel(lat, lon, &px, &py);
        const double dx = px - cx, dy = py - cy;
        g.PixelToLatLon(cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a), &lat, &lon);
    };
    for (auto& r : f.sample.description.references) turn(r.lat, r.lon);
    for (auto& p : f.sample.description.coverage) turn(p.lat, p.lon);
}

// One row of the table. The trailing members have defaults, so a row that tests only codes stops
// after the set, and a row that tests a later member must fill in those before it.
struct Damage {
    const char* name;
    // Runs before Build. To change written bytes it sets the fixture's own `damage` hook, which
    // Build calls with the layout once the offsets are known.
    std::function<void(Fixture&)> apply;
    // Codes the damage adds to what the sound chart gives, with severity
    // from the catalogue.
    std::set<std::string> codes;
    // For the first of these codes, where it must point (0 / empty: not tested).
    int header_line = 0;
    // The full text of the header line the finding must quote.
    std::string header_text;
    // Raster lines count from 0, so -1 and not 0 stands for not tested.
    long long raster_line = -1;
    // Reference points count from 1, so the row that moves references[4] expects 5 here.
    int reference_point = 0;
    // The code whose first finding is tested for where (default: the first code).
    std::string where_code;
};

const std::vector<Damage>& Damages() {
    // Built on the first call and shared by both tests that read it. The functions capture nothing
    // and change only the fixture they are handed, so one row leaves no trace in the next.
    static const std::vector<Damage> damages = {
        // Header.
        {"header cut before its 0x1A",
         [](Fixture& f) {
             // The byte at header_size is the 0x1A itself, so cutting to that length removes the
             // terminator and the whole raster behind it.
             f.damage = [](std::string& b, const ChartLayout& l) { b.resize(static_cast<size_t>(l.header_size)); };
         },
         {"header-unended"}},
        {"no BSB/RA", [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout&) { ReplaceSame(b, "RA=", "RX="); }; },
         {"record-missing"}, 1, "BSB/NA=Skjervik Sound,NU=OV 4107,DU=254,RX=600,450"},
        {"two PLY points", [](Fixture& f) { f.sample.description.coverage.resize(2); }, {"record-missing"}},
        {"one REF point", [](Fixture& f) { f.sample.description.references.resize(1); }, {"record-missing"}},
        {"no RGB palette", [](Fixture& f) { f.sample.description.palettes.erase("RGB"); }, {"record-missing"}},
        {"no KNP/SC", [](Fixture& f) { f.sample.description.scale.reset(); }, {"key-missing"}, 2},
        {"no BSB/NA", [](Fixture& f) { f.sample.description.name.clear(); }, {"key-missing"}, 1},
        {"no CED/ED", [](Fixture& f) { f.sample.description.edition_date.clear(); }, {"key-missing"}},
        {"no KNP/GD", [](Fixture& f) { f.sample.description.datum.clear(); }, {"key-missing"}, 2},
        {"no KNP/PR", [](Fixture& f) { f.sample.description.projection.clear(); }, {"key-missing"}, 2},
        {"KNP twice", [](Fixture& f) { f.sample.description.extra_lines = {"KNP/SC=50000"}; }, {"record-repeated"}},
        {"DTM twice",
         [](Fixture& f) {
             // One DTM comes from the description and the second from the extra line. Both shifts
             // are zero, so the positions have no reason to disagree and the repetition is all
             // that is reported.
             f.sample.description.dtm = DatumShift{0, 0};
             f.sample.description.extra_lines = {"DTM/0,0"};
         },
         {"record-repeated"}},
        {"palette index twice", [](Fixture& f) { f.sample.description.extra_lines = {"RGB/1,255,255,255"}; },
         {"record-repeated"}},
        {"unknown record", [](Fixture& f) { f.sample.description.extra_lines = {"VER/3.0", "XYZ/1,2"}; },
         {"record-unknown"}, 0, "XYZ/1,2"},
        {"tag in lower case", [](Fixture& f) { f.sample.description.extra_lines = {"ref/10,5,5,58.9,10.7"}; },
         {"record-unknown"}},
        {"record the plug-in does not read", [](Fixture& f) { f.sample.description.extra_lines = {"KNQ/P1=UNKNOWN"}; },
         {"record-ignored"}},
        {"RA one pixel narrower",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout&) { ReplaceSame(b, "RA=600,", "RA=599,"); }; },
         {"size-mismatch"}},
        {"RA one line shorter",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout&) { ReplaceSame(b, ",450\r", ",449\r"); }; },
         // The index read for 449 lines begins 4 bytes later, so the last
         // line it gives ends with the first of the true index's bytes.
         {"size-mismatch", "trailing-bytes"}},
        {"edition date no date", [](Fixture& f) { f.sample.description.edition_date = "sometime"; }, {"date-invalid"}, 3},
        {"edition date in the future", [](Fixture& f) { f.sample.description.edition_date = "03/15/2124"; },
         {"date-invalid"}},
        {"scale twice the resolution's", [](Fixture& f) { f.sample.description.scale = 100000; }, {"scale-mismatch"}, 2},
        {"DX wrong", [](Fixture& f) { f.sample.description.dx = 10.0; }, {"dxdy-mismatch"}},
        {"PP far from the chart",
         [](Fixture& f) {
             f.sample.description.projection_parameter = 30.0;
             // CleanFixture sets DU to 254. It is taken out together with the PP change, so the
             // single code expected here is that of a chart without DU.
             f.sample.description.drawing_units.reset();
         },
         {"projection-parameter-far"}},
        {"datum not in the table", [](Fixture& f) { f.sample.description.datum = "Mars 2000"; }, {"datum-unknown"}},
        // Without polynomials the plug-in refuses a projection it does not
        // know.
        {"projection unknown", [](Fixture& f) { f.sample.description.projection = "LAMBERT"; },
         {"georef-refused", "projection-unknown", "projection-unsupported"}},
        {"name in ISO-8859-1", [](Fixture& f) { f.sample.description.name = "Skj\xE6rvik"; }, {"text-encoding"}, 1},
        {"name in UTF-8", [](Fixture& f) { f.sample.description.name = "Skj\xC3\xA6rvik"; }, {"text-encoding"}, 1},
        // Georeference.
        {"REF 5 six pixels off", [](Fixture& f) { f.sample.description.references[4].x += 6; }, {"ref-residual"},
         0, "", -1, 5},
        {"REF outside the raster",
         [](Fixture& f) {
             // The sample has nine reference points, which makes this the tenth. x = 700 lies
             // beyond the 600 pixel width while y = 100 is within the height.
             ReferencePoint p;
             p.x = 700;
             p.y = 100;
             // The position is worked out from the same georeference as the rest of the chart, so
             // the point fits the others and is wrong only in where it lies. An invented position
             // would bring in ref-residual as well.
             f.sample.georef.PixelToLatLon(p.x, p.y, &p.lat, &p.lon);
             f.sample.description.references.push_back(p);
         },
         {"ref-outside"}, 0, "", -1, 10},
        {"REF twice",
         [](Fixture& f) { f.sample.description.references.push_back(f.sample.description.references[0]); },
         {"ref-duplicate"}, 0, "", -1, 10},
        {"two REF points",
         [](Fixture& f) {
             auto& r = f.sample.description.references;
             // The braced list copies both points before the assignment replaces the vector's
             // contents. Two points are enough to avoid record-missing, which the row with a
             // single point gives, but too few for a fit.
             r = {r.front(), r.back()};
         },
         {"ref-too-few"}},
        {"REF points on one row",
         [](Fixture& f) {
             auto& r = f.sample.description.references;
             // The first three points share a row. Three would be enough in number, but points on
             // one line say nothing about the direction across it, so the georeference is refused
             // too.
             r.resize(3);
         },
         // The polygon around the raster then lies north and south of them.
         {"ref-collinear", "georef-refused", "coverage-outside-refs"}},
        {"WPX/WPY five pixels off",
         [](Fixture& f) {
             // Linear in longitude and latitude about the centre: within a
             // tenth of a pixel on this small chart, then moved 5 pixels.
             const SampleGeoref& g = f.sample.georef;
             double lat0 = 0, lon0 = 0, lat1 = 0, lon1 = 0;
             g.PixelToLatLon(0, 0, &lat0, &lon0);
             g.PixelToLatLon(599, 449, &lat1, &lon1);
             // Pixels per degree between two opposite corners. Latitude falls as y grows, so ay
             // comes out negative.
             const double ax = 599 / (lon1 - lon0), ay = 449 / (lat1 - lat0);
             // The coefficients stand in the order constant, longitude, latitude. At lon0 the
             // longitude terms cancel and x is 5 instead of 0; at lon1 it is 599 + 5 = 604.
             f.sample.description.wpx = Polynomial{1, {-ax * lon0 + 5, ax, 0}};
             // No shift is added to y: lat0 gives 0 and lat1 gives 449, so the mismatch comes from
             // x alone.
             f.sample.description.wpy = Polynomial{1, {-ay * lat0, 0, ay}};
         },
         {"polynomial-mismatch"}},
        {"REF 5 sixty pixels off", [](Fixture& f) { f.sample.description.references[4].x += 60; },
         // The fit moves the whole chart by 7 pixels, the polygon with it.
         {"ref-residual", "error-factor", "coverage-cuts-chart"}},
        {"across 180°", [](Fixture& f) { ShiftLongitudes(f, 180.0 - 10.7); }, {"crosses-180"}},
        {"turned 10°", [](Fixture& f) { Turn(f, 10); }, {"turned"}},
        {"datum European 1950", [](Fixture& f) { f.sample.description.datum = "European 1950"; }, {"datum-shift"}},
        // Coverage.
        {"PLY 2 and 3 swapped",
         [](Fixture& f) { std::swap(f.sample.description.coverage[1], f.sample.description.coverage[2]); },
         {"coverage-self-crossing", "coverage-mixed-winding", "coverage-cuts-chart"}},
        {"PLY 1 half a degree north", [](Fixture& f) { f.sample.description.coverage[0].lat += 0.5; },
         {"coverage-outside-refs"}},
        {"PLY on the left half",
         [](Fixture& f) {
             auto& c = f.sample.description.coverage;
             // Taken before c[1].lon is overwritten on the next line. Points 2 and 3 are the
             // right-hand corners, and pulling both to the middle keeps the polygon simple and its
             // winding uniform, so only the cut is reported.
             const double middle = (c[0].lon + c[1].lon) / 2;
             c[1].lon = c[2].lon = middle;
         },
         {"coverage-cuts-chart"}},
        // Raster.
        {"terminator 1A 05",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout& l) { b[static_cast<size_t>(l.header_size) + 1] = 5; }; },
         {"terminator-bad"}},
        {"colour bit depth 0",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout& l) { b[static_cast<size_t>(l.depth_offset)] = 0; }; },
         {"depth-bad"}},
        {"index entry of line 10 after line 11",
         [](Fixture& f) {
             f.damage = [](std::string& b, const ChartLayout& l) {
                 PutBigEndian32(b, TrailingEntry(l, 10), l.line_offsets[12]);
             };
         },
         {"index-order", "line-unreadable"}, 0, "", 10},
        {"index entry of line 20 past the end",
         [](Fixture& f) {
             f.damage = [](std::string& b, const ChartLayout& l) {
                 PutBigEndian32(b, TrailingEntry(l, 20), static_cast<int64_t>(b.size()) + 100);
             };
         },
         {"index-past-end", "index-order", "line-too-long", "line-unreadable"}, 0, "", 19, 0, "index-past-end"},
        {"index entry of the last line inside the header",
         [](Fixture& f) {
             // Lines count from 0, so 449 is the last of the 450. Offset 20 falls among the
             // header's text.
             f.damage = [](std::string& b, const ChartLayout& l) { PutBigEndian32(b, TrailingEntry(l, 449), 20); };
         },
         // The last line then reads the header and every line as its own.
         {"index-in-header", "index-order", "line-unreadable", "line-pixels", "line-number", "trailing-bytes",
          "palette-missing-colour"},
         0, "", 449, 0, "index-in-header"},
        {"2000 bytes of lines zeroed",
         [](Fixture& f) {
             f.damage = [](std::string& b, const ChartLayout& l) {
                 std::fill_n(b.begin() + l.line_offsets[200] + 7, 2000, '\0');
             };
         },
         // The zeroed pixels draw black: index 0 has no colour of its own.
         {"line-pixels", "line-number", "palette-missing-colour"}, 0, "", 200, 0, "line-pixels"},
        {"index entry of line 30 zero",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout& l) { PutBigEndian32(b, TrailingEntry(l, 30), 0); }; },
         {"line-unreadable"}, 0, "", 29},
        {"bytes after the last line",
         [](Fixture& f) {
             f.damage = [](std::string& b, const ChartLayout& l) {
                 b.insert(static_cast<size_t>(l.lines_end), std::string(9, '\x7F'));
             };
         },
         {"trailing-bytes"}, 0, "", 449},
        {"line 40 numbered 42",
         [](Fixture& f) { f.damage = [](std::string& b, const ChartLayout& l) { b[static_cast<size_t>(l.line_offsets[40])] = 42; }; },
         {"line-number"}, 0, "", 40},
        {"line 50 holding 150 lines",
         [](Fixture& f) {
             f.damage = [](std::string& b, const ChartLayout& l) {
                 PutBigEndian32(b, TrailingEntry(l, 51), l.line_offsets[200]);
             };
         },
         {"line-too-long", "index-order", "line-unreadable"}, 0, "", 50, 0, "line-too-long"},
        {"type-3 region unpadded",
         [](Fixture& f) {
             f.options.index_mode = IndexMode::kRegion3;
             // This damage is an option of the writer rather than a change of bytes, so no hook is
             // needed.
             f.options.pad_region = false;
         },
         {"region3-mismatch"}},
        {"type-3 region too short for its lines",
         [](Fixture& f) {
             f.options.index_mode = IndexMode::kRegion3;
             // 5408 is the figure the writer gives for exactly this fixture. If the sample's size,
             // seed or encoding changes, ReplaceSame finds nothing and leaves the file sound, and
             // this row fails for want of its code; the number must then be brought up to date.
             f.damage = [](std::string& b, const ChartLayout&) { ReplaceSame(b, ",5408\r", ",1000\r"); };
         },
         {"region3-corrupt"}},
        {"line 60's own first byte unlike its head",
         [](Fixture& f) {
             f.options.index_mode = IndexMode::kRegion3;
             f.options.head_size = 2;
             // Flipping one bit changes the byte whatever it held; a 60, for instance, becomes 61.
             // The copy in the head is left alone, so the two disagree.
             f.damage = [](std::string& b, const ChartLayout& l) { b[static_cast<size_t>(l.line_offsets[60])] ^= 0x01; };
         },
         {"region3-mismatch"}, 0, "", 60},
        // Palettes.
        {"NGT without index 1",
         [](Fixture& f) {
             auto& n = f.sample.description.palettes["NGT"];
             // remove_if only moves the kept entries forward; erase then drops the tail. The other
             // palettes still name index 1, so the night one alone lacks it.
             n.erase(std::remove_if(n.begin(), n.end(), [](const PaletteEntry& e) { return e.index == 1; }), n.end());
         },
         {"palette-missing-colour"}},
        {"index 40 named, never used",
         [](Fixture& f) {
             // Index 40 goes into all four palettes alike. In only some of them it could also
             // count as a colour missing from the others.
             for (const char* tag : {"RGB", "DAY", "DSK", "NGT"}) f.sample.description.palettes[tag].push_back({40, 1, 2, 3});
         },
         {"palette-unused"}},
        {"night in white",
         [](Fixture& f) {
             for (PaletteEntry& e : f.sample.description.palettes["NGT"]) e.r = e.g = e.b = 255;
         },
         {"palette-night-bright"}},
        {"no NGT", [](Fixture& f) { f.sample.description.palettes.erase("NGT"); }, {"palette-scheme-missing"}},
    };
    return damages;
}

// Notes are allowed here; only errors and warnings must be absent. The small fixture and the
// larger sample chart on disk are both held to this.
TEST(ChartCheck, SoundChartsGiveNoErrorAndNoWarning) {
    const ChartCheck clean = CheckBytes(Build(CleanFixture()));
    EXPECT_EQ(clean.Count(Severity::kError), 0) << Describe(clean);
    EXPECT_EQ(clean.Count(Severity::kWarning), 0) << Describe(clean);
    EXPECT_EQ(clean.lines_decoded, 450);
    // A negative factor means not measured, so this bound shows that the fit was really made
    // before the next one judges its size.
    EXPECT_GE(clean.error_factor, 0);
    EXPECT_LT(clean.error_factor, 0.001);

    const ChartCheck sample = CheckChart(wxString::FromUTF8(ORVIK_SAMPLE_CHART), "sample.CAP");
    EXPECT_EQ(sample.Count(Severity::kError), 0) << Describe(sample);
    EXPECT_EQ(sample.Count(Severity::kWarning), 0) << Describe(sample);
    EXPECT_EQ(sample.lines_decoded, 1200);
}

TEST(ChartCheck, EachDamageGivesItsCodesAndNothingElse) {
    // The codes subtracted from each row's result. A damage that merely repeats one of these would
    // not show up in `added`, so a row cannot list them.
    const std::set<std::string> sound = Codes(CheckBytes(Build(CleanFixture())));
    for (const Damage& d : Damages()) {
        // Fresh for each row, since apply changes the fixture for good.
        Fixture f = CleanFixture();
        d.apply(f);
        const ChartCheck c = CheckBytes(Build(f));
        std::set<std::string> added;
        for (const std::string& code : Codes(c))
            if (!sound.count(code)) added.insert(code);
        // Compared as equal sets, so both a code that fails to appear and one nobody listed make
        // the row fail.
        EXPECT_EQ(added, d.codes) << d.name << "\n" << Describe(c);
        // Codes the sound chart gives too (its notes) must still be of
        // their catalogue severity; the damage's own codes carry theirs.
        for (const Finding& finding : c.findings) {
            // Must be an assertion that stops the test, because the next line reads through the
            // same pointer.
            ASSERT_NE(FindCheckCode(finding.code), nullptr) << finding.code;
            EXPECT_EQ(finding.severity, FindCheckCode(finding.code)->severity) << d.name << " " << finding.code;
            EXPECT_FALSE(finding.message.empty()) << d.name << " " << finding.code;
        }
        // The set is sorted, so the first code is the first by alphabet and not the first written
        // in the row. For the REF moved by sixty pixels that is error-factor, though ref-residual
        // is written first.
        const std::string where = d.where_code.empty() ? *d.codes.begin() : d.where_code;
        const auto found =
            std::find_if(c.findings.begin(), c.findings.end(), [&](const Finding& x) { return x.code == where; });
        // The missing code has already failed the set comparison, and there is no finding to look
        // into.
        if (found == c.findings.end()) continue;  // reported above
        if (d.header_line) EXPECT_EQ(found->header_line, d.header_line) << d.name << " " << found->code;
        if (!d.header_text.empty()) EXPECT_EQ(found->header_text, d.header_text) << d.name << " " << found->code;
        if (d.raster_line >= 0) EXPECT_EQ(found->raster_line, d.raster_line) << d.name << " " << found->code;
        if (d.reference_point) EXPECT_EQ(found->reference_point, d.reference_point) << d.name << " " << found->code;
    }
}

TEST(ChartCheck, EveryCodeOfTheCatalogueHasADamageThatShowsIt) {
    std::set<std::string> shown;
    // Takes the codes the rows promise, not codes seen in a run. The test above ties those
    // promises to real findings, so the two tests only prove coverage together.
    for (const Damage& d : Damages()) shown.insert(d.codes.begin(), d.codes.end());
    // Notes the sound chart itself gives.
    for (const Finding& f : CheckBytes(Build(CleanFixture())).findings) shown.insert(f.code);
    std::set<std::string> missing;
    // Walks the whole catalogue, so a code added there without a row in the table fails this test.
    for (const CheckCode& c : CheckCodes())
        if (!shown.count(c.code)) missing.insert(c.code);
    // A file that cannot be opened and a raster beyond the size limit are
    // shown in the run's tests.
    EXPECT_EQ(missing, (std::set<std::string>{"file-unreadable", "size-limit"}));
}

}  // namespace
