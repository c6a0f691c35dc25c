/*
 * Drives the level-end, respawn-wait and round-result functions directly, one call per simulated
 * tick, and checks what each call leaves behind. Results come back by two routes: the text calls
 * recorded by the base fixture, and globals such as the counters in level_state and players and
 * the level's exit code. Tests set the tick counters by hand to jump to the moment of interest
 * instead of playing up to it. Because that state is global, it has to be put back after use,
 * partly in the fixture and partly at the end of the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/game/views_fixture.h"
#include "tests/support/test_frame.h"

namespace {

class LevelEndScreensTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        // The pointers have to be saved before the next loop overwrites them; TearDown puts these
        // same pointers back.
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) saved_texts_[i] = language_strings[i];
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = "";
        language_strings[51] = "Tally";
        language_strings[52] = "Total";
        language_strings[54] = "Winner!";
        language_strings[55] = "Loser!";
        language_strings[56] = "%s wins";
        language_strings[57] = "%s loses";
        saved_sound_ = sound_enabled;
        sound_enabled = 0;
        frame_ = std::make_unique<TestFrame>(320, 200, 8);
        frame_->Install();
        // This global keeps its value from one test to the next, so each test starts it from 0.
        tally_sound_phase = 0;
        // A level still running: an earlier game may have ended its own.
        level_exit_code = 0;
    }
    void TearDown() override {
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = saved_texts_[i];
        sound_enabled = saved_sound_;
        level_exit_code = 0;
        // The frame goes before the base fixture is torn down, the reverse of the order in SetUp.
        frame_.reset();
        ViewsFixture::TearDown();
    }
    // Writes just these four fields, so a test that reuses a slot has to clear the other fields
    // itself. The index is not checked, and snprintf cuts a name that is too long and still ends
    // it with a zero.
    static void AddPlayer(int n, const char* name, int32_t team = 0) {
        Player& p = players[n];
        p.active = 1;
        p.local = n + 1;
        p.team = team;
        snprintf(p.name, sizeof p.name, "%s", name);
    }

    std::unique_ptr<TestFrame> frame_;
    const char* saved_texts_[kLanguageTextCount];
    uint8_t saved_sound_;
};

TEST_F(LevelEndScreensTest, TheTallyCountsTheGemsAndSlidesOut) {
    AddPlayer(0, "Pell");
    players[0].pickup_counts[1] = 23;
    players[0].pickup_counts[2] = 1;
    players[0].pickup_counts[3] = 1;
    // A reference to the global counter, so the loop's own increment and the jumps made by
    // DrawLevelEndTally act on the same value.
    int32_t& v = level_state.level_end_counter;
    for (v = 1; v < 60; ++v) {
        // Cleared before each draw, so after the loop the list holds the text of the last frame
        // alone. That last draw moves the counter to 16244, and the loop's increment makes it
        // 16245, which ends the loop.
        text_calls.clear();
        DrawLevelEndTally(0);
    }
    auto total = Calls("  23");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].x, 320 / 5 + 0x10000);
    EXPECT_EQ(total[0].y, 160);
    EXPECT_EQ(Calls("   8").size(), 1u);
    EXPECT_EQ(Calls("   1").size(), 2u);
    // All rows done: on to the slide-out 140 ticks later.
    EXPECT_EQ(v, 16244 + 1);
    // The slide-out begins at 16244 + 140 = 16384, so this is 40 ticks into it, and one draw there
    // takes level_end_ticks from 0 to 1.
    v = 16424;
    players[0].level_end_ticks = 0;
    DrawLevelEndTally(0);
    EXPECT_EQ(players[0].level_end_ticks, 1);
}

TEST_F(LevelEndScreensTest, TheBonusLevelHasNoTally) {
    AddPlayer(0, "Pell");
    return_snapshot_active = 1;
    level_state.level_end_counter = 5;
    DrawLevelEndTally(0);
    // Reset here because this fixture's TearDown does not touch it.
    return_snapshot_active = 0;
    EXPECT_TRUE(Calls("Tally").empty());
    EXPECT_EQ(level_state.level_end_counter, 32718);
}

TEST_F(LevelEndScreensTest, TheRespawnWaitRunsOverItsFrames) {
    AddPlayer(0, "Pell");
    std::strcpy(players[0].messages[0].text, "Bitten");
    players[0].respawn_wait = 350;
    players[0].speed_x = 5;
    int in = 0, hold = 0, out = 0, frames = 0;
    // Each draw takes one tick off the wait, so 350 ticks need 350 draws. The limit of 400 stops
    // the test from hanging if the wait does not reach 0.
    while (players[0].respawn_wait != 0 && frames < 400) {
        text_calls.clear();
        DrawRespawnWait(0);
        ++frames;
        for (const TextCall& c : text_calls) {
            if (c.text != "Bitten") continue;
            // 0x8000 is the centre of the view: text right of it is counted as flying in, text
            // left of it as flying out. The three counts add up to 280, so at least 70 of the 350
            // frames leave the message out.
            if (c.x > 0x8000) ++in;
            else if (c.x == 0x8000) ++hold;
            else ++out;
        }
    }
    EXPECT_EQ(frames, 350);
    // Whole pixels: the last few steps of each flight land on the centre.
    EXPECT_EQ(in, 67);
    EXPECT_EQ(hold, 147);
    EXPECT_EQ(out, 66);
    EXPECT_EQ(players[0].speed_x, 0);
    EXPECT_EQ(frame_->Get(100, 100), 0u);
}

TEST_F(LevelEndScreensTest, WinnersByMode) {
    struct Case {
        int32_t mode;
        // Read for modes 2 and 4 alone; mode 5 is decided by team and takes its own branch below.
        int32_t expected_winner; // -1 none
    } cases[] = {{2, 1}, {4, 2}, {5, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::memset(players, 0, sizeof players);
        level_state = {};
        team_score[0] = team_score[1] = 0;
        game_mode = c.mode;
        level_state.score_limit = 5;
        AddPlayer(0, "Ann", 0);
        AddPlayer(1, "Bob", 1);
        AddPlayer(2, "", 1);
        // Bob and Ann tie at 5 points, and Bob's earlier finish_tick, 30 against 40, gives him
        // mode 2. Player 2 has the earliest tick but no points there; his 6 pickups pass the limit
        // of 5 and win mode 4. Mode 5 goes to team 1 on its team score.
        players[1].mode_score = 5;
        players[1].finish_tick = 30;
        players[0].mode_score = 5;
        players[0].finish_tick = 40;
        players[2].pickup_counts[1] = 6;
        players[2].finish_tick = 10;
        team_score[1] = 5;
        for (int n = 0; n < 3; ++n) players[n].energy = 3;
        // Late enough for the result to be decided; the last test shows that 69 is still too
        // early.
        players[0].finished_ticks = 70;
        text_calls.clear();
        DrawRoundOverScreen(0);
        EXPECT_EQ(level_state.level_end_counter, 1);
        EXPECT_EQ(Calls("Ann loses").size(), 1u);
        EXPECT_EQ(players[0].energy, 0);
        if (c.mode == 5) {
            // The winning team plays on; the losing team's players are out.
            EXPECT_EQ(players[1].finished_ticks, 0);
            EXPECT_EQ(players[2].finished_ticks, 0);
        } else {
            const int w = c.expected_winner;
            EXPECT_EQ(players[w].finished_ticks, 0);
            for (int n = 1; n < 3; ++n)
                if (n != w) {
                    // The draw starts the finish count of the other loser too, although it is
                    // Ann's screen that is being drawn.
                    EXPECT_EQ(players[n].finished_ticks, 1) << n;
                }
        }
        // The winner's own screen names him.
        const int w = c.mode == 5 ? 2 : c.expected_winner;
        // The first draw left the winner at 0, so his own screen needs the count set by hand
        // before it shows a result.
        players[w].finished_ticks = 70;
        text_calls.clear();
        DrawRoundOverScreen(w);
        EXPECT_EQ(level_state.level_end_player, w);
        EXPECT_EQ(Calls(w == 2 ? "Winner!" : "Bob wins").size(), 1u);
    }
    team_score[0] = team_score[1] = 0;
}

TEST_F(LevelEndScreensTest, ANetworkResultLetsTheServerGoOn) {
    // Saved and restored by the test itself, since the fixture leaves both alone.
    const int32_t saved_connection = MultiplayerConnection, saved_server = is_server;
    MultiplayerConnection = 1;
    is_server = 1;
    game_mode = kBattleMode;
    AddPlayer(0, "Ann");
    AddPlayer(1, "Bob");
    players[1].mode_score = 3;
    players[0].finished_ticks = 100;
    DrawRoundOverScreen(0);
    // The decided result first sets 0x8000 together with code 6; once the count reaches 281 the
    // plain 6 remains.
    EXPECT_EQ(level_exit_code, 0x8006);
    EXPECT_EQ(Calls("Ann loses").size(), 1u);
    players[0].finished_ticks = 281;
    DrawRoundOverScreen(0);
    EXPECT_EQ(level_exit_code, 6);
    MultiplayerConnection = saved_connection;
    is_server = saved_server;
}

// A minimised server draws no view; the result its view would show still
// ends the round and moves the server on to the next level, drawing nothing.
TEST_F(LevelEndScreensTest, AnUnseenResultLetsTheServerGoOnToo) {
    const int32_t saved_connection = MultiplayerConnection, saved_server = is_server;
    MultiplayerConnection = 1;
    is_server = 1;
    game_mode = kBattleMode;
    AddPlayer(0, "Ann");
    AddPlayer(1, "Bob");
    players[1].mode_score = 3;
    struct Case {
        int32_t finished_ticks, respawn_wait, exit_code;
    };
    // At 69 ticks it is too early, and a pending respawn_wait holds the result back even at 100.
    // The case at 281 starts from exit code 0 and still gives 6, so the final code does not depend
    // on the 0x8006 step having come first.
    for (const Case c : {Case{69, 0, 0}, Case{100, 5, 0}, Case{100, 0, 0x8006}, Case{281, 0, 6}}) {
        level_exit_code = 0;
        players[0].finished_ticks = c.finished_ticks;
        players[0].respawn_wait = c.respawn_wait;
        DecideUnseenRoundResult(0);
        EXPECT_EQ(level_exit_code, c.exit_code) << c.finished_ticks << " " << c.respawn_wait;
    }
    EXPECT_TRUE(Calls("Ann loses").empty());
    MultiplayerConnection = saved_connection;
    is_server = saved_server;
}

} // namespace
