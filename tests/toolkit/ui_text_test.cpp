// Texts with values: a translation whose placeholders do not fit the values
// gives the text as written, never a crash or another value's memory.
#include "toolkit/ui_text.h"

#include <gtest/gtest.h>

namespace {

TEST(UiText, ATranslationThatDoesNotFitItsValuesIsNotUsed) {
    const char* original = "{} charts: {} opened, {:.1f} s";
    const struct {
        std::string translation, shown;
    } cases[] = {
        {"{} Karten: {} geöffnet, {:.1f} s", "3 Karten: 2 geöffnet, 0.5 s"},
        {"{1} geöffnet von {0} Karten", "2 geöffnet von 3 Karten"},       // reordered: fine
        {"{} Karten: {} geöffnet, {} {} s", "3 charts: 2 opened, 0.5 s"},  // one value too many
        {"{3} Karten", "3 charts: 2 opened, 0.5 s"},                       // no such value
        {"{:d} Karten {} {:.1f}", "3 Karten 2 0.5"},                        // a whole number: fine
        {"{} Karten: {:s} geöffnet, {} s", "3 charts: 2 opened, 0.5 s"},   // text for a number
        {"%d Karten: %s geöffnet", "%d Karten: %s geöffnet"},             // a printf text is only text
        {"{ Karten", "3 charts: 2 opened, 0.5 s"},                         // not a format at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTranslation(c.translation, original, 3, 2, 0.5), c.shown) << c.translation;
    // A text as written that does not fit either: the text itself.
    EXPECT_EQ(FormatTranslation("{} {}", "{} {}", 1), "{} {}");
}

}  // namespace
