#include "toolkit/command_line.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/file_names.h"
#include "toolkit/ui_text.h"

namespace {

const OptionDefinition* Find(const std::vector<OptionDefinition>& options, const std::string& name) {
    for (const OptionDefinition& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

// Any command's declaration of the option (the kind of value an option
// takes is the same for every command that has it).
const OptionDefinition* FindAnywhere(const std::vector<CommandDefinition>& commands, const std::vector<OptionDefinition>& global,
                               const std::string& name) {
    if (const OptionDefinition* o = Find(global, name)) return o;
    for (const CommandDefinition& c : commands)
        if (const OptionDefinition* o = Find(c.options, name)) return o;
    return nullptr;
}

bool ParseZooms(const std::string& text, int* min_zoom, int* max_zoom) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    std::string both = text;
    both[dash] = ',';
    int z[2] = {0, 0};
    if (!ParseInts(both, z, 2) || z[0] < 0 || z[1] > 24 || z[0] > z[1]) return false;
    *min_zoom = z[0];
    *max_zoom = z[1];
    return true;
}

bool ParseNumbers(const std::string& text, std::vector<double>* out, int count) {
    size_t from = 0;
    for (int i = 0; i < count; i++) {
        const size_t comma = i + 1 < count ? text.find(',', from) : text.size();
        if (comma == std::string::npos) return false;
        double v = 0;
        if (!ParseNumberText(text.substr(from, comma - from), &v)) return false;
        out->push_back(v);
        from = comma + 1;
    }
    return true;
}

// The value of one option read by its kind; false when it does not read.
bool ReadValue(const OptionDefinition& definition, const std::string& text, std::vector<double>* numbers) {
    switch (definition.kind) {
        case OptionKind::kFlag:
        case OptionKind::kText:
        case OptionKind::kFileBase64: return true;
        case OptionKind::kNumber:
        case OptionKind::kPositiveNumber: {
            double v = 0;
            if (!ParseNumberText(text, &v) || (definition.kind == OptionKind::kPositiveNumber && !(v > 0))) return false;
            numbers->push_back(v);
            return true;
        }
        case OptionKind::kNumbers: return ParseNumbers(text, numbers, definition.count);
        case OptionKind::kIntegers:
        case OptionKind::kPositiveInteger: {
            const int count = definition.kind == OptionKind::kIntegers ? definition.count : 1;
            std::vector<int> v(static_cast<size_t>(count));
            if (!ParseInts(text, v.data(), count)) return false;
            if (definition.kind == OptionKind::kPositiveInteger && v[0] < 1) return false;
            numbers->assign(v.begin(), v.end());
            return true;
        }
        case OptionKind::kSize: {
            int w = 0, h = 0;
            if (!ParseSize(text, &w, &h, definition.limit)) return false;
            *numbers = {static_cast<double>(w), static_cast<double>(h)};
            return true;
        }
        case OptionKind::kScheme: {
            int scheme = 0;
            if (!ParseScheme(text, &scheme)) return false;
            numbers->push_back(scheme);
            return true;
        }
        case OptionKind::kScale: {
            std::string n = text;
            if (n.rfind("1:", 0) == 0) n = n.substr(2);
            double denominator = 0;
            if (!ParseNumberText(n, &denominator) || !(denominator > 0)) return false;
            numbers->push_back(denominator);
            return true;
        }
        case OptionKind::kZooms: {
            int lo = 0, hi = 0;
            if (!ParseZooms(text, &lo, &hi)) return false;
            *numbers = {static_cast<double>(lo), static_cast<double>(hi)};
            return true;
        }
        case OptionKind::kChoice: {
            const std::string choices = std::string(",") + definition.choices + ",";
            return !text.empty() && text.find(',') == std::string::npos && choices.find("," + text + ",") != std::string::npos;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> CommandLine::All(const std::string& name) const {
    auto it = m_options.find(name);
    return it == m_options.end() ? std::vector<std::string>() : it->second.repeats;
}

std::string CommandLine::Get(const std::string& name, const std::string& fallback) const {
    auto it = m_options.find(name);
    return it == m_options.end() ? fallback : it->second.text;
}

bool LooksLikeNumber(const std::string& word) {
    if (word.empty()) return false;
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    bool digit = false;
    for (; i < word.size(); i++) {
        const char c = word[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != ',' && c != 'e' && c != 'E' && c != '-' && c != '+') return false;
    }
    return digit;
}

bool FindLanguageOption(int argc, char** argv, std::string* lang) {
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        if (word == "--lang" && i + 1 < argc) {
            *lang = argv[i + 1];
            return true;
        }
        if (word.rfind("--lang=", 0) == 0) {
            *lang = word.substr(7);
            return true;
        }
    }
    return false;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CommandDefinition>& commands,
                                   const std::vector<OptionDefinition>& global) {
    ParsedCommandLine p;
    CommandLine& a = p.line;
    std::vector<std::string> given;  // option names in the order given
    auto mistake = [&p](const std::string& text) {
        if (p.mistake.empty()) p.mistake = text;
        p.mistake_in_words = true;
    };
    for (int i = 1; i < argc && p.mistake.empty(); i++) {
        std::string word = argv[i];
        const bool is_option = word.size() > 1 && word[0] == '-' && !LooksLikeNumber(word);
        if (!is_option) {
            if (a.command.empty()) a.command = word;
            else a.values.push_back(word);
            continue;
        }
        std::string value;
        bool inline_value = false;
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            inline_value = true;
        }
        if (word == "-h") word = "--help";
        const OptionDefinition* definition = FindAnywhere(commands, global, word);
        if (!definition) {
            mistake(UiUtf8("unknown option") + " " + word);
            break;
        }
        if (definition->kind != OptionKind::kFlag) {
            if (!inline_value) {
                if (i + 1 >= argc) {
                    mistake(word + " " + UiUtf8("needs a value"));
                    break;
                }
                value = argv[++i];
            }
        } else if (inline_value) {
            mistake(word + " " + UiUtf8("takes no value"));
            break;
        }
        if (definition->kind == OptionKind::kFileBase64) {
            // The exact bytes of a name that a JSON line gave as
            // "file_bytes", in the place of the word itself.
            std::string name;
            if (!Base64Decode(value, &name) || name.empty() || name.find('\0') != std::string::npos) {
                p.mistake = UiUtf8(definition->mistake);
                p.mistake_names_help = false;
                break;
            }
            if (a.command.empty()) {
                mistake(UiFormat("{} comes after the command", word));
                break;
            }
            a.values.push_back(name);
            continue;
        }
        if (a.Has(word) && definition->repeatable) {
            CommandLine::OptionValue v = a.options().at(word);
            v.repeats.push_back(value);
            a.Set(word, v);
            continue;
        }
        if (a.Has(word)) {
            // The second would have silently replaced the first.
            mistake(UiFormat("{} is given more than once", word));
            break;
        }
        a.Set(word, {value, {}, {value}});
        given.push_back(word);
    }
    for (const CommandDefinition& c : commands)
        if (a.command == c.name) p.definition = &c;
    if (!p.mistake.empty() || !p.definition) return p;
    // Each option against the command's own list, then each value by its
    // kind, in the order the command declares them.
    for (const std::string& name : given) {
        if (!Find(p.definition->options, name) && !Find(global, name)) {
            p.mistake = a.command + " " + UiUtf8("takes no") + " " + name;
            return p;
        }
    }
    std::vector<const OptionDefinition*> declared;
    for (const OptionDefinition& o : p.definition->options) declared.push_back(&o);
    for (const OptionDefinition& o : global) declared.push_back(&o);
    for (const OptionDefinition* o : declared) {
        if (!a.Has(o->name)) continue;
        CommandLine::OptionValue v = a.options().at(o->name);
        if (!ReadValue(*o, v.text, &v.numbers)) {
            p.mistake = UiFormat(o->mistake, o->limit);
            p.mistake_names_help = false;
            return p;
        }
        a.Set(o->name, v);
    }
    return p;
}

bool ParseNumberText(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(*out);
}

bool ParseSize(const std::string& text, int* width, int* height, int max_side) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x) return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || end == text.c_str() + x + 1) return false;
    if (w <= 0 || h <= 0 || w > max_side || h > max_side) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool ParseInts(const std::string& text, int* values, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; i++) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < -1000000000L || v > 1000000000L) return false;
        values[i] = static_cast<int>(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            p++;
        }
    }
    return *p == '\0';
}

bool ParseScheme(const std::string& text, int* scheme) {
    // The host's numbers: 0 RGB, 1 day, 2 dusk, 3 night.
    if (text == "rgb" || text == "0") *scheme = 0;
    else if (text == "day" || text == "1") *scheme = 1;
    else if (text == "dusk" || text == "2") *scheme = 2;
    else if (text == "night" || text == "3") *scheme = 3;
    else return false;
    return true;
}
