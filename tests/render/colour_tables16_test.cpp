/*
 * Checks the colour tables that BuildPaletteTables derives from the palettes, and the palette
 * effect that recolours the level in 8-bit play. The fixture fills a few palette entries with
 * colours whose results can be worked out by hand. The 16-bit tests go through Build16, because
 * the depth and the pixel format must be set before the tables are built. The effect tests set the
 * player's counter and end tick, then call StepPaletteEffect and read both palettes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "render/colour_tables_internal.h"
#include "render/render.h"
#include "render/view_effects.h"

namespace {

// After the format code come shift, bit count and mask for red, green and blue: red has 5 bits
// shifted by 11, which gives 0xF800.
constexpr PixelFormat16 k565 = {0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
// Green has one bit less here, so white is 0x7FFF and the top bit stays clear.
constexpr PixelFormat16 k555 = {0x555, 10, 5, 0x7C00, 5, 5, 0x03E0, 0, 5, 0x001F};

// Drawing depth, pixel format, game mode and player 0's effect, restored after each test.
class ColourTables16 : public ::testing::Test {
protected:
    void SetUp() override {
        saved_bits_ = bits_per_pixel;
        saved_format_ = pixel_format;
        saved_mode_ = game_mode;
        saved_fx_ = player_view_effects[0];
        // Cleared so that the entries not set below are black; the tests rely on this for entries
        // 0, 6 and 48.
        memset(game_palette, 0, sizeof game_palette);
        memset(tileset_palette, 0, sizeof tileset_palette);
        game_palette[1] = {255, 255, 255, 0};
        game_palette[2] = {255, 0, 0, 0};
        game_palette[3] = {0, 255, 0, 0};
        game_palette[4] = {0, 0, 255, 0};
        // In 565 this is 16, 16 and 4 after the low bits are dropped: 0x8000 + 0x0200 + 0x0004 =
        // 0x8204.
        game_palette[5] = {128, 64, 32, 0};
        game_palette[7] = {4, 2, 4, 0}; // below the 16-bit format's smallest step
        // Control colours of ramp 0: entries 55, 52, 48, 15, 15.
        game_palette[55] = {200, 100, 0, 0};
        game_palette[52] = {100, 100, 100, 0};
        // Entry 48 stays black, and 15 serves as both the fourth and the fifth control colour,
        // which makes the last segment flat.
        game_palette[15] = {255, 255, 255, 0};
        tileset_palette[128] = {255, 0, 100, 0};
        // The fade table starts at palette entry 128, so entry 200 is its column 72.
        tileset_palette[200] = {10, 20, 30, 0};
        level_fade_colour[0] = 40;
        level_fade_colour[1] = 80;
        level_fade_colour[2] = 120;
    }
    void TearDown() override {
        bits_per_pixel = saved_bits_;
        pixel_format = saved_format_;
        game_mode = saved_mode_;
        player_view_effects[0] = saved_fx_;
    }
    // Sets depth and format first, since the build reads both. TearDown puts the old values back.
    void Build16(const PixelFormat16& format) {
        bits_per_pixel = 16;
        pixel_format = format;
        BuildPaletteTables();
    }

    int32_t saved_bits_;
    PixelFormat16 saved_format_;
    int32_t saved_mode_;
    PlayerViewEffects saved_fx_;
};

TEST_F(ColourTables16, PixelsAndMasksInBothFormats) {
    struct Case {
        const char* name;
        PixelFormat16 format;
        uint32_t white, red, green, brown;
        // Masks that keep channels apart when a whole pixel is shifted: half clears each channel's
        // top bit, quarter its top two, even its lowest. White shifted right once is 0x7FFF in
        // 565, and the half mask makes it 0x7BEF.
        uint32_t half, quarter, even;
        uint32_t half_white, dim_white, grey_white, grey_red;
        uint32_t glow0, glow16, glow255;
    } cases[] = {
        {"565", k565, 0xFFFF, 0xF800, 0x07E0, 0x8204, 0x7BEF, 0x39E7, 0xF7DE, 0x7BEF, 0xBDF7, 0x7BEF, 0x2124, 0x0104,
         0x021E, 0x77DE},
        {"555", k555, 0x7FFF, 0x7C00, 0x03E0, 0x4104, 0x3DEF, 0x1CE7, 0x7BDE, 0x3DEF, 0x5EF7, 0x3DEF, 0x1084, 0x0084,
         0x011E, 0x3BDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build16(c.format);
        EXPECT_EQ(c.white, palette16[1]);
        EXPECT_EQ(c.red, palette16[2]);
        EXPECT_EQ(c.green, palette16[3]);
        // Blue fills the low five bits in both formats, so its value needs no column in the table.
        EXPECT_EQ(0x1Fu, palette16[4]);
        EXPECT_EQ(c.brown, palette16[5]);
        EXPECT_EQ(c.half, half_mask);
        EXPECT_EQ(c.quarter, quarter_mask);
        EXPECT_EQ(c.even, even_mask);

        EXPECT_EQ(c.white, palette16_word[1]);
        // The high table holds the same pixel in the upper half of a 32-bit word.
        EXPECT_EQ(c.red << 16, palette16_high[2]);
        EXPECT_EQ(c.half_white, palette16_half[1]);
        EXPECT_EQ(c.dim_white, palette16_dim[1]); // 191, 191, 191
        EXPECT_EQ(c.grey_white, grey16_table[1]); // luminance 255 / 2
        // In 565, grey 38 becomes 4, 9 and 4, which gives 0x2124.
        EXPECT_EQ(c.grey_red, grey16_table[2]);   // luminance 76 / 2
        EXPECT_EQ(c.glow0, glow16_ramp[0]);       // (0, 32, 32)
        EXPECT_EQ(c.glow16, glow16_ramp[16]);     // (8, 64, 255): red's one step is cleared
        EXPECT_EQ(c.glow255, glow16_ramp[255]);

        // Black keeps 0 only at index 0; elsewhere it becomes 1 so 0 can mean transparent.
        EXPECT_EQ(0, palette16_opaque[0]);
        EXPECT_EQ(0u, palette16_opaque_high[0]);
        // Entry 6 is true black and entry 7 only rounds down to 0; both must become 1.
        for (int i : {6, 7}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(0, palette16[i]);
            EXPECT_EQ(1, palette16_opaque[i]);
            EXPECT_EQ(1u, palette16_opaque_word[i]);
            EXPECT_EQ(0x10000u, palette16_opaque_high[i]);
        }
        EXPECT_EQ(c.white, palette16_opaque[1]);
        EXPECT_EQ(c.white << 16, palette16_opaque_high[1]);
    }
}

TEST_F(ColourTables16, FadeAndLightTablesUseTheWideFormat) {
    for (const PixelFormat16& format : {k565, k555}) {
        SCOPED_TRACE(format.pixel_format_code);
        // Markers just past the last column: 128 would stand for palette entry 256, so the build
        // must leave it alone. They are set again before each format's build.
        for (auto& row : fade_wide_table) row[128] = 0xDEAD;
        light_wide_b[10][32] = 0xDEAD;
        Build16(format);

        // Ten bits a channel whatever the screen format, so both formats expect the same numbers.
        auto wide = [](uint32_t r, uint32_t g, uint32_t b) { return r << 20 | g << 10 | b; };
        EXPECT_EQ(wide(247, 0, 100), fade_wide_table[63][0]); // red capped at 247
        EXPECT_EQ(wide(10, 20, 30), fade_wide_table[63][72]);
        EXPECT_EQ(wide(40, 80, 120), fade_wide_table[0][0]);
        // Row 31 is 31/63 of the way from the fade colour to the palette colour: red 40 + 215 x 31
        // / 63 = 145. The cap at 247 comes after the mix; capping first would give 141.
        EXPECT_EQ(wide(145, 40, 110), fade_wide_table[31][0]);
        EXPECT_EQ(0xDEADu, fade_wide_table[5][128]);

        struct Case {
            int i, j;
            uint32_t v;
        } cases[] = {{10, 3, 15}, {32, 31, 494}, {63, 31, 494}, {33, 1, 18}, {0, 31, 0}};
        // The expected values fit row x column / 2 up to row 32: 10 x 3 / 2 = 15, and 32 x 31 / 2
        // = 496 is held at 494. Beyond row 32 more is added, so row 33, column 1 gives 18 and not
        // 16.
        for (const Case& c : cases) {
            EXPECT_EQ(c.v, light_wide_b[c.i][c.j]) << c.i << "," << c.j;
            EXPECT_EQ(c.v << 10, light_wide_g[c.i][c.j]);
            EXPECT_EQ(c.v << 20, light_wide_r[c.i][c.j]);
        }
        EXPECT_EQ(0xDEADu, light_wide_b[10][32]);
    }
}

TEST_F(ColourTables16, RampsAndBrightnessRows) {
    Build16(k565);
    // Ramp 0, segment 0 from (200, 100, 0) to (100, 100, 100), three quarters bright.
    EXPECT_EQ(0x9240, ramp16_table[0][0]);  // (150, 75, 0)
    EXPECT_EQ(0x7244, ramp16_table[0][16]); // (112, 75, 37)
    // Segment 2 from black to white: 6 x 31 x 255 >> 8 = 185.
    EXPECT_EQ(0xBDD7, ramp16_table[0][95]);
    // Segment 3 stays at white: 191.
    EXPECT_EQ(0xBDF7, ramp16_table[0][96]);
    EXPECT_EQ(0xBDF7, ramp16_table[0][127]);

    // Row 32 leaves a colour as it is, lower rows darken it in proportion, and row 0 is black.
    EXPECT_EQ(0xFFFF, brightness16_table[32][1]);
    EXPECT_EQ(0x4102, brightness16_table[16][5]);  // (64, 32, 16)
    EXPECT_EQ(0xF882, brightness16_table[40][2]);  // (255, 16, 16): whitened by (40 - 32)^2 / 4
    // Here (63 - 32)^2 / 4 = 240 is added to each channel; even blue, at 32, passes 255 and is
    // clamped.
    EXPECT_EQ(0xFFFF, brightness16_table[63][5]);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(0, brightness16_table[0][i]);
}

TEST_F(ColourTables16, EightBitDrawingOnlySetsTheDisplayPalette) {
    for (int depth : {8, 32}) {
        SCOPED_TRACE(depth);
        bits_per_pixel = depth;
        // Markers that must survive, as the 16-bit tables are not built at these depths.
        palette16[1] = 0x1234;
        palette16_dim[1] = 0x1234;
        memset(display_palette, 0, sizeof display_palette);
        memset(luminance_table, 0, sizeof luminance_table);
        BuildPaletteTables();
        EXPECT_EQ(0x1234, palette16[1]);
        EXPECT_EQ(0x1234u, palette16_dim[1]);
        // Luminance is filled at both depths; the display palette only at 8 bits.
        EXPECT_EQ(255, luminance_table[1]);
        EXPECT_EQ(76, luminance_table[2]);
        EXPECT_EQ(depth == 8 ? 128 : 0, display_palette[5].red);
    }
}

// The two weights add up to 128: a is the plain palette's share, b the effect's. b is the smallest
// of the ticks elapsed, the ticks left and 128, and never below 0. With counter 200 and end 257,
// 57 ticks are left, so b is 57 and a is 71.
TEST(PaletteEffectWeights, FadeInAndOut) {
    struct Case {
        int32_t t, e, b;
    } cases[] = {
        {1, 257, 1},     // first tick
        {128, 384, 128}, // fully in
        {200, 457, 128},
        {200, 257, 57},  // fading out
        {256, 257, 1},
        {300, 257, 0},   // past the end: the plain palette
        {-5, 251, 0},
    };
    for (const Case& c : cases) {
        int32_t a, b;
        PaletteEffectWeights(c.t, c.e, &a, &b);
        EXPECT_EQ(c.b, b) << c.t << " " << c.e;
        EXPECT_EQ(128 - c.b, a);
    }
}

TEST_F(ColourTables16, PaletteEffectRewritesTheLevelColours) {
    bits_per_pixel = 8;
    game_mode = kSinglePlayerMode;
    // Entries 10 and 245 are the first and last that the effect rewrites; the four set below lie
    // just outside or at the palette's ends and must keep all four bytes.
    tileset_palette[10] = {200, 100, 50, 0};
    tileset_palette[245] = {255, 0, 0, 0};
    for (int i : {0, 9, 246, 255}) game_palette[i] = {1, 2, 3, 4};

    struct Case {
        const char* what;
        int32_t t, e;
        // An entry left black is not compared in that row.
        PaletteEntry first, last;
    } cases[] = {
        // sin 0, cos 1, all effect.
        {"t 128", 128, 384, {150, 150, 50, 0}, {128, 128, 0, 0}},
        // sin 0, cos -1, half effect.
        {"t 64", 64, 1000, {141, 91, 116, 0}, {}},
        // sin 1, cos 0, weight 96: green goes below 0 and is clamped.
        {"t 96", 96, 1000, {}, {223, 0, 64, 0}},
        {"past the end", 300, 257, {200, 100, 50, 0}, {255, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player_view_effects[0].palette_fx_counter = c.t;
        player_view_effects[0].palette_fx_end = c.e;
        // Works from tileset_palette and not from the last result, so the rows do not build on
        // each other and the one past its end gets the level's own colours back.
        StepPaletteEffect();
        if (c.first.red | c.first.green | c.first.blue) {
            EXPECT_EQ(c.first.red, game_palette[10].red);
            EXPECT_EQ(c.first.green, game_palette[10].green);
            EXPECT_EQ(c.first.blue, game_palette[10].blue);
        }
        if (c.last.red | c.last.green | c.last.blue) {
            EXPECT_EQ(c.last.red, game_palette[245].red);
            EXPECT_EQ(c.last.green, game_palette[245].green);
            EXPECT_EQ(c.last.blue, game_palette[245].blue);
        }
        for (int i : {0, 9, 246, 255}) EXPECT_EQ(0, memcmp(&game_palette[i], "\1\2\3\4", 4)) << i;
        // The new colours must reach the display palette as well.
        EXPECT_EQ(game_palette[10].green, display_palette[10].green);
        EXPECT_EQ(game_palette[245].red, display_palette[245].red);
    }
}

// The name of each row gives the condition that keeps the effect from running.
TEST_F(ColourTables16, PaletteEffectRunsOnlyInSinglePlayer8Bit) {
    tileset_palette[10] = {200, 100, 50, 0};
    struct Case {
        const char* what;
        int32_t bits, mode, t;
    } cases[] = {{"16-bit drawing", 16, 0, 128}, {"cooperative game", 8, 1, 128}, {"counter 0", 8, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bits_per_pixel = c.bits;
        game_mode = c.mode;
        player_view_effects[0].palette_fx_counter = c.t;
        // An end 256 ticks ahead gives counter 128 the full weight, so an effect that did run
        // would show.
        player_view_effects[0].palette_fx_end = c.t + 256;
        // 7 and 9 differ from each other and from the level's 200, so neither a rewrite nor a copy
        // to the display could go unnoticed.
        game_palette[10] = {7, 7, 7, 0};
        display_palette[10] = {9, 9, 9, 0};
        StepPaletteEffect();
        EXPECT_EQ(7, game_palette[10].red);
        EXPECT_EQ(9, display_palette[10].red);
    }
}

} // namespace
