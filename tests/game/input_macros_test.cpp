// Input macros: recording and playing the words, the macro file written and
// read back, damaged files refused without a change, and the file list.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/game/game_level_fixture.h"
#include "tools/game_fakes.h"
#include "tools/writer.h"

namespace {

using game_test::GameLevelFixture;

// Writes the low byte first whatever the machine's own order: 16801, which is 0x41A1, becomes A1
// 41 00 00.
void Le32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Four bytes must be present from at on. The top one is widened before its shift, since as an int
// a value of 128 or more would run into the sign bit.
uint32_t Le32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A macro file as the game writes one.
struct MacroSource {
    std::string level = "LEVEL1.W7L";
    // players is separate from the length of characters, as word_count is from words, so a test
    // can write a count that disagrees with the data after it.
    int32_t difficulty = 2, mode = 1, players = 2;
    std::vector<int32_t> characters = {54, 85};
    std::vector<uint16_t> words = {0, 0, 0x0110, 0x0F01};
    // Held in 64 bits so that a count such as 0xFFFFFFFE stays positive and is not taken for the
    // -1 mark.
    int64_t word_count = -1; // -1: the number of words
    bool level_without_nul = false;
};
// The head is 48 bytes: a 4-byte tag, 32 bytes of level name, then difficulty, mode and player
// count at 36, 40 and 44. After it come 4 bytes per character, the word count and 2 bytes per
// word. With two characters the word count lies at 48 + 8 = 56, and the default file is 56 + 4 + 8
// = 68 bytes long.
Bytes BuildMacro(const MacroSource& m) {
    Bytes b = {'2', '3', ' ', ' '};
    for (size_t i = 0; i < 32; ++i) b.push_back(i < m.level.size() ? m.level[i] : (m.level_without_nul ? 'X' : 0));
    Le32(&b, static_cast<uint32_t>(m.difficulty));
    Le32(&b, static_cast<uint32_t>(m.mode));
    Le32(&b, static_cast<uint32_t>(m.players));
    for (int32_t c : m.characters) Le32(&b, static_cast<uint32_t>(c));
    Le32(&b, static_cast<uint32_t>(m.word_count < 0 ? static_cast<int64_t>(m.words.size()) : m.word_count));
    for (uint16_t w : m.words) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

// Macro state lives in globals, so it is emptied before and after each test. Files are put into
// folder_, where LoadMacro() and SaveMacro() reach them by the bare name in macro_file_name.
class InputMacros : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        Clear();
    }
    void TearDown() override {
        Clear();
        game_ticks = 0;
        local_player_count = 1;
        GameLevelFixture::TearDown();
    }
    static void Clear() {
        memset(macro_buffer, 0, sizeof macro_buffer);
        macro_word_count = 0;
        memset(macro_file_name, 0, sizeof macro_file_name);
        memset(macro_file_list, 0, sizeof macro_file_list);
        macro_file_count = 0;
        attract_mode = recording_macro = 0;
        level_exit_code = 0;
    }
    Bytes ReadBack(const std::string& name) {
        Bytes b;
        std::string error;
        EXPECT_TRUE(ReadFileBytes((folder_.path() / name).string(), &b, &error)) << error;
        return b;
    }
};

TEST_F(InputMacros, RecordingMarksAndStoresWhileTheBufferHasRoom) {
    Player& p = players[0];
    // Recording has two limits. Up to index 16791 a word is marked and stored, from 16792 to 16799
    // it is stored without the mark, and from 16800 on, the size of the buffer, neither happens.
    // The last case is what -1 becomes as an unsigned index.
    const struct {
        uint32_t index;
        bool marked, stored;
    } cases[] = {{1, true, true}, {16791, true, true}, {16792, false, true}, {16799, false, true},
                 {16800, false, false}, {0xFFFFFFFFu, false, false}};
    for (const auto& c : cases) {
        p.input[0] = 0x11;
        p.input[1] = 0x0A;
        RecordInputWord(0, c.index);
        EXPECT_EQ(p.input[1] & 1, c.marked ? 1 : 0) << c.index;
        if (c.index < kMacroWords) {
            // input[0] is the low byte and input[1] the high one. The mark, bit 0 of input[1], is
            // set before the word is stored, so 0x0A turns into 0x0B and the buffer holds 0x0B11.
            EXPECT_EQ(macro_buffer[c.index], c.stored ? (c.marked ? 0x0B11 : 0x0A11) : 0);
        }
    }
}

TEST_F(InputMacros, PlaybackTakesWordsUntilTheyRunOut) {
    // The word splits into 0x10 and 0x08, and playback sets bit 0 of the second, giving 0x09.
    // Index 6 equals the word count, so no word is there: bit 0 is cleared and the other bits
    // stay.
    macro_buffer[5] = 0x0810;
    macro_word_count = 6;
    Player& p = players[0];
    PlayInputWord(0, 5);
    EXPECT_EQ(p.input[0], 0x10);
    EXPECT_EQ(p.input[1], 0x09);
    PlayInputWord(0, 6);
    EXPECT_EQ(p.input[0], 0x10) << "the last values stay";
    EXPECT_EQ(p.input[1], 0x08);
}

TEST_F(InputMacros, SavedFileReadsBackAsRecorded) {
    strcpy(level_state.current_level_file, "LEVEL1.W7L");
    level_state.difficulty = 2;
    game_mode = kCooperativeMode;
    game_player_count = 2;
    players[0].character = 54;
    players[1].character = 85;
    // Two players: the words alternate player 0, player 1, tick by tick.
    for (game_ticks = 1; game_ticks <= 3; ++game_ticks)
        for (int p = 0; p < 2; ++p) {
            // The index is player + 2 * tick, so ticks 1 to 3 fill words 2 to 7, and words 0 and 1
            // of tick 0 stay zero. Player 1 at tick 2 holds 16 * 2 + 1 = 0x21, stored with the
            // mark as 0x0121.
            players[p].input[0] = static_cast<uint8_t>(16 * game_ticks + p);
            players[p].input[1] = 0;
            RecordInputWord(p, static_cast<uint32_t>(p + 2 * game_ticks));
        }
    // The loop leaves game_ticks at 4. SaveMacro() writes players times ticks words, 2 * 3 = 6, so
    // the file ends with tick 2 and the words of tick 3, at 6 and 7, stay out.
    game_ticks = 3;
    strcpy(macro_file_name, "LEVEL1.W7M");
    SaveMacro();
    EXPECT_TRUE(Logged("Saving macro: name LEVEL1.W7M"));
    EXPECT_TRUE(Logged("Macro Saved OK"));
    EXPECT_EQ(macro_word_count, 6u);
    const Bytes file = ReadBack("LEVEL1.W7M");
    MacroSource want;
    want.words = {0, 0, 0x0110, 0x0111, 0x0120, 0x0121};
    EXPECT_EQ(file, BuildMacro(want));

    memset(players, 0, sizeof players);
    // A leftover player beyond the two in the file, which the load has to switch off.
    players[5].local = players[5].active = 1;
    game_mode = kSinglePlayerMode;
    level_state = LevelState{};
    // Emptying the buffer means the words played below can come from the file alone. The name is
    // wiped too, so it must be set after this call.
    Clear();
    strcpy(macro_file_name, "level1.w7m"); // any letter case opens it
    ASSERT_TRUE(LoadMacro());
    EXPECT_STREQ(level_state.current_level_file, "LEVEL1.W7L");
    EXPECT_EQ(level_state.difficulty, 2);
    EXPECT_EQ(game_mode, 1);
    EXPECT_EQ(game_player_count, 2);
    EXPECT_EQ(local_player_count, 2);
    EXPECT_EQ(players[1].character, 85);
    // local counts from 1, so player 1 gets 2, and 0 marks a player who is not local.
    EXPECT_EQ(players[1].local, 2);
    EXPECT_EQ(players[1].active, 1);
    EXPECT_EQ(players[5].local, 0);
    EXPECT_EQ(players[5].active, 0);
    ASSERT_EQ(macro_word_count, 6u);
    for (game_ticks = 1; game_ticks <= 2; ++game_ticks)
        for (int p = 0; p < 2; ++p) {
            PlayInputWord(p, static_cast<uint32_t>(p + 2 * game_ticks));
            EXPECT_EQ(players[p].input[0], 16 * game_ticks + p);
            EXPECT_EQ(players[p].input[1], 0x01);
        }
    PlayInputWord(0, 6);
    EXPECT_EQ(players[0].input[1], 0) << "tick 3 lies beyond the words";
}

TEST_F(InputMacros, ALongGameSavesTheWordsThatFit) {
    game_player_count = 3;
    // This asks for 3 * 7000 = 21000 words, more than the 16800 in the buffer, so the count is cut
    // to kMacroWords. Three characters take 12 bytes, which puts the count at 48 + 12 = 60.
    game_ticks = 7000;
    strcpy(macro_file_name, "LONG.W7M");
    SaveMacro();
    const Bytes file = ReadBack("LONG.W7M");
    ASSERT_EQ(file.size(), 48u + 12 + 4 + 2 * kMacroWords);
    EXPECT_EQ(Le32At(file, 60), kMacroWords);
}

TEST_F(InputMacros, DamagedFilesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        MacroSource m;
        size_t cut; // bytes left out at the end
        std::string log;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change, size_t cut, const char* log) {
        Case c{name, MacroSource{}, cut, std::string("Macro BAD.W7M not loaded: ") + log};
        change(c.m);
        cases.push_back(c);
    };
    // The file still holds two characters, so this message, and not the one about length, shows
    // that the count is judged before the characters are read.
    add("33 players", [](MacroSource& m) { m.players = 33; }, 0, "the player count is not 1 to 32");
    add("no players", [](MacroSource& m) { m.players = 0; }, 0, "the player count is not 1 to 32");
    add("a negative count", [](MacroSource& m) { m.players = -1; }, 0, "the player count is not 1 to 32");
    // Four words follow, yet the limit is what gets reported, so it is tested before the length.
    add("16801 words", [](MacroSource& m) { m.word_count = 16801; }, 0, "it holds more than 16800 words");
    // As a signed 32-bit number this would be -2 and slip under the limit, so the count has to be
    // compared as unsigned.
    add("a huge word count", [](MacroSource& m) { m.word_count = 0xFFFFFFFE; }, 0, "it holds more than 16800 words");
    // One byte less leaves the last word half there.
    add("fewer words than counted", [](MacroSource&) {}, 1, "the file is too short");
    // With no characters or words the file has 48 + 4 bytes. Cutting 4 ends it right after the
    // player count, which promises two characters.
    add("a short head", [](MacroSource& m) { m.characters.clear(), m.words.clear(), m.players = 2; }, 4,
        "the file is too short");
    // Backslash and slash are both refused, so the result does not depend on which one the
    // platform uses as a separator.
    add("a path as level", [](MacroSource& m) { m.level = "..\\SECRET.W7L"; }, 0,
        "the level is not a plain file name");
    add("a folder as level", [](MacroSource& m) { m.level = "lv/a.w7l"; }, 0, "the level is not a plain file name");
    add("an empty level", [](MacroSource& m) { m.level = ""; }, 0, "the level is not a plain file name");
    add("mode 6", [](MacroSource& m) { m.mode = 6; }, 0, "the game mode is not 0 to 5");
    add("a character beyond the sets", [](MacroSource& m) { m.characters[1] = 109; }, 0,
        "a character is not an animation set");

    for (const Case& c : cases) {
        Bytes file = BuildMacro(c.m);
        file.resize(file.size() - c.cut);
        folder_.Write("BAD.W7M", file);
        memset(players, 0, sizeof players);
        players[0].local = players[0].active = 1;
        players[0].character = 54;
        // Mode, difficulty, level name, word count and first word differ from those in the files,
        // so a load that stored a part before refusing would show. Setting them again for each
        // case keeps one failure from spreading to the next.
        game_mode = kTreasureHuntMode;
        level_state.difficulty = 1;
        strcpy(level_state.current_level_file, "KEEP.W7L");
        macro_word_count = 3;
        macro_buffer[0] = 0x1234;
        local_player_count = 1;
        strcpy(macro_file_name, "BAD.W7M");
        // Several cases expect the same message, and an earlier one would satisfy Logged() if it
        // stayed.
        log_lines().clear();
        EXPECT_FALSE(LoadMacro()) << c.name;
        EXPECT_TRUE(Logged(c.log)) << c.name;
        EXPECT_EQ(game_player_count, 0) << c.name;
        EXPECT_EQ(game_mode, 4) << c.name;
        EXPECT_EQ(level_state.difficulty, 1) << c.name;
        EXPECT_STREQ(level_state.current_level_file, "KEEP.W7L") << c.name;
        EXPECT_EQ(macro_word_count, 3u) << c.name;
        EXPECT_EQ(macro_buffer[0], 0x1234) << c.name;
        EXPECT_EQ(local_player_count, 1) << c.name;
        EXPECT_EQ(players[0].character, 54) << c.name;
    }
}

TEST_F(InputMacros, LevelNameGetsATerminatorAndLimits) {
    // 32 name bytes without a NUL: the name keeps 31 of them.
    MacroSource m;
    m.level = std::string(32, 'A');
    folder_.Write("FULL.W7M", BuildMacro(m));
    strcpy(macro_file_name, "FULL.W7M");
    ASSERT_TRUE(LoadMacro());
    EXPECT_EQ(std::string(level_state.current_level_file), std::string(31, 'A'));
    // 32 players and 16800 words are the most there are.
    m = MacroSource{};
    m.players = 32;
    m.characters.assign(32, 85);
    // The last word lands at index 16799. One player or one word more is refused, as the test of
    // damaged files shows.
    m.words.assign(kMacroWords, 0x0102);
    folder_.Write("MOST.W7M", BuildMacro(m));
    strcpy(macro_file_name, "MOST.W7M");
    ASSERT_TRUE(LoadMacro());
    EXPECT_EQ(game_player_count, 32);
    EXPECT_EQ(players[31].local, 32);
    EXPECT_EQ(macro_word_count, kMacroWords);
    EXPECT_EQ(macro_buffer[kMacroWords - 1], 0x0102);
}

TEST_F(InputMacros, MacroNamesAreBareFileNames) {
    for (const char* name : {"../X.W7M", "/tmp/X.W7M", "a\\X.W7M", "..", ""}) {
        strcpy(macro_file_name, name);
        EXPECT_FALSE(LoadMacro()) << name;
        game_player_count = 1;
        // SaveMacro() returns nothing that is checked here, so the file system is asked after the
        // loop whether a file appeared beside the folder.
        SaveMacro();
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / ".." / "X.W7M"));
    strcpy(macro_file_name, "MISSING.W7M");
    EXPECT_FALSE(LoadMacro());

    const struct {
        // The macro name is in upper case. A three-letter extension is replaced, one is added
        // where there is none, and a refused level leaves macro_file_name empty.
        const char* level;
        const char* macro; // null: refused
    } cases[] = {
        {"flat.w7l", "FLAT.W7M"},
        {"Level1", "LEVEL1.W7M"},
        {"odd.w7l.bak", "ODD.W7L.W7M"}, // the last three characters give way
        {"a/b.w7l", nullptr},
        {"..", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameMacroAfterLevel(c.level), c.macro != nullptr) << c.level;
        EXPECT_STREQ(macro_file_name, c.macro ? c.macro : "") << c.level;
    }
    // 59 letters and the extension make 63 characters, 64 with the NUL; a sixtieth letter would
    // need 65.
    const std::string longest(59, 'x');
    EXPECT_TRUE(NameMacroAfterLevel(longest.c_str()));
    EXPECT_EQ(std::string(macro_file_name), std::string(59, 'X') + ".W7M");
    EXPECT_FALSE(NameMacroAfterLevel((longest + "y").c_str())) << "a name that does not fit is refused, not cut";
}

TEST_F(InputMacros, ListsAtMost16MacroFiles) {
    // 18 macros in both letter cases, one with a long name, one too short for
    // its tag, a folder with the extension and a file of another kind.
    for (int i = 0; i < 17; ++i) {
        char name[32];
        // Even numbers give M00.W7M, odd ones m01.w7m. Plain byte order would put M02 ahead of
        // m01, so the places checked below hold only if sorting ignores letter case.
        snprintf(name, sizeof name, i % 2 ? "m%02d.w7m" : "M%02d.W7M", i);
        folder_.Write(name, BuildMacro(MacroSource{}));
    }
    folder_.Write("A_VERY_LONG_NAME.W7M", BuildMacro(MacroSource{}));
    folder_.Write("AA.W7M", Bytes{'2', '3'});
    folder_.Write("AB.TXT", Bytes{'2', '3', ' ', ' '});
    std::filesystem::create_directory(folder_.path() / "AC.W7M");
    // A value other than 0, so that the reset by ListMacroFiles() can be seen.
    attract_step = 5;
    ListMacroFiles();
    EXPECT_EQ(macro_file_count, 16);
    EXPECT_EQ(attract_step, 0);
    EXPECT_TRUE(Logged("16 macro files found in current directory"));
    // Names are cut to 12 characters. M00 to M14 fill the 15 places after this one, and m15 and
    // M16 are left out. Any of the AA, AB and AC entries, if taken, would have pushed M00 from
    // place 1.
    EXPECT_STREQ(macro_file_list[0], "A_VERY_LONG_");
    EXPECT_STREQ(macro_file_list[1], "M00.W7M");
    EXPECT_STREQ(macro_file_list[2], "m01.w7m");
    EXPECT_STREQ(macro_file_list[15], "M14.W7M");
    attract_step = 0;
}

TEST_F(InputMacros, FailedSaveIsLogged) {
    // A folder where the file should go: it cannot be created, and only the first line is logged.
    std::filesystem::create_directory(folder_.path() / "DIR.W7M");
    strcpy(macro_file_name, "DIR.W7M");
    game_player_count = 1;
    SaveMacro();
    // This line is logged before the outcome is known, so it appears for a failed save too; the OK
    // line is what tells success.
    EXPECT_TRUE(Logged("Saving macro: name DIR.W7M"));
    EXPECT_FALSE(Logged("Macro Saved OK"));
    EXPECT_FALSE(Logged("SaveConfig didnt work!"));
}

// The whole road: keys held by two local players, recorded by the in-game
// step, saved, loaded and played back to the same input bytes.
TEST_F(InputMacros, TwoPlayerRecordingPlaysBack) {
    ControlBindings saved_bindings = control_bindings;
    InputRecord saved_records[kInputRecords];
    memcpy(saved_records, input_records, sizeof input_records);
    // Bindings and input records are not covered by Clear(), so they are copied first and put back
    // at the end. The keys pressed below rely on the default bindings.
    control_bindings = default_control_bindings;
    input_records[0] = {0, 0, 0};
    input_records[1] = {1, 0, 0};
    game_player_count = local_player_count = 2;
    for (int p = 0; p < 2; ++p) {
        players[p].active = 1;
        players[p].local = p + 1;
        players[p].character = 54;
    }
    strcpy(level_state.current_level_file, "TWO.W7L");
    PrepareInputAssignments();
    EmptyKeyQueues();
    recording_macro = 1;
    std::vector<uint16_t> seen[2];
    for (game_ticks = 1; game_ticks <= 40; ++game_ticks) {
        // Keys are released at the start of each tick, so a press lasts only for the ticks chosen
        // below. The different rhythms give the two players different words, and swapping them
        // would show.
        memset(key_down, 0, sizeof key_down);
        key_down[0x127] = game_ticks % 3 == 0; // player 0: Right
        key_down[0x20] = game_ticks % 5 == 0;  // player 0: Space fires
        key_down[uint8_t{'A'}] = game_ticks % 2 == 0; // player 1: A is left
        key_down[uint8_t{'G'}] = game_ticks > 30;     // player 1: G jumps
        for (int p = 0; p < 2; ++p) {
            ProcessPlayerInput(p);
            seen[p].push_back(static_cast<uint16_t>(players[p].input[0] | players[p].input[1] << 8));
        }
    }
    // With no key held, the input seen during playback can come from the macro alone.
    memset(key_down, 0, sizeof key_down);
    // The loop ends at 41. Set back to 40, SaveMacro() writes 2 * 40 = 80 words, indices 0 to 79,
    // which reach up to tick 39; tick 40 would need 80 and 81.
    game_ticks = 40;
    ASSERT_TRUE(NameMacroAfterLevel(level_state.current_level_file));
    SaveMacro();
    const Bytes file = ReadBack("TWO.W7M");
    EXPECT_EQ(file.size(), 48u + 8 + 4 + 2 * 80);
    EXPECT_EQ(Le32At(file, 44), 2u);
    EXPECT_EQ(Le32At(file, 56), 80u);

    memset(players, 0, sizeof players);
    Clear();
    strcpy(macro_file_name, "TWO.W7M");
    ASSERT_TRUE(LoadMacro());
    // Clear() has set recording_macro to 0, and with this flag ProcessPlayerInput() takes its
    // input from the stored words.
    attract_mode = 1;
    for (game_ticks = 1; game_ticks <= 40; ++game_ticks) {
        for (int p = 0; p < 2; ++p) {
            ProcessPlayerInput(p);
            const uint16_t word = static_cast<uint16_t>(players[p].input[0] | players[p].input[1] << 8);
            if (game_ticks < 40) {
                // seen begins at tick 1, hence the - 1. Recording and playback both set the mark
                // in input[1], so whole words can be compared.
                EXPECT_EQ(word, seen[p][game_ticks - 1]) << "tick " << game_ticks << " player " << p;
            }
        }
        if (game_ticks < 40) {
            ASSERT_EQ(level_exit_code, 0) << game_ticks;
        }
    }
    EXPECT_EQ(level_exit_code, 3) << "tick 40's words lie beyond the file";
    // Makes sure the comparison was not between idle players: Right is held at tick 3, and player
    // 1's A at tick 2.
    EXPECT_NE(seen[0][2] & 0xFF, 0);
    EXPECT_NE(seen[1][1] & 0xFF, 0);

    recording_macro = attract_mode = 0;
    control_bindings = saved_bindings;
    memcpy(input_records, saved_records, sizeof input_records);
}

} // namespace
