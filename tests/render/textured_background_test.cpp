/*
 * Tests the textured floor drawn on layer 7 and the light dots scattered over it. The fixture
 * resets the global level, view and texture state that the drawing reads; each test then sets
 * visibility masks, installs a frame, draws and looks at the pixels. Small tests pin single rules
 * such as hidden rows, row pairs, clipping and dithering. ReferenceFloor works the whole floor out
 * slowly, one cell at a time, and the largest test compares it with the real drawing in several
 * depths, sizes and vector levels. Tests that change the fade table, pixel format or vector level
 * must put them back themselves, since the fixture does not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/game_units.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/resources.h"
#include "tests/support/test_frame.h"

namespace {

class TexturedBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_info = LevelInfo{};
        memset(layer_vis, 0, sizeof layer_vis);
        // With scroll, drift and wobble at zero, a test sees just the perspective unless it sets
        // more.
        for (int i = 0; i < kLayerCount; ++i) layer_x[i] = layer_y[i] = 0, layer_light_dots[i] = 0;
        // Neighbouring texels differ by 7 and each texture row starts one further on, so sampling
        // a wrong column or row tends to show.
        for (int i = 0; i < 256 * 256; ++i) background_texture[i] = static_cast<uint8_t>((i * 7 + (i >> 8)) & 127);
        for (int r = 0; r < 32; ++r)
            for (int t = 0; t < 256; ++t) texture_fade_table[r][t] = static_cast<uint8_t>((t + r) & 127);
        game_ticks = 0;
        player_view_effects[0] = PlayerViewEffects{};
        view_left = view_top = 0;
        view_width = 320;
        view_height = 200;
        // No real view is -1 wide, so dots left by an earlier test cannot pass as made for the
        // current view.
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
            // The fill of 5 cannot be mistaken for floor: 8-bit floor pixels come from entries
            // with the top bit set, and the second row of a pair moves them by at most one, with
            // 0xFF wrapping to 0.
            EXPECT_EQ(f.Get(x, y) != 5u, drawn) << x << "," << y;
        }
    for (int y = 64; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_NE(f.Get(x, y), 5u) << x << "," << y;
    EXPECT_EQ(f.GuardDamage(), "");
}

TEST_F(TexturedBackgroundTest, SecondRowOfAPairIsTheFirstMovedByOneEntry) {
    TestFrame f(320, 200, 8);
    f.Install();
    // Band 3 starts at row 3 * 32 = 96, the first row of a pair.
    for (int c = 0; c < 10; ++c) layer_vis[7][3][c] = 0xFFFFFFFFu;
    DrawTexturedBackground(7, 0);
    for (int x = 0; x < 320; x += 4) {
        uint32_t a = f.Get(x, 96) | f.Get(x + 1, 96) << 8 | f.Get(x + 2, 96) << 16 | f.Get(x + 3, 96) << 24;
        uint32_t b = f.Get(x, 97) | f.Get(x + 1, 97) << 8 | f.Get(x + 2, 97) << 16 | f.Get(x + 3, 97) << 24;
        // Subtracting across the word moves the bytes by +1, -1, +1, -1 because of the borrows:
        // 0x84838281 becomes 0x83848182.
        EXPECT_EQ(b, a - 0x00FF00FFu);
    }
}

TEST_F(TexturedBackgroundTest, NarrowViewWritesNothingPastItsEdge) {
    for (int bits : {8, 16}) {
        TestFrame f(302, 201, bits, 0);
        f.Install();
        // The tenth cell spans x 288 to 319, so just 14 of its 32 columns may be written.
        view_width = 302;
        view_height = 200;
        for (int m = 0; m < 7; ++m)
            for (int c = 0; c < 10; ++c) layer_vis[7][m][c] = 0xFFFFFFFFu;
        DrawTexturedBackground(7, 0);
        EXPECT_EQ(f.GuardDamage(), "");
        // The frame is one row taller than the view. Row 200 must stay untouched, which also
        // catches a write running on from the end of row 199.
        for (int x = 0; x < 302; ++x) EXPECT_EQ(f.Get(x, 200), 0u);
    }
}

TEST_F(TexturedBackgroundTest, SixteenBitPixelsTakeTheLightingsDitherByPosition) {
    static uint32_t saved[64][256];
    memcpy(saved, fade_wide_table, sizeof saved);
    const uint32_t a = 100u << 20 | 100u << 10 | 100u;  // one colour everywhere
    // With one colour everywhere, blending between samples changes nothing and the dither is the
    // sole difference between pixels.
    for (auto& row : fade_wide_table)
        for (uint32_t& v : row) v = a;
    BuildLightDitherTable();
    TestFrame f(320, 200, 16);
    f.Install();
    for (int c = 0; c < 10; ++c) layer_vis[7][0][c] = 0xFFFFFFFFu;
    DrawTexturedBackground(7, 0);
    // The dither repeats every 8 pixels both ways, so 16 by 16 checks that the pattern repeats
    // across samples as well as inside one period.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Pixels hold the sum of two samples, so a field of 100 counts as 200 before
            // dithering: red and blue become 200 >> 4 = 12 and green 200 >> 3 = 25.
            const uint32_t w = 2 * a + light_dither_565[y & 7][x & 7];
            ASSERT_EQ(f.Get(x, y), (w >> 24) << 11 | ((w >> 13) & 63) << 5 | ((w >> 4) & 31)) << x << "," << y;
        }
    memcpy(fade_wide_table, saved, sizeof saved);
}

// Keeps the low 32 bits. The reference adds and multiplies in 64 bits and wraps here, since signed
// 32-bit overflow is undefined in C++; 0x80000000 comes back as -2147483648.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The floor one row and cell at a time, as its definition reads: each row's
// step and start, the wobble, the samples of each drawn cell and the pixels
// between them (16 bits: dithered and repacked; 8 bits: a pair of rows).
void ReferenceFloor(TestFrame* f, int32_t player, bool is555) {
    const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(game_ticks) << 16);
    // The drift speed is layer 7's own, but the scroll position comes from layer 4.
    const int32_t X = Wrap32(int64_t{MultiplyFixed(ticks, level_info.layer_auto_x_speed[7].get())} + layer_x[4]);
    const int32_t Y = Wrap32(int64_t{MultiplyFixed(ticks, level_info.layer_auto_y_speed[7].get())} + layer_y[4]);
    BuildBackgroundRowFade();
    const bool wide = f->bits() == 16;
    const int32_t step_rows = wide ? 1 : 2;
    for (int32_t m = 0; 32 * m < view_height && m < 32; ++m) {
        // The last visible cell limits the row, and a band with none stays at -1 and is skipped
        // whole.
        int32_t last = -1;
        for (int32_t c = 0; c < (view_width + 31) >> 5; ++c)
            if (layer_vis[7][m][c]) last = c;
        for (int32_t k = 0; k < 32 && last >= 0; k += step_rows) {
            const int32_t y = 32 * m + k;
            if (y >= view_height) break;
            const int32_t r = y - view_height / 2;
            // The texture step in 16.16 shrinks away from the middle row: 7.5 texels a pixel at r
            // = 0, about 0.56 at r = 100. The added 8 also keeps the divisor from being zero.
            int32_t u = 0x3C0000 / ((r < 0 ? -r : r) + 8);
            // Steps back half a view width, so the scroll position belongs to the middle column.
            int32_t tx = Wrap32(int64_t{X} - int64_t{view_width / 2} * u);
            int32_t ty = Wrap32(int64_t{Y} + Wrap32(int64_t{r} * u) * int64_t{32});
            const PlayerViewEffects& fx = player_view_effects[player];
            if (fx.wobble_time != 0) {
                // The strength rises with the time elapsed and falls with the time left. At time
                // 200 of 300 it is min(100, 200) = 100 and the phase starts at 800; from 128 on
                // both are held.
                int32_t w = std::min(Wrap32(int64_t{fx.wobble_end} - fx.wobble_time), fx.wobble_time), a = 8 * w;
                if (w > 128) w = 128, a = 1024;
                const int32_t wobble = Wrap32(int64_t{w} * sine_table[(a + r) & 1023]);
                u = Wrap32(int64_t{u} + (wobble >> 14));
                ty = Wrap32(int64_t{ty} + (wobble >> 3));
                tx = Wrap32(int64_t{tx} - (wobble >> 4));
            }
            const int32_t fade = background_row_fade[y];
            // Texture samples lie four pixels apart in 16 bits and two in 8 bits; the pixels
            // between are blended.
            const int32_t step = Wrap32(int64_t{u} * (wide ? 4 : 2));
            for (int32_t c = 0; c <= last; ++c) {
                // In 8 bits two rows are drawn together, so a pair is drawn when either of its
                // mask bits is set.
                const uint32_t top = wide ? 0x80000000u : 0xC0000000u;
                if (!((layer_vis[7][m][c] << k) & top)) continue;
                const int32_t txc = Wrap32(int64_t{tx} + int64_t{32} * u * c);
                auto texel = [&](int32_t j) {
                    // The cell's start is cut to a whole texel before the rounded offset is added.
                    // Adding the fractions first would pick other texels in places.
                    const int32_t cx = Wrap32(int64_t{txc >> 16} + (Wrap32(int64_t{j} * step + 32768) >> 16));
                    return background_texture[((ty >> 16) & 255) * 256 + (cx & 255)];
                };
                if (wide) {
                    for (int32_t i = 0; i < 32 && 32 * c + i < view_width; ++i) {
                        const uint32_t a = fade_wide_table[fade][texel(i / 4)], b = fade_wide_table[fade][texel(i / 4 + 1)];
                        // Halving the packed sum pushes each field's lowest bit into the field
                        // below; the mask clears bits 8, 9, 18, 19 and those from 28 up, so the
                        // colours do not mix.
                        const uint32_t h = ((a + b) >> 1) & 0x0FF3FCFF;
                        // Four steps from one sample to the next, at twice the brightness: with a
                        // = 100 and b = 200 they are 200, 250, 300 and 350.
                        const uint32_t between[4] = {2 * a, a + h, a + b, b + h};
                        const uint32_t w = between[i % 4] + (is555 ? light_dither_555 : light_dither_565)[y & 7][i & 7];
                        f->Set(32 * c + i, y, is555 ? ((w >> 24) & 31) << 10 | ((w >> 14) & 31) << 5 | ((w >> 4) & 31)
                                                    : (w >> 24) << 11 | ((w >> 13) & 63) << 5 | ((w >> 4) & 31));
                    }
                    continue;
                }
                uint32_t first[32];
                for (int32_t i = 0; i < 32; ++i) {
                    const uint8_t* row = texture_fade_table[fade >> 1];
                    const uint32_t s0 = row[texel(i / 2)] & 0x7F, s1 = row[texel(i / 2 + 1)] & 0x7F;
                    // Even columns take the sample and odd ones the mean, rounded down: samples 10
                    // and 13 give 138 and 139 with the top bit set.
                    first[i] = 0x80 | (i % 2 ? (s0 + s1) >> 1 : s0);
                }
                // The second row: groups of four as little-endian words minus 0x00FF00FF.
                for (int32_t g = 0; g < 32; g += 4) {
                    uint32_t w = 0;
                    for (int32_t i = 0; i < 4; ++i) w |= first[g + i] << (8 * i);
                    w -= 0x00FF00FF;
                    // The word is built from all four pixels even at the view's edge, because
                    // borrows pass between them; clipping is applied to the stores alone.
                    for (int32_t i = 0; i < 4 && 32 * c + g + i < view_width; ++i) {
                        f->Set(32 * c + g + i, y, first[g + i]);
                        if (y + 1 < view_height) f->Set(32 * c + g + i, y + 1, (w >> (8 * i)) & 0xFF);
                    }
                }
            }
        }
    }
}

// Scrolled, drifting and wobbling floors over masks with hidden bands, rows
// and cells, in both depths and both 16-bit layouts, in whole and narrow
// views, on the plain path and the vector one: the drawing gives its
// definition's picture to the last pixel.
TEST_F(TexturedBackgroundTest, EveryPixelFollowsTheFloorsDefinition) {
    static uint32_t saved_fade[64][256];
    memcpy(saved_fade, fade_wide_table, sizeof saved_fade);
    const PixelFormat16 saved_format = pixel_format;
    const HostVectorLevel saved_level = HostPixelVectorLevel();
    BuildLightDitherTable();
    // A fixed start makes the random tables and masks the same on each run, so a mismatch can be
    // repeated.
    uint32_t state = 3;
    auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    // Fields below 248 leave room for the sum of two samples: at most 494 in a 10-bit field.
    for (auto& row : fade_wide_table)
        for (uint32_t& v : row) v = next(248) << 20 | next(248) << 10 | next(248);
    level_info.layer_auto_x_speed[7].set(70000);
    level_info.layer_auto_y_speed[7].set(-30000);
    game_ticks = 37;
    layer_x[4] = 123 << 16 | 0x4321;
    layer_y[4] = -(45 << 16);
    struct Case {
        int bits;
        bool is555;
        int32_t width, height;
        int32_t wobble_time;
    } cases[] = {
        {8, false, 320, 200, 0},  {8, false, 302, 201, 60},  {16, false, 320, 200, 0},
        {16, false, 302, 201, 60}, {16, true, 640, 480, 200}, {8, false, 640, 480, 200},
    };
    for (const Case& c : cases) {
        pixel_format = c.is555 ? PixelFormat16{0x555, 10, 5, 0x7C00, 5, 5, 0x3E0, 0, 5, 0x1F}
                               : PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x7E0, 0, 5, 0x1F};
        player_view_effects[0].wobble_time = c.wobble_time;
        player_view_effects[0].wobble_end = 300;
        // The view is rounded down to even sizes, so 302x201 draws 302x200 and the last frame row
        // must keep its fill.
        view_width = c.width & ~1;
        view_height = c.height & ~1;
        // About a quarter of the cells are hidden and a third of the others are shown whole. The
        // rest get a random odd mask, so their last row is visible.
        for (auto& band : layer_vis[7])
            for (uint32_t& mask : band) mask = next(4) == 0 ? 0 : next(3) == 0 ? 0xFFFFFFFFu : next(0x7FFFFFFF) * 2 + 1;
        for (uint32_t& mask : layer_vis[7][2]) mask = 0;
        TestFrame expected(c.width, c.height, c.bits);
        // Both pictures start from the same fill, so a pixel drawn in a hidden cell counts as a
        // mismatch.
        expected.Fill(5);
        ReferenceFloor(&expected, 0, c.is555);
        // On the plain path and on the widest vector one here.
        for (HostVectorLevel level : {HostVectorLevel::kPlain, HostVectorLevelAvailable()}) {
            HostSetPixelVectorLevel(level);
            TestFrame actual(c.width, c.height, c.bits);
            actual.Fill(5);
            actual.Install();
            DrawTexturedBackground(7, 0);
            EXPECT_TRUE(FramesEqual(actual, expected, "floor_" + std::to_string(c.bits) + "_" + std::to_string(c.width)))
                << c.is555 << " " << c.wobble_time << " vector level " << static_cast<int>(level);
            EXPECT_EQ(actual.GuardDamage(), "");
        }
    }
    HostSetPixelVectorLevel(saved_level);
    player_view_effects[0] = PlayerViewEffects{};
    pixel_format = saved_format;
    memcpy(fade_wide_table, saved_fade, sizeof saved_fade);
}

TEST_F(TexturedBackgroundTest, LightDotsOneForEveryEightColumns) {
    layer_light_dots[7] = 1;
    SeedRandom(1234);
    // Changing the width between rounds checks that the dots are scattered anew: 640 / 8 = 80,
    // then 320 / 8 = 40.
    for (int32_t w : {640, 320}) {
        view_width = w;
        view_height = 200;
        ScatterLayerLightDots();
        EXPECT_EQ(light_dot_count, w / 8);
        BuildBackgroundRowFade();
        for (int i = 0; i < light_dot_count; ++i) {
            // Dots belong on rows whose fade is at most 55.
            EXPECT_LE(background_row_fade[light_dots[i].y], 55);
            EXPECT_LT(light_dots[i].x, w);
        }
    }
}

// Two rows leave little or no room for a dot, so the search must give up at some point; the count
// is bounded by 64 / 8 = 8.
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
    // Marks the dots as made for this view width, so the ones placed by hand below are the ones
    // drawn.
    light_dots_view_width = view_width;
    light_dot_count = 2;
    light_dots[0] = LightDot{10, 20, 0, 0, 200};
    light_dots[1] = LightDot{static_cast<int16_t>(view_width - 1), 40, 0, 0, 200};  // on the last column: skipped
    TestFrame f(320, 200, 8);
    f.Fill(7);
    f.Install();
    DrawLayerLightDots();
    // A quarter of 200 is 50, and row 64 of the brightness table is the one for nothing added,
    // which the right neighbour gets.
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
    // Red starts at 0, green at 62 and blue at 30. Red and blue gain 5 >> 1 = 2 and green gains 5,
    // so blue stops at 31 and green at 63 instead of spilling into the next field.
    f.Fill(62 << 5 | 30);
    f.Install();
    DrawLayerLightDots();
    EXPECT_EQ(f.Get(10, 20), (2u << 11) | (63u << 5) | 31u);
    pixel_format = saved;
}

} // namespace
