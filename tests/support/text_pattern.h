// Regular expressions over the programs' output, for the tests: the C
// library's POSIX extended expressions (regcomp) over the text's bytes in
// the "C" locale, with ECMAScript's sense of "." kept (any byte but a line
// feed or a carriage return), so that patterns read as std::regex reads
// them. Not std::regex: libstdc++ 12's <regex> draws -Wmaybe-uninitialized
// from its own headers in the sanitizer builds.
#pragma once

#include <locale.h>
#include <regex.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace text_pattern {

class Pattern {
public:
    // whole: the pattern must match the whole text (its groups keep their
    // numbers).
    explicit Pattern(const std::string& pattern, bool whole = false) {
        const std::string posix = whole ? "^(" + Translate(pattern, 1) + ")$" : Translate(pattern, 0);
        m_group_shift = whole ? 1 : 0;
        const CLocale c;
        if (regcomp(&m_regex, posix.c_str(), REG_EXTENDED) != 0) throw std::invalid_argument("bad pattern: " + pattern);
    }
    ~Pattern() { regfree(&m_regex); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The first match at or after from; groups[0] the match, then each
    // group's (start, length), (npos, 0) for one that took part in none.
    bool Find(const std::string& text, size_t from, std::vector<std::pair<size_t, size_t>>* groups = nullptr) const {
        std::vector<regmatch_t> m(m_regex.re_nsub + 1);
        m[0].rm_so = static_cast<regoff_t>(from);
        m[0].rm_eo = static_cast<regoff_t>(text.size());
        const CLocale c;
        if (regexec(&m_regex, text.c_str(), m.size(), m.data(), REG_STARTEND | (from > 0 ? REG_NOTBOL : 0)) != 0)
            return false;
        if (groups) {
            groups->clear();
            for (size_t i = 0; i < m.size(); i++) {
                if (i > 0 && i <= m_group_shift) continue;
                if (m[i].rm_so < 0)
                    groups->emplace_back(std::string::npos, 0);
                else
                    groups->emplace_back(static_cast<size_t>(m[i].rm_so), static_cast<size_t>(m[i].rm_eo - m[i].rm_so));
            }
        }
        return true;
    }

private:
    // Regular expressions read bytes as characters of the "C" locale,
    // whatever the test's own locale is.
    class CLocale {
    public:
        CLocale() : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), m_previous(uselocale(m_c)) {}
        ~CLocale() {
            uselocale(m_previous);
            freelocale(m_c);
        }

    private:
        locale_t m_c;
        locale_t m_previous;
    };

    // "." outside a bracket expression becomes "[^\n\r]"; back references
    // move by shift (the groups that whole adds before them).
    static std::string Translate(const std::string& p, int shift) {
        std::string out;
        bool bracket = false;
        for (size_t i = 0; i < p.size(); i++) {
            const char c = p[i];
            if (bracket) {
                out += c;
                if (c == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
                    const size_t end = p.find(std::string(1, p[i + 1]) + "]", i + 2);
                    if (end != std::string::npos) {
                        out += p.substr(i + 1, end + 1 - i);
                        i = end + 1;
                    }
                } else if (c == ']') {
                    bracket = false;
                }
            } else if (c == '\\' && i + 1 < p.size()) {
                const char next = p[++i];
                if (next >= '1' && next <= '9')
                    out += "\\" + std::string(1, static_cast<char>(next + shift));
                else
                    out += std::string("\\") + next;
            } else if (c == '[') {
                out += c;
                bracket = true;
                // A ']' first (after a '^') is a member, not the end.
                if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
                if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];
            } else if (c == '.') {
                out += "[^\n\r]";
            } else {
                out += c;
            }
        }
        return out;
    }

    regex_t m_regex;
    size_t m_group_shift = 0;
};

// The whole of text matches pattern.
inline bool Matches(const std::string& text, const std::string& pattern) {
    return Pattern(pattern, true).Find(text, 0);
}

// Some part of text matches pattern; groups (if given) get the match's text
// and each group's.
inline bool Contains(const std::string& text, const std::string& pattern, std::vector<std::string>* groups = nullptr) {
    std::vector<std::pair<size_t, size_t>> at;
    if (!Pattern(pattern).Find(text, 0, &at)) return false;
    if (groups) {
        groups->clear();
        for (const auto& [start, length] : at) groups->push_back(start == std::string::npos ? "" : text.substr(start, length));
    }
    return true;
}

// Every match of pattern, in order, as (start, length); matches do not
// overlap, and an empty one moves the search on by a byte.
inline std::vector<std::pair<size_t, size_t>> FindAll(const std::string& text, const std::string& pattern) {
    const Pattern p(pattern);
    std::vector<std::pair<size_t, size_t>> found, at;
    for (size_t from = 0; from <= text.size() && p.Find(text, from, &at);) {
        found.push_back(at[0]);
        from = at[0].first + (at[0].second > 0 ? at[0].second : 1);
    }
    return found;
}

// text with every match of pattern replaced by with (taken as it is).
inline std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& with) {
    std::string out;
    size_t done = 0;
    for (const auto& [start, length] : FindAll(text, pattern)) {
        out.append(text, done, start - done);
        out += with;
        done = start + length;
    }
    return out + text.substr(done);
}

}  // namespace text_pattern
