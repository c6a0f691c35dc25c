// The player trail: circles along the position history, oldest first.
#include <cstring>

#include <gtest/gtest.h>

#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/test_frame.h"

namespace {

class PlayerTrailTest : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(saved_tint_, cyan_tint_table, sizeof saved_tint_);
        // Every tint counts how often a pixel was treated.
        for (auto& row : cyan_tint_table)
            for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i + 1);
        memset(players, 0, sizeof players);
        memset(position_history, 0, sizeof position_history);
        saved_low_detail_ = low_detail_option;
        low_detail_option = 0;
        display_accelerated = 0;
        // The pulse is 0 at this tick and the tint row is 8.
        game_ticks = 32;
    }
    void TearDown() override {
        memcpy(cyan_tint_table, saved_tint_, sizeof saved_tint_);
        memset(players, 0, sizeof players);
        memset(position_history, 0, sizeof position_history);
        low_detail_option = saved_low_detail_;
        game_ticks = 0;
    }
    // Player 1's position k ticks ago.
    void SetPoint(int k, int x, int y) {
        position_history[1][(game_ticks - k) & 63] = static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
    }
    uint8_t saved_tint_[16][256];
    uint8_t saved_low_detail_ = 0;
};

TEST_F(PlayerTrailTest, CirclesRunFromTheOldestPointGrowingOnePixelAPoint) {
    struct Case {
        uint8_t low_detail;
        int oldest_radius, step;
    };
    for (const Case c : {Case{0, 12, 1}, Case{1, 13, 2}}) {
        low_detail_option = c.low_detail;
        TestFrame frame(1440, 80, 8);
        frame.Install();
        for (int k = 1; k <= 21; ++k) SetPoint(k, 35 + (21 - k) * 70, 40);
        DrawPlayerTrail(0, 1);
        // A circle is centred on every point but the newest, k = 21, 21 - step, ...
        for (int k = 2; k <= 21; ++k) {
            const int cx = 35 + (21 - k) * 70;
            const bool centre = (21 - k) % c.step == 0;
            const int r = c.oldest_radius + (21 - k);
            SCOPED_TRACE(k);
            // The ends of the axes are treated twice.
            EXPECT_EQ(frame.Get(cx + r, 40), centre ? 2u : 0u);
            EXPECT_EQ(frame.Get(cx - r, 40), centre ? 2u : 0u);
            EXPECT_EQ(frame.Get(cx + r + 1, 40), 0u);
            EXPECT_EQ(frame.Get(cx + r - 1, 40), 0u);
        }
        for (int x = 35 + 20 * 70 - 31; x < 1440; ++x) ASSERT_EQ(frame.Get(x, 40), 0u) << x;
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

TEST_F(PlayerTrailTest, FastPlayersDrawUpToSixCirclesPerStep) {
    struct Case {
        int32_t speed_x, speed_y;
        uint32_t treated;
    };
    for (const Case c : {Case{0, 0, 2}, Case{-(3 << 17), 3 << 17, 12}, Case{20 << 17, 0, 12}, Case{2 << 17, 0, 4}}) {
        TestFrame frame(200, 100, 8);
        frame.Install();
        for (int k = 1; k <= 21; ++k) SetPoint(k, 60, 50);
        players[1].speed_x = c.speed_x;
        players[1].speed_y = c.speed_y;
        DrawPlayerTrail(0, 1);
        // The oldest circle (radius 12) is drawn once per circle of its step.
        EXPECT_EQ(frame.Get(72, 50), c.treated) << c.speed_x << " " << c.speed_y;
    }
}

TEST_F(PlayerTrailTest, PointsAreRelativeToTheViewersCamera) {
    TestFrame frame(200, 100, 8);
    frame.Install();
    players[0].camera_x = 1000 << 16;
    players[0].camera_y = 500 << 16;
    for (int k = 1; k <= 21; ++k) SetPoint(k, 1060, 550);
    DrawPlayerTrail(0, 1);
    EXPECT_EQ(frame.Get(72, 50), 2u);
}

TEST_F(PlayerTrailTest, TheViewsLastRowIsNeverTouched) {
    TestFrame frame(64, 32, 8);
    frame.Install();
    DrawTrailCircle8(20, 31, 5, cyan_tint_table[8]);
    DrawTrailCircle8(40, 26, 5, cyan_tint_table[8]);
    for (int x = 0; x < 64; ++x) ASSERT_EQ(frame.Get(x, 31), 0u) << x;
    EXPECT_EQ(frame.Get(20, 30), 0u);
    EXPECT_EQ(frame.Get(25, 30), 1u);
    // r = 5 ends with x = y = 4: its diagonal points are treated twice, too.
    EXPECT_EQ(frame.Get(44, 30), 2u);
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(PlayerTrailTest, SixteenBitGlowBrightensEachByteHalfOnItsOwn) {
    TestFrame frame(64, 32, 16);
    frame.Install();
    // Unbuilt tables, as a program starts: an earlier game (or an earlier
    // run of this test) built them.
    uint16_t saved_low[256];
    uint8_t saved_high[256];
    memcpy(saved_low, trail_glow_low, sizeof saved_low);
    memcpy(saved_high, trail_glow_high, sizeof saved_high);
    memset(trail_glow_low, 0, sizeof trail_glow_low);
    memset(trail_glow_high, 0, sizeof trail_glow_high);
    DrawTrailCircle16(20, 15, 5);
    BuildTrailGlowTables();
    DrawTrailCircle16(20, 15, 5);
    // 565 black: the high half adds one red unit, the low half red 1, green 2, blue 3 (once per treatment).
    const uint32_t once = ((trail_glow_high[0] << 8) + trail_glow_low[0]) & 0xFFFF;
    EXPECT_EQ(once, (2u << 11) | (2u << 5) | 3u);
    EXPECT_EQ(frame.Get(20, 10), (4u << 11) | (4u << 5) | 6u);
    EXPECT_EQ(frame.GuardDamage(), "");
    memcpy(trail_glow_low, saved_low, sizeof saved_low);
    memcpy(trail_glow_high, saved_high, sizeof saved_high);
}

} // namespace
