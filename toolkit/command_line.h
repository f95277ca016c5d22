// The programs' command line: each command declares its options once, with
// the kind of value each takes, and one parser reads the words against those
// declarations: unknown options, options of another command, a missing
// value, a value given to a flag and a repeated option are mistakes, and
// every value is read by its kind before the command runs. A word that
// reads as a number is a value even when it starts with "-" (positions west
// and south are negative): "-33.8", "--lon=-1.5", "--rect -10,-5,60,40".
#pragma once

#include <map>
#include <string>
#include <vector>

enum class OptionKind {
    kFlag,            // no value
    kText,            // any text (a file, a language)
    kNumber,          // a finite decimal number
    kPositiveNumber,  // a finite number above 0
    kNumbers,         // count finite numbers, comma separated ("X,Y")
    kIntegers,        // count integers within +-1e9, comma separated
    kPositiveInteger, // one integer from 1
    kSize,            // "WxH", each from 1 to limit
    kScheme,          // day, dusk, night or rgb (or 0 to 3)
    kScale,           // "1:N" or "N", N above 0
    kZooms,           // "MIN-MAX", 0 <= MIN <= MAX <= 24
    kChoice,          // one of the words of choices, comma separated
    kFileBase64,      // a file name as base64: the name takes this word's place
                      // among the command's values (any number of times)
};

struct OptionDefinition {
    const char* name;               // "--lat"
    OptionKind kind = OptionKind::kFlag;
    // What a value that does not read prints (a catalogue text; "{}" takes
    // limit). Empty for a flag.
    const char* mistake = "";
    int count = 1;                  // kNumbers, kIntegers
    int limit = 0;                  // kSize: the largest side
    const char* choices = "";       // kChoice
    // May be given more than once (make's --gcp); every value is kept, in
    // order. Any other option given twice is a mistake.
    bool repeatable = false;
};

struct CommandDefinition {
    const char* name;
    // The module that holds the command's code (loaded on use): only what
    // the command needs is loaded.
    const char* module;
    const char* usage;              // "usage: orvik NAME ..." lines, then what it does
    std::vector<OptionDefinition> options;
    // The module adds to the help what only its code knows (the check's
    // codes): ORVIK_COMMAND_HELP in command_module.h.
    bool help_from_module = false;
};

// The words once read: the command, its values in order, its options.
class CommandLine {
public:
    std::string command;
    std::vector<std::string> values;

    bool Has(const std::string& name) const { return m_options.count(name) != 0; }
    // The value's text as given, or fallback.
    std::string Get(const std::string& name, const std::string& fallback = "") const;
    // The value read by its kind; only for an option that Has().
    double Number(const std::string& name) const { return Value(name).numbers.at(0); }
    const std::vector<double>& Numbers(const std::string& name) const { return Value(name).numbers; }
    int Integer(const std::string& name) const { return static_cast<int>(Value(name).numbers.at(0)); }
    // kSize: width and height; kZooms: min and max; kScheme: the host's
    // scheme number in first.
    int First(const std::string& name) const { return static_cast<int>(Value(name).numbers.at(0)); }
    int Second(const std::string& name) const { return static_cast<int>(Value(name).numbers.at(1)); }

    // Every value of a repeatable option, in the order given.
    std::vector<std::string> All(const std::string& name) const;

    struct OptionValue {
        std::string text;
        std::vector<double> numbers;
        std::vector<std::string> repeats;  // a repeatable option's values
    };
    void Set(const std::string& name, OptionValue value) { m_options[name] = std::move(value); }
    const std::map<std::string, OptionValue>& options() const { return m_options; }

private:
    const OptionValue& Value(const std::string& name) const { return m_options.at(name); }
    std::map<std::string, OptionValue> m_options;
};

struct ParsedCommandLine {
    CommandLine line;
    const CommandDefinition* definition = nullptr;  // null: no command, or an unknown one
    // A mistake: the line that says it, and whether the help is named with
    // it ("(see orvik info --help)"); the values' own texts stand alone.
    std::string mistake;
    bool mistake_names_help = true;
    // The words themselves did not read (an unknown option, a missing
    // value): --help cannot be trusted either. Otherwise --help is shown
    // whatever the options' mistakes.
    bool mistake_in_words = false;
};

// Reads argv against the commands' options and those every command takes.
ParsedCommandLine ParseCommandLine(int argc, char** argv, const std::vector<CommandDefinition>& commands,
                                   const std::vector<OptionDefinition>& global);

bool LooksLikeNumber(const std::string& word);

// The value of --lang wherever it stands in argv ("--lang de", "--lang=de"),
// also when the words have a mistake before it; false when it is not given.
bool FindLanguageOption(int argc, char** argv, std::string* lang);

// The value readers the parser uses, for texts that come from elsewhere (a
// script, a dialog).
bool ParseNumberText(const std::string& text, double* out);
bool ParseSize(const std::string& text, int* width, int* height, int max_side);
bool ParseInts(const std::string& text, int* values, int count);
bool ParseScheme(const std::string& text, int* scheme);
