/*
 * Checks that a loaded text is used as a printf format when its conversions fit the arguments
 * passed, and is replaced by the table's own text when they do not. FormatConversions reduces a
 * format to its conversion letters for that comparison, and FormatLanguageText makes the choice
 * and writes the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/language_formats.h"
#include "resources/resources.h"

namespace {

std::string Letters(const char* format) {
    char letters[16];
    FormatConversions(format, letters, sizeof letters);
    return letters;
}

TEST(LanguageFormats, ConversionsOfAFormat) {
    // A doubled percent sign adds no letter, and one conversion that is not accepted turns the
    // whole answer into "?". Widths are limited too: %05d passes, %123d does not.
    struct Case {
        const char* format;
        const char* letters;
    } cases[] = {
        {"Kills %d/%d", "dd"}, {"%-3d|%05d|%.2s", "dds"}, {"100%% sure", ""}, {"plain", ""},
        {"%n", "?"},          {"%x", "?"},                {"%ld", "?"},        {"%123d", "?"},
        {"ends in %", "?"},   {"%*d", "?"},            {"%#####3d", "?"},   {"%-+ 0d", "d"},
    };
    for (const Case& c : cases) EXPECT_EQ(Letters(c.format), c.letters) << c.format;
    EXPECT_EQ(Letters(nullptr), "?");
}

// A fallback is formatted with the same arguments as the text it replaces, so it must carry
// exactly the letters its table entry declares.
TEST(LanguageFormats, TheTablesOwnTextsCarryTheirConversions) {
    for (size_t i = 0; i < kLanguageFormatCount; ++i)
        EXPECT_EQ(Letters(kLanguageFormats[i].fallback), kLanguageFormats[i].conversions) << kLanguageFormats[i].index;
}

TEST(LanguageFormats, OnlyAFittingTextIsUsed) {
    // The table of texts is shared by the whole program, so the old pointer goes back at the end.
    const char* saved = language_strings[127];
    const FormatArg args[] = {4, 10};
    char out[32];
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"%d of %d kills", "4 of 10 kills"},
        {"%3d|%-3d|", "  4|10 |"},
        {"%s of %d", "Kills 4/10"},       // a name where a number is passed
        {"%d %d %d", "Kills 4/10"},       // more than passed
        {"%d %n", "Kills 4/10"},          // a writing conversion
        {"100%% %d/%d", "100% 4/10"},
    };
    for (const Case& c : cases) {
        language_strings[127] = c.text;
        FormatLanguageText(out, sizeof out, 127, args, 2);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
    // The result is cut to the buffer.
    language_strings[127] = "%d and a long tail of words %d";
    // Eight bytes hold seven characters and the terminator.
    char small[8];
    FormatLanguageText(small, sizeof small, 127, args, 2);
    EXPECT_STREQ(small, "4 and a");
    language_strings[127] = saved;
}

TEST(LanguageFormats, NamesAreCopiedNeverInterpreted) {
    const char* saved = language_strings[56];
    language_strings[56] = "%s wins";
    // If the finished text were formatted a second time, these would be taken for conversions
    // without arguments.
    const FormatArg args[] = {"%s%n%d"};
    char out[32];
    FormatLanguageText(out, sizeof out, 56, args, 1);
    EXPECT_STREQ(out, "%s%n%d wins");
    language_strings[56] = saved;
}

} // namespace
