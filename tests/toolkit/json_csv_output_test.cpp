// JSON and CSV as the commands write them: one rule for numbers, the
// layouts scripts see, the library's escapes, one quoting of CSV fields.
#include <gtest/gtest.h>

#include "toolkit/csv_output.h"
#include "toolkit/json_output.h"

namespace {

// Builds values in memory and compares the exact text that WriteJson, CsvTable and CsvField
// produce, since scripts read it byte by byte. JsonValue and SetJsonName prepare what JSON cannot
// hold directly, infinite numbers and file names that are not plain text, before WriteJson lays
// the document out. On the CSV side a table fixes the column order once, and the fields of its
// rows follow CsvField's quoting.
TEST(JsonOutput, LayoutsKeepTheMembersInTheOrderGiven) {
    Json j;
    j["path"] = "a.CAP";
    j["scale"] = 50000;
    j["skew"] = 1.5;
    j["extent"] = {{"south", 50.0}, {"west", -1.25}};
    j["coverage"] = Json::array({Json::array({59.0, 10.5}), Json::array({58.75, 11.0})});
    // The division gives infinity, which JSON cannot express, so the member stays in place with
    // null as its value.
    j["none"] = JsonValue(1.0 / 0.0);
    j["ok"] = true;
    EXPECT_EQ(WriteJson(j), "{\"path\": \"a.CAP\", \"scale\": 50000, \"skew\": 1.5, \"extent\": {\"south\": 50, "
                            "\"west\": -1.25}, \"coverage\": [[59, 10.5], [58.75, 11]], \"none\": null, \"ok\": true}");
    JsonLayout lines;
    lines.lines = true;
    EXPECT_EQ(WriteJson(j, lines), "{\n  \"path\": \"a.CAP\",\n  \"scale\": 50000,\n  \"skew\": 1.5,\n  \"extent\": "
                                   "{\"south\": 50, \"west\": -1.25},\n  \"coverage\": [[59, 10.5], [58.75, 11]],\n  "
                                   "\"none\": null,\n  \"ok\": true\n}");
    JsonLayout geometry;
    // The named member's value loses the spaces after colons and commas, while the object around
    // it keeps them.
    geometry.compact_members = {"geometry"};
    const Json feature = {{"type", "Feature"}, {"geometry", {{"type", "Point"}, {"coordinates", {1.5, -2.0}}}}};
    EXPECT_EQ(WriteJson(feature, geometry), "{\"type\": \"Feature\", \"geometry\": {\"type\":\"Point\",\"coordinates\":[1.5,-2]}}");
    EXPECT_EQ(WriteJson(Json::object()), "{}");
}

TEST(JsonOutput, StringsAreEscapedByTheLibraryAndStayUtf8) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"Alpha \"Inner\"", "\"Alpha \\\"Inner\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {"\x1b]0;title\x07", "\"\\u001b]0;title\\u0007\""},
        {"K\xC3\xB8" "benhavn", "\"K\xC3\xB8" "benhavn\""},  // UTF-8 passes as it is
        {"K\xF8" "benhavn", "\"K\xEF\xBF\xBD" "benhavn\""},   // not UTF-8: U+FFFD, not an exception
    };
    for (const auto& c : cases) EXPECT_EQ(WriteJson(Json(c.text)), c.json) << c.text;
    // Every ASCII character, alone and amid plain text, exactly as the
    // library writes it.
    for (int b = 0; b < 0x80; b++) {
        // The count-and-character constructor matters for b = 0: it makes a string of one NUL
        // byte, where a C string would be empty.
        for (const std::string& text : {std::string(1, static_cast<char>(b)), "a " + std::string(1, static_cast<char>(b)) + " z"})
            EXPECT_EQ(WriteJson(Json(text)), Json(text).dump()) << b;
    }
}

TEST(CsvOutput, OneColumnListAndOneQuotingRule) {
    const CsvTable table({"file", "status", "reason", "name"});
    EXPECT_EQ(table.Header(), "file,status,reason,name\n");
    EXPECT_EQ(table.Row({{"file", "a.CAP"}, {"status", "ok"}, {"name", "Alpha \"Inner\""}}),
              "a.CAP,ok,,\"Alpha \"\"Inner\"\"\"\n");
    // Fields given in any order land in their columns; the rest stay empty.
    EXPECT_EQ(table.Row({{"reason", "a, b"}, {"file", "c.CAP"}}), "c.CAP,,\"a, b\",\n");
    // Four columns need three commas even with no fields, so each row keeps the width of the
    // header.
    EXPECT_EQ(table.Row({}), ",,,\n");
    for (const char* s : {"two\nlines", "cr\r", "comma,", "\"quoted\""})
        EXPECT_EQ(CsvField(s).front(), '"') << s;
    EXPECT_EQ(CsvField("plain text"), "plain text");
}

TEST(CsvOutput, FormulasStayTextAndNumbersStayNumbers) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=1+2", "'=1+2"},
        {"+SUM(A1)", "'+SUM(A1)"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"-", "'-"},
        {"-1.5", "-1.5"},        // a west longitude stays a number
        {"+2e3", "+2e3"},
        {"-33.8", "-33.8"},
        {"a=b", "a=b"},          // only the first character counts
        {"", ""},
    };
    // The apostrophe goes in front before the CSV quoting is decided: "\rcmd" becomes '\rcmd and
    // is then quoted for its carriage return. A leading sign alone does not settle it: "-1.5" is a
    // number throughout and passes, "-2+3" is not and gets the apostrophe.
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(JsonOutput, FileNamesExactWithTheirBytes) {
    Json j;
    // The name is valid UTF-8 but holds a line break, and that is enough to add the second member
    // with the raw bytes in Base64.
    SetJsonName(j, "file", "K\xC3\xB8" "benhavn\n.CAP");
    EXPECT_EQ(WriteJson(j), "{\"file\": \"K\xC3\xB8" "benhavn\\n.CAP\", \"file_bytes\": \"S8O4YmVuaGF2bgouQ0FQ\"}");
    Json k;
    SetJsonName(k, "path", "K\xF8" ".CAP");
    // The byte F8 is not UTF-8, so the readable member spells it as \xF8. JSON then doubles that
    // backslash, and the C++ literal doubles both again, hence four.
    EXPECT_EQ(WriteJson(k), "{\"path\": \"K\\\\xF8.CAP\", \"path_bytes\": \"S/guQ0FQ\"}");
}

}  // namespace
