/*
 * Reads angles and positions typed by people and writes them back as degrees and minutes.
 * ParsePosition only proposes places to cut the text; ParseAngle judges each half, so a wrong cut
 * simply fails and the next is tried. ParseAngle strips the hemisphere letter and sign first, then
 * walks the rest with one index that ReadNumber and SkipSeparators move forward. The text counts
 * as an angle only if that index reaches its end.
 */
#include "toolkit/position_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const std::string kDegreeSign = "\xC2\xB0";  // UTF-8 "°"
const std::string kPrime = "\xE2\x80\xB2";    // UTF-8 "′"
const std::string kDoublePrime = "\xE2\x80\xB3";

// The unsigned char cast is needed: toupper and isspace are undefined for negative values, and the
// bytes of a UTF-8 degree sign can be negative as plain char.
bool IsHemisphere(char c, Axis axis) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return axis == Axis::kLatitude ? (c == 'N' || c == 'S') : (c == 'E' || c == 'W');
}

// Reads an unsigned decimal number at text[*at]; no exponent, no sign.
bool ReadNumber(const std::string& text, size_t* at, double* out) {
    const size_t start = *at;
    size_t i = start;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        i++;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        i++;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            i++;
            digits = true;
        }
    }
    // Digits on either side of the point will do: "5." and ".5" are read, "." is not. On failure
    // neither *at nor *out has changed.
    if (!digits) return false;
    *out = std::strtod(text.substr(start, i - start).c_str(), nullptr);
    *at = i;
    return true;
}

// Skips blanks and, when given, one of the unit marks.
void SkipSeparators(const std::string& text, size_t* at, const std::vector<std::string>& marks) {
    while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) (*at)++;
    for (const std::string& m : marks) {
        // At most one mark is taken. *at may equal text.size(), where compare finds no match, but
        // must not pass it or compare throws.
        if (text.compare(*at, m.size(), m) == 0) {
            *at += m.size();
            break;
        }
    }
    while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) (*at)++;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
    return s.substr(a, b - a);
}

}  // namespace

// Example: "50°00.3'N" loses its N, gives 50, then 0.3 / 60, so 50.005. "1 02.0 W" gives -(1 + 2 /
// 60), about -1.0333.
bool ParseAngle(const std::string& input, Axis axis, double* degrees) {
    std::string text = Trim(input);
    if (text.empty()) return false;
    char hemisphere = 0;
    if (IsHemisphere(text.front(), axis)) {
        hemisphere = text.front();
        text = Trim(text.substr(1));
    } else if (IsHemisphere(text.back(), axis)) {
        hemisphere = text.back();
        text = Trim(text.substr(0, text.size() - 1));
    }
    size_t at = 0;
    // The sign is kept apart from the value and applied at the end, so that it covers the minutes
    // too: "-0 30" gives -0.5, though its degrees are zero.
    double sign = 1;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (hemisphere) return false;  // "S-33" says the sign twice
        sign = text[0] == '-' ? -1 : 1;
        at = 1;
    }
    double value = 0;
    if (!ReadNumber(text, &at, &value)) return false;
    SkipSeparators(text, &at, {kDegreeSign, "d", "D"});
    const double parts_limit = 60;
    double scale = 1;
    double last = value;  // the component read last
    // Two rounds at most, minutes then seconds. A third number stays unread and is refused by the
    // end check below.
    for (int part = 0; part < 2 && at < text.size(); part++) {
        double sub = 0;
        // Minutes follow whole degrees, seconds whole minutes.
        if (last != std::floor(last)) return false;
        if (!ReadNumber(text, &at, &sub) || sub >= parts_limit) return false;
        last = sub;
        scale *= 60;
        value += sub / scale;
        if (part == 0) SkipSeparators(text, &at, {"'", kPrime, "m"});
        else SkipSeparators(text, &at, {"\"", kDoublePrime, "''", "s"});
    }
    // Leftover text means it was no angle, for instance a letter of the other axis; ParsePosition
    // relies on this to reject wrong cuts.
    if (at != text.size()) return false;
    if (hemisphere) {
        const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(hemisphere)));
        if (h == 'S' || h == 'W') sign = -1;
    }
    *degrees = sign * value;
    // A very long row of digits overflows to infinity in strtod and is refused here.
    return std::isfinite(*degrees);
}

bool ParsePosition(const std::string& input, double* lat, double* lon) {
    const std::string text = Trim(input);
    std::vector<std::pair<std::string, std::string>> splits;
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        // With a comma this is the only cut tried, so both sides must read as they stand.
        splits.emplace_back(text.substr(0, comma), text.substr(comma + 1));
    } else {
        // After a latitude's hemisphere letter, or before a longitude's.
        for (size_t i = 0; i < text.size(); i++) {
            // Every matching letter gives a candidate. In "N50 00.3 W1 02" the N leaves a latitude
            // of "N" alone, which fails; the cut before W then gives 50.005 and about -1.0333.
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
            if (c == 'N' || c == 'S') splits.emplace_back(text.substr(0, i + 1), text.substr(i + 1));
            if (c == 'E' || c == 'W') splits.emplace_back(text.substr(0, i), text.substr(i));
        }
        // Two decimal numbers with blanks between them.
        const size_t blank = text.find_first_of(" \t");
        if (blank != std::string::npos) splits.emplace_back(text.substr(0, blank), text.substr(blank + 1));
    }
    for (const auto& s : splits) {
        // Local results keep *lat and *lon untouched unless both halves read.
        double a = 0, b = 0;
        if (ParseAngle(s.first, Axis::kLatitude, &a) && ParseAngle(s.second, Axis::kLongitude, &b)) {
            *lat = a;
            *lon = b;
            return true;
        }
    }
    return false;
}

std::string FormatDegreesMinutes(double degrees, Axis axis) {
    // Must come before the cast to long, which is undefined for infinity and NaN.
    if (!std::isfinite(degrees)) return "-";
    const char hemisphere = axis == Axis::kLatitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    const double a = std::fabs(degrees);
    long whole = static_cast<long>(a);
    double minutes = (a - static_cast<double>(whole)) * 60;
    // What rounds to 60.000 is the next whole degree.
    if (minutes >= 59.9995) {
        // Example: 49.999995 has 59.9997 minutes, which would print as 60.000; it becomes 50°
        // 00.000'.
        whole++;
        minutes = 0;
    }
    char buffer[64];
    // Width 6 pads the minutes to two whole digits: 50.005 prints as 50° 00.300' N.
    std::snprintf(buffer, sizeof buffer, "%ld%s %06.3f' %c", whole, kDegreeSign.c_str(), minutes, hemisphere);
    return buffer;
}
