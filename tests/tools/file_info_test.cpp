// w7tool's printouts of the files the game writes: a high-score table, a
// settings file, an input macro and a server shortcut, each as the game
// writes or takes it, and each refused with the game's own reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/settings.h"
#include "game/game_state.h"
#include "game/player_input.h"
#include "tests/support/run_tool.h"
#include "tests/support/work_folder.h"

namespace {

// A plain substring search: text without a closing newline may match the beginning or middle of a
// line, while text ending in "\n" also pins the line's end.
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

class FileInfoTest : public ::testing::Test {
protected:
    // Takes raw memory so that a record can be written as it lies there. A size below the object's
    // own writes only its first bytes, which is how the tests make files that are cut short.
    void Write(const char* name, const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        folder_.Write(name, Bytes(bytes, bytes + size));
    }
    ScopedWorkFolder folder_{"file_info"};
};

TEST_F(FileInfoTest, HighScoresAsTheGameSavesThem) {
    HighScoreRecord table[kHighScoreCount];
    FillDefaultHighScores(table);
    // The new score takes table[1], which the printout numbers 2 because its ranks count from 1.
    // The name is overwritten afterwards with one holding the single byte E9, and the tool must
    // print that as the two UTF-8 bytes C3 A9.
    InsertHighScore(table, 1, 19500);
    strcpy(table[1].name, "Ren\xE9");
    ASSERT_TRUE(SaveHighScores(table));
    const ToolRun run = RunTool({"hiscore-info", kHighScoreFileName});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "file: 324 bytes, tag \"23  \"\n")) << run.out;
    EXPECT_TRUE(Has(run.out, " 2. Ren\xC3\xA9        19500\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "20. " + std::string(table[19].name))) << run.out;

    // A table one byte short is one the game does not take.
    uint8_t bytes[kHighScoreFileSize];
    // The same table that was accepted above, less its last byte: 323 bytes instead of 324, so the
    // length alone causes the refusal.
    WriteHighScoreBytes(table, bytes);
    Write("short.w7h", bytes, sizeof bytes - 1);
    const ToolRun short_file = RunTool({"hiscore-info", "short.w7h"});
    EXPECT_EQ(short_file.code, 1);
    EXPECT_TRUE(Has(short_file.err, "not a high-score file of this version (323 bytes")) << short_file.err;
}

TEST_F(FileInfoTest, SettingsWithTheValuesTheGameWouldReplace) {
    SettingsFileRecord record;
    memcpy(record.tag, "23  ", 4);
    for (int i = 0; i < kInputRecords; ++i) record.input_records[i] = {default_input_devices[i], 0, 0};
    // Out of range on purpose. The printout must show the stored 9 as unknown and, on a separate
    // line, the 1 the game would use instead; the volume of 300 below is likewise shown as stored
    // and then reported as replaced by 128.
    record.input_records[1].device = 9;
    record.control_bindings = default_control_bindings;
    // The printout turns this code into "buttons 1+3": the 5 has bits 0 and 2 set, and buttons are
    // numbered from 1.
    record.control_bindings.codes[2][11] = 2048 + 5; // weapon's second binding
    record.control_bindings.codes[1][1] = 500;       // up's second: a key the controls screen has no name for
    record.sfx_volume = 300;
    record.music_volume = 64;
    record.use_directsound = 0;
    record.mixing_options = 3;
    record.mixing_rate = 22050;
    Write("PELL2.CFG", &record, sizeof record);
    const ToolRun run = RunTool({"settings-info", "PELL2.CFG"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* line :
         {"player 1: device 0 (keyboard set 1), keyboard set 0, joystick 0\n", "player 2: device 9 (unknown)",
          "player 4: device 5 (joystick 4)", "keyboard set 1: up Up (key 294),", "jump Right Ctrl (key 273) or Left Ctrl (key 17), run Shift (key 16)\n",
          "keyboard set 2: up W (key 87) or key 500 (unnamed: the controls screen leaves it out), down S (key 83),",
          "joystick 1: up stick up, down stick down,", "weapon buttons 4 or buttons 1+3,",
          "sound effects volume: 300\n", "output: 0 (Windows Multimedia)\n", "mixing rate: 22050\n",
          "the game replaces: device of player 2 9 is out of range, using 1\n",
          "the game replaces: sound effects volume 300 is out of range, using 128\n"})
        EXPECT_TRUE(Has(run.out, line)) << line << "\n" << run.out;
    // Key 500 has no name but still counts as a known code, so it must not appear among the values
    // the game replaces.
    EXPECT_EQ(run.out.find("binding"), std::string::npos) << "every binding code is one the game knows\n" << run.out;

    // Another version's tag, and a file cut short: the game keeps its defaults.
    struct Case {
        const char* name;
        size_t size;
        const char* tag;
        const char* err;
    } cases[] = {{"old.cfg", sizeof record, "22  ", "the tag \"22  \" is not this version's"},
                 {"short.cfg", 100, "23  ", "100 bytes, short of 456; the game uses its defaults"},
                 {"tiny.cfg", 2, "23  ", "the tag \"23\" is not this version's"}};
    for (const Case& c : cases) {
        // The record is shared by the cases, so the tag is set anew before each file is written.
        memcpy(record.tag, c.tag, 4);
        Write(c.name, &record, c.size);
        const ToolRun bad = RunTool({"settings-info", c.name});
        EXPECT_EQ(bad.code, 1) << c.name;
        EXPECT_TRUE(Has(bad.err, c.err)) << c.name << ": " << bad.err;
    }
}

// The bytes of a macro: level, difficulty, mode, characters and words.
Bytes MacroBytes(const char* level, int32_t players, std::vector<int32_t> characters, uint32_t words) {
    // The layout is a 4-byte tag, 32 bytes of level name, difficulty, mode and player count at 4
    // bytes each, 4 per character, a 4-byte word count and 2 bytes per word. With two characters
    // and seven words that is 4 + 32 + 12 + 8 + 4 + 14 = 74 bytes, the size macro-info prints.
    Bytes b = {'2', '3', ' ', ' '};
    // Zeroed so that the bytes after the name are defined; snprintf keeps at most 31 characters
    // and the terminator.
    char name[32] = {};
    snprintf(name, sizeof name, "%s", level);
    b.insert(b.end(), name, name + 32);
    // Appends the lowest byte first, whatever the byte order of the machine: 54 becomes 36 00 00
    // 00 in hexadecimal.
    const auto put = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(2);
    put(3);
    // The count is written independently of the list's length, so a test can claim 33 players
    // without supplying a single character.
    put(static_cast<uint32_t>(players));
    for (int32_t c : characters) put(static_cast<uint32_t>(c));
    put(words);
    // The first byte of each word is its index cut to 8 bits, so it starts again at 0 after 256
    // words; the second byte stays 1.
    for (uint32_t i = 0; i < words; ++i) b.insert(b.end(), {static_cast<uint8_t>(i), 0x01});
    return b;
}

// Each tick takes one word per player, so seven words for two players make 3 full ticks with 1
// word left over.
TEST_F(FileInfoTest, MacroHeadAndLengthOrTheLoadersReason) {
    folder_.Write("RACE.W7M", MacroBytes("RACE1.W7L", 2, {54, 85}, 7));
    const ToolRun run = RunTool({"macro-info", "RACE.W7M"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "file: 74 bytes, tag \"23  \"\n"
                       "level: \"RACE1.W7L\"\n"
                       "difficulty: 2 (hard)\n"
                       "game mode: 3 (race)\n"
                       "players: 2\n"
                       "player 1: character 54 (Pell)\n"
                       "player 2: character 85 (Rusk)\n"
                       "words: 7 (3 ticks and 1 word more)\n");

    // Each macro breaks one rule, and the numeric limits are passed by one where the message
    // states them: 33 players against 32, 16801 words against 16800. The words are really in the
    // file, so the last case cannot be mistaken for a short one.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"players", MacroBytes("A.W7L", 33, {}, 0), "the player count is not 1 to 32"},
        {"level", MacroBytes("..\\A.W7L", 1, {54}, 0), "the level is not a plain file name"},
        {"character", MacroBytes("A.W7L", 1, {109}, 0), "a character is not an animation set"},
        {"words", MacroBytes("A.W7L", 1, {54}, 16801), "it holds more than 16800 words"},
    };
    for (Case& c : cases) {
        folder_.Write("BAD.W7M", c.bytes);
        const ToolRun bad = RunTool({"macro-info", "BAD.W7M"});
        EXPECT_EQ(bad.code, 1) << c.name;
        EXPECT_EQ(bad.err, std::string("w7tool macro-info: BAD.W7M: the game does not play it: ") + c.reason + "\n")
            << c.name;
    }
    // The head still announces four words, but one byte of the last is gone, leaving 7 of the 8
    // bytes needed.
    Bytes cut = MacroBytes("A.W7L", 1, {54}, 4);
    cut.pop_back();
    folder_.Write("CUT.W7M", cut);
    EXPECT_TRUE(Has(RunTool({"macro-info", "CUT.W7M"}).err, "the file is too short"));
}

TEST_F(FileInfoTest, ShortcutAddressAsTheCommandLineTakesIt) {
    // An address without a port gets 10052, and text after the address is ignored. The 512 blanks
    // check that the length is judged before the syntax, since they would otherwise fail as an
    // address too.
    struct Case {
        const char* name;
        std::string text;
        int code;
        const char* printed;
    } cases[] = {
        {"plain", "10.0.0.5", 0, "server: 10.0.0.5 port 10052\n"},
        {"port and more text", "192.168.1.20:7777 my server\r\n", 0, "server: 192.168.1.20 port 7777\n"},
        {"three numbers", "10.0.0", 1, "syntax error \"10.0.0\""},
        {"empty file", "", 1, "syntax error \"\""},
        {"too long", std::string(kServerShortcutLimit, ' '), 1, "the game ignores a shortcut of 512 bytes or more"},
    };
    for (const Case& c : cases) {
        folder_.Write("game.w7i", Bytes(c.text.begin(), c.text.end()));
        const ToolRun run = RunTool({"shortcut-info", "game.w7i"});
        EXPECT_EQ(run.code, c.code) << c.name;
        // Successful runs print to the output stream and refusals to the error stream, so the exit
        // code expected decides where to look.
        EXPECT_TRUE(Has(c.code ? run.err : run.out, c.printed)) << c.name << "\n" << run.out << run.err;
    }
}

} // namespace
