/*
 * Writes a JSON tree as text by walking it recursively: Write chooses by type, WriteObject handles
 * members and calls Write again for their values, and both append to one string. Depth and the
 * compact flag travel down with the calls, so a member can be compact while its neighbours keep
 * their blanks. Strings go through WriteString and floating-point numbers through JsonNumber;
 * integers, booleans and null are left to the library.
 */
#include "toolkit/json_output.h"

#include "toolkit/file_names.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

void Write(const Json& v, bool compact, const JsonLayout& layout, int depth, std::string& out);

void WriteString(const std::string& s, std::string& out) {
    // Printable ASCII without a quote or a backslash is written as it is,
    // as the library writes it, without a copy into a value of its own.
    const bool plain = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return;
    }
    // The library's own escapes; bytes that are not UTF-8 (none should come
    // here: file names are made printable first) become U+FFFD rather than
    // an exception.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void WriteObject(const Json& v, bool compact, const JsonLayout& layout, int depth, std::string& out) {
    // Depth counts arrays too, so an object inside an outermost array is at depth 1 and stays on
    // one line.
    const bool lines = layout.lines && depth == 0;
    if (v.empty()) {
        out += "{}";
        return;
    }
    out += lines ? "{\n" : "{";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += lines ? ",\n" : (compact ? "," : ", ");
        first = false;
        if (lines) out += "  ";
        WriteString(it.key(), out);
        out += compact ? ":" : ": ";
        // Compactness is inherited: once a listed key is met, at whatever depth, everything below
        // it is written without blanks.
        Write(it.value(), compact || layout.compact_members.count(it.key()) != 0, layout, depth + 1, out);
    }
    out += lines ? "\n}" : "}";
}

void Write(const Json& v, bool compact, const JsonLayout& layout, int depth, std::string& out) {
    switch (v.type()) {
        case Json::value_t::object: WriteObject(v, compact, layout, depth, out); return;
        case Json::value_t::array: {
            out += "[";
            bool first = true;
            for (const Json& item : v) {
                if (!first) out += compact ? "," : ", ";
                first = false;
                Write(item, compact, layout, depth + 1, out);
            }
            out += "]";
            return;
        }
        case Json::value_t::string: WriteString(v.get_ref<const std::string&>(), out); return;
        // Numbers stored as integers do not come here, so large ones keep their digits instead of
        // passing through a double.
        case Json::value_t::number_float: out += JsonNumber(v.get<double>()); return;
        default: out += v.dump(); return;  // integers, booleans, null
    }
}

}  // namespace

std::string JsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
    // to_chars cannot run out of room.
    char buffer[40];
    const float as_float = static_cast<float>(value);
    // 0.5 survives the trip through float and is written from the float; 0.1 does not, and is
    // written from the double, also as "0.1". Without a format to_chars takes the shorter
    // notation, so 100000 becomes "1e+05", which is valid JSON.
    const auto r = static_cast<double>(as_float) == value
                       ? std::to_chars(buffer, buffer + sizeof buffer, as_float)
                       : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

Json JsonValue(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::string WriteJson(const Json& value, const JsonLayout& layout) {
    std::string out;
    Write(value, layout.compact, layout, 0, out);
    return out;
}

// The bytes must be tested first: the library's strings have to be UTF-8, and WriteString would
// turn other bytes into U+FFFD.
Json JsonText(const std::string& bytes) { return IsUtf8(bytes) ? Json(bytes) : Json(PrintableName(bytes)); }

void SetJsonName(Json& j, const std::string& key, const std::string& bytes) {
    j[key] = JsonText(bytes);
    j[key + "_bytes"] = Base64Encode(bytes);
}
