/*
 * Holds the one table that ties each finding code to its severity and its meaning, and the lookup
 * into it. FindingList::Add takes the severity from here, so a check names just a code and does
 * not choose how bad it is; changing a severity here changes a chart's counts and the group a run
 * puts it in. Add aborts on a code the table lacks, so a new code needs its entry here before a
 * check uses it. The table is built on first use and then only read, so charts checked on several
 * threads can share it.
 */
#include "check/check_codes.h"

#include "check/check_text.h"

// Hands out the one table, so pointers to its entries stay valid while the program runs. The
// meanings are the English texts as written; showing one in the user's language takes a pass
// through CheckText.
const std::vector<CheckCode>& CheckCodes() {
    using S = Severity;
    // A function-local static is initialised once, even when several worker threads make the first
    // call together. Codes must be unique, as the lookup stops at the first match; ref-residual, a
    // warning, and ref-residuals, a note, differ by one letter. Limits named in the meanings are
    // text only: CheckCoverage does its own comparison for coverage-cuts-chart, content_outside *
    // 100 > total, so a new limit must be changed in both places. ChartText pads codes to 24
    // columns, the length of projection-parameter-far; a longer code would push its message out of
    // line.
    static const std::vector<CheckCode> codes = {
        {"file-unreadable", S::kError, UI_TEXT("the file cannot be opened or read")},
        // Header.
        {"header-unended", S::kError,
         UI_TEXT("the header text does not end with the byte 0x1A: it stops at the end of the file, a byte 0xFF or an empty line, and the chart does not open")},
        {"record-missing", S::kError,
         UI_TEXT("a record the chart cannot open or be drawn without: BSB/RA, 3 PLY points, 2 REF points, an RGB palette")},
        {"key-missing", S::kWarning,
         UI_TEXT("a record or key the plug-in replaces by a default: KNP, KNP/SC, KNP/PR, KNP/GD, CED/ED, BSB/NA")},
        {"record-repeated", S::kWarning, UI_TEXT("a record given more than once, and which one the plug-in uses")},
        {"record-unknown", S::kWarning,
         UI_TEXT("a record whose tag the plug-in does not know (tags are case-sensitive): it is ignored")},
        {"record-ignored", S::kNote, UI_TEXT("a record of the format that the plug-in does not read (KNQ, OST, IFM, ERR)")},
        {"size-mismatch", S::kError, UI_TEXT("the size BSB/RA gives disagrees with the raster's lines")},
        {"date-invalid", S::kWarning,
         UI_TEXT("the edition date CED/ED is not a date, or an impossible one (after today, before 1800)")},
        {"scale-mismatch", S::kWarning,
         UI_TEXT("KNP/SC disagrees by more than 20% with the scale from the reference points' resolution and BSB/DU")},
        {"dxdy-mismatch", S::kWarning,
         UI_TEXT("KNP/DX or KNP/DY disagree by more than 10% with the metres a pixel of the reference points")},
        {"projection-parameter-far", S::kWarning,
         UI_TEXT("KNP/PP lies far from the reference points: Mercator's reference latitude, Transverse Mercator's central meridian")},
        {"datum-unknown", S::kWarning,
         UI_TEXT("the datum KNP/GD is not in the datum table: the chart is shifted by its DTM record instead")},
        {"projection-unknown", S::kWarning, UI_TEXT("the projection KNP/PR is unknown: Mercator is assumed")},
        {"projection-unsupported", S::kError,
         UI_TEXT("a projection the plug-in can only draw through header polynomials, which the chart lacks")},
        {"text-encoding", S::kWarning,
         UI_TEXT("header text that is neither plain ASCII nor UTF-8, or UTF-8 that the plug-in reads as ISO-8859-1")},
        // Georeference.
        {"georef-refused", S::kError, UI_TEXT("the plug-in cannot place the chart from its reference points")},
        {"ref-residuals", S::kNote,
         UI_TEXT("how closely the chart's conversion meets the reference points, in pixels and metres, the worst named")},
        {"ref-residual", S::kWarning, UI_TEXT("a reference point the chart's conversion misses by 2 pixels or more")},
        {"ref-outside", S::kWarning, UI_TEXT("a reference point outside the raster")},
        {"ref-duplicate", S::kWarning, UI_TEXT("two reference points with the same pixel or the same position")},
        {"ref-too-few", S::kWarning,
         UI_TEXT("only two reference points: the fit is a straight line between them")},
        {"ref-collinear", S::kWarning,
         UI_TEXT("the reference points lie on one line, on the raster or in the projection's plane")},
        {"polynomial-mismatch", S::kWarning,
         UI_TEXT("the header polynomials (WPX/WPY, PWX/PWY) miss the reference points by 2 pixels or more")},
        {"error-factor", S::kError,
         UI_TEXT("the plug-in's accuracy check gives an error factor above its limit 0.02")},
        {"crosses-180", S::kNote, UI_TEXT("the chart crosses the 180° meridian")},
        {"turned", S::kNote, UI_TEXT("north is not up on the raster")},
        {"datum-shift", S::kNote, UI_TEXT("the chart is drawn with a datum shift")},
        // Coverage.
        {"coverage-self-crossing", S::kWarning, UI_TEXT("the coverage polygon crosses itself")},
        {"coverage-mixed-winding", S::kWarning,
         UI_TEXT("the coverage polygon runs clockwise in parts and counter-clockwise in others")},
        {"coverage-outside-refs", S::kWarning,
         UI_TEXT("coverage points outside the extent of the reference points")},
        {"coverage-cuts-chart", S::kWarning,
         UI_TEXT("more than a hundredth of the raster's pixels lie outside the coverage polygon in colours of the chart's content")},
        // Raster.
        {"terminator-bad", S::kError,
         UI_TEXT("the bytes after the header text are neither 1A 00 nor 1A 0D 0A 1A 00")},
        {"depth-bad", S::kError, UI_TEXT("the colour bit depth is not 1 to 7")},
        {"size-limit", S::kError, UI_TEXT("the raster is wider or taller than 1000000 pixels")},
        {"index-order", S::kError, UI_TEXT("line index entries out of order: a line ends before it starts")},
        {"index-past-end", S::kError, UI_TEXT("line index entries past the end of the file")},
        {"index-in-header", S::kError, UI_TEXT("line index entries inside the header")},
        {"line-too-long", S::kError,
         UI_TEXT("a line other than the last holds more than 4 bytes a pixel: the chart does not open")},
        {"line-unreadable", S::kError, UI_TEXT("lines that cannot be read")},
        {"line-pixels", S::kError, UI_TEXT("lines that decode to more or fewer pixels than the width")},
        {"line-number", S::kWarning, UI_TEXT("lines whose stored line number is not their own")},
        {"trailing-bytes", S::kWarning, UI_TEXT("bytes after the end of the last line")},
        {"region3-corrupt", S::kError, UI_TEXT("the type-3 region cannot hold the line index: the chart does not open")},
        {"region3-mismatch", S::kWarning,
         UI_TEXT("the type-3 region does not match its lines: its length, or head bytes unlike the lines' own first bytes")},
        // Palettes.
        {"palette-missing-colour", S::kError,
         UI_TEXT("palette indices the raster uses that a scheme's palette has no colour for")},
        {"palette-unused", S::kNote, UI_TEXT("palette entries no pixel uses")},
        {"palette-night-bright", S::kWarning, UI_TEXT("the night palette is brighter than the day palette")},
        {"palette-scheme-missing", S::kWarning,
         UI_TEXT("no DSK or NGT palette: dusk or night shows the RGB colours")},
    };
    // Returning by reference spares a copy of the table at each lookup, and FindCheckCode depends
    // on it: a pointer into a copy would be left dangling.
    return codes;
}

// Walks the table from the top and compares whole codes, case included, so Ref-Outside does not
// find ref-outside. The search is linear and runs once for each finding added. The entry belongs
// to the table, so callers must not free it.
const CheckCode* FindCheckCode(const std::string& code) {
    for (const CheckCode& c : CheckCodes())
        if (code == c.code) return &c;
    // Null is how a caller learns that the code is unknown; FindingList::Add tests for it before
    // it reads the severity.
    return nullptr;
}
