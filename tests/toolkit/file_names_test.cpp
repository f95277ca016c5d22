// File names in any encoding: the bytes survive the way to the plug-in and
// back, and print as UTF-8 with \xNN for what is not UTF-8.
#include "toolkit/file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, BytesSurviveTheWayThroughWx) {
    for (const char* name : {"plain.CAP", "K\xC3\xB8" "benhavn.CAP", "K\xF8" "benhavn.CAP", "cut\xC3", "\xFF\xFE",
                             "surrogate\xED\xA0\x80", "overlong\xC0\xAF"}) {
        const wxString path = PathFromBytes(name);
        EXPECT_FALSE(path.empty()) << name;
        EXPECT_EQ(PathToBytes(path), name);
    }
}

TEST(FileNames, PrintedWithInvalidBytesEscaped) {
    struct Case {
        const char* bytes;
        const char* printed;
    };
    const Case cases[] = {
        {"plain/chart.CAP", "plain/chart.CAP"},
        {"K\xC3\xB8" "benhavn.CAP", "K\xC3\xB8" "benhavn.CAP"},  // UTF-8 stays
        {"K\xF8" "benhavn.CAP", "K\\xF8benhavn.CAP"},            // ISO-8859-1
        {"end\xC3", "end\\xC3"},                                 // a cut character
        {"\xE2\x82" "x", "\\xE2\\x82x"},
        {"\xC0\xAF", "\\xC0\\xAF"},                              // an overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                     // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},            // beyond U+10FFFF
        {"\xF0\x9F\x8C\x8A", "\xF0\x9F\x8C\x8A"},                // four bytes, valid
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintableName(std::string(c.bytes)), c.printed);
        EXPECT_EQ(PrintableName(PathFromBytes(c.bytes)), c.printed);
    }
}

}  // namespace
