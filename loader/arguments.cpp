/*
 * Walks the command line once, from left to right, and sorts each word into the command, a
 * positional value or an option found in one of the caller's two sets. The first mistake ends the
 * walk with error set, and what was read before it stays in the result.
 */
#include "loader/arguments.h"

#include <cstdlib>

#include "loader/ui_text.h"

// A test of characters, not a parse: "1e5" and even "1-2" pass, while "-e" fails because it has no
// digit.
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

Arguments ParseArguments(int argc, char** argv, const std::set<std::string>& with_value,
                         const std::set<std::string>& flags) {
    Arguments a;
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        // A lone "-" is too short to be an option and counts as a plain word.
        const bool is_option = word.size() > 1 && word[0] == '-' && !LooksLikeNumber(word);
        if (!is_option) {
            if (a.command.empty()) a.command = word;
            else a.values.push_back(word);
            continue;
        }
        std::string value;
        bool has_inline_value = false;
        // Splits at the first "=", so the value itself may contain more of them.
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
            has_inline_value = true;
        }
        if (word == "-h") word = "--help";
        if (with_value.count(word)) {
            if (!has_inline_value) {
                if (i + 1 >= argc) {
                    a.error = word + " " + UiUtf8("needs a value");
                    return a;
                }
                // Takes the next word whatever it begins with, and moves i so that the loop does
                // not read it again.
                value = argv[++i];
            }
            a.options[word] = value;
            a.given.emplace_back(word, value);
        } else if (flags.count(word)) {
            if (has_inline_value) {
                a.error = word + " " + UiUtf8("takes no value");
                return a;
            }
            a.options[word] = "";
            a.given.emplace_back(word, "");
        } else {
            a.error = UiUtf8("unknown option") + " " + word;
            return a;
        }
    }
    return a;
}
