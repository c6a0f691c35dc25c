// The new-game flow and the local player set-up: screen 2's moves, the
// colour rules, the stored settings and their ranges, the command line's
// network game, and whole screens driven by input scripts on the stepped clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/language_formats.h"
#include "resources/resources.h"
#include "tests/frontend/screen_run_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/run_program.h"
#include "tests/support/test_frame.h"

namespace {

// --- Rules without a screen -------------------------------------------------------------------

TEST(NewGameConnection, MovesNeverStopOnAMissingProvider) {
    // StepConnection takes the value, a direction of -1 or 1 and the two provider flags; up[v] and
    // down[v] hold the value expected after one move from v.
    struct Case {
        bool ip, ipx;
        int32_t up[4], down[4]; // from values 0 to 3
    };
    // The rows show which values hang on which provider. Without ipx value 3 drops out, so up from
    // 0 lands on 2 and down from 2 wraps to 0. Without ip both 1 and 2 drop out, so down from 0
    // goes straight to 3. Value 0 needs no provider, and with neither present each move ends
    // there.
    const Case cases[] = {
        {true, true, {3, 0, 1, 2}, {1, 2, 3, 0}},
        {true, false, {2, 0, 1, 2}, {1, 2, 0, 0}},
        {false, true, {3, 0, 0, 0}, {3, 3, 3, 0}},
        {false, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // The loop also starts on values whose provider is absent, such as 3 without ipx: a move from
    // there must still land on an offered value, here 2 going up and 0 going down.
    for (const Case& c : cases)
        for (int32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(StepConnection(v, -1, c.ip, c.ipx), c.up[v]) << "up from " << v << " ip " << c.ip << " ipx " << c.ipx;
            EXPECT_EQ(StepConnection(v, 1, c.ip, c.ipx), c.down[v]) << "down from " << v << " ip " << c.ip << " ipx " << c.ipx;
        }
}

TEST(PlayerColours, TheStepCyclesTheNineRampsAndNumbersThem) {
    // The ramps are multiples of 8 from 16 to 88 with 56 left out, so the step from 48 goes to 64,
    // and the ramp number is a position in this list, not the byte divided by 8: 64 is number 5.
    const uint8_t ramps[9] = {16, 24, 32, 40, 48, 64, 72, 80, 88};
    for (int r = 0; r < 9; ++r) {
        EXPECT_TRUE(IsOfferedRamp(ramps[r]));
        EXPECT_EQ(ColourRampNumber(ramps[r]), r);
        // The remainder closes the cycle: for r = 8 the step from 88 must give ramps[0], which is
        // 16.
        EXPECT_EQ(NextColourRamp(ramps[r]), ramps[(r + 1) % 9]) << int(ramps[r]);
    }
    // One byte for each way of failing: 0 and 8 lie below the first ramp, 17 is not on a ramp's
    // start, 56 is the gap between 48 and 64, and 96 and 255 lie above the last.
    for (uint8_t b : {0, 8, 17, 56, 96, 255}) EXPECT_FALSE(IsOfferedRamp(b)) << int(b);
}

TEST(PlayerColours, TheHeroSwitchExchangesBytePairsAndTwiceGivesTheColourBack) {
    // The switch swaps the two bytes inside each half of the colour: 28 20 | 18 10 becomes 20 28 |
    // 10 18. The halves stay where they are, which is why a second switch restores the value.
    EXPECT_EQ(SwitchHeroColour(0x28201810), 0x20281018u);
    EXPECT_EQ(SwitchHeroColour(0x20281018), 0x28201810u);
    // The last value has bytes such as 0x12 that are not offered ramps: the swap only moves bytes
    // and checks none of them.
    for (uint32_t c : {0x48482028u, 0x10482058u, 0x12345678u}) EXPECT_EQ(SwitchHeroColour(SwitchHeroColour(c)), c);
    // The screen's default for player 1 is the load default switched.
    EXPECT_EQ(player_default_colours[1], SwitchHeroColour(player_load_colours[1]));
}

// BuildMenuColourRemap keeps a key per player in menu_remap_cache and rebuilds the row only when
// the key differs. The test goes through a forced build, a call with an unchanged key and a call
// with a changed one.
TEST(PlayerColours, ThePreviewRemapWritesEachRampIntoItsBlockOnlyWhenStale) {
    const Player saved = players[2];
    players[2].character = kCharacterPell;
    SetPlayerColour(2, 0x58302010); // ramps 0 2 4 8 into blocks 16, 64, 48, 80
    // A key of 0 differs from the one this colour and hero give, so the next call has to build the
    // row.
    menu_remap_cache[2] = 0;
    BuildMenuColourRemap(2);
    const uint8_t* row = player_remap[2];
    // The entries just outside the blocks, 15 and 96, must stay at the identity. The colour's
    // lowest byte feeds block 16, the next one block 64, then 48, then 80. Blocks 16, 64 and 80
    // are plain shifts, as in 64 to 48 and 79 to 63.
    EXPECT_EQ(row[15], 15);
    EXPECT_EQ(row[16], 16);
    EXPECT_EQ(row[31], 31);
    EXPECT_EQ(row[64], 48);
    EXPECT_EQ(row[79], 63);
    // Block 48 is checked at three places because its ramp is not a plain shift: entry 48 goes to
    // 64, but 57 goes to 69 rather than 73, and 63 to 78 rather than 79.
    EXPECT_EQ(row[48], 64);
    EXPECT_EQ(row[57], 69);
    EXPECT_EQ(row[63], 78);
    EXPECT_EQ(row[80], 112);
    EXPECT_EQ(row[95], 127);
    EXPECT_EQ(row[96], 96);
    // The key is the colour plus the hero's number, so a change of either one makes the row stale.
    EXPECT_EQ(menu_remap_cache[2], 0x58302010u + kCharacterPell);
    // Same key: nothing is rebuilt.
    player_remap[2][16] = 99;
    BuildMenuColourRemap(2);
    EXPECT_EQ(player_remap[2][16], 99);
    // A byte outside the ramps leaves its block at the identity.
    SetPlayerColour(2, 0x58300110);
    BuildMenuColourRemap(2);
    EXPECT_EQ(player_remap[2][16], 16);
    EXPECT_EQ(player_remap[2][64], 64);
    EXPECT_EQ(player_remap[2][79], 79);
    // The row still holds this test's colours, so the key is cleared along with restoring the
    // player; the next build for seat 2 then starts afresh.
    players[2] = saved;
    menu_remap_cache[2] = 0;
}

// --- Stored settings --------------------------------------------------------------------------

// A settings store of its own for each test.
class StoredSettings : public ::testing::Test {
protected:
    // The globals the loader reads are put to a known state: safe mode off and a connection of 0.
    // The folder carries the running test's name, so values written by one test are not found by
    // another.
    void SetUp() override {
        memcpy(saved_players_, players, sizeof players);
        dir_ = FreshFolder("newgame_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The config home can only be made once the folder is known, which is why the member is an
        // optional filled here rather than built with the fixture.
        config_.emplace(dir_);
        safe_mode = 0;
        MultiplayerConnection = 0;
    }
    void TearDown() override {
        // The redirected config home is given up first, then the global state goes back to one
        // player on one machine.
        config_.reset();
        memcpy(players, saved_players_, sizeof players);
        safe_mode = 0;
        MultiplayerConnection = 0;
        game_player_count = local_player_count = 1;
    }

    // SetUp copies sizeof players bytes into this array, so it has to be at least as large as the
    // global one and must grow with it.
    Player saved_players_[32];
    std::filesystem::path dir_;
    std::optional<ScopedConfigHome> config_;
};

// Both connection values and both values of the names flag are run, since each changes one
// default: the connection decides the player count, 2 on one machine and 1 otherwise, and the flag
// decides whether an absent name becomes "Player 1" and so on or stays empty.
TEST_F(StoredSettings, NothingStoredGivesTheDefaults) {
    for (int32_t connection : {0, 1}) {
        MultiplayerConnection = connection;
        for (int32_t names : {0, 1}) {
            LoadPlayerSettings(names);
            EXPECT_EQ(local_player_count, connection == 0 ? 2 : 1);
            for (int32_t n = 0; n < 4; ++n) {
                // The default hero alternates by index: players 0 and 2 get kCharacterPell, 1 and
                // 3 kCharacterRusk. The form has to follow the character.
                EXPECT_EQ(players[n].character, n % 2 ? kCharacterRusk : kCharacterPell);
                EXPECT_EQ(players[n].form, players[n].character);
                EXPECT_EQ(PlayerColour(n), player_load_colours[n]);
                EXPECT_EQ(players[n].team, -1);
                EXPECT_EQ(std::string(players[n].name), names ? "Player " + std::to_string(n + 1) : "");
            }
        }
    }
}

// The settings are written once and loaded for several stored counts. Player 0 has valid values,
// player 1 values that need correcting, player 2 nothing at all and player 3 only a hero, so one
// load shows taking, correcting and defaulting side by side.
TEST_F(StoredSettings, StoredValuesAreTakenAndOutOfRangeOnesBroughtIn) {
    WriteRegistryInt("Game", "Team", 1);
    WriteRegistryString("Player0", "Name", "Anna");
    WriteRegistryInt("Player0", "Char", kCharacterRusk);
    // The bytes are 0x58, 0x58, 0x48 and 0x40, all of them offered ramps. Using one ramp twice is
    // allowed, so the colour must come back unchanged.
    WriteRegistryInt("Player0", "Color", 0x58584840);
    WriteRegistryString("Player1", "Name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    WriteRegistryInt("Player1", "Char", 7);
    WriteRegistryInt("Player1", "Color", 0x07FF2018);
    WriteRegistryInt("Player3", "Char", kCharacterPell);
    // The count is held to 1..4: 9 comes down to 4, 0 and -5 come up to 1, and 3 and 4 pass as
    // they are.
    const struct {
        int32_t stored, count;
    } counts[] = {{3, 3}, {9, 4}, {0, 1}, {-5, 1}, {4, 4}};
    for (const auto& c : counts) {
        WriteRegistryInt("Game", "LocalPlayers", c.stored);
        LoadPlayerSettings(1);
        EXPECT_EQ(local_player_count, c.count) << c.stored;
    }
    EXPECT_STREQ(players[0].name, "Anna");
    EXPECT_EQ(players[0].character, kCharacterRusk);
    EXPECT_EQ(PlayerColour(0), 0x58584840u);
    // Of the 26 stored letters the first 12 are kept, A to L, and element 12 holds the terminator.
    EXPECT_STREQ(players[1].name, "ABCDEFGHIJKL");
    EXPECT_EQ(players[1].name[12], 0);
    // The stored hero 7 is neither of the two, so this player falls back to the default for an odd
    // index, kCharacterRusk.
    EXPECT_EQ(players[1].character, kCharacterRusk);
    // The bytes outside the ramps take the load default's bytes.
    EXPECT_EQ(PlayerColour(1), 0x28202018u);
    EXPECT_STREQ(players[2].name, "Player 3");
    EXPECT_EQ(players[3].character, kCharacterPell);
    // The team is one setting under "Game" rather than one per player, so all four players receive
    // the stored 1.
    for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(players[n].team, 1);
    // A team of 5 is not clamped to the nearest valid one as the count is, but becomes -1, no
    // team. This load also passes 0 for the names flag, so player 2's absent name turns from
    // "Player 3" into an empty one.
    WriteRegistryInt("Game", "Team", 5);
    LoadPlayerSettings(0);
    EXPECT_EQ(players[0].team, -1);
    EXPECT_STREQ(players[2].name, "");
}

// Each stored value differs from its default, 4 players against 2, "Anna" against an empty name
// and Rusk against Pell, so a setting read in spite of safe mode would show.
TEST_F(StoredSettings, SafeModeReadsNothing) {
    WriteRegistryInt("Game", "LocalPlayers", 4);
    WriteRegistryString("Player0", "Name", "Anna");
    WriteRegistryInt("Player0", "Char", kCharacterRusk);
    safe_mode = 1;
    LoadPlayerSettings(0);
    EXPECT_EQ(local_player_count, 2);
    EXPECT_STREQ(players[0].name, "");
    EXPECT_EQ(players[0].character, kCharacterPell);
}

// PrepareCommandLineNetGame loads the stored player settings but must leave the player count it
// was given. The stored count of 1 and the given 3 differ on purpose, and the local count has to
// follow the given one.
TEST_F(StoredSettings, TheCommandLinesNetworkGameKeepsItsPlayerCount) {
    WriteRegistryInt("Game", "LocalPlayers", 1);
    WriteRegistryString("Player1", "Name", "Bert");
    // Seat 7 lies beyond the three players and carries leftover values; the call must clear it.
    players[7].local = 8;
    players[7].active = 2;
    game_player_count = 3;
    EXPECT_EQ(PrepareCommandLineNetGame(), 1);
    EXPECT_EQ(game_player_count, 3);
    EXPECT_EQ(local_player_count, 3);
    EXPECT_EQ(MultiplayerConnection, 2);
    EXPECT_EQ(net_provider, 1);
    EXPECT_EQ(net_private_game, 0);
    EXPECT_EQ(players[7].local, 0);
    EXPECT_EQ(players[7].active, 0);
    // Names are loaded with the fallback on: the absent one becomes "Player 1", while the stored
    // "Bert" is kept.
    EXPECT_STREQ(players[0].name, "Player 1");
    EXPECT_STREQ(players[1].name, "Bert");
    EXPECT_STREQ(net_server_name, "unknown");

    // A name of 40 letters is cut to 31. Safe mode then ignores the stored name and gives
    // "unknown" again, the same result as with nothing stored.
    WriteRegistryString("Game", "NetServerName", std::string(40, 'S').c_str());
    PrepareCommandLineNetGame();
    EXPECT_EQ(std::string(net_server_name), std::string(31, 'S'));
    safe_mode = 1;
    PrepareCommandLineNetGame();
    EXPECT_STREQ(net_server_name, "unknown");
}

// --- Whole screens ----------------------------------------------------------------------------

class ScreenRun : public ScreenRunTest {
protected:
    // The base set-up runs first. The flow's function tables and the two input records are then
    // saved, because the tests overwrite them. The two players start on different devices, so a
    // device clash arises only where a test makes one.
    void SetUp() override {
        ScreenRunTest::SetUp();
        saved_calls_ = new_game_calls;
        saved_check_ = new_game_provider_check;
        saved_records_[0] = input_records[0];
        saved_records_[1] = input_records[1];
        input_records[0].device = 0;
        input_records[1].device = 1;
        MultiplayerConnection = 0;
        calls.clear();
        results.clear();
    }
    // The reverse of SetUp: this fixture's globals go back before the base class tears down its
    // own state.
    void TearDown() override {
        new_game_calls = saved_calls_;
        new_game_provider_check = saved_check_;
        input_records[0] = saved_records_[0];
        input_records[1] = saved_records_[1];
        MultiplayerConnection = 0;
        is_server = 0;
        ScreenRunTest::TearDown();
    }

    // Fakes of the screens the flow calls: each logs its name and reports the
    // next queued result (0 when none is left).
    static inline std::vector<std::string> calls;
    static inline std::vector<int32_t> results;
    // The exit code is how a called screen answers the flow: 0 means carry on and 1 means backed
    // out. With {1, 0} queued, the first fake called backs out and the second carries on. The name
    // also goes to the screen trace, so fakes and real screens appear in one order.
    static void Report(const char* name) {
        calls.push_back(name);
        TraceTestScreen(name);
        level_exit_code = results.empty() ? 0 : results.front();
        if (!results.empty()) results.erase(results.begin());
    }
    // Replaces the four screens the flow calls, which leaves only the flow's own NEW_GAME screens
    // to be driven by the script.
    void UseFakes() {
        new_game_calls.player_setup = [] {
            Report("SETUP");
            // Keeps the score limit as it stood on entry to the set-up, which shows what the count
            // screen had passed on.
            seen_score_limits.push_back(level_state.score_limit);
        };
        new_game_calls.host_settings = [] { Report("HOST"); };
        new_game_calls.join_game = [] { Report("JOIN"); };
        new_game_calls.custom_level = [] {
            Report("CUSTOM");
            // The level file is noted before it is overwritten. The fake then leaves another file
            // name behind, so a second visit shows whether the flow put its own default back in
            // between.
            seen_levels.push_back(level_state.current_level_file);
            snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "MINE.W7L");
        };
    }
    static inline std::vector<int32_t> seen_score_limits;
    static inline std::vector<std::string> seen_levels;

    NewGameCalls saved_calls_{};
    ProviderCheck saved_check_ = nullptr;
    InputRecord saved_records_[2]{};
};

using V = std::vector<std::string>;

// Each case gives a key script, the answers of the fakes and the exact screen order. In the battle
// case the answers {1, 0} make the first SETUP back out to NEW_GAME_4 and the second go on to
// NEW_GAME_6, from where Escape leads to NEW_GAME_3 and not back to the set-up.
TEST_F(ScreenRun, EveryEdgeOfTheFlowOnOneMachine) {
    UseFakes();
    // With no provider present the connection screen offers only the game on one machine.
    new_game_provider_check = [](int32_t) { return false; };
    // The mode column counts only for cases that end with exit code 0; the backed-out ones carry 0
    // there and are checked for the connection instead.
    const struct {
        const char* what;
        std::string script;
        std::vector<int32_t> results;
        V screens;
        int32_t exit_code, mode;
    } cases[] = {
        {"back out of the players screen", "key Escape", {}, {"NEW_GAME_1"}, 1, 0},
        {"one player", "key Enter", {}, {"NEW_GAME_1"}, 0, kSinglePlayerMode},
        {"several players, back twice", "key Down\nkey Enter\nkey Escape\nkey Escape", {},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_1"}, 1, 0},
        {"the mode screen backs out to the connection", "key Down\nkey Enter\nkey Enter\nkey Escape\nkey Escape\nkey Escape",
         {}, {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "NEW_GAME_2", "NEW_GAME_1"}, 1, 0},
        {"cooperative finishes after the set-up", "key Down\nkey Enter\nkey Enter\nkey Enter", {0},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "SETUP"}, 0, kCooperativeMode},
        {"backing out of the set-up of race goes to the mode screen",
         "key Down\nkey Enter\nkey Enter\nkey Down\nkey Down\nkey Enter\nscreen NEW_GAME_3\nkey Escape\nkey Escape\nkey Escape",
         {1}, {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "SETUP", "NEW_GAME_3", "NEW_GAME_2", "NEW_GAME_1"}, 1, 0},
        {"battle: count, set-up backed out to the count, level screen backed out to the mode",
         "key Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\nkey Enter\nkey Enter\nscreen NEW_GAME_4\nkey Down\nkey Enter\n"
         "screen NEW_GAME_6\nkey Escape\nscreen NEW_GAME_3\nkey Escape\nkey Escape\nkey Escape",
         {1, 0},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "NEW_GAME_4", "SETUP", "NEW_GAME_4", "SETUP", "NEW_GAME_6",
          "NEW_GAME_3", "NEW_GAME_2", "NEW_GAME_1"},
         1, 0},
        {"the count screen backs out to the mode screen",
         "key Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\nscreen NEW_GAME_4\nkey Escape\nkey Escape\nkey Escape\nkey Escape",
         {}, {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "NEW_GAME_4", "NEW_GAME_3", "NEW_GAME_2", "NEW_GAME_1"}, 1, 0},
        {"treasure hunt: the custom list backed out shows the level screen again",
         "key Down\nkey Enter\nkey Enter\nkey Up\nkey Up\nkey Enter\nscreen NEW_GAME_6\nkey Down\nkey Enter\n"
         "screen NEW_GAME_6\nkey Down\nkey Enter",
         {0, 1, 0},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3", "SETUP", "NEW_GAME_6", "CUSTOM", "NEW_GAME_6", "CUSTOM"}, 0,
         kTreasureHuntMode},
    };
    for (const auto& c : cases) {
        // The logs are emptied for each case, so that the comparison sees this case's screens
        // alone.
        video_lines.clear();
        calls.clear();
        seen_score_limits.clear();
        seen_levels.clear();
        results = c.results;
        Script(c.script);
        // The free memory is measured just before the flow and must be the same after it,
        // whichever way the flow is left.
        const uint32_t free_before = memTotalFree();
        NewGameMenu(0);
        EXPECT_EQ(Screens(), c.screens) << c.what;
        EXPECT_EQ(level_exit_code, c.exit_code) << c.what;
        EXPECT_EQ(menu_work_buffer, nullptr) << c.what;
        EXPECT_EQ(memTotalFree(), free_before) << c.what << ": pool 9 released";
        // Only the treasure hunt case reaches the custom list, and it does so twice. The fake
        // writes MINE.W7L on the first visit, so TREASUR1.W7L on the second proves that the level
        // screen set the file again.
        for (const std::string& level : seen_levels) EXPECT_EQ(level, "TREASUR1.W7L") << c.what;
        if (c.exit_code == 0) {
            EXPECT_EQ(game_mode, c.mode) << c.what;
        } else {
            EXPECT_EQ(MultiplayerConnection, 0) << c.what;
        }
        // The script and the quit request are cleared, so the next case does not start with what
        // this one left.
        HostSetTestScript({});
        quit_requested = 0;
    }
}

TEST_F(ScreenRun, TheBattleCountWrapsAndIsSetAgainOnEveryConfirmOfTheModeScreen) {
    UseFakes();
    new_game_provider_check = [](int32_t) { return false; };
    // The first two set-ups back out to the count screen and the third goes on to the level
    // screen, so the limit is noted three times.
    results = {1, 1, 0};
    seen_score_limits.clear();
    // The count starts at 5. Five steps left give 4, 3, 2, 1 and then 100 by wrapping, the first
    // value noted. One step right wraps back to 1, the second. Escape to the mode screen and Enter
    // there set 5 again, the third, so a count chosen earlier does not outlive a new confirm of
    // the mode.
    Script("key Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\nscreen NEW_GAME_4\n"
           "key Left\nkey Left\nkey Left\nkey Left\nkey Left\nkey Enter\nkey Enter\n"
           "screen NEW_GAME_4\nkey Right\nkey Enter\nkey Enter\n"
           "screen NEW_GAME_4\nkey Escape\nscreen NEW_GAME_3\nkey Enter\nscreen NEW_GAME_4\nkey Enter\nkey Enter\n"
           "screen NEW_GAME_6\nkey Enter");
    NewGameMenu(0);
    EXPECT_EQ(seen_score_limits, (std::vector<int32_t>{100, 1, 5}));
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(game_mode, kBattleMode);
    EXPECT_STREQ(level_state.current_level_file, "BATTLE1.W7L");
    EXPECT_EQ(game_player_count, 1) << "the fake set-up leaves the counts alone";
}

TEST_F(ScreenRun, NetworkHostingAndJoining) {
    UseFakes();
    // Only provider 1 is there, so one step down on the connection screen reaches value 1, and
    // confirming it leads to NEW_GAME_5.
    new_game_provider_check = [](int32_t provider) { return provider == 1; };
    // The answers are used in the order of the calls. In the hosting case {1, 0, 1, 0, 0} means:
    // HOST backs out to NEW_GAME_5, HOST carries on, SETUP backs out to HOST, HOST carries on,
    // SETUP finishes. Joining runs SETUP before JOIN, hosting runs HOST before SETUP.
    const struct {
        const char* what;
        std::string script;
        std::vector<int32_t> results;
        V screens;
        int32_t exit_code, server;
    } cases[] = {
        {"host or join backs out to the connection screen",
         "key Down\nkey Enter\nkey Down\nkey Enter\nkey Escape\nkey Escape\nkey Escape", {},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_5", "NEW_GAME_2", "NEW_GAME_1"}, 1, 0},
        {"joining: back from the join screen runs the set-up again, back from the set-up shows host or join",
         "key Down\nkey Enter\nkey Down\nkey Enter\nkey Enter\nscreen NEW_GAME_5\nkey Enter", {0, 1, 1, 0, 0},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_5", "SETUP", "JOIN", "SETUP", "NEW_GAME_5", "SETUP", "JOIN"}, 0, 0},
        {"hosting: back from the host settings shows host or join, back from the set-up the host settings",
         "key Down\nkey Enter\nkey Down\nkey Enter\nkey Down\nkey Enter\nscreen NEW_GAME_5\nkey Enter", {1, 0, 1, 0, 0},
         {"NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_5", "HOST", "NEW_GAME_5", "HOST", "SETUP", "HOST", "SETUP"}, 0, 1},
    };
    for (const auto& c : cases) {
        video_lines.clear();
        results = c.results;
        Script(c.script);
        NewGameMenu(0);
        EXPECT_EQ(Screens(), c.screens) << c.what;
        EXPECT_EQ(level_exit_code, c.exit_code) << c.what;
        if (c.exit_code == 0) {
            EXPECT_EQ(MultiplayerConnection, 1) << c.what;
            EXPECT_EQ(is_server, c.server) << c.what;
            // The host is a client as well, so is_client is 1 on both paths and only is_server
            // tells them apart.
            EXPECT_EQ(is_client, 1) << c.what;
            // Joining shows no mode screen, and the flow leaves battle as the mode. For hosting
            // the mode is not checked.
            if (!c.server) {
                EXPECT_EQ(game_mode, kBattleMode) << c.what;
            }
        } else {
            EXPECT_EQ(MultiplayerConnection, 0) << c.what;
        }
        HostSetTestScript({});
        quit_requested = 0;
    }
}

// An argument of 1 enters the flow at the set-up, with the mode taken from game_mode. The single
// answer 1 backs out of it; from the mode screen three Escapes then walk back through NEW_GAME_2
// and NEW_GAME_1 and out.
TEST_F(ScreenRun, ResumingStartsAtTheSetUpAndBackingOutReachesTheModeScreen) {
    UseFakes();
    new_game_provider_check = [](int32_t) { return false; };
    game_mode = kCooperativeMode;
    results = {1};
    Script("screen NEW_GAME_3\nkey Escape\nkey Escape\nkey Escape");
    NewGameMenu(1);
    EXPECT_EQ(Screens(), (V{"SETUP", "NEW_GAME_3", "NEW_GAME_2", "NEW_GAME_1"}));
    EXPECT_EQ(level_exit_code, 1);
}

// All seats are taken and the connection is 2 on entry. The only key is Escape, so the clearing
// must come from showing the first screen and not from confirming it.
TEST_F(ScreenRun, ThePlayersScreenClearsEverySeat) {
    UseFakes();
    MultiplayerConnection = 2;
    for (Player& p : players) p.local = p.active = 1;
    Script("key Escape");
    NewGameMenu(0);
    for (const Player& p : players) {
        EXPECT_EQ(p.local, 0);
        EXPECT_EQ(p.active, 0);
    }
    EXPECT_EQ(MultiplayerConnection, 0);
    EXPECT_EQ(local_player_count, 1);
}

// --- The set-up screen ------------------------------------------------------------------------

TEST_F(ScreenRun, OneMachineNeedsTwoPlayersButANetworkGameTakesOne) {
    for (int32_t connection : {0, 1}) {
        video_lines.clear();
        MultiplayerConnection = connection;
        WriteRegistryInt("Game", "LocalPlayers", 2);
        // Down thrice from 2: 3, 4, then 1.
        Script("key Down\nkey Down\nkey Down\nkey Enter\nwait 3");
        // Cleared before the call, so the 1 expected afterwards was set by the set-up itself.
        level_exit_code = 0;
        PlayerSetupMenu();
        EXPECT_EQ(local_player_count, 1) << connection;
        const V want = connection ? V{"PLAYER_COUNT", "PLAYER_OVERVIEW", "PLAYER_COUNT"} : V{"PLAYER_COUNT"};
        EXPECT_EQ(Screens(), want) << connection;
        EXPECT_EQ(level_exit_code, 1);
        HostSetTestScript({});
        quit_requested = 0;
    }
    // Up from 1 wraps to 4.
    MultiplayerConnection = 0;
    WriteRegistryInt("Game", "LocalPlayers", 1);
    Script("key Up\nkey Escape");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_EQ(local_player_count, 4);
}

TEST_F(ScreenRun, TypedNamesAreSavedWithTheCount) {
    // The leading space, the space after A and the hyphen are not taken, so "ABC DEFGHIJK" fills
    // the field at 12 characters and L, M and N find no room. Backspace removes the K, which
    // leaves "ABC DEFGHIJ".
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Enter\n"
           "text \" A BC D-EFGHIJKLMN\"\nkey Backspace\nkey Enter\nkey Down\nkey Enter\n"
           "key Right\nkey Enter\ntext \"Bert\"\nkey Enter\nkey Down\nkey Enter\nkey Enter");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_STREQ(players[0].name, "ABC DEFGHIJ");
    EXPECT_STREQ(players[1].name, "Bert");
    EXPECT_EQ(local_player_count, 2);
    EXPECT_EQ(game_player_count, 2);
    // The same values are read back from the store, as the next start of the set-up would find
    // them. The defaults given to the reads differ from the expected results, so an absent key
    // would fail the test.
    EXPECT_STREQ(ReadRegistryString("Player0", "Name"), "ABC DEFGHIJ");
    EXPECT_STREQ(ReadRegistryString("Player1", "Name"), "Bert");
    EXPECT_EQ(ReadRegistryInt("Game", "LocalPlayers", 0), 2);
    EXPECT_EQ(ReadRegistryInt("Game", "Team", 0), -1);
    EXPECT_EQ(ReadRegistryInt("Player1", "Char", 0), kCharacterRusk);
    // Player 2's hero and colour were not touched in the panel, so what is stored is the load
    // default.
    EXPECT_EQ(static_cast<uint32_t>(ReadRegistryInt("Player1", "Color", 0)), 0x28201810u);
    EXPECT_TRUE(std::filesystem::exists(folder_->path() / "PELL2.CFG")) << "the devices are saved too";
}

TEST_F(ScreenRun, TheHeroSwitchAndTheDefaultColourInAPanel) {
    WriteRegistryString("Player1", "Name", "Bert");
    // Player 2's panel: name entry ends with Enter on the hero row; switch twice, then once more.
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Right\nkey Enter\nkey Enter\nkey Enter\n"
           "key Enter\nkey Enter\nkey Escape\nkey Escape\nkey Escape");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_EQ(players[1].character, kCharacterPell);
    EXPECT_EQ(PlayerColour(1), 0x20281018u);
    HostSetTestScript({});
    quit_requested = 0;
    // Back on the panel's first row: right to the default colour, which for player 2 is the switched one.
    SetPlayerColour(1, 0x58585858);
    // Entering with exit code 1 opens the set-up at the overview, as when the flow comes back to
    // it; the script therefore waits for no count screen.
    level_exit_code = 1;
    Script("screen PLAYER_OVERVIEW\nkey Right\nkey Enter\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n"
           "key Enter\nkey Escape\nkey Escape\nkey Escape");
    PlayerSetupMenu();
    EXPECT_EQ(PlayerColour(1), 0x20281018u);
}

TEST_F(ScreenRun, DoneOpensTheFirstFaultyPanelAtItsField) {
    // Both on keyboard set 1: player 1's panel opens on the device, which one select steps on.
    WriteRegistryString("Player0", "Name", "Anna");
    WriteRegistryString("Player1", "Name", "Bert");
    input_records[1].device = 0;
    // Down and Enter choose Done. With both devices at 0, Enter on the panel's device row steps
    // player 1 to 1, which ends the clash, and the following Done is accepted.
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Down\nkey Enter\nscreen PLAYER_PANEL\n"
           "key Enter\nkey Down\nkey Enter\nkey Enter");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_EQ(input_records[0].device, 1);
    EXPECT_EQ(level_exit_code, 0) << "valid once the device was stepped";
    HostSetTestScript({});
    video_lines.clear();
    // An empty second name: its panel opens in name entry.
    WriteRegistryString("Player1", "Name", "");
    // The first half left player 1 on device 1, so both devices are set again; the empty name is
    // then the only fault left.
    input_records[0].device = 0;
    input_records[1].device = 1;
    quit_requested = 0;
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Down\nkey Enter\nscreen PLAYER_PANEL\n"
           "text \"Zed\"\nkey Down\nkey Down\nkey Enter\nkey Enter");
    PlayerSetupMenu();
    EXPECT_STREQ(players[1].name, "Zed");
    EXPECT_EQ(level_exit_code, 0);
}

// In a panel Up and Down wrap over its three rows, the name's row too: Down
// from the name goes to the hero, Up from it to OK below the hero.
TEST_F(ScreenRun, UpAndDownWrapOverThePanelsRowsFromTheNameToo) {
    WriteRegistryString("Player0", "Name", "Anna");
    WriteRegistryString("Player1", "Name", "Bert");
    // Player 2's panel opens in name entry: Down, switch the hero; Up to the
    // name, Up to OK, which closes the panel on Done; Done.
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Right\nkey Enter\nscreen PLAYER_PANEL\n"
           "key Down\nkey Enter\nkey Up\nkey Up\nkey Enter\nkey Enter");
    level_exit_code = 0;
    PlayerSetupMenu();
    // One switch from the default Rusk gives Pell, and passing through the name row twice without
    // typing must leave "Bert" as it was.
    EXPECT_EQ(players[1].character, kCharacterPell);
    EXPECT_STREQ(players[1].name, "Bert");
    EXPECT_EQ(level_exit_code, 0) << "OK closed the panel and Done ended the set-up";
}

// The Enter that opens a panel, held until it repeats: the repeats are not
// typing, so the name field stays open for the letters that follow.
TEST_F(ScreenRun, AHeldEnterThatOpensAPanelDoesNotEndTheName) {
    // Only player 1 has a stored name. Player 2's field starts empty, so "Bo" must be the whole
    // name at the end.
    WriteRegistryString("Player0", "Name", "Anna");
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Right\nkey Enter down\n"
           "screen PLAYER_PANEL\nkey Enter down\nkey Enter down\nkey Enter up\ntext \"Bo\"\nkey Enter\n"
           "key Down\nkey Enter\nkey Enter");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_STREQ(players[1].name, "Bo");
    EXPECT_EQ(players[1].character, kCharacterRusk) << "no repeat reached the hero switch";
    EXPECT_EQ(level_exit_code, 0);
}

TEST_F(ScreenRun, ANetworkServerGivesNoTeamPlayersTeam0ButStoresMinus1) {
    MultiplayerConnection = 1;
    is_server = 1;
    // One local player is enough here because the connection is a network one.
    WriteRegistryInt("Game", "LocalPlayers", 1);
    WriteRegistryString("Player0", "Name", "Anna");
    Script("screen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Enter");
    level_exit_code = 0;
    PlayerSetupMenu();
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(players[0].team, 0);
    // The read's default is 7, so -1 can only come from a stored value. The team 0 above is given
    // in memory for this game, while the setting keeps the player's choice of no team.
    EXPECT_EQ(ReadRegistryInt("Game", "Team", 7), -1);
}

} // namespace

// --- Drawing with the data set ------------------------------------------------------------------

// Every screen of the flow and of the set-up drawn with the build's data set
// (menu pictures, fonts, heads, portraits, swatches and texts) on two sizes.
class ScreensWithData : public ScreenRun {
protected:
    // The order counts: the data files are copied before the library is read, the library has to
    // be accepted before sets 60 and 61 are loaded from it, and the observer is installed last, so
    // texts holds only what the test draws.
    void SetUp() override {
        ScreenRun::SetUp();
        const std::filesystem::path build = std::filesystem::path(PELL2_EXE).parent_path();
        for (const char* file : {"Data.w7d", "Anims.w7a", "ENGLISH.W7S"})
            std::filesystem::copy_file(build / file, folder_->path() / file);
        std::ifstream in(kAnimLibraryName, std::ios::binary);
        const std::vector<uint8_t> library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(AcceptAnimationLibrary(library.data(), library.size()));
        saved_size_ = anim_library_expected_size;
        LoadAnimationSet(60, 0);
        LoadAnimationSet(61, 0);
        LoadLanguageFile(0);
        texts.clear();
        // The observer is told of each text drawn. A null text is passed over, since a std::string
        // cannot be made from one.
        text_call_observer = [](const char*, int32_t, int32_t, const char* text, int32_t) {
            if (text) texts.insert(text);
        };
    }
    void TearDown() override {
        // The observer goes first, so nothing drawn during the clean-up is recorded.
        text_call_observer = nullptr;
        // The texts live in the pool ScreenRun frees: a later load would free them into the next one.
        UnloadLanguageFile();
        ResetGameResources();
        CloseAnimationLibrary();
        ScreenRun::TearDown();
    }
    // A set, because a screen draws the same texts again on each frame and the tests ask only
    // whether a text appeared.
    static inline std::set<std::string> texts;
    uint32_t saved_size_ = 0;
};

// The script walks the battle path on one machine, backs out, then visits host or join, and ends
// by leaving the flow with exit code 1. The three replaced screens would answer with backing out
// if they were called.
TEST_F(ScreensWithData, EveryScreenDrawsItsTexts) {
    new_game_provider_check = [](int32_t provider) { return provider == 1; };
    new_game_calls.host_settings = [] { level_exit_code = 1; };
    new_game_calls.join_game = [] { level_exit_code = 1; };
    new_game_calls.custom_level = [] { level_exit_code = 1; };
    for (auto size : {std::pair{320, 200}, std::pair{640, 480}}) {
        ASSERT_TRUE(Set(kDisplayAnyWindowed, size.first, size.second, 8));
        texts.clear();
        quit_requested = 0;
        level_state.score_limit = 5;
        // A store of its own, without the names the first pass saved.
        setenv("XDG_CONFIG_HOME", (folder_->path() / ("config" + std::to_string(size.first))).c_str(), 1);
        // The settings key may still be open on the store before; closing it makes the next access
        // use the folder just set.
        CloseSettingsKey();
        // Battle on one machine through the count screen, the set-up with a
        // typed name and a panel, to the level screen; then host or join.
        Script("key Down\nkey Enter\nkey Enter\nkey Down\nkey Enter\nscreen NEW_GAME_4\nkey Right\nwait 20\nkey Enter\n"
               "key Enter\nscreen PLAYER_COUNT\nwait 20\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Enter\ntext \"Al\"\n"
               "key Right\nkey Right\nkey Enter\nkey Down\nkey Right\nkey Enter\nkey Down\nwait 5\nkey Enter\n"
               "key Right\nkey Enter\ntext \"Bo\"\nkey Enter\nkey Down\nkey Enter\nkey Enter\n"
               "screen NEW_GAME_6\nkey Down\nwait 5\nkey Escape\nscreen NEW_GAME_3\nkey Escape\nscreen NEW_GAME_2\n"
               "key Down\nkey Enter\nscreen NEW_GAME_5\nkey Down\nwait 5\nkey Escape\nkey Escape");
        NewGameMenu(0);
        // "#6" comes from the count screen: the battle default of 5 and one step right. "#Al" and
        // "#Bo" are the typed names.
        for (const char* want : {"#Select Level", "#Custom Level", "#6", "#Al", "#Bo"})
            EXPECT_TRUE(texts.count(want)) << want << " at " << size.first;
        // Titles are drawn with their colour-cycling "#" in front.
        for (uint32_t index : {28u, 31u, 36u, 41u, 280u})
            EXPECT_TRUE(language_strings[index] && texts.count(std::string("#") + language_strings[index]))
                << "title " << index << " at " << size.first;
        for (uint32_t index : {249u, 251u, 283u})
            EXPECT_TRUE(language_strings[index] && texts.count(language_strings[index]))
                << "text " << index << " at " << size.first;
        std::string trace;
        for (const std::string& name : Screens()) trace += name + " ";
        SCOPED_TRACE(trace);
        EXPECT_STREQ(players[0].name, "Al") << trace;
        EXPECT_EQ(level_exit_code, 1) << trace;
        HostSetTestScript({});
        video_lines.clear();
        ResetState();
    }
}

namespace {

// Filled by an observer without captures, so it has to live outside the test.
std::set<std::string> notes;

// A refused Done says why in the panel it opens: the empty name, the other
// player on the same device, or the joystick that is not there.
TEST_F(ScreensWithData, DoneTellsWhyItWasRefused) {
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    // The texts drawn on the note's line, between the names and the fields.
    text_call_observer = [](const char*, int32_t, int32_t y, const char* text, int32_t) {
        // Only the note's row is watched, which is 9 * 480 / 16 = 270 at this height. Without this
        // filter the set would also hold the names and headings.
        if (text && y == 9 * 480 / 16) notes.insert(text);
    };
    // The joystick case gives player 2 device 2 with nothing plugged in; the other two cases use
    // devices 0 and 1, so the expected note is the only fault.
    const struct {
        const char* name2;
        int32_t device1, device2;
        std::string note;
    } cases[] = {
        {"", 0, 1, "Player 2 needs a name"},
        {"Bert", 0, 0, "Same controls as Player 2"},
        {"Bert", 0, 2, "This joystick is not plugged in"},
    };
    for (const auto& c : cases) {
        WriteRegistryString("Player0", "Name", "Anna");
        WriteRegistryString("Player1", "Name", c.name2);
        input_records[0].device = c.device1;
        input_records[1].device = c.device2;
        // Each fault is run twice: a panel opened by hand must not show the note, and only the one
        // that Done opens may do so.
        for (bool done : {false, true}) {
            notes.clear();
            quit_requested = 0;
            video_lines.clear();
            // Done on the overview, or the faulty player's panel opened by hand.
            const std::string open = done ? "key Down\nkey Enter\n" : (c.name2[0] ? "key Enter\n" : "key Right\nkey Enter\n");
            Script("screen PLAYER_COUNT\nwait 5\nkey Enter\nscreen PLAYER_OVERVIEW\n" + open +
                   "screen PLAYER_PANEL\nwait 10\nkey Escape\nkey Escape\nkey Escape\nkey Escape");
            level_exit_code = 0;
            PlayerSetupMenu();
            HostSetTestScript({});
            // count on a set gives 0 or 1 however many frames drew the note, so it compares
            // directly with the two expected values.
            EXPECT_EQ(notes.count(c.note), done ? 1u : 0u) << c.note << (done ? " after Done" : " without Done");
        }
    }
}

// One recorded text call. The strings are copies, so the record does not depend on how long the
// caller's text lives, and the name of the call is kept because SetupTextBoxOf needs it to tell
// waving text from still text.
struct SetupText {
    std::string call, text;
    int32_t x, y, font;
};
// The first list gathers texts as they are drawn; when the note is drawn the list is copied to the
// second with the note at its end.
std::vector<SetupText> setup_frame_texts, setup_note_frame;
std::string setup_note_text;

// The box a text call covers: drawn alone on a blank frame, grown by the
// most a wave moves it.
struct SetupTextBox {
    // The start values describe an empty box, so the first pixel sets all four sides. A text that
    // draws no pixel keeps a left edge far beyond the frame and therefore counts as apart from the
    // note.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};
// Measures by drawing and not from font tables: the text is the only thing on a frame filled with
// 0, so each non-zero pixel belongs to it.
SetupTextBox SetupTextBoxOf(const SetupText& t, int32_t w, int32_t h) {
    TestFrame frame(w, h, 8);
    frame.Install();
    frame.Fill(0);
    // DrawText reports to the observer, so it is taken away while measuring; otherwise the
    // measuring would be recorded as part of a screen.
    const TextCallObserver saved = text_call_observer;
    text_call_observer = nullptr;
    DrawText(t.x, t.y, t.text.c_str(), t.font);
    text_call_observer = saved;
    SetupTextBox b;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (frame.Get(x, y)) b.left = std::min(b.left, x), b.right = std::max(b.right, x),
                                 b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    // The two plain calls draw where they are told, so their box is exact. Other calls may shift
    // the text by up to 4 pixels, so a box from 100 to 140 becomes 96 to 144 and covers each place
    // the wave can reach.
    const int32_t wave = t.call == "DrawText" || t.call == "DrawTextColourMapped" ? 0 : 4;
    b.left -= wave, b.right += wave, b.top -= wave, b.bottom += wave;
    return b;
}

// The refusal note of four players' set-up stands clear of the names above
// it and the fields' headings below it, in English and German, on a wide,
// a low and a small screen.
TEST_F(ScreensWithData, TheRefusalNoteKeepsClearOfTheNamesAndHeadings) {
    // The note's text is replaced by literals below. The loaded pointer is kept and put back at
    // the end, so that unloading the language file meets its own text again.
    const char* saved_note = language_strings[22];
    const struct {
        const char* language;
        const char* text; // language text 22
    } notes_of[] = {{"English", "Player %d needs a name"}, {"German", "Spieler %d braucht einen Namen"}};
    for (auto size : {std::pair{640, 480}, std::pair{640, 400}, std::pair{320, 200}})
        for (const auto& n : notes_of) {
            SCOPED_TRACE(std::string(n.language) + " at " + std::to_string(size.first) + "x" +
                         std::to_string(size.second));
            ASSERT_TRUE(Set(kDisplayAnyWindowed, size.first, size.second, 8));
            language_strings[22] = n.text;
            char expected[64];
            // The note is filled in as the screen does it, with the player's number counted from
            // 1: index 2 gives "Player 3 needs a name". The observer compares against this whole
            // string.
            snprintf(expected, sizeof expected, n.text, 3);
            setup_note_text = expected;
            // Only the third name is empty, and the four devices all differ, so the players do not
            // clash over controls.
            for (int i = 0; i < 4; ++i) {
                const std::string key = "Player" + std::to_string(i);
                WriteRegistryString(key.c_str(), "Name", i == 2 ? "" : "Gustav");
                input_records[i].device = i;
            }
            setup_frame_texts.clear();
            setup_note_frame.clear();
            // The note marks the end of a round. The first capture still holds texts from the
            // screens before, but each later one replaces it with what was drawn since the
            // previous note, which is one frame's worth. The wait of 10 in the script leaves room
            // for such later captures.
            text_call_observer = [](const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
                if (!text) return;
                if (setup_note_text == text) {
                    setup_note_frame = setup_frame_texts;
                    setup_note_frame.push_back({call, text, x, y, font});
                    setup_frame_texts.clear();
                    return;
                }
                setup_frame_texts.push_back({call, text, x, y, font});
            };
            quit_requested = 0;
            // Four players, the third without a name: Done opens its panel.
            Script("screen PLAYER_COUNT\nwait 5\nkey Down\nkey Down\nkey Enter\nscreen PLAYER_OVERVIEW\n"
                   "key Down\nkey Enter\nscreen PLAYER_PANEL\nwait 10\nkey Escape\nkey Escape\nkey Escape\nkey Escape");
            level_exit_code = 0;
            PlayerSetupMenu();
            HostSetTestScript({});
            text_call_observer = nullptr;
            ASSERT_FALSE(setup_note_frame.empty()) << "the note was shown";
            // The note was pushed last, so back() is the note itself and the loop below stops one
            // short of it. Its own box must also fit the width, which the longer German text tests
            // hardest at 320.
            const SetupTextBox note = SetupTextBoxOf(setup_note_frame.back(), size.first, size.second);
            EXPECT_GE(note.left, 0);
            EXPECT_LT(note.right, size.first);
            for (size_t i = 0; i + 1 < setup_note_frame.size(); ++i) {
                const SetupTextBox other = SetupTextBoxOf(setup_note_frame[i], size.first, size.second);
                // Two boxes are apart as soon as one lies wholly to one side of the other. The
                // edges are the outermost pixels themselves, so the comparisons are strict: a
                // heading starting on the note's bottom row would count as touching.
                const bool apart = other.right < note.left || other.left > note.right || other.bottom < note.top ||
                                   other.top > note.bottom;
                EXPECT_TRUE(apart) << "\"" << setup_note_frame[i].text << "\" rows " << other.top << "-" << other.bottom
                                   << ", the note's " << note.top << "-" << note.bottom;
            }
        }
    language_strings[22] = saved_note;
}

} // namespace
