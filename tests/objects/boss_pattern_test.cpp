// The steps every boss shares: the wait for a player in the boss area, the
// HUD's boss bars and the defeat sequence, exact to the tick.
#include <cstring>

#include <gtest/gtest.h>

#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/boss_pattern.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace enemy_test;

constexpr int kRockTurtleType = 198;

class BossPatternTest : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        for (int n = 0; n < 3; ++n) {
            players[n].active = 1;
            players[n].fire_ticks = 1000;
        }
        // Player 3 has left the game: the bosses leave its record alone.
        players[3].active = 0;
        players[3].boss_bar = 77;
        boss_ = SpawnObject(Px(100), Px(100), kRockTurtleType, CREATOR_EVENT_MAP);
        ASSERT_NE(boss_, 0);
        objects[boss_].state = STATE_DONE;
        objects[boss_].counter = 0;
        std::strcpy(level_info.next_level, "Next.w7l");
    }
    // Runs the defeat sequence once per tick, each player's fire_ticks counting
    // up as the players' step does and set to 0 in the tick of a fire press;
    // returns the tick (0 = the first call) in which the level end started.
    int TickOfLevelEnd(int fire_tick) {
        for (int tick = 0; tick < 2000; ++tick) {
            for (int n = 0; n < 3; ++n) ++players[n].fire_ticks;
            if (tick == fire_tick) players[1].fire_ticks = 0;
            BossDefeatSequence(boss_, 0);
            if (level_state.level_end_counter != 0) return tick;
        }
        return -1;
    }
    int boss_ = 0;
};

TEST_F(BossPatternTest, BossesWaitUntilAPlayerInTheGameReachesTheBossArea) {
    GameObject& o = objects[boss_];
    o.state = STATE_START;
    players[3].boss = 1; // not in the game
    EXPECT_EQ(CountPlayersInPlay(), 0);
    EXPECT_FALSE(BossStart(boss_));
    EXPECT_EQ(o.state, STATE_START);
    players[2].boss = 1;
    players[0].boss = 1;
    EXPECT_EQ(CountPlayersInPlay(), 2);
    EXPECT_TRUE(BossStart(boss_));
    EXPECT_EQ(o.state, STATE_BOSS_WAIT);
}

TEST_F(BossPatternTest, BarsShowTheLivingBossAndSlideAwayWhenItIsBeaten) {
    objects[boss_].state = STATE_IDLE;
    UpdateBossBar(boss_);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(players[n].boss_bar, boss_);
    EXPECT_EQ(players[3].boss_bar, 77);
    EXPECT_EQ(players[4].boss_bar, 0);

    objects[boss_].state = STATE_DONE;
    players[2].boss_bar = -5; // already sliding: the HUD counts it on
    UpdateBossBar(boss_);
    EXPECT_EQ(players[0].boss_bar, -1);
    EXPECT_EQ(players[1].boss_bar, -1);
    EXPECT_EQ(players[2].boss_bar, -5);
    EXPECT_EQ(players[3].boss_bar, 77);
}

TEST_F(BossPatternTest, DefeatShowsTheEventsLevelTextToEveryPlayerInTheGame) {
    GameObject& o = objects[boss_];
    // Bits 0-3 name text 5, bits 4-7 (the scripted master's) text 9.
    SetEventWord(o.origin_x >> 21, o.origin_y >> 21, 201 | (0x95u << EVENT_PARAM_SHIFT));
    players[0].messages[2].kind = kBossLevelTextMessage; // an old level text is reused
    players[1].messages[0].kind = 1;
    BossDefeatSequence(boss_, 0);
    EXPECT_EQ(o.counter, 1);
    const MessageSlot& m0 = players[0].messages[2];
    EXPECT_EQ(m0.age, -420);
    EXPECT_EQ(m0.param, 5);
    const MessageSlot& m1 = players[1].messages[1];
    EXPECT_EQ(m1.kind, kBossLevelTextMessage);
    EXPECT_EQ(m1.param, 5);
    EXPECT_EQ(players[3].messages[0].kind, 0);

    o.counter = 0;
    BossDefeatSequence(boss_, 4);
    EXPECT_EQ(players[2].messages[0].param, 9);
    EXPECT_EQ(level_state.level_end_counter, 0);
}

TEST_F(BossPatternTest, TheLevelEndStarts491TicksAfterTheBeatingOrSoonerAfterAFirePress) {
    struct Case {
        int fire_tick;
        int end_tick;
    } cases[] = {
        {-1, 491},  // nobody fires
        {100, 491}, // long before the text may be skipped
        {210, 491}, // 71 ticks before the wait may be cut: too old by then
        {211, 317}, // still recent when the shortcut opens at counter 281
        {281, 317}, // 36 ticks after the shot
        {300, 336},
        {454, 490}, // the last tick that cuts the wait
        {455, 491}, // too late to make a difference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fire_tick);
        objects[boss_].counter = 0;
        level_state.level_end_mode = 0;
        level_state.level_end_counter = 0;
        for (int n = 0; n < 3; ++n) players[n].fire_ticks = 1000;
        EXPECT_EQ(TickOfLevelEnd(c.fire_tick), c.end_tick);
        EXPECT_EQ(level_state.level_end_mode, 1);
        EXPECT_STREQ(level_state.current_level_file, "Next.w7l");
    }
}

TEST_F(BossPatternTest, OnlyTheFirstBeatenBossChoosesTheNextLevel) {
    objects[boss_].counter = 491;
    level_state.level_end_mode = 2;
    std::strcpy(level_state.current_level_file, "Chosen.w7l");
    BossDefeatSequence(boss_, 0);
    EXPECT_EQ(level_state.level_end_mode, 2);
    EXPECT_EQ(level_state.level_end_counter, 0);
    EXPECT_STREQ(level_state.current_level_file, "Chosen.w7l");
    EXPECT_EQ(objects[boss_].counter, 492);

    level_state.level_end_mode = 0;
    BossDefeatSequence(boss_, 0, 2);
    EXPECT_EQ(level_state.level_end_mode, 2);
    EXPECT_EQ(level_state.level_end_counter, 1);
}

TEST_F(BossPatternTest, TheNextLevelNameIsBoundedAndABareFileName) {
    struct Case {
        const char* header;
        const char* taken;
    } cases[] = {
        {"Castle2.w7l", "Castle2.w7l"},
        {"", ""},
        {"..\\..\\evil.w7l", ""},
        {"levels/next.w7l", ""},
        {"C:next.w7l", ""},
        {"..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::memset(level_info.next_level, 0, sizeof level_info.next_level);
        std::strcpy(level_info.next_level, c.header);
        std::strcpy(level_state.current_level_file, "old");
        CopyNextLevelName();
        EXPECT_STREQ(level_state.current_level_file, c.taken);
    }
    // A name filling the header's 32 bytes without a NUL keeps 31 of them.
    std::memset(level_info.next_level, 'a', sizeof level_info.next_level);
    CopyNextLevelName();
    EXPECT_EQ(std::strlen(level_state.current_level_file), 31u);
}

} // namespace
