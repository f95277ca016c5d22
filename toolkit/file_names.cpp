/*
 * Carries file names between raw bytes and wxString through one shared converter, and makes byte
 * strings printable. Utf8Length alone decides what counts as a character: PrintableName and IsUtf8
 * walk the bytes by its result, and CodePoint relies on its having accepted the bytes.
 */
#include "toolkit/file_names.h"

#include <fmt/format.h>
#include <wx/base64.h>
#include <wx/strconv.h>

namespace {

// A function-local static is built on first use and lasts until the program exits, which matters
// because wxConvFileName keeps a pointer to it.
wxMBConvUTF8& LosslessConverter() {
    static wxMBConvUTF8 converter(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return converter;
}

// The length of the UTF-8 character at s[i], or 0 when the bytes there are
// not one (overlong forms, surrogates and values beyond U+10FFFF included).
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // The narrowed second-byte ranges do the strict checks: E0 80 80 would be an overlong form and
    // ED A0 80 the surrogate D800, so both give 0. C0, C1 and stray continuation bytes match no
    // branch.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, low = 0xA0;
    else if (c == 0xED) n = 3, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, high = 0x8F;
    else return 0;
    // Must come before the reads below: a character cut off by the end of the string gives 0.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < low || b(i + 1) > high) return 0;
    for (size_t k = 2; k < n; k++)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

void UseLosslessFileNames() { wxConvFileName = &LosslessConverter(); }

// Reads up to the first zero byte, as c_str() carries no length.
wxString PathFromBytes(const std::string& bytes) { return wxString(bytes.c_str(), LosslessConverter()); }

std::string PathToBytes(const wxString& path) {
    const wxCharBuffer bytes = LosslessConverter().cWX2MB(path.wc_str());
    // A failed conversion leaves a null buffer, which comes back as an empty string.
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

namespace {

// The code point of the UTF-8 character of n bytes at s[i].
unsigned CodePoint(const std::string& s, size_t i, size_t n) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (n == 1) return b(0);
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    unsigned cp = b(0) & (0x7F >> n);
    for (size_t k = 1; k < n; k++) cp = cp << 6 | (b(k) & 0x3F);
    return cp;
}

// Characters that a terminal acts on or that change how the text around
// them reads without being seen.
bool IsHiddenCharacter(unsigned cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

std::string PrintableName(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8Length(bytes, i);
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7F || c == '\\'))) {
            if (c == '\\') out += "\\\\";
            else if (c == '\t') out += "\\t";
            else if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else out += fmt::format("\\x{:02X}", c);
            // Only one byte is passed over, so reading resumes right after a bad one: E9 41 comes
            // out as \xE9 followed by A.
            i++;
            continue;
        }
        const unsigned cp = CodePoint(bytes, i, n);
        if (IsHiddenCharacter(cp)) out += fmt::format("\\u{:04X}", cp);
        else out.append(bytes, i, n);
        i += n;
    }
    return out;
}

bool IsUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8Length(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Base64Encode(const std::string& bytes) { return std::string(wxBase64Encode(bytes.data(), bytes.size()).utf8_str()); }

bool Base64Decode(const std::string& text, std::string* bytes) {
    size_t error_at = 0;
    const wxMemoryBuffer decoded = wxBase64Decode(text.data(), text.size(), wxBase64DecodeMode_Strict, &error_at);
    // Empty output from non-empty text counts as failure and leaves *bytes untouched; empty text
    // succeeds with empty bytes.
    if (decoded.GetDataLen() == 0 && !text.empty()) return false;
    bytes->assign(static_cast<const char*>(decoded.GetData()), decoded.GetDataLen());
    return true;
}

std::string PrintableName(const wxString& path) { return PrintableName(PathToBytes(path)); }
