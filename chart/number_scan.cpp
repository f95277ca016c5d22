#include "chart/number_scan.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

// A blank as isspace() has it in the "C" locale: the space and \t to \r.
inline bool IsBlank(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

inline bool IsHexDigit(char c) {
    return IsDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') <= 'f' - 'a';
}

// "0x" and a hexadecimal digit after the sign: strtof and strtod would read
// a hexadecimal number, which no header means. "0x" alone is the number 0
// followed by an "x", as %d and %f read it.
bool IsHexPrefix(const char* p) { return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2]); }

// A decimal number starts here: blanks, a sign, then a digit or a point and
// a digit. This leaves out what strtof also takes: "nan", "inf",
// "infinity" and hexadecimal numbers.
bool StartsDecimalNumber(const char* p) {
    while (IsBlank(*p)) p++;
    if (*p == '+' || *p == '-') p++;
    if (IsHexPrefix(p)) return false;
    return IsDigit(*p) || (*p == '.' && IsDigit(p[1]));
}

// strtol-like integer with saturation to the int range.
inline bool ScanInt(const char* text, int* out, const char** end) {
    const char* p = text;
    while (IsBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (!IsDigit(*p) || IsHexPrefix(p)) return false;
    long long value = 0;
    for (; IsDigit(*p); p++) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    *out = static_cast<int>(value);
    if (end) *end = p;
    return true;
}

// strtof_l over text, which starts a decimal number: from_chars rounds a
// number as strtof does (both to the nearest) and is several times faster;
// strtof keeps the cases from_chars leaves, a number beyond the range among
// them. from_chars takes neither blanks nor a "+" before the number.
float ReadFloat(const char* text, char** stop) {
    const char* p = text;
    while (IsBlank(*p)) p++;
    if (*p == '+') p++;
    float value = 0;
    const std::from_chars_result read = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (read.ec == std::errc()) {
        *stop = const_cast<char*>(read.ptr);
        return value;
    }
    return strtof_l(text, stop, CLocale());
}

}  // namespace

bool ScanFloat(const char* text, float* out, const char** end) {
    if (!StartsDecimalNumber(text)) return false;
    char* stop = nullptr;
    float value = ReadFloat(text, &stop);
    // A number beyond the single-precision range would be an infinity.
    if (stop == text || !std::isfinite(value)) return false;
    *out = value;
    if (end) *end = stop;
    return true;
}

int ScanPositional(const char* text, const char* pattern, int* ints, float* floats, const char** stop) {
    const char* p = text;
    int converted = 0;
    int next_int = 0;
    int next_float = 0;
    const char* last_end = text;
    for (const char* kind = pattern; *kind; kind++) {
        if (kind != pattern) {
            if (*p != ',') break;
            p++;
        }
        const char* end = nullptr;
        if (*kind == 'd') {
            int value = 0;
            if (!ScanInt(p, &value, &end)) break;
            ints[next_int++] = value;
        } else {
            float value = 0;
            if (!ScanFloat(p, &value, &end)) break;
            floats[next_float++] = value;
        }
        p = end;
        last_end = end;
        converted++;
    }
    if (stop) *stop = last_end;
    return converted;
}

int LeadingInt(const char* text) {
    int value = 0;
    return ScanInt(text, &value, nullptr) ? value : 0;
}

int LeadingDoubleFields(const char* text, double* out, int count) {
    const char* p = text;
    for (int i = 0; i < count; i++) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) q++;
        if (q < end && *q == '+') q++;
        double value = 0;
        const std::from_chars_result read = std::from_chars(q, end, value, std::chars_format::fixed);
        if (read.ec != std::errc() || !std::isfinite(value)) return i;
        out[i] = value;
        if (*end != ',') return i + 1;
        p = end + 1;
    }
    return count;
}

bool ParseWholeDouble(const char* text, double* out) {
    if (!StartsDecimalNumber(text)) return false;
    char* stop = nullptr;
    double value = strtod_l(text, &stop, CLocale());
    if (stop == text || *stop != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

bool ParseWholeInt(const char* text, long* out) {
    if (!*text) return false;
    char* stop = nullptr;
    errno = 0;
    long value = strtol(text, &stop, 10);
    if (stop == text || *stop != '\0' || errno == ERANGE) return false;
    *out = value;
    return true;
}
