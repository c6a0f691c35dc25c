/*
 * Builds language files in memory, writes them to a test folder, loads them and compares the
 * shared globals language_strings, language_index and level_texts with what went in.
 * LoadLanguageFile settles the language and brings in the general texts; LoadLevelTexts then opens
 * that language's file again for a level's own texts, so it has to come second. Damage cases
 * change bytes of a good file and compare the whole fatal message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/language_fixture.h"
#include "tools/writer.h"

namespace {

// The ending of the messages about corrupt files. Whole strings are compared, so its wording and
// line breaks must match the loader's.
const std::string kReinstall =
    "\n\nMake sure Pell Hobblefoot 2 has been installed correctly and retry. If the problem persists, please "
    "reinstall Pell Hobblefoot 2.";

// Text i is the tag followed by i, so text 0 alone tells which file was loaded.
LanguageDescription Language(const std::string& tag, size_t count = kLanguageTextCount) {
    LanguageDescription d;
    for (size_t i = 0; i < count; ++i) d.texts.push_back(tag + " " + std::to_string(i));
    return d;
}

Bytes Build(const LanguageDescription& d) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(BuildLanguageFile(d, &file, &error)) << error;
    return file;
}

class LanguageFileTest : public LanguageFolderTest {
protected:
    LanguageFileTest() : LanguageFolderTest("language_file") {}
    void SetUp() override {
        LanguageFolderTest::SetUp();
        // Marks the slots, so that one a load left alone can be told from one it wrote.
        for (int i = 0; i < kLevelTextCount; ++i) snprintf(level_texts[i], kLevelTextSize, "own %d", i);
    }
};

TEST_F(LanguageFileTest, TextsLoadAndTheChoiceIsStored) {
    LanguageDescription d = Language("fr");
    std::string error;
    // Parsing replaces the texts already in d: the one given here becomes text 0, and the resize
    // below pads the list to the count the loader demands. The UTF-8 characters must come out as
    // the single bytes E9 and 80, and the escaped line break as @.
    ASSERT_TRUE(ParseLanguageDescription("text Caf\xC3\xA9 \xE2\x82\xAC\\nsuite\n", &d, &error)) << error;
    d.texts.resize(kLanguageTextCount, "filler");
    folder_.Write("FRENCH.W7S", Build(d));
    LoadLanguageFile(4);
    EXPECT_EQ(language_index, 4);
    EXPECT_STREQ(language_strings[0], "Caf\xE9 \x80@suite");
    EXPECT_STREQ(language_strings[327], "filler");
    EXPECT_EQ(ReadRegistryInt("General", "Language", -1), 4);
}

TEST_F(LanguageFileTest, TheLanguageComesFromTheSettings) {
    for (int i = 0; i < kLanguageCount; ++i)
        folder_.Write(std::string(language_names[i]) + ".W7S", Build(Language(language_names[i])));
    struct Case {
        const char* what;
        int32_t user;            // -1: no user value
        const char* machine;     // null: no machine value
        const char* first_text;
    } cases[] = {
        {"nothing stored", -1, nullptr, "ENGLISH 0"},
        {"user value", 2, "german", "DUTCH 0"},
        {"machine name in any case", -1, "french", "FRENCH 0"},
        {"machine name not a language", -1, "Klingon", "ENGLISH 0"},
        {"user value out of range", 9, nullptr, "ENGLISH 0"},
        {"negative user value", -7, "italian", "ENGLISH 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both stores are emptied first, or a value from the case before could decide the
        // language.
        DeleteRegistryValue("General", "Language");
        DeleteRegistryValue("HKEY_LOCAL_MACHINE:", "Language");
        if (c.user != -1) WriteRegistryInt("General", "Language", c.user);
        if (c.machine) WriteRegistryString("HKEY_LOCAL_MACHINE:", "Language", c.machine);
        // -1 asks for the stored choice. A user value beats the machine's name, and one out of
        // range gives English without trying the machine: -7 with italian still loads ENGLISH.
        LoadLanguageFile(-1);
        EXPECT_STREQ(language_strings[0], c.first_text);
    }
}

TEST_F(LanguageFileTest, WrongCountMissingFileAndDamageEndTheProgram) {
    EXPECT_EQ(FatalOf([] { LoadLanguageFile(1); }), "Could not load Language file \"GERMAN.W7S\"");

    folder_.Write("ENGLISH.W7S", Build(Language("en", 327)));
    EXPECT_EQ(FatalOf([] { LoadLanguageFile(0); }),
              "Invalid Language Version in file \"ENGLISH.W7S\", found 327 strings, expecting 328 strings");

    const Bytes good = Build(Language("en"));
    const std::string corrupt = "The language file \"ENGLISH.W7S\" is incomplete or corrupt." + kReinstall;
    // Bytes 4 to 7 hold the text block size, low byte first, so 0x40 in byte 7 makes it over a
    // billion. Cutting 12 bytes takes the 8 that follow the offsets and the last offset too.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"cut inside the offsets", [](Bytes& b) { b.resize(b.size() - 12); }},
        {"cut inside the count", [](Bytes& b) { b.resize(3); }},
        {"text block size past the end", [](Bytes& b) { b[7] = 0x40; }},
        // The last offset ends 8 bytes before the end (level count, unread word).
        {"offset outside the text block", [](Bytes& b) { b[b.size() - 9] = 0xFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.damage(bad);
        folder_.Write("ENGLISH.W7S", bad);
        EXPECT_EQ(FatalOf([] { LoadLanguageFile(0); }), corrupt);
    }
}

class LevelTextsTest : public LanguageFileTest {
protected:
    // The levels are parsed apart and moved into a full set of texts, because a file with fewer
    // than 328 is refused. The load at the end makes English the language LoadLevelTexts works
    // with.
    void WriteEnglish(const std::string& levels) {
        LanguageDescription d;
        std::string error;
        ASSERT_TRUE(ParseLanguageDescription(levels, &d, &error)) << error;
        LanguageDescription full = Language("en");
        full.levels = d.levels;
        english_ = Build(full);
        folder_.Write("ENGLISH.W7S", english_);
        LoadLanguageFile(0);
    }
    Bytes english_;
};

TEST_F(LevelTextsTest, TheFirstEntryContainingTheBaseNameWins) {
    WriteEnglish(
        "level DOCK1\nrecord 0 dock\n"
        "level CASTLE1N\nrecord 3 night three\nrecord 0 night zero\n"
        "level CASTLE1\nrecord 0 day\n");
    // Folder and extension are dropped and case is ignored. The name may be just part of an entry:
    // Castle1 is found in CASTLE1N, which stands before the exact CASTLE1, so slot 0 reads "night
    // zero".
    struct Case {
        const char* level;
        const char* slot0;
        const char* slot3;
    } cases[] = {
        {"Castle1.w7l", "night zero", "night three"},
        {"levels\\castle1.W7L", "night zero", "night three"},
        {"data/Dock1", "dock", "own 3"},
        {"Beach.w7l", "own 0", "own 3"},
        {"Castle1nX.w7l", "own 0", "own 3"}, // nine characters: never looked up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A load writes just the slots its entry has records for, so texts of the case before
        // would otherwise stay.
        for (int i = 0; i < kLevelTextCount; ++i) snprintf(level_texts[i], kLevelTextSize, "own %d", i);
        LoadLevelTexts(c.level);
        EXPECT_STREQ(level_texts[0], c.slot0);
        EXPECT_STREQ(level_texts[3], c.slot3);
        EXPECT_STREQ(level_texts[1], "own 1");
    }
}

TEST_F(LevelTextsTest, DamagedRecordsEndTheProgram) {
    WriteEnglish("level CASTLE1\nrecord 2 two\nrecord 5 five\n");
    const std::string corrupt = "The language file \"ENGLISH.W7S\" is incomplete or corrupt." + kReinstall;
    // The file ends: level count, one 12-byte entry, an unread word, the
    // records (2, 3, "two") and (5, 4, "five").
    const size_t first_record = english_.size() - 11;
    // The records take 5 + 6 = 11 bytes, hence first_record. Five bytes further on is the second
    // record's slot; with 7 there, no record reaches slot 5. Twenty bytes back is the low byte of
    // the level count, so 0x10 claims 16 entries.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"slot above 15", [&](Bytes& b) { b[first_record] = 16; }},
        {"never reaches the last slot", [&](Bytes& b) { b[first_record + 5] = 7; }},
        {"record cut short", [](Bytes& b) { b.pop_back(); }},
        {"entry offset past the end", [&](Bytes& b) { b[first_record - 6] = 0xF0; }},
        {"level count past the end", [&](Bytes& b) { b[first_record - 20] = 0x10; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = english_;
        c.damage(bad);
        folder_.Write("ENGLISH.W7S", bad);
        EXPECT_EQ(FatalOf([] { LoadLevelTexts("Castle1.w7l"); }), corrupt);
    }
    folder_.Write("ENGLISH.W7S", english_);
    LoadLevelTexts("Castle1.w7l");
    EXPECT_STREQ(level_texts[2], "two");
    EXPECT_STREQ(level_texts[5], "five");
}

TEST_F(LevelTextsTest, MissingFileAfterLoadingEndsTheProgram) {
    WriteEnglish("");
    // The texts are already in memory, yet the level lookup fails, as it opens the file anew.
    std::filesystem::remove(folder_.path() / "ENGLISH.W7S");
    EXPECT_EQ(FatalOf([] { LoadLevelTexts("Castle1.w7l"); }), "Could not load Language file ENGLISH.W7S");
}

} // namespace
