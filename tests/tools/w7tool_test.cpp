/*
 * Checks the packing commands from both sides: the tool writes a library or language file, and the
 * game's own readers load it back. The fixture keeps a memory pool alive around each of its tests
 * and works in a scratch folder. Other tests feed the commands damaged files and faulty
 * descriptions and look for the exit code and part of the message. The last test exercises the
 * text conversion between UTF-8 and Windows-1252 on its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tests/support/run_tool.h"
#include "tools/writer.h"

namespace {


class W7ToolTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMemoryPool(); }
    // The pool goes last, so the library and the language texts are released while it still
    // exists.
    void TearDown() override {
        CloseDataLibrary();
        UnloadLanguageFile();
        DestroyMemoryPool();
    }
    // The bytes are written exactly as given, line ends included. A failed ASSERT leaves only this
    // helper, and the calling test carries on with its next statement.
    void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::string error;
        ASSERT_TRUE(WriteFileBytes(path.string(), Bytes(text.begin(), text.end()), &error)) << error;
    }
    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"w7tool"};
};

TEST_F(W7ToolTest, LibPackThenLibListAndTheGameReadsEveryResource) {
    auto in = folder_.path() / "in";
    std::filesystem::create_directories(in / "sub");
    // The order here differs from the listing expected below, where the files come sorted by name
    // and the alias follows them. The set includes an empty file and a name outside ASCII.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Std.Palette", std::string(1024, 'p')},
        {"Picture.Title", "title bytes"},
        {"Empty", ""},
        {"Caf\xC3\xA9.Texture", "latin"},
    };
    for (const auto& [name, data] : files) WriteText(in / name, data);
    // A file inside a subfolder must not turn up in the listing.
    WriteText(in / "sub" / "ignored", "folders are not packed");

    // The alias names its target in lower case, so finding Std.Palette shows that case is ignored.
    ToolRun pack = RunTool({"lib-pack", in.string(), "Data.w7d", "--alias", "Menu.Palette=std.palette"});
    ASSERT_EQ(pack.code, 0) << pack.err;
    ToolRun list = RunTool({"lib-list", "Data.w7d"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out,
              "Caf\xC3\xA9.Texture 5\n"
              "Empty 0\n"
              "Picture.Title 11\n"
              "Std.Palette 1024\n"
              "Menu.Palette 1024\n");

    for (const auto& [name, data] : files) {
        std::string game_name;
        std::string error;
        // The game looks names up in Windows-1252, where the two UTF-8 bytes C3 A9 become the
        // single byte E9.
        ASSERT_TRUE(Utf8ToWindows1252(name, &game_name, &error));
        // The buffer takes its size from the library, so the comparison below also checks the
        // stored size. For Empty that size is 0 and the load must still succeed.
        std::string back(LibraryResourceSize(game_name.c_str()), '\0');
        ASSERT_TRUE(LoadLibraryResource(game_name.c_str(), back.data(), static_cast<uint32_t>(back.size())));
        EXPECT_EQ(back, data) << name;
    }
    std::string alias(1024, '\0');
    ASSERT_TRUE(LoadLibraryResource("Menu.Palette", alias.data(), 1024));
    EXPECT_EQ(alias, std::string(1024, 'p'));
}

TEST_F(W7ToolTest, LibPackAndLibListRefuseBadInput) {
    auto in = folder_.path() / "in";
    std::filesystem::create_directories(in);
    WriteText(in / "A", "a");
    // The text is long enough to get past a check on length, so the refusal has to come from the
    // signature.
    WriteText(in / "Damaged.w7d", "PLIB nothing like a library, yet longer than its header");
    // One character over the limit of 35; this file alone makes the first case fail.
    WriteText(in / std::string(36, 'n'), "name too long");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err_part;
    } cases[] = {
        {{"lib-pack", in.string(), "x.w7d"}, 1, "must have 1 to 35 characters"},
        {{"lib-pack", (folder_.path() / "none").string(), "x.w7d"}, 1, "cannot list"},
        {{"lib-pack", in.string()}, 2, "usage"},
        {{"lib-pack", in.string(), "x.w7d", "--alias", "B"}, 2, "NEW=OLD"},
        {{"lib-list", (in / "Damaged.w7d").string()}, 1, "wrong signature"},
        {{"lib-list", (in / "none").string()}, 1, "cannot open"},
        {{"no-such-command"}, 2, "unknown command"},
        {{}, 2, "usage"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.code, c.code) << c.err_part;
        EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    }
    // The overlong name has to go first, or the pack below would fail because of it and not
    // because of the alias.
    std::filesystem::remove(in / std::string(36, 'n'));
    std::filesystem::remove(in / "Damaged.w7d");
    // B=Nope has the right form, so this is not an argument error with code 2: the resource it
    // points to does not exist.
    EXPECT_EQ(RunTool({"lib-pack", in.string(), "x.w7d", "--alias", "B=Nope"}).code, 1);
}

TEST_F(W7ToolTest, LangPackWritesWhatTheGameLoads) {
    std::string description = "# English texts\n";
    // These lines end in CR LF and the later ones in LF alone. The loaded texts must show no trace
    // of either.
    for (int i = 0; i < 328; ++i) description += "text T" + std::to_string(i) + "\r\n";
    // The literals are split after \x9F and \xA7 because a C++ hex escape would otherwise swallow
    // the letter or digit that follows. Record 4 stands before record 1 to show that slots need
    // not be in order.
    description +=
        "level castle1\n"
        "record 4 Die Stra\xC3\x9F" "e \xE2\x80\x9Cquoted\xE2\x80\x9D\\ntwo\n"
        "record 1 \\\\ and \\xA7" "2\n";
    WriteText(folder_.path() / "english.txt", description);
    ToolRun run = RunTool({"lang-pack", "english.txt", "ENGLISH.W7S"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Exactly 328 texts give no warning; the short file in the next test does.
    EXPECT_EQ(run.err, "");
    LoadLanguageFile(0);
    EXPECT_STREQ(language_strings[0], "T0");
    EXPECT_STREQ(language_strings[327], "T327");
    LoadLevelTexts("CASTLE1.W7L");
    // The escape \n in the description reaches the game as @, and the curly quotes become the
    // bytes 93 and 94.
    EXPECT_STREQ(level_texts[4], "Die Stra\xDF" "e \x93quoted\x94@two");
    EXPECT_STREQ(level_texts[1], "\\ and \xA7" "2");
}

TEST_F(W7ToolTest, LangPackNamesTheBadLine) {
    struct Case {
        const char* description;
        const char* err_part;
    } cases[] = {
        {"text ok\ntext arrow \xE2\x86\x92\n", "line 2: U+2192"},
        {"text bad \xC3\n", "line 1: bad UTF-8"},
        {"record 0 before a level\n", "line 1: record before any level"},
        {"level A\nrecord x text\n", "line 2: record slot must be a number"},
        {"level A\nrecord 16 text\n", "slot 16 is not 0 to 15"},
        {"level A\nrecord 3 a\nrecord 1 b\nrecord 3 c\n", "slot 3 must come last only"},
        {"level LONGNAME9\nrecord 0 a\n", "1 to 8 characters"},
        {"level EMPTY\n", "no records"},
        {"text \\q\n", "line 1: unknown escape"},
        {"words\n", "line 1: unknown item 'words'"},
    };
    for (const Case& c : cases) {
        WriteText(folder_.path() / "bad.txt", c.description);
        ToolRun run = RunTool({"lang-pack", "bad.txt", "OUT.W7S"});
        EXPECT_EQ(run.code, 1) << c.description;
        EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    }
    // Too few texts are only a warning: the file is still written with code 0, and the message
    // gives the number found.
    WriteText(folder_.path() / "short.txt", "text only one\n");
    ToolRun run = RunTool({"lang-pack", "short.txt", "OUT.W7S"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.err.find("1 texts; the game wants 328"), std::string::npos) << run.err;
}

TEST(Windows1252, ConvertsBothWays) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xC3\xBF\xC2\xA0", "\xE9\xFF\xA0"},
        {"\xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xE2\x84\xA2\xC5\xB8", "\x80\x82\x83\x99\x9F"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        ASSERT_TRUE(Utf8ToWindows1252(c.utf8, &out, &error)) << error;
        EXPECT_EQ(out, c.cp1252);
        EXPECT_EQ(Windows1252ToUtf8(out), c.utf8);
    }
    std::string out, error;
    EXPECT_FALSE(Utf8ToWindows1252("\xC2\x81", &out, &error)); // a byte Windows-1252 leaves empty
    // F0 opens a sequence of four bytes and only three are present.
    EXPECT_FALSE(Utf8ToWindows1252("\xF0\x9F\x98", &out, &error));
}

} // namespace
