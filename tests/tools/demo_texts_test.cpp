#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/platform.h"
#include "resources/language_formats.h"
#include "resources/resources.h"
#include "tests/support/language_fixture.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

// The conversions each formatted text must carry, in order: what its caller
// passes to the format (the game's own table). Every other text is used as it stands.
std::map<int, std::string> FormatTexts() {
    std::map<int, std::string> texts;
    for (size_t i = 0; i < kLanguageFormatCount; ++i) texts[kLanguageFormats[i].index] = kLanguageFormats[i].conversions;
    return texts;
}
const std::map<int, std::string> kFormatTexts = FormatTexts();

// The conversion letters of a format, in order; flags and widths skipped.
std::string Conversions(const char* text) {
    std::string letters;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        while (*p && strchr("-+ #0123456789.lhz", *p)) ++p;
        letters.push_back(*p ? *p : '?');
        if (!*p) break;
    }
    return letters;
}

class DemoTextsTest : public LanguageFolderTest {
protected:
    DemoTextsTest() : LanguageFolderTest("demo_texts") {}
    void SetUp() override {
        LanguageFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(WriteDemoTexts(folder_.path().string(), &error)) << error;
    }
};

TEST_F(DemoTextsTest, EveryLanguageLoadsThroughTheGame) {
    struct Case {
        int language;
        int index;
        const char* text; // Windows-1252
    } cases[] = {
        {0, 7, "New Game"},
        {1, 13, "Hauptmen\xFC"},
        {2, 98, "Terug"},
        {3, 110, "\xBF" "Est\xE1s seguro?"},
        {4, 291, "Capture du drapeau"},
        {5, 111, "S\xEC"},
        {4, 33, "TCP/IP Internet"}, // a text without its own translation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(language_names[c.language]);
        LoadLanguageFile(c.language);
        ASSERT_EQ(language_index, c.language);
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) {
            ASSERT_NE(language_strings[i], nullptr) << i;
            EXPECT_NE(language_strings[i][0], 0) << "text " << i << " is empty";
        }
        EXPECT_STREQ(language_strings[c.index], c.text);
    }
}

TEST_F(DemoTextsTest, FormatTextsCarryTheirCallersConversions) {
    for (int language = 0; language < kLanguageCount; ++language) {
        LoadLanguageFile(language);
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) {
            auto format = kFormatTexts.find(static_cast<int>(i));
            std::string expected = format == kFormatTexts.end() ? "" : format->second;
            EXPECT_EQ(Conversions(language_strings[i]), expected)
                << language_names[language] << " text " << i << ": \"" << language_strings[i] << "\"";
        }
    }
}

TEST_F(DemoTextsTest, TextsFitWhereTheGameShowsThem) {
    // The longest texts the game's buffers take, with the %s of a format
    // filled by a longest player name (14 characters) and %d by 3 digits.
    struct Limit {
        int first, last;
        size_t bytes;
        const char* where;
    } limits[] = {
        {113, 118, 31, "centre message"},   {142, 142, 31, "centre message"},
        {119, 126, 107, "player message"},  {134, 134, 107, "player message"},
        {243, 243, 107, "player message"},  {308, 315, 62, "console line"},
        {324, 325, 62, "console line"},
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        LoadLanguageFile(language);
        for (const Limit& l : limits)
            for (int i = l.first; i <= l.last; ++i) {
                std::string shown = language_strings[i];
                for (char c : Conversions(shown.c_str())) {
                    size_t at = shown.find('%');
                    shown.replace(at, 2, c == 's' ? std::string(14, 'W') : "999");
                }
                EXPECT_LE(shown.size(), l.bytes) << language_names[language] << " " << l.where << " " << i;
            }
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) {
            const char* t = language_strings[i];
            SCOPED_TRACE(std::string(language_names[language]) + " text " + std::to_string(i));
            // A leading '#' marks the program's own texts; the others are codes of
            // the text drawing that a language text has no business holding.
            EXPECT_NE(t[0], '#');
            EXPECT_EQ(strpbrk(t, "@|\xA7"), nullptr);
        }
        // A centre message that begins with a blank is drawn another way.
        for (int i = 113; i <= 118; ++i) EXPECT_NE(language_strings[i][0], ' ');
        // The player set-up names the teams by the first words of their score lines.
        std::string team0(language_strings[295], strcspn(language_strings[295], " "));
        std::string team1(language_strings[296], strcspn(language_strings[296], " "));
        EXPECT_FALSE(team0.empty());
        EXPECT_NE(team0, team1);
    }
}

TEST_F(DemoTextsTest, TheDemoLevelsGetTheirSignTexts) {
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language_names[language]);
        LoadLanguageFile(language);
        std::string first_signs[2];
        for (int level = 0; level < 2; ++level) {
            for (int i = 0; i < kLevelTextCount; ++i) snprintf(level_texts[i], kLevelTextSize, "own %d", i);
            LoadLevelTexts(kDemoLevelFiles[level]);
            for (int slot = 0; slot < 4; ++slot)
                EXPECT_STRNE(level_texts[slot], ("own " + std::to_string(slot)).c_str()) << slot;
            EXPECT_STREQ(level_texts[4], "own 4");
            first_signs[level] = level_texts[0];
        }
        EXPECT_NE(first_signs[0], first_signs[1]);
    }
    LoadLanguageFile(0);
    LoadLevelTexts(kDemoLevelFiles[0]);
    // Below the HUD's row, words apart by narrow no-break spaces.
    EXPECT_STREQ(level_texts[1], "@100\xA0" "gems\xA0" "give@an\xA0" "extra\xA0" "life");
}

TEST_F(DemoTextsTest, TheFilesAreTheSameOnEveryRun) {
    ScopedWorkFolder again{"demo_texts_again"};
    std::string error;
    ASSERT_TRUE(WriteDemoTexts(again.path().string(), &error)) << error;
    for (int language = 0; language < kLanguageCount; ++language) {
        const std::string file = std::string(language_names[language]) + ".W7S";
        Bytes first, second;
        ASSERT_TRUE(ReadFileBytes((folder_.path() / file).string(), &first, &error)) << error;
        ASSERT_TRUE(ReadFileBytes((again.path() / file).string(), &second, &error)) << error;
        EXPECT_EQ(first, second) << file;
    }
}

} // namespace
