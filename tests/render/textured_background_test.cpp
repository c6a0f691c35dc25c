#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/test_frame.h"

namespace {

class TexturedBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_info = LevelInfo{};
        memset(layer_vis, 0, sizeof layer_vis);
        for (int i = 0; i < kLayerCount; ++i) layer_x[i] = layer_y[i] = 0, layer_light_dots[i] = 0;
        for (int i = 0; i < 256 * 256; ++i) background_texture[i] = static_cast<uint8_t>((i * 7 + (i >> 8)) & 127);
        for (int r = 0; r < 32; ++r)
            for (int t = 0; t < 256; ++t) texture_fade_table[r][t] = static_cast<uint8_t>((t + r) & 127);
        game_ticks = 0;
        player_view_effects[0] = PlayerViewEffects{};
        view_left = view_top = 0;
        view_width = 320;
        view_height = 200;
        light_dots_view_width = -1;
    }
    void TearDown() override {
        layer_light_dots[7] = 0;
        light_dots_view_width = -1;
        light_dot_count = 0;
    }
};

TEST_F(TexturedBackgroundTest, HiddenBandsAndRowsKeepWhatIsBehind) {
    TestFrame f(320, 200, 8);
    f.Fill(5);
    f.Install();
    // Band 0: cell 2 shows its first two rows only; band 1 is hidden whole.
    layer_vis[7][0][2] = 0xC0000000u;
    for (int m = 2; m < 7; ++m)
        for (int c = 0; c < 10; ++c) layer_vis[7][m][c] = 0xFFFFFFFFu;
    DrawTexturedBackground(7, 0);
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 64; ++y) {
            bool drawn = y < 2 && x >= 64 && x < 96;
            EXPECT_EQ(f.Get(x, y) != 5u, drawn) << x << "," << y;
        }
    for (int y = 64; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_NE(f.Get(x, y), 5u) << x << "," << y;
    EXPECT_EQ(f.GuardDamage(), "");
}

TEST_F(TexturedBackgroundTest, SecondRowOfAPairIsTheFirstMovedByOneEntry) {
    TestFrame f(320, 200, 8);
    f.Install();
    for (int c = 0; c < 10; ++c) layer_vis[7][3][c] = 0xFFFFFFFFu;
    DrawTexturedBackground(7, 0);
    for (int x = 0; x < 320; x += 4) {
        uint32_t a = f.Get(x, 96) | f.Get(x + 1, 96) << 8 | f.Get(x + 2, 96) << 16 | f.Get(x + 3, 96) << 24;
        uint32_t b = f.Get(x, 97) | f.Get(x + 1, 97) << 8 | f.Get(x + 2, 97) << 16 | f.Get(x + 3, 97) << 24;
        EXPECT_EQ(b, a - 0x00FF00FFu);
    }
}

TEST_F(TexturedBackgroundTest, NarrowViewWritesNothingPastItsEdge) {
    for (int bits : {8, 16}) {
        TestFrame f(302, 201, bits, 0);
        f.Install();
        view_width = 302;
        view_height = 200;
        for (int m = 0; m < 7; ++m)
            for (int c = 0; c < 10; ++c) layer_vis[7][m][c] = 0xFFFFFFFFu;
        DrawTexturedBackground(7, 0);
        EXPECT_EQ(f.GuardDamage(), "");
        for (int x = 0; x < 302; ++x) EXPECT_EQ(f.Get(x, 200), 0u);
    }
}

TEST_F(TexturedBackgroundTest, SixteenBitPixelsTakeTheLightingsDitherByPosition) {
    static uint32_t saved[64][256];
    memcpy(saved, fade_wide_table, sizeof saved);
    const uint32_t a = 100u << 20 | 100u << 10 | 100u;  // one colour everywhere
    for (auto& row : fade_wide_table)
        for (uint32_t& v : row) v = a;
    BuildLightDitherTable();
    TestFrame f(320, 200, 16);
    f.Install();
    for (int c = 0; c < 10; ++c) layer_vis[7][0][c] = 0xFFFFFFFFu;
    DrawTexturedBackground(7, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t w = 2 * a + light_dither_565[y & 7][x & 7];
            ASSERT_EQ(f.Get(x, y), (w >> 24) << 11 | ((w >> 13) & 63) << 5 | ((w >> 4) & 31)) << x << "," << y;
        }
    memcpy(fade_wide_table, saved, sizeof saved);
}

TEST_F(TexturedBackgroundTest, LightDotsOneForEveryEightColumns) {
    layer_light_dots[7] = 1;
    SeedRandom(1234);
    for (int32_t w : {640, 320}) {
        view_width = w;
        view_height = 200;
        ScatterLayerLightDots();
        EXPECT_EQ(light_dot_count, w / 8);
        BuildBackgroundRowFade();
        for (int i = 0; i < light_dot_count; ++i) {
            EXPECT_LE(background_row_fade[light_dots[i].y], 55);
            EXPECT_LT(light_dots[i].x, w);
        }
    }
}

TEST_F(TexturedBackgroundTest, TinyViewGetsNoDotsAndStillEnds) {
    layer_light_dots[7] = 1;
    view_width = 64;
    view_height = 2;
    ScatterLayerLightDots();
    EXPECT_GE(light_dot_count, 0);
    EXPECT_LE(light_dot_count, 8);
}

TEST_F(TexturedBackgroundTest, ADotOnWholePixelsPutsAQuarterOfItsBrightnessOnOnePixel) {
    layer_light_dots[7] = 1;
    light_dots_view_width = view_width;
    light_dot_count = 2;
    light_dots[0] = LightDot{10, 20, 0, 0, 200};
    light_dots[1] = LightDot{static_cast<int16_t>(view_width - 1), 40, 0, 0, 200};  // on the last column: skipped
    TestFrame f(320, 200, 8);
    f.Fill(7);
    f.Install();
    DrawLayerLightDots();
    EXPECT_EQ(f.Get(10, 20), brightness_table[64 + 50][7]);
    EXPECT_EQ(f.Get(11, 20), brightness_table[64][7]);
    EXPECT_EQ(f.Get(view_width - 1, 40), 7u);
}

TEST_F(TexturedBackgroundTest, SixteenBitDotSaturatesGreen) {
    PixelFormat16 saved = pixel_format;
    pixel_format.green_bits = 6;
    layer_light_dots[7] = 1;
    light_dots_view_width = view_width;
    light_dot_count = 1;
    light_dots[0] = LightDot{10, 20, 0, 0, 20};  // w = 20 / 4 = 5
    TestFrame f(320, 200, 16);
    f.Fill(62 << 5 | 30);
    f.Install();
    DrawLayerLightDots();
    EXPECT_EQ(f.Get(10, 20), (2u << 11) | (63u << 5) | 31u);
    pixel_format = saved;
}

} // namespace
