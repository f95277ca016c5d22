#include "toolkit/file_names.h"

#include <cstdio>

#include <wx/strconv.h>

namespace {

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
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, low = 0xA0;
    else if (c == 0xED) n = 3, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, high = 0x8F;
    else return 0;
    if (i + n > s.size()) return 0;
    if (b(i + 1) < low || b(i + 1) > high) return 0;
    for (size_t k = 2; k < n; k++)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

void UseLosslessFileNames() { wxConvFileName = &LosslessConverter(); }

wxString PathFromBytes(const std::string& bytes) { return wxString(bytes.c_str(), LosslessConverter()); }

std::string PathToBytes(const wxString& path) {
    const wxCharBuffer bytes = LosslessConverter().cWX2MB(path.wc_str());
    return bytes.data() ? std::string(bytes.data()) : std::string();
}

std::string PrintableName(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8Length(bytes, i);
        if (n == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            out += escaped;
            i++;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

std::string PrintableName(const wxString& path) { return PrintableName(PathToBytes(path)); }
