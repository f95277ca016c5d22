// Command-line words of the loading program: a command, its positional
// values and its options. A word that reads as a number is a value even when
// it starts with "-" (positions west and south are negative).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct Arguments {
    std::string command;
    std::vector<std::string> values;
    std::map<std::string, std::string> options;  // "--name" -> value ("" for a flag)
    // Every option in command-line order, repeats included (options keeps
    // the last of each).
    std::vector<std::pair<std::string, std::string>> given;
    std::string error;                            // set when the words do not parse

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
};

// with_value: the options that take a value; flags: those that do not.
Arguments ParseArguments(int argc, char** argv, const std::set<std::string>& with_value,
                         const std::set<std::string>& flags);

bool LooksLikeNumber(const std::string& word);
