// Every JSON and GeoJSON text the programs write: the value is built as a
// tree of nlohmann's JSON library (members in the order they are added) and
// written by WriteJson, which takes strings and their escapes from the
// library and writes each number by one rule (JsonNumber).
#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The text of a number: the shortest that reads back as the value, of the
// float when the value is exactly one (the chart's single-precision numbers:
// 58.87463, not 58.874629974365234), else of the double; integers without a
// fraction ("50000"); null for what is not finite. std::to_chars, so the
// locale plays no part.
std::string JsonNumber(double value);

// A number for the tree: null when it is not finite.
Json JsonValue(double value);

struct JsonLayout {
    // The members of the outermost object one a line, indented by two
    // blanks; else everything on one line.
    bool lines = false;
    // Everything without blanks.
    bool compact = false;
    // Members whose values are written without blanks (a GeoJSON geometry
    // can hold thousands of points).
    std::set<std::string> compact_members;
};

// A text that came from a chart or the file system: itself when it is UTF-8
// (JSON escapes its control characters), else its printed form with \xNN.
Json JsonText(const std::string& bytes);

// A file name in a JSON object: j[key] is the name itself when it is UTF-8
// (JSON escapes what must be escaped), else its printed form with \xNN;
// then j[key + "_bytes"] holds the exact bytes in base64, so that a script
// can give the same file back (orvik --file-base64).
void SetJsonName(Json& j, const std::string& key, const std::string& bytes);

// The value as text, without a line end. Between items ", ", between a
// key and its value ": ", except inside compact members.
std::string WriteJson(const Json& value, const JsonLayout& layout = {});
