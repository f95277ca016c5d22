// What one characterisation case observed, as lines of text reduced to a
// 64-bit FNV-1a digest. Numbers enter as text (doubles with 17 significant
// digits), so the digest is the same on every machine that computes the same
// values; pixels enter as a line with their size and the digest of their
// bytes, so that the text of a case says which step changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CaseDigest {
public:
    void Bytes(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++) {
            m_hash ^= p[i];
            m_hash *= 0x100000001b3ULL;
        }
    }

    // One line of results; also kept, so that a differing case can show it.
    void Line(const std::string& text) {
        Bytes(text.data(), text.size());
        Bytes("\n", 1);
        m_text += text;
        m_text += '\n';
    }

    uint64_t value() const { return m_hash; }
    const std::string& text() const { return m_text; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ULL;
    std::string m_text;
};

// A double written so that it reads back exactly.
inline std::string Num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string Hex64(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}
