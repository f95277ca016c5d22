#include "chart/number_scan.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol-like integer with saturation to the int range.
bool ScanInt(const char* text, int* out, const char** end) {
    const char* p = text;
    while (IsBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    *out = static_cast<int>(value);
    if (end) *end = p;
    return true;
}

}  // namespace

bool ScanFloat(const char* text, float* out, const char** end) {
    char* stop = nullptr;
    float value = strtof_l(text, &stop, CLocale());
    if (stop == text) return false;
    *out = value;
    if (end) *end = stop;
    return true;
}

int ScanPositional(const char* text, const char* pattern, int* ints, float* floats) {
    const char* p = text;
    int converted = 0;
    int next_int = 0;
    int next_float = 0;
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
        converted++;
    }
    return converted;
}

int LeadingInt(const char* text) {
    int value = 0;
    return ScanInt(text, &value, nullptr) ? value : 0;
}

// Decimal digits, sign, point and exponent only: strtod alone would also take
// hexadecimal numbers, "inf" and "nan".
static bool IsDecimalText(const char* text) {
    for (const char* p = text; *p; p++) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || IsBlank(c)))
            return false;
    }
    return true;
}

bool ParseWholeDouble(const char* text, double* out) {
    if (!*text || !IsDecimalText(text)) return false;
    char* stop = nullptr;
    double value = strtod_l(text, &stop, CLocale());
    if (stop == text || *stop != '\0') return false;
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
