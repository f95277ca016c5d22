// The command line as one parser reads it against the commands' own option
// declarations: values by their kind, negative numbers as values, and every
// kind of mistake named once.
#include "toolkit/command_line.h"

#include <cctype>

#include <gtest/gtest.h>

namespace {

// Runs ParseCommandLine against a small table of commands made for the tests, so that the
// expectations do not depend on the program's real options. Parse turns a list of words into an
// argv and passes it on with Table and Global. The tests of values check that mistake is empty
// before they read line, because values mean something only when parsing went through. The last
// test leaves this table and holds the program's own CommandTable against the usage texts it
// carries.
const std::vector<CommandDefinition>& Table() {
    // The figure after a message is how many numbers a list must hold: 2 for --pixel, 4 for
    // --rect. For --size the 100 is the largest side and also fills the {} of its message. The
    // closing true on --gcp lets it be given repeatedly.
    static const std::vector<CommandDefinition> table = {
        {"locate", "m", "usage: orvik locate\n",
         {{"--json", OptionKind::kFlag}, {"--pixel", OptionKind::kNumbers, "--pixel takes X,Y", 2}}},
        {"render", "m", "usage: orvik render\n",
         {{"--lat", OptionKind::kNumber, "--lat takes degrees"},
          {"--ppm", OptionKind::kPositiveNumber, "--ppm takes a positive number"},
          {"--scale", OptionKind::kScale, "--scale takes 1:N"},
          {"--size", OptionKind::kSize, "--size takes WxH, each from 1 to {}", 1, 100},
          {"--scheme", OptionKind::kScheme, "--scheme takes day, dusk or night"},
          {"-o", OptionKind::kText}}},
        {"bits", "m", "usage: orvik bits\n",
         {{"--rect", OptionKind::kIntegers, "--rect takes x,y,w,h", 4},
          {"--step", OptionKind::kPositiveInteger, "--step takes a positive integer"}}},
        {"make", "m", "usage: orvik make\n",
         {{"--gcp", OptionKind::kText, "", 1, 0, "", true}, {"--name", OptionKind::kText}}},
        {"tiles", "m", "usage: orvik tiles\n",
         {{"--zoom", OptionKind::kZooms, "--zoom takes MIN-MAX"},
          {"--format", OptionKind::kChoice, "--format takes png or webp", 1, 0, "png,webp"}}},
    };
    return table;
}

// These are accepted beside a command's own options: tiles declares no --help, yet it can be given
// there.
const std::vector<OptionDefinition>& Global() {
    static const std::vector<OptionDefinition> options = {{"--help", OptionKind::kFlag}, {"--plugin", OptionKind::kText}};
    return options;
}

ParsedCommandLine Parse(std::vector<std::string> words) {
    // The program name takes the place of argv[0]. It goes in before any pointer is taken, since
    // inserting moves the strings and would leave earlier pointers dangling.
    words.insert(words.begin(), "orvik");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Table(), Global());
}

TEST(CommandLine, ValuesAreReadByTheirKindAndNegativeNumbersAreValues) {
    // The words that belong to no option end up in values in their order, even with options
    // between them; --pixel=-1.5,2 shows the form with the value attached.
    const ParsedCommandLine p = Parse({"locate", "c.CAP", "-33.8", "--pixel=-1.5,2", "151.2", "--json"});
    ASSERT_EQ(p.mistake, "");
    ASSERT_NE(p.definition, nullptr);
    EXPECT_EQ(p.line.command, "locate");
    EXPECT_EQ(p.line.values, (std::vector<std::string>{"c.CAP", "-33.8", "151.2"}));
    EXPECT_EQ(p.line.Numbers("--pixel"), (std::vector<double>{-1.5, 2}));
    EXPECT_TRUE(p.line.Has("--json"));

    // A word after an option that needs a value is that value even when it starts with a dash, as
    // -90 and the lone - do here.
    const ParsedCommandLine r = Parse({"render", "--lat", "-90", "--scale", "1:50000", "--size", "100x7", "--scheme",
                                       "night", "-o", "-", "--ppm", "2e-3"});
    ASSERT_EQ(r.mistake, "");
    EXPECT_EQ(r.line.Number("--lat"), -90);
    EXPECT_EQ(r.line.Number("--scale"), 50000);
    EXPECT_EQ(r.line.First("--size"), 100);
    EXPECT_EQ(r.line.Second("--size"), 7);
    // Schemes are numbered from 1 in the order day, dusk, night, so night reads as 3.
    EXPECT_EQ(r.line.First("--scheme"), 3);
    EXPECT_EQ(r.line.Number("--ppm"), 2e-3);
    EXPECT_EQ(r.line.Get("-o"), "-");

    const ParsedCommandLine b = Parse({"bits", "--rect", "-10,-5,60,40", "--step", "3"});
    ASSERT_EQ(b.mistake, "");
    EXPECT_EQ(b.line.Numbers("--rect"), (std::vector<double>{-10, -5, 60, 40}));
    EXPECT_EQ(b.line.Integer("--step"), 3);

    // -h is not declared anywhere in the tables; the parser itself reads it as --help.
    const ParsedCommandLine t = Parse({"tiles", "--zoom", "3-12", "--format", "webp", "-h"});
    ASSERT_EQ(t.mistake, "");
    EXPECT_EQ(t.line.First("--zoom"), 3);
    EXPECT_EQ(t.line.Second("--zoom"), 12);
    EXPECT_TRUE(t.line.Has("--help"));
}

TEST(CommandLine, ARepeatableOptionKeepsEveryValueInOrder) {
    const ParsedCommandLine p = Parse({"make", "in.tif", "--gcp", "1,2,50,-5", "--gcp=3,4,51,-6", "--gcp", "-1,0,52,7"});
    ASSERT_EQ(p.mistake, "");
    EXPECT_EQ(p.line.All("--gcp"), (std::vector<std::string>{"1,2,50,-5", "3,4,51,-6", "-1,0,52,7"}));
    // --name is declared without the repeat mark that --gcp has, so its second value is a mistake
    // and does not replace the first.
    EXPECT_EQ(Parse({"make", "--name", "a", "--name", "b"}).mistake, "--name is given more than once");
    EXPECT_TRUE(Parse({"make"}).line.All("--gcp").empty());
}

TEST(CommandLine, EachMistakeIsNamedOnceWithWhereItWasFound) {
    struct Case {
        std::vector<std::string> words;
        std::string mistake;
        bool in_words;    // before any option's value was looked at
        bool names_help;  // "(see orvik ... --help)" follows
    };
    // --frob is in no table and is unknown, while --pixel belongs to locate, so render gets a
    // message of its own for it. Mistakes in a value give the declaration's message and no pointer
    // to the help. 4000000000 is refused because it exceeds 2147483647, the largest 32-bit int,
    // and 5-2 because the minimum is above the maximum. png,webp is the declared list itself, not
    // one of its choices.
    const Case cases[] = {
        {{"render", "--frob"}, "unknown option --frob", true, true},
        {{"render", "--lat"}, "--lat needs a value", true, true},
        {{"locate", "--json=yes"}, "--json takes no value", true, true},
        {{"render", "--lat", "1", "--lat", "2"}, "--lat is given more than once", true, true},
        {{"locate", "--json", "--json"}, "--json is given more than once", true, true},
        {{"render", "--pixel", "1,2"}, "render takes no --pixel", false, true},
        {{"render", "--lat", "north"}, "--lat takes degrees", false, false},
        {{"render", "--lat", "nan"}, "--lat takes degrees", false, false},
        {{"render", "--ppm", "0"}, "--ppm takes a positive number", false, false},
        {{"render", "--scale", "1:-5"}, "--scale takes 1:N", false, false},
        {{"render", "--size", "101x5"}, "--size takes WxH, each from 1 to 100", false, false},
        {{"render", "--size", "10x0"}, "--size takes WxH, each from 1 to 100", false, false},
        {{"render", "--scheme", "noon"}, "--scheme takes day, dusk or night", false, false},
        {{"locate", "--pixel", "1"}, "--pixel takes X,Y", false, false},
        {{"locate", "--pixel", "1,2,3"}, "--pixel takes X,Y", false, false},
        {{"bits", "--rect", "1,2,3"}, "--rect takes x,y,w,h", false, false},
        {{"bits", "--rect", "1,2,3,4000000000"}, "--rect takes x,y,w,h", false, false},
        {{"bits", "--step", "0"}, "--step takes a positive integer", false, false},
        {{"tiles", "--zoom", "5-2"}, "--zoom takes MIN-MAX", false, false},
        {{"tiles", "--zoom", "0-25"}, "--zoom takes MIN-MAX", false, false},
        {{"tiles", "--format", "png,webp"}, "--format takes png or webp", false, false},
        {{"tiles", "--format", "gif"}, "--format takes png or webp", false, false},
    };
    for (const Case& c : cases) {
        // The words joined again, so that a failure shows which case it came from.
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        const ParsedCommandLine p = Parse(c.words);
        EXPECT_EQ(p.mistake, c.mistake) << joined;
        EXPECT_EQ(p.mistake_in_words, c.in_words) << joined;
        EXPECT_EQ(p.mistake_names_help, c.names_help) << joined;
    }
    // A command that is not in the table: no mistake of the words, no definition.
    const ParsedCommandLine unknown = Parse({"frob", "--help"});
    // An empty mistake does not prove that the command is known: definition has to be tested for
    // null before it is used.
    EXPECT_EQ(unknown.definition, nullptr);
    EXPECT_EQ(unknown.mistake, "");
}

TEST(CommandLine, WordsThatReadAsNumbers) {
    // A list counts as a number too, which lets --rect take -10,-5,60,40; a dash followed by a
    // letter does not.
    for (const char* w : {"-33.8", "+1", "-1e-3", "-10,-5,60,40", "5", "-.5"}) EXPECT_TRUE(LooksLikeNumber(w)) << w;
    for (const char* w : {"-o", "--lat", "-", "-e", "-x1", ""}) EXPECT_FALSE(LooksLikeNumber(w)) << w;
}

}  // namespace

#include "loader/command_table.h"

namespace {

// The usage a command prints is the manual page's source of its options
// (manual_page_test compares the two): it must name every option the
// command takes.
TEST(CommandTable, EachUsageNamesEveryOptionOfItsCommand) {
    for (const CommandDefinition& c : CommandTable()) {
        const std::string usage = c.usage;
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(usage.rfind(std::string("usage: orvik ") + c.name, 0), 0u) << c.name;
        for (const OptionDefinition& o : c.options) {
            const std::string name = o.name;
            // Only the first occurrence is looked at. If --output stood earlier in a usage, -o
            // would be found inside it and fail on the u that follows, so the short name has to
            // come first.
            const size_t at = usage.find(name);
            // The name must end where the usage ends or before a character that is neither
            // alphanumeric nor a dash; --lat inside --lat-min does not count. The end is tested
            // before the next character is read.
            const bool whole = at != std::string::npos &&
                               (at + name.size() == usage.size() || (!std::isalnum(static_cast<unsigned char>(usage[at + name.size()])) &&
                                                                       usage[at + name.size()] != '-'));
            EXPECT_TRUE(whole) << c.name << " does not name " << name << " in its usage";
        }
    }
}

}  // namespace
