/*
 * Draws the in-game display of player 0 into a frame in memory and checks the texts and pixels
 * that come out. A test calls Frame() before its first Hud(), as SetUp() makes no frame. Hud()
 * draws once, then Calls() finds recorded texts by their wording, while hearts and the boss bar
 * are read as pixels from frame_. Tests set globals such as players and game_mode directly, and
 * drawing changes some state too, for instance score_shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/game/views_fixture.h"
#include "tests/support/test_frame.h"

namespace {

class HudTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        // The language table is global, so its pointers are kept here and put back in TearDown().
        // A test may therefore replace further entries without restoring them itself.
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) saved_texts_[i] = language_strings[i];
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = "";
        language_strings[114] = "Ready";
        language_strings[127] = "Kills %d/%d";
        language_strings[131] = "Lap %d/5";
        language_strings[144] = "Sugar %d";
        Player& p = players[0];
        p.active = 1;
        p.local = 1;
        p.form = 54;
        p.lives = 3;
        p.energy = 3;
        p.hud_clock = static_cast<int32_t>(timer_ticks_prev);
    }
    void TearDown() override {
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = saved_texts_[i];
        frame_.reset();
        ViewsFixture::TearDown();
    }
    void Frame(int w, int h) {
        frame_ = std::make_unique<TestFrame>(w, h, 8);
        frame_->Install();
        frame_->Fill(0);
    }
    void Hud() {
        // Without this, texts from an earlier draw would be counted again by the checks for
        // exactly one match.
        text_calls.clear();
        f_ingame_draw_hud(0);
    }

    std::unique_ptr<TestFrame> frame_;
    const char* saved_texts_[kLanguageTextCount];
};

TEST_F(HudTest, TheLayoutFollowsTheViewWidth) {
    struct Case {
        int width, height;
        // The lives text is placed from the bottom edge: 200 - 4 - 5 = 191 with font 1, 480 - 4 -
        // 10 = 466 with font 0.
        int32_t text_font, lives_y;
    } cases[] = {{320, 200, 1, 200 - 4 - 5}, {400, 300, 1, 300 - 4 - 5}, {640, 480, 0, 480 - 4 - 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Frame(c.width, c.height);
        players[0].score = players[0].score_shown = 0;
        Hud();
        auto score = Calls("0000000");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].x, 4);
        EXPECT_EQ(score[0].y, 12);
        EXPECT_EQ(score[0].font, c.text_font);
        auto lives = Calls("x3");
        ASSERT_EQ(lives.size(), 1u);
        EXPECT_EQ(lives[0].x, 32);
        EXPECT_EQ(lives[0].y, c.lives_y);
        EXPECT_EQ(lives[0].font, c.text_font);
        EXPECT_EQ(frame_->GuardDamage(), "");
    }
}

TEST_F(HudTest, TheShownScoreClimbsOntoTheScore) {
    Frame(320, 200);
    players[0].score = 137;
    // The step shrinks with the gap: 50 at gaps of 137 and 87, 10 from 37 to 17, 2 from 7 to 3,
    // and 1 at the end. The tenth draw finds no gap and leaves 137.
    const int32_t expected[] = {50, 100, 110, 120, 130, 132, 134, 136, 137, 137};
    for (int32_t e : expected) {
        Hud();
        EXPECT_EQ(players[0].score_shown, e);
    }
}

TEST_F(HudTest, WeaponAmmunitionTexts) {
    Frame(320, 200);
    struct Case {
        // Weapon 0 shows a sign in place of a number, and weapon 5 shows 640 as 20, 32 units to
        // one shown. The last case leaves weapon 9 with 4, which the check after the loop relies
        // on.
        int32_t weapon, ammo;
        const char* text;
    } cases[] = {{0, 0, "x^"}, {5, 640, "x20"}, {3, 0, "x0"}, {2, 17, "x17"}, {9, 4, "x4"}};
    for (const Case& c : cases) {
        players[0].weapon = c.weapon;
        players[0].ammo[c.weapon] = c.ammo;
        Hud();
        auto text = Calls(c.text);
        ASSERT_EQ(text.size(), 1u) << c.weapon;
        EXPECT_EQ(text[0].x, 320 - 40);
        EXPECT_EQ(text[0].y, 200 - 4 - 5);
    }
    // The frog shows no weapon.
    players[0].form = 46;
    Hud();
    EXPECT_TRUE(Calls("x4").empty());
}

TEST_F(HudTest, OneEnergyPointBlinks) {
    Frame(320, 200);
    const uint8_t heart = static_cast<uint8_t>(20 + anim_set::PICKUPS);
    auto hearts = [&] {
        int n = 0;
        // Probes one pixel in each of five places 16 pixels apart, from x = 242 to 306, for the
        // heart's colour.
        for (int x = 320 - 80; x < 320; x += 16) n += frame_->Get(x + 2, 10) == heart;
        return n;
    };
    players[0].energy = 3;
    Hud();
    EXPECT_EQ(hearts(), 3);
    players[0].energy = 1;
    int shown = 0;
    // The global frames_drawn is itself the loop counter, as the blink follows it. Each frame is
    // wiped first, or a heart drawn earlier would still be counted in a frame that shows none.
    for (frames_drawn = 0; frames_drawn < 8; ++frames_drawn) {
        frame_->Fill(0);
        Hud();
        shown += hearts();
    }
    EXPECT_EQ(shown, 4);
    players[0].energy = 0;
    frame_->Fill(0);
    Hud();
    EXPECT_EQ(hearts(), 0);
}

TEST_F(HudTest, RaceCountsInAndTimesTheLap) {
    Frame(320, 200);
    game_mode = kRaceMode;
    viewport_height = 200;
    struct Case {
        // The text changes at 140 and then every 70 ticks up to GO at 350; 139 and 419 check the
        // last tick of a stage.
        int32_t tick;
        const char* text;
    } counts[] = {{0, "Ready"}, {139, "Ready"}, {140, "3"}, {210, "2"}, {280, "1"}, {350, "GO"}, {419, "GO"}};
    for (const Case& c : counts) {
        game_ticks = c.tick;
        Hud();
        auto t = Calls(c.text);
        ASSERT_EQ(t.size(), 1u) << c.tick;
        EXPECT_EQ(t[0].y, 100);
    }
    game_ticks = 5000;
    // The lap runs from finish_tick: 5000 - 29 = 4971 ticks. At 70 a second that is 71 seconds and
    // 1 tick, and 1 * 100 / 70 rounds down to 01. One lap done means the second is being run.
    players[0].finish_tick = 5000 - 4971;
    players[0].mode_score = 1;
    Hud();
    auto lap = Calls("Lap 2/5");
    ASSERT_EQ(lap.size(), 1u);
    auto time = Calls(" 1:11:01");
    ASSERT_EQ(time.size(), 1u);
    EXPECT_EQ(time[0].y, 24);
    EXPECT_EQ(players[0].round_stats[1], 4971);
    char text[16];
    FormatLapTime(text, sizeof text, 4200);
    EXPECT_STREQ(text, " 1:00:00");
    players[0].mode_score = 5;
    Hud();
    EXPECT_EQ(players[0].finished_ticks, 1);
}

TEST_F(HudTest, BattleCountTrustsOnlyAFittingText) {
    Frame(640, 480);
    game_mode = kBattleMode;
    level_state.score_limit = 10;
    players[0].mode_score = 4;
    Hud();
    EXPECT_EQ(Calls("Kills 4/10").size(), 1u);
    // A file text asking for other arguments than the game passes is not used.
    language_strings[127] = "Kills %s/%d%n";
    Hud();
    EXPECT_EQ(Calls("Kills 4/10").size(), 1u);
    language_strings[127] = "%d of %d kills";
    Hud();
    EXPECT_EQ(Calls("4 of 10 kills").size(), 1u);
}

// The treasure hunt's counter reads gems/target as the battle's kills do; its
// "go to the exit" banner, at the top of the view where a sign's text comes,
// waits while a sign is read, so the two never lie over each other.
TEST_F(HudTest, TreasureBannerKeepsClearOfASignsText) {
    Frame(640, 480);
    game_mode = kTreasureHuntMode;
    language_strings[128] = "Go to the exit!";
    level_state.score_limit = 5;
    char saved_sign[kLevelTextSize];
    memcpy(saved_sign, level_texts[0], sizeof saved_sign);
    snprintf(level_texts[0], kLevelTextSize, "Collect the gems@then the exit");
    // The rows a text call covers: lines 20 pixels apart from 10 above y, and
    // the wave's reach around them.
    auto rows = [](const TextCall& c) {
        // An @ starts a new line, so the two-line sign covers y - 14 to y + 34, and a one-line
        // text y - 14 to y + 14.
        const int lines = 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '@'));
        return std::pair<int32_t, int32_t>{c.y - 10 - 4, c.y - 10 + 20 * lines + 4};
    };
    const struct {
        int32_t gems;
        bool sign;
        const char* counter;
        bool banner;
    } cases[] = {{4, false, "4/5", false}, {5, false, "5/5", true}, {5, true, "5/5", false}, {7, true, "7/5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.counter) + (c.sign ? " with a sign" : ""));
        players[0].pickup_counts[1] = c.gems;
        ClearPlayerMessages(0);
        if (c.sign) {
            MessageSlot* m = FindMessageSlot(0, 6);
            m->kind = 6;
            m->age = -210;
            m->param = 0;
        }
        Hud();
        EXPECT_EQ(Calls(c.counter).size(), 1u);
        EXPECT_EQ(Calls("Go to the exit!").size(), c.banner ? 1u : 0u);
        const auto sign = Calls(level_texts[0]);
        ASSERT_EQ(sign.size(), c.sign ? 1u : 0u);
        if (!c.sign) continue;
        const auto [top, bottom] = rows(sign[0]);
        for (const TextCall& other : text_calls) {
            if (other.text == sign[0].text || other.x < kTextCentred - 0x4000) continue; // the corners' own
            const auto [other_top, other_bottom] = rows(other);
            EXPECT_TRUE(other_bottom < top || other_top > bottom) << other.text << " at y " << other.y;
        }
    }
    ClearPlayerMessages(0);
    memcpy(level_texts[0], saved_sign, sizeof saved_sign);
}

TEST_F(HudTest, HalfTheBossEnergyFillsHalfTheBar) {
    Frame(640, 480);
    std::vector<GameObject> objs(4);
    // objects now points into a vector local to this test, so the fixture's array must be put back
    // before the vector is destroyed. The checks are EXPECT, which carry on after a failure, so
    // the restoring lines are reached.
    objects = objs.data();
    object_capacity = 4;
    const int32_t saved_high_water = object_high_water;
    object_high_water = 4;
    const GameObject saved_template = ObjectTypeTable[90];
    ObjectTypeTable[90].energy = 40;
    objs[2].proc = Behaviour::f_nullsub_2;
    objs[2].type = 90;
    objs[2].energy = 20;
    players[0].boss = 1;
    // boss_bar is the boss's index in objects. Its energy of 20 is measured against the 40 in
    // ObjectTypeTable, and half a bar is 70 pixels.
    players[0].boss_bar = 2;
    Hud();
    int filled = 0;
    for (int x = 0; x < 640; ++x) filled += frame_->Get(x, 5) == 200;
    EXPECT_EQ(filled, 70);
    EXPECT_EQ(frame_->GuardDamage(), "");
    ObjectTypeTable[90] = saved_template;
    objects = objects_.data();
    object_capacity = 16;
    object_high_water = saved_high_water;
}

} // namespace
