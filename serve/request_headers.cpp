/*
 * Checks header text by scanning it, without keeping any state. Both entity tag functions split
 * the list with ForEachElement and reduce each element with OpaqueTag. ValidIfNoneMatch refuses
 * the value at the first malformed element, while IfNoneMatchNames passes over such elements and
 * looks for a match. The Host check stands on its own.
 */
#include "serve/request_headers.h"

#include <cctype>

namespace orvik_serve {

namespace {

// An entity tag's characters (RFC 9110 etagc): visible ASCII but the
// double quote.
bool TagCharacter(unsigned char c) { return c == 0x21 || (c >= 0x23 && c <= 0x7e); }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
    return s.substr(a, b - a);
}

// The opaque tag of one list element ("\"abc\"" or "W/\"abc\""), false when
// it is not one.
bool OpaqueTag(const std::string& element, std::string* tag) {
    std::string e = element;
    // Dropping the weak prefix makes the comparison weak: W/"abc" and "abc" both give "abc", with
    // the quotes kept.
    if (e.size() >= 2 && e[0] == 'W' && e[1] == '/') e = e.substr(2);
    // The length test keeps a lone quote from counting as both the opening and the closing one. An
    // empty tag, two quotes with nothing between, passes.
    if (e.size() < 2 || e.front() != '"' || e.back() != '"') return false;
    for (size_t i = 1; i + 1 < e.size(); i++)
        if (!TagCharacter(static_cast<unsigned char>(e[i]))) return false;
    *tag = e;
    return true;
}

// Hands over each trimmed element that is not blank, and stops with false as soon as the callback
// returns false.
template <typename Each>
bool ForEachElement(const std::string& value, Each each) {
    size_t start = 0;
    // Start may equal the size after a trailing comma: the piece is then empty and skipped, and
    // start moves past the end.
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        const std::string element = Trim(value.substr(start, comma - start));
        if (!element.empty() && !each(element)) return false;
        start = comma + 1;
    }
    return true;
}

}  // namespace

bool ValidIfNoneMatch(const std::string& value) {
    if (value.size() > kMaxHeaderValueBytes) return false;
    if (Trim(value) == "*") return true;
    // Tells a list with elements from one of commas and blanks only, so "," is refused although no
    // element failed.
    bool any = value.empty();
    const bool ok = ForEachElement(value, [&](const std::string& element) {
        std::string tag;
        any = true;
        return OpaqueTag(element, &tag);
    });
    return ok && any;
}

bool IfNoneMatchNames(const std::string& value, const std::string& etag) {
    if (value.empty()) return false;
    if (Trim(value) == "*") return true;
    bool found = false;
    ForEachElement(value, [&](const std::string& element) {
        std::string tag;
        // The tag still has its quotes here, so etag must be passed quoted and without W/ to
        // match.
        if (OpaqueTag(element, &tag) && tag == etag) found = true;
        return true;
    });
    return found;
}

bool ValidHost(const std::string& value) {
    if (value.empty() || value.size() > 255) return false;
    size_t i = 0;
    if (value[0] == '[') {
        const size_t close = value.find(']');
        // At least two characters must stand between the brackets: in "[::]" the closing one is at
        // index 3.
        if (close == std::string::npos || close < 3) return false;
        for (size_t k = 1; k < close; k++) {
            const unsigned char c = static_cast<unsigned char>(value[k]);
            if (!std::isxdigit(c) && c != ':' && c != '.') return false;
        }
        i = close + 1;
    } else {
        while (i < value.size() && value[i] != ':') {
            const unsigned char c = static_cast<unsigned char>(value[i]);
            if (!std::isalnum(c) && c != '-' && c != '.') return false;
            i++;
        }
        // A value such as ":80" has a port but no name.
        if (i == 0) return false;
    }
    if (i == value.size()) return true;
    // One to five digits must follow the colon: in "host:8080" i is 4 and the size 9, which leaves
    // 4 digits.
    if (value[i] != ':' || i + 1 == value.size() || value.size() - i - 1 > 5) return false;
    for (size_t k = i + 1; k < value.size(); k++)
        if (!std::isdigit(static_cast<unsigned char>(value[k]))) return false;
    return true;
}

}  // namespace orvik_serve
