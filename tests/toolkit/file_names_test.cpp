// File names in any encoding: the bytes survive the way to the plug-in and
// back; names and header texts print readable, on one line, with nothing a
// terminal acts on, and the printed form reads back to the very bytes.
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
        {"back\\slash\\xF8", "back\\\\slash\\\\xF8"},            // a real backslash is doubled
        {"two\nlines\t\r", "two\\nlines\\t\\r"},              // one line
        {"\x1b]0;pwned\x07\x1b[2J", "\\x1B]0;pwned\\x07\\x1B[2J"},  // no escape reaches a terminal
        {"nul\x7f", "nul\\x7F"},
        {"c1\xC2\x9B" "2J", "c1\\u009B2J"},                      // a C1 control (CSI) as UTF-8
        {"evil\xE2\x80\xAEgpj.CAP", "evil\\u202Egpj.CAP"},     // a right-to-left override
        {"zero\xE2\x80\x8Bwidth", "zero\\u200Bwidth"},
        {"\xEF\xBB\xBF" "bom", "\\uFEFFbom"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},  // letters and signs stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrintableName(std::string(c.bytes)), c.printed);
        EXPECT_EQ(PrintableName(PathFromBytes(c.bytes)), c.printed);
    }
}

// The printed form is unambiguous: reading \\, \t, \n, \r, \xNN and \uNNNN
// back gives the bytes.
std::string ReadBack(const std::string& printed) {
    std::string out;
    for (size_t i = 0; i < printed.size(); i++) {
        if (printed[i] != '\\') {
            out += printed[i];
            continue;
        }
        const char c = printed[++i];
        if (c == '\\') out += '\\';
        else if (c == 't') out += '\t';
        else if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 'x') {
            out += static_cast<char>(std::stoi(printed.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (c == 'u') {
            const unsigned cp = static_cast<unsigned>(std::stoi(printed.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (cp < 0x800) {
                out += static_cast<char>(0xC0 | cp >> 6);
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | cp >> 12);
                out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
    }
    return out;
}

TEST(FileNames, PrintedFormReadsBackAndHoldsNoControlByte) {
    for (const char* name : {"a\\b\xF8\nc.CAP", "\x1b]0;x\x07", "\\x41 is not A", "\xE2\x80\xAE" "cod.exe", "tab\tend\\",
                             "\xC2\x85next line", "K\xF8" "benhavn\\\xF8.CAP"}) {
        const std::string printed = PrintableName(std::string(name));
        EXPECT_EQ(ReadBack(printed), name) << printed;
        for (unsigned char c : printed) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << printed;
        EXPECT_TRUE(IsUtf8(printed)) << printed;
    }
}

TEST(FileNames, Base64BothWaysAndUtf8) {
    for (const std::string& bytes : {std::string("a"), std::string("K\xF8" "benhavn.CAP"), std::string("two\nlines"),
                                    std::string("\x00\xFF\x10", 3)}) {
        std::string back;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), &back));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(Base64Encode("K\xF8"), "S/g=");
    std::string out;
    EXPECT_FALSE(Base64Decode("not base64!", &out));
    EXPECT_TRUE(IsUtf8("K\xC3\xB8" "benhavn"));
    EXPECT_FALSE(IsUtf8("K\xF8" "benhavn"));
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
}

}  // namespace
