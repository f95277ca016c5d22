// Numbers of the header text: single-precision values are read exactly as
// the C library's strtof reads them in the "C" locale, number for number
// and up to the same end, and only decimal, finite numbers are taken.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "chart/number_scan.h"

namespace {

struct Reference {
    float value;
    size_t length;  // characters read
};

Reference StrtofC(const std::string& text) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* stop = nullptr;
    const float value = strtof_l(text.c_str(), &stop, c_locale);
    return {value, static_cast<size_t>(stop - text.c_str())};
}

// ScanFloat must agree with strtof bit for bit, and stop where it stops.
void ExpectAsStrtof(const std::string& text) {
    SCOPED_TRACE("\"" + text + "\"");
    const Reference expected = StrtofC(text);
    float value = -1;
    const char* end = nullptr;
    ASSERT_TRUE(ScanFloat(text.c_str(), &value, &end));
    uint32_t got_bits, expected_bits;
    std::memcpy(&got_bits, &value, 4);
    std::memcpy(&expected_bits, &expected.value, 4);
    EXPECT_EQ(got_bits, expected_bits) << value << " against " << expected.value;
    EXPECT_EQ(static_cast<size_t>(end - text.c_str()), expected.length);
}

TEST(ScanFloat, ReadsAsStrtofDoes) {
    const char* const cases[] = {
        "0", "-0", "+0", "1", "-1", "+1.5", "  7.25", "\t-3", "58.901077246318906", "10.697224239573755",
        "1.", ".5", "-.5", "1.5e3", "1.5E-3", "1e+2", "1e", "1e+", "1.5e-,", "12,34", "3.4028234e38",
        "3.4028235e38",  // rounds to the largest float
        "1e-40", "1.4e-45", "7e-46", "1e-50",  // subnormal, smallest, rounds to it, to zero
        "0.1000000000000000055511151231257827", "16777217", "16777219", "33554431.0000000001",
        "1.00000005960464477539062499", "1.000000059604644775390625", "1.00000005960464477539062501",
        "0000000000000000000000000000123.5", "123456789012345678901234567890", "5.9x", "2.5 ", "-9999999999e-5"};
    for (const char* text : cases) ExpectAsStrtof(text);
}

TEST(ScanFloat, ReadsGeneratedNumbersAsStrtofDoes) {
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 30), exponent(-50, 45), choice(0, 5);
    for (int n = 0; n < 20000; n++) {
        std::string text = choice(random) == 0 ? "-" : "";
        const int whole = length(random) % 12, fraction = length(random);
        for (int i = 0; i < whole; i++) text += static_cast<char>('0' + digit(random));
        text += '.';
        for (int i = 0; i < fraction; i++) text += static_cast<char>('0' + digit(random));
        if (whole == 0 && fraction == 0) text += '1';
        if (choice(random) < 2) text += "e" + std::to_string(exponent(random));
        if (!std::isfinite(StrtofC(text).value)) continue;
        ExpectAsStrtof(text);
        if (HasFailure()) return;
    }
}

TEST(ScanFloat, RefusesWhatIsNoFiniteDecimalNumber) {
    const char* const cases[] = {"", " ", "nan", "NAN", "inf", "-infinity", "0x1p3", "-0X10", "3.5e38", "-1e39",
                                 "1e99999", "+-1", "- 1", ".", "-.", "e5", ",1"};
    for (const char* text : cases) {
        float value = 42;
        EXPECT_FALSE(ScanFloat(text, &value, nullptr)) << "\"" << text << "\"";
        EXPECT_EQ(value, 42) << "\"" << text << "\"";
    }
}

TEST(ScanPositional, ReadsFieldsUpToTheFirstThatDoesNotScan) {
    struct Case {
        const char* text;
        const char* pattern;
        int converted;
        std::vector<int> ints;
        std::vector<float> floats;
        size_t stop;  // where the scan stopped: after the last field converted
    } const cases[] = {
        {"1,31,23,58.90004488592769,10.699913257486681", "dddff", 5, {1, 31, 23}, {58.90004488592769f, 10.699913257486681f}, 44},
        {" 2, -3,+4.5", "ddf", 3, {2, -3}, {4.5f}, 11},
        {"2 ,3", "dd", 1, {2}, {}, 1},       // the comma must follow the number directly
        {"1,x,2.5", "dff", 1, {1}, {}, 1},
        {"7,1e40", "df", 1, {7}, {}, 1},     // beyond single precision
        {"4,0.5,", "dff", 2, {4}, {0.5f}, 5},
        {"x,1", "dd", 0, {}, {}, 0},
        // "0x" without a hexadecimal digit is 0 followed by an "x"; with one,
        // no number.
        {"1,10,20,0x", "dddd", 4, {1, 10, 20, 0}, {}, 9},
        {"1,-0X", "df", 2, {1}, {-0.0f}, 4},
        {"0x,5", "fd", 1, {}, {0}, 1},
        {"1,0xg", "dd", 2, {1, 0}, {}, 3},
        {"1,0x1", "dd", 1, {1}, {}, 1},
        {"1,0xF.8p1", "df", 1, {1}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int ints[8] = {};
        float floats[8] = {};
        const char* stop = nullptr;
        EXPECT_EQ(ScanPositional(c.text, c.pattern, ints, floats, &stop), c.converted);
        EXPECT_EQ(std::vector<int>(ints, ints + c.ints.size()), c.ints);
        EXPECT_EQ(std::vector<float>(floats, floats + c.floats.size()), c.floats);
        EXPECT_EQ(static_cast<size_t>(stop - c.text), c.stop);
    }
}

}  // namespace
