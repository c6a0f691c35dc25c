// Shield effects over the drawn picture: shape, collapse, wobble and the three globes.
#include <cstring>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "tests/support/test_frame.h"

namespace {

// Shared scene for the shield tests. Positions are 16.16 fixed point, so `<< 16` gives whole
// pixels, and player 2 lands in player 0's view at (100 - 20, 80 - 10) = (80, 70), the centre the
// tests measure from. A test that moves the player must add the camera position back.
class ShieldEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(players, 0, sizeof players);
        memset(player_view_effects, 0, sizeof player_view_effects);
        memset(shield_plasma, 0, sizeof shield_plasma);
        memset(plasma_table, 0xFF, sizeof plasma_table);
        // The tick picks which bands face the front, so it is pinned for the colour checks to be
        // repeatable.
        game_ticks = 0;
        // Player 2 at (100, 80), seen in player 0's view whose camera is at (20, 10).
        players[2].x = 100 << 16;
        players[2].y = 80 << 16;
        players[2].shield_ticks = 500;
        players[0].camera_x = 20 << 16;
        players[0].camera_y = 10 << 16;
    }
    // The players, effects and plasma table are globals that outlive the fixture, so they are
    // zeroed again for whatever test runs next.
    void TearDown() override {
        memset(players, 0, sizeof players);
        memset(player_view_effects, 0, sizeof player_view_effects);
        memset(plasma_table, 0, sizeof plasma_table);
        game_ticks = 0;
    }
    // Pixels that differ from value.
    static std::set<std::pair<int, int>> Changed(const TestFrame& f, uint32_t value) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                if (f.Get(x, y) != value) out.insert({x, y});
        return out;
    }
};

TEST_F(ShieldEffectTest, RestingShieldCoversItsBox) {
    TestFrame frame(200, 150, 16);
    frame.Install();
    DrawPlayerRing(0, 2, kMainLayer);
    // Centre (80, 70); R 32, xs 270, ys 300: 30 columns and 27 rows each side.
    const auto changed = Changed(frame, 0);
    ASSERT_FALSE(changed.empty());
    // The bounds start beyond the frame on the opposite sides, so the first changed pixel sets all
    // four. They would mean nothing for an empty set, hence the assertion before them.
    int x0 = 999, x1 = -1, y0 = 999, y1 = -1;
    for (auto [x, y] : changed) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(x0, 80 - 30);
    EXPECT_EQ(x1, 80 + 29);
    EXPECT_EQ(y0, 70 - 27);
    EXPECT_EQ(y1, 70 + 26);
    // Band 0 has no colour: the whole globe brightens by one unit of red and green.
    const uint32_t faint = (1u << pixel_format.red_shift) | (1u << pixel_format.green_shift);
    EXPECT_EQ(frame.Get(80, 70), faint);
    EXPECT_EQ(frame.Get(50, 43), 0u); // a corner of the box lies outside the globe
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(ShieldEffectTest, RingInEightBitsLeavesColourlessBandsAlone) {
    TestFrame frame(200, 150, 8);
    // A nonzero fill lets a pixel written as 0 be told from one left alone.
    frame.Fill(7);
    frame.Install();
    DrawPlayerRing(0, 2, kMainLayer);
    EXPECT_TRUE(Changed(frame, 7).empty());
    // At tick 0 the front bands centre on band 0..: band 2 is colour 41.
    memset(shield_plasma, 2, sizeof shield_plasma);
    DrawPlayerRing(0, 2, kMainLayer);
    EXPECT_EQ(frame.Get(80, 70), 41u);
    EXPECT_EQ(frame.Get(50, 43), 7u);
}

// Order matters here: the call at 0 ticks stores the end position, and the call at -40 ticks draws
// around that stored point although the player has moved to x = 10.
TEST_F(ShieldEffectTest, CollapsingShieldStaysWhereItEndedAndShrinks) {
    TestFrame frame(200, 150, 8);
    frame.Install();
    players[2].shield_ticks = 0;
    DrawPlayerRipple(0, 2, kMainLayer);
    EXPECT_EQ(player_view_effects[2].shield_end_x, 100 << 16);
    EXPECT_EQ(player_view_effects[2].shield_end_y, 80 << 16);
    // The player moves on; the effect does not follow it.
    players[2].x = 10 << 16;
    players[2].shield_ticks = -40;
    memset(plasma_table, 0, sizeof plasma_table);
    // The blend table is global, so it is put back straight after the draw, before an assertion
    // can leave the test early.
    std::vector<uint8_t> saved(sizeof blend_table);
    memcpy(saved.data(), blend_table, sizeof blend_table);
    for (auto& row : blend_table) memset(row, 0, sizeof row);
    // With the rest of the table zeroed, only colour 80 over a background of 0 gives a visible
    // result, 9. The changed pixels are therefore the shape of the effect itself.
    blend_table[80][0] = 9;
    DrawPlayerRipple(0, 2, kMainLayer);
    memcpy(blend_table, saved.data(), sizeof blend_table);
    EXPECT_EQ(player_view_effects[2].shield_end_x, 100 << 16);
    // R = 32 - 10 = 22, centre row 70 + 16 - 11 = 75: 22 x 256 / 270 = 20 columns, 18 rows each side.
    const auto changed = Changed(frame, 0);
    ASSERT_FALSE(changed.empty());
    int x0 = 999, x1 = -1, y0 = 999, y1 = -1;
    for (auto [x, y] : changed) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(x0, 80 - 20);
    EXPECT_EQ(x1, 80 + 19);
    EXPECT_EQ(y0, 75 - 18);
    EXPECT_EQ(y1, 75 + 17);
    EXPECT_EQ(frame.Get(80, 75), 9u);
}

// A rate of 65 passes the limit: the countdown is set to 64 and the rate is cut to 64, which no
// longer restarts it. The next two ring calls, on different layers, take one each and leave 62.
// The lens does not touch a rate of 100.
TEST_F(ShieldEffectTest, WobbleRestartsAtARateAboveSixtyFourAndCountsDownPerCall) {
    TestFrame frame(200, 150, 8);
    frame.Install();
    players[2].fx_word_a = 5;
    players[2].fx_word_b = 65;
    DrawPlayerRing(0, 2, 4);
    EXPECT_EQ(players[2].fx_word_a, 64);
    EXPECT_EQ(players[2].fx_word_b, 64);
    DrawPlayerRing(0, 2, 4);
    DrawPlayerRing(0, 2, kMainLayer);
    EXPECT_EQ(players[2].fx_word_a, 62);
    players[2].fx_word_a = 0;
    players[2].fx_word_b = 100;
    DrawPlayerLens(0, 2);
    EXPECT_EQ(players[2].fx_word_b, 100);
}

TEST_F(ShieldEffectTest, LensKeepsPixelsOutsideTheGlobeAndTheCentre) {
    TestFrame frame(200, 150, 8);
    // Along a row the values step by 7 modulo 256, so 200 columns never repeat one and a match
    // identifies the source column. On row 70, column 100 holds 74 and column 104 holds 102; the
    // lens must turn the first into the second.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) frame.Set(x, y, static_cast<uint32_t>((x * 7 + y * 13) & 255));
    TestFrame before(200, 150, 8);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) before.Set(x, y, frame.Get(x, y));
    frame.Install();
    uint8_t saved[16][256];
    memcpy(saved, cyan_tint_table, sizeof saved);
    // An identity tint leaves colours as they are, so only the displacement of pixels shows.
    for (auto& row : cyan_tint_table)
        for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
    DrawPlayerLens(0, 2);
    memcpy(cyan_tint_table, saved, sizeof saved);
    EXPECT_EQ(frame.Get(80, 70), before.Get(80, 70));
    EXPECT_EQ(frame.Get(50, 43), before.Get(50, 43));
    EXPECT_EQ(frame.Get(109, 96), before.Get(109, 96));
    // Inside, column offset 20 has tx 21 and height 24: it shows the pixel 64 x 21 / 56 = 24 columns out.
    EXPECT_EQ(frame.Get(80 + 20, 70), before.Get(80 + 24, 70));
    EXPECT_EQ(frame.GuardDamage(), "");
}

TEST_F(ShieldEffectTest, EffectsPartlyOrWhollyOutsideTheViewStayInside) {
    for (int bits : {8, 16}) {
        TestFrame frame(50, 40, bits);
        frame.Install();
        // Band 0 paints nothing in 8 bits, so a coloured band is needed for the ring to write
        // pixels at the edges.
        memset(shield_plasma, 2, sizeof shield_plasma);
        memset(plasma_table, 1, sizeof plasma_table);
        for (int x : {-100, -35, 0, 25, 48, 80})
            for (int y : {-100, -30, 0, 20, 39, 70}) {
                // Adding the camera position makes x and y the globe's centre in the view. With
                // half sizes of 30 and 27 the values run from wholly outside to centred: at x =
                // -35 the box ends left of column 0, and at x = 80 it starts at column 50, just
                // past the frame.
                players[2].x = (20 + x) << 16;
                players[2].y = (10 + y) << 16;
                DrawPlayerLens(0, 2);
                DrawPlayerRing(0, 2, 4);
                DrawPlayerRipple(0, 2, kMainLayer);
            }
        EXPECT_EQ(frame.GuardDamage(), "") << bits;
    }
}

TEST_F(ShieldEffectTest, LensOffTheViewLeftEdgeFillsOutsideSourcesWithZero) {
    TestFrame frame(100, 100, 8);
    // On a uniform picture a source inside the view gives 50 wherever it lies, so a 0 can only
    // come from a source outside.
    frame.Fill(50);
    frame.Install();
    uint8_t saved[16][256];
    memcpy(saved, cyan_tint_table, sizeof saved);
    for (auto& row : cyan_tint_table)
        for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
    players[2].x = 40 << 16; // centre at column 20
    DrawPlayerLens(0, 2);
    memcpy(cyan_tint_table, saved, sizeof saved);
    // Column 1 (offset -19, tx -20, height 24) would show column 20 - 22 = -2, left of the view.
    EXPECT_EQ(frame.Get(1, 70), 0u);
    EXPECT_EQ(frame.Get(40, 70), 50u);
    EXPECT_EQ(frame.Get(20, 70), 50u);
    EXPECT_EQ(frame.GuardDamage(), "");
}

} // namespace
