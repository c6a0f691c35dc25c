// The demo's new game, its level start and end in the play sequence's order,
// and the stand-in screens that the game loop opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/demo.h"
#include "game/game.h"
#include "game/player.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"

namespace {

// The log is global because the recording lambdas capture nothing. Entries are compared as whole
// strings, so the wording of a note is part of the tests.
std::vector<std::string> calls;
void Note(const std::string& call) { calls.push_back(call); }
void NoteOf(const char* call, int player) { Note(std::string(call) + " " + std::to_string(player)); }

// What the recording game loop does on each call, in turn.
std::vector<void (*)()> loop_script;
// Index of the next loop_script entry. It also counts loops that run after the script is used up.
size_t loop_calls = 0;

// Starts from the default calls and replaces the ones below with notes, so a test sees the order
// of the calls without level files, sound or a display. A call that is not replaced keeps its
// default.
DemoCalls RecordingCalls() {
    DemoCalls c = DefaultDemoCalls();
    c.reset_game_resources = [] { Note("ResetGameResources"); };
    c.load_level = [](const char* name) {
        // The level name goes into the note just as it was passed, so its case and extension are
        // checked too. The 0 returned means success.
        Note(std::string("LoadLevel ") + name);
        return 0;
    };
    c.load_tileset = [](char*) {
        Note("LoadTileset");
        return 0;
    };
    c.reset_sounds_for_level = [] { Note("ResetSoundsForLevel"); };
    c.load_level_texts = [](const char* level) { Note(std::string("LoadLevelTexts ") + level); };
    c.layout_viewports = [] { Note("LayoutViewports"); };
    c.setup_level_objects = [] { Note("SetupLevelObjects"); };
    c.place_at_character_start = [](int p) { NoteOf("PlaceAtCharacterStart", p); };
    c.place_at_random_start = [](int p) { NoteOf("PlaceAtRandomStart", p); };
    c.activate_events_around_player = [](int p) { NoteOf("ActivateEventsAroundPlayer", p); };
    c.prepare_player_for_level = [](int p) { NoteOf("PreparePlayerForLevel", p); };
    c.prepare_player_for_round = [](int p) { NoteOf("PreparePlayerForRound", p); };
    c.restart_music = [] { Note("RestartMusic"); };
    c.clear_screen_and_flip = [] { Note("ClearScreenAndFlip"); };
    c.build_palette_tables = [] { Note("BuildPaletteTables"); };
    c.game_loop = [] {
        Note("f_game_loop");
        // Cleared before the script entry runs, so the entry can set its own exit code and none is
        // carried over from the loop before.
        level_exit_code = 0;
        // Once the script is used up a quit is requested, which keeps a test from looping on. The
        // tests that play a level without a script leave their loop this way.
        if (loop_calls < loop_script.size()) loop_script[loop_calls]();
        else quit_requested = 1;
        ++loop_calls;
    };
    c.stop_all_sounds = [] { Note("StopAllSounds"); };
    // ResetPlayer itself runs; the note shows when.
    c.reset_player = [](int p) {
        // The note comes first, then the real reset, as several tests check the lives, score and
        // character it leaves behind.
        NoteOf("ResetPlayer", p);
        ResetPlayer(p);
    };
    return c;
}

class DemoTest : public testing::Test {
protected:
    void SetUp() override {
        // Variables set in the shell that starts the tests would otherwise change the defaults
        // being checked.
        for (const char* v : {"PELL2_DEMO_PLAYERS", "PELL2_DEMO_MODE", "PELL2_DEMO_DIFFICULTY"}) unsetenv(v);
        calls.clear();
        loop_script.clear();
        loop_calls = 0;
        demo_calls = RecordingCalls();
        saved_state_ = level_state;
        // The values are listed in the order of the members of saved_; a changed order there would
        // swap them without an error, since all four have the same type.
        saved_ = {game_mode, game_player_count, local_player_count, recording_macro};
        saved_sound_ = sound_enabled;
        // Sound is on by default so that StopAllSounds appears in the log.
        sound_enabled = 1;
        quit_requested = 0;
    }
    void TearDown() override {
        for (const char* v : {"PELL2_DEMO_PLAYERS", "PELL2_DEMO_MODE", "PELL2_DEMO_DIFFICULTY"}) unsetenv(v);
        // Puts the real calls back, including any that a single test replaced on its own.
        demo_calls = DefaultDemoCalls();
        level_state = saved_state_;
        game_mode = saved_.mode;
        game_player_count = saved_.game_players;
        local_player_count = saved_.local_players;
        recording_macro = saved_.recording;
        sound_enabled = saved_sound_;
        quit_requested = 0;
        level_exit_code = 0;
        // Players and the macro name are zeroed rather than restored, so later tests find them
        // empty.
        memset(players, 0, sizeof players);
        memset(macro_file_name, 0, sizeof macro_file_name);
    }

private:
    LevelState saved_state_;
    struct {
        int32_t mode, game_players, local_players, recording;
    } saved_;
    uint8_t saved_sound_ = 0;
};

// Each case sets the three variables, starts a new game and checks mode, counts, difficulty, score
// limit, level and players. Without a mode the player count decides: one player gives mode 0, more
// give mode 1.
TEST_F(DemoTest, NewGameValuesFollowTheVariables) {
    // A null pointer means the variable is not set. A score limit of 77 marks the modes that leave
    // the limit alone; modes 2, 4 and 5 set 5, 100 and 10. A bad value falls back on its own
    // default, and "2x" is refused as a whole instead of being read as 2.
    struct Case {
        const char* players;
        const char* mode;
        const char* difficulty;
        int32_t game_mode, count, difficulty_value, score_limit;
        const char* level;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0, 1, 1, 77, "DEMO1.W7L"},
        {"2", nullptr, "2", 1, 2, 2, 77, "DEMO1.W7L"},
        {"4", "battle", "0", 2, 4, 0, 5, "BATTLE1.W7L"},
        {"3", "Race", nullptr, 3, 3, 1, 77, "RACE1.W7L"},
        {"2", "treasure", nullptr, 4, 2, 1, 100, "TREASUR1.W7L"},
        {"2", "CAPTURE", nullptr, 5, 2, 1, 10, "CAPTURE1.W7L"},
        // Out of range or unknown: the defaults, logged.
        {"5", "chess", "3", 0, 1, 1, 77, "DEMO1.W7L"},
        {"0", nullptr, "-1", 0, 1, 1, 77, "DEMO1.W7L"},
        {"2x", nullptr, nullptr, 0, 1, 1, 77, "DEMO1.W7L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.players ? c.players : "-") + " " + (c.mode ? c.mode : "-"));
        // setenv needs a string, so a null value removes the variable, which also clears what the
        // case before had set.
        auto set = [](const char* name, const char* value) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        };
        set("PELL2_DEMO_PLAYERS", c.players);
        set("PELL2_DEMO_MODE", c.mode);
        set("PELL2_DEMO_DIFFICULTY", c.difficulty);
        level_state.score_limit = 77;
        // Fills the players with a non-zero pattern, so a zero found below was written by the new
        // game and not left from the start.
        memset(players, 0x11, sizeof players);
        // Drops the notes of the case before, as the resets are compared as a complete list.
        calls.clear();
        NewDemoGame(ReadDemoGame(nullptr));
        EXPECT_EQ(game_mode, c.game_mode);
        EXPECT_EQ(game_player_count, c.count);
        EXPECT_EQ(local_player_count, c.count);
        EXPECT_EQ(level_state.difficulty, c.difficulty_value);
        EXPECT_EQ(level_state.score_limit, c.score_limit);
        EXPECT_STREQ(level_state.current_level_file, c.level);
        // Exactly the players in the game are reset, once each and in rising order.
        std::vector<std::string> resets;
        for (int i = 0; i < c.count; ++i) resets.push_back("ResetPlayer " + std::to_string(i));
        EXPECT_EQ(calls, resets);
        // All 32 places are checked: those beyond the count must have been switched off, not just
        // left out.
        for (int i = 0; i < 32; ++i) {
            SCOPED_TRACE(i);
            if (i < c.count) {
                // Characters take turns, Pell for even players and Rusk for odd ones.
                EXPECT_EQ(players[i].character, i % 2 ? kFormRusk : kFormPell);
                // Local numbers start at 1, since 0 marks a place without a local player.
                EXPECT_EQ(players[i].local, i + 1);
                EXPECT_EQ(players[i].lives, 3);
                EXPECT_NE(players[i].active, 0);
            } else {
                EXPECT_EQ(players[i].local, 0);
                EXPECT_EQ(players[i].active, 0);
            }
        }
    }
}

// A level word of the command line wins over the mode's standard level, as
// the game's own command line has it; the name is taken in upper case with
// the level extension.
TEST_F(DemoTest, ALevelWordIsTheFirstLevel) {
    // A mode with a level of its own shows which fallback is used: the empty word gives RACE1.W7L,
    // while the word that is too long gives DEMO1.W7L.
    setenv("PELL2_DEMO_MODE", "race", 1);
    // "My.w7l" keeps its extension instead of getting a second one. "x.w7lz" already contains
    // .w7l, so nothing is added to it either.
    struct Case {
        const char* word;
        const char* level;
    } cases[] = {
        {"demo2", "DEMO2.W7L"},
        {"My.w7l", "MY.W7L"},
        {"x.w7lz", "X.W7LZ"},
        {"a_name_of_exactly_28_letters", "DEMO1.W7L"}, // no room for the extension
        {"", "RACE1.W7L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const DemoGame game = ReadDemoGame(c.word);
        EXPECT_EQ(game.mode, 3);
        EXPECT_STREQ(game.first_level, c.level);
    }
}

// Plays one level per case and compares the whole log, so a missing, extra or moved call fails the
// test.
TEST_F(DemoTest, ALevelStartsAndEndsInThePlaySequencesOrder) {
    // These calls are the same in all cases and come before any player is placed.
    const std::vector<std::string> start = {
        "ResetGameResources",  "LoadLevel DEMO1.W7L", "LoadTileset", "ResetSoundsForLevel",
        "LoadLevelTexts DEMO1.W7L", "LayoutViewports",  "SetupLevelObjects"};
    // The screen is cleared on both sides of the loop, and the level's resources are given back
    // last, after the sounds have stopped.
    const std::vector<std::string> end = {"RestartMusic",       "ClearScreenAndFlip", "BuildPaletteTables",
                                          "f_game_loop",        "ClearScreenAndFlip", "StopAllSounds",
                                          "ResetGameResources"};
    // One player starts at the character's start, two at random starts. Without a mode they are
    // prepared for a level, in race and battle for a round. The three steps of player 0 are
    // finished before player 1 is placed.
    struct Case {
        const char* players;
        const char* mode;
        std::vector<std::string> placing;
    } cases[] = {
        {"1", nullptr,
         {"PlaceAtCharacterStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForLevel 0"}},
        {"1", "race", {"PlaceAtCharacterStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForRound 0"}},
        {"2", nullptr,
         {"PlaceAtRandomStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForLevel 0", "PlaceAtRandomStart 1",
          "ActivateEventsAroundPlayer 1", "PreparePlayerForLevel 1"}},
        {"2", "battle",
         {"PlaceAtRandomStart 0", "ActivateEventsAroundPlayer 0", "PreparePlayerForRound 0", "PlaceAtRandomStart 1",
          "ActivateEventsAroundPlayer 1", "PreparePlayerForRound 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.players) + " " + (c.mode ? c.mode : "-"));
        setenv("PELL2_DEMO_PLAYERS", c.players, 1);
        if (c.mode) setenv("PELL2_DEMO_MODE", c.mode, 1);
        else unsetenv("PELL2_DEMO_MODE");
        // The level word keeps DEMO1.W7L in all modes, so the start list needs no case of its own
        // for race and battle.
        DemoGame game = ReadDemoGame("Demo1");
        NewDemoGame(game);
        // NewDemoGame notes its player resets, which are not part of the level's own order.
        calls.clear();
        StartDemoLevel();
        PlayDemoLevel();
        std::vector<std::string> expected = start;
        expected.insert(expected.end(), c.placing.begin(), c.placing.end());
        expected.insert(expected.end(), end.begin(), end.end());
        EXPECT_EQ(calls, expected);
    }
    // Without sound nothing is stopped.
    sound_enabled = 0;
    calls.clear();
    // The level is played again without a new start; just the notes from here on are counted.
    PlayDemoLevel();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StopAllSounds"), 0);
}

TEST_F(DemoTest, RecordingNamesTheMacroAfterTheLevel) {
    recording_macro = 1;
    NewDemoGame(ReadDemoGame("demo2"));
    // Six bytes include the closing zero. The name is put back to lower case and without
    // extension, to show that recording itself turns it to upper case.
    memcpy(level_state.current_level_file, "demo2", 6);
    PlayDemoLevel();
    EXPECT_STREQ(level_state.current_level_file, "DEMO2");
    // The macro's name is the level's with the extension W7M, added here although the level name
    // had none.
    EXPECT_STREQ(macro_file_name, "DEMO2.W7M");
}

// Each error code has a message of its own that names the level, whether the level file or its
// tileset gave the code.
TEST_F(DemoTest, ALevelThatCannotBeLoadedEndsWithItsMessage) {
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {-1, "Could not find level file or tileset for level \"RACE1.W7L\"."},
        {-4, "The level file \"RACE1.W7L\" cannot be loaded because of a version conflict."},
        {-6, "Could not load level file \"RACE1.W7L\" because the level file or tileset has been damaged."},
        {-7, "There is not enough memory to load the level file \"RACE1.W7L\"."},
    };
    // Race mode makes the level RACE1.W7L, so the name in the message must come from the game's
    // state.
    setenv("PELL2_DEMO_MODE", "race", 1);
    NewDemoGame(ReadDemoGame(nullptr));
    // Static, because the lambdas below capture nothing and can still read it.
    static int code;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        code = c.code;
        demo_calls.load_level = [](const char*) { return code; };
        // CatchFatal returns the text of the fatal error. It is searched for the message, so other
        // text around it does no harm.
        const std::string message = CatchFatal([] { StartDemoLevel(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The tileset's failure names the level too.
        demo_calls.load_level = [](const char*) { return 0; };
        // The level must load again before the tileset is reached; here the tileset fails with the
        // same code.
        demo_calls.load_tileset = [](char*) { return code; };
        const std::string tileset = CatchFatal([] { StartDemoLevel(); });
        EXPECT_NE(tileset.find(c.message), std::string::npos) << tileset;
        // Back to success, so the next code is again met by the level loader first.
        demo_calls.load_tileset = [](char*) { return 0; };
    }
}

// The game as the loop leaves it: the exit to a level that exists plays it,
// a continue restarts the level with player 0 reset, an exit to a missing
// level starts a new game, Esc ends the demo.
TEST_F(DemoTest, LevelsFollowTheExitCodes) {
    ScopedWorkFolder folder("demo_exits");
    // One byte is enough: the recording load_level does not open the file, and just its presence
    // decides whether the exit leads there.
    folder.Write("Demo2.w7l", Bytes{0});
    // With two players a continue, which resets player 0 alone, can be told from a new game, which
    // resets both.
    setenv("PELL2_DEMO_PLAYERS", "2", 1);
    static int32_t score_before_continue;
    // One entry per loop: go to Demo2, continue there, go to a missing level, then leave through
    // the pause menu.
    loop_script = {
        [] {
            strcpy(level_state.current_level_file, "Demo2");
            // Code 6 means that current_level_file names the level to play next.
            level_exit_code = 6;
        },
        [] {
            players[0].lives = -1;
            players[0].score = score_before_continue = 1234;
            players[1].score = 99;
            // Called through the table, so this runs the function RunDemo has installed for its
            // duration.
            game_loop_calls.show_continue_screen();
        },
        [] {
            // The stand-ins drop what needs the menus (the save request has its screen).
            setup_menu_request = help_screen_request = 1;
            // Both requests were raised just before; the calls must clear them and let the loop go
            // on.
            game_loop_calls.setup_menu();
            game_loop_calls.show_help_screen();
            strcpy(level_state.current_level_file, "Nowhere");
            level_exit_code = 6;
        },
        [] { player_input_calls.open_pause_menu(); },
    };
    // Copies of both tables, compared at the end to see that RunDemo put them back.
    const auto saved_loop_calls = game_loop_calls;
    const auto saved_input_calls = player_input_calls;
    RunDemo(ReadDemoGame(nullptr), -1, -1);

    // The log is split in two: the levels loaded, and the player resets in their place between the
    // loops.
    std::vector<std::string> loads, resets;
    for (const std::string& call : calls) {
        if (call.rfind("LoadLevel ", 0) == 0) loads.push_back(call);
        if (call.rfind("ResetPlayer", 0) == 0 || call == "f_game_loop") resets.push_back(call);
    }
    // Demo2 appears twice, for the exit and for the continue. Nowhere is not loaded at all;
    // DEMO1.W7L takes its place as the new game's first level.
    EXPECT_EQ(loads, (std::vector<std::string>{"LoadLevel DEMO1.W7L", "LoadLevel Demo2", "LoadLevel Demo2",
                                               "LoadLevel DEMO1.W7L"}));
    // Both players are reset for the first game, none on the way to Demo2, player 0 for the
    // continue and both again after the missing level.
    EXPECT_EQ(resets, (std::vector<std::string>{"ResetPlayer 0", "ResetPlayer 1", "f_game_loop", "f_game_loop",
                                                "ResetPlayer 0", "f_game_loop", "ResetPlayer 0", "ResetPlayer 1",
                                                "f_game_loop"}));
    // Code 4 is left by the pause menu call, so the demo ended by it and not by the quit that
    // follows a finished script.
    EXPECT_EQ(level_exit_code, 4);
    EXPECT_EQ(setup_menu_request, 0);
    EXPECT_EQ(help_screen_request, 0);
    // The tables are the game's own again.
    EXPECT_EQ(game_loop_calls.show_continue_screen, saved_loop_calls.show_continue_screen);
    EXPECT_EQ(game_loop_calls.blit_flip, saved_loop_calls.blit_flip);
    EXPECT_EQ(player_input_calls.open_pause_menu, saved_input_calls.open_pause_menu);
}

// Checks the continue by itself, without RunDemo: the call resets the player and sets the exit
// that leads back to the same level.
TEST_F(DemoTest, AContinueResetsPlayerZeroAndRestartsTheLevel) {
    setenv("PELL2_DEMO_PLAYERS", "1", 1);
    NewDemoGame(ReadDemoGame(nullptr));
    players[0].lives = -1;
    players[0].score = 500;
    players[0].x = 0x123456;
    // Install and remove belong together: the tables are global and would otherwise keep the
    // demo's functions for later tests.
    InstallDemoStandIns();
    game_loop_calls.show_continue_screen();
    RemoveDemoStandIns();
    // Code 6 with an unchanged level name makes the same level start again.
    EXPECT_EQ(level_exit_code, 6);
    EXPECT_STREQ(level_state.current_level_file, "DEMO1.W7L");
    // The lives go from -1 to 3 and the score from 500 to 0, while the character stays the one of
    // player 0.
    EXPECT_EQ(players[0].lives, 3);
    EXPECT_EQ(players[0].score, 0);
    EXPECT_EQ(players[0].character, kFormPell);
}

} // namespace
