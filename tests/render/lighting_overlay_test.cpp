// The lighting overlay: light cells applied to the pixels of a view.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/display.h"
#include "render/render.h"
#include "render/tile_layers.h"
#include "tests/support/test_frame.h"

namespace {

class LightingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(saved_brightness_, brightness_table, sizeof saved_brightness_);
        saved_format_ = pixel_format;
        saved_grid_ = light_grid;
        BuildLightDitherTable();
        // The wide light tables as the palette tables build them.
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 32; ++j) {
                int v = i * j / 2 + (i > 32 ? (i - 31) * (i - 31) / 2 : 0);
                if (v > 494) v = 494;
                light_wide_b[i][j] = static_cast<uint32_t>(v);
                light_wide_g[i][j] = static_cast<uint32_t>(v) << 10;
                light_wide_r[i][j] = static_cast<uint32_t>(v) << 20;
            }
        memset(light_grid_store, 64, sizeof light_grid_store);
        light_grid = light_grid_store;
    }
    void TearDown() override {
        memcpy(brightness_table, saved_brightness_, sizeof saved_brightness_);
        pixel_format = saved_format_;
        light_grid = saved_grid_;
        memset(light_grid_store, 64, sizeof light_grid_store);
    }
    // Corners of pixel block (col, row): top-left, top-right, bottom-left, bottom-right.
    static void SetBlock(int col, int row, int tl, int tr, int bl, int br) {
        uint8_t* c = light_grid + (row + 2) * kLightGridPitch + col + 2;
        c[0] = static_cast<uint8_t>(tl);
        c[1] = static_cast<uint8_t>(tr);
        c[kLightGridPitch] = static_cast<uint8_t>(bl);
        c[kLightGridPitch + 1] = static_cast<uint8_t>(br);
    }
    static void Scatter(TestFrame* f, uint32_t seed) {
        std::mt19937 random(seed);
        for (int y = 0; y < f->height(); ++y)
            for (int x = 0; x < f->width(); ++x) f->Set(x, y, random() & (f->bits() == 8 ? 0xFF : 0xFFFF));
    }
    static void Set555() {
        pixel_format = PixelFormat16{0x555, 10, 5, 0x7C00, 5, 5, 0x3E0, 0, 5, 0x1F};
    }

private:
    uint8_t saved_brightness_[182][256];
    PixelFormat16 saved_format_{};
    uint8_t* saved_grid_ = nullptr;
};

TEST_F(LightingOverlayTest, AGridOfUnchangedLightLeavesTheFrameAsItWas) {
    for (int bits : {8, 16}) {
        TestFrame f(203, 117, bits), expected(203, 117, bits);
        Scatter(&f, 7);
        Scatter(&expected, 7);
        f.Install();
        DrawLightingOverlay();
        EXPECT_TRUE(FramesEqual(f, expected, "overlay_unchanged"));
        EXPECT_EQ(f.GuardDamage(), "");
    }
}

TEST_F(LightingOverlayTest, DarkCornersBlackenTheirSideOfTheBlock) {
    for (int bits : {8, 16}) {
        TestFrame f(64, 32, bits);
        f.Fill(bits == 8 ? 0x77 : 0x7BEF);
        f.Install();
        SetBlock(0, 0, 0, 0, 0, 0);
        SetBlock(2, 1, 0, 64, 0, 64);
        DrawLightingOverlay();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(f.Get(x, y), 0u) << bits << ": " << x << "," << y;
        if (bits == 16) {
            // The left column takes row 0 of the light tables, only the dither is left.
            for (int y = 8; y < 16; ++y) EXPECT_EQ(f.Get(16, y), 0u) << y;
            // The right column is at 7/8 of the light: within a step of each field.
            const uint32_t right = f.Get(23, 12);
            EXPECT_NEAR(static_cast<int>(right >> 11), 0x7BEF >> 11, 2);
            EXPECT_NEAR(static_cast<int>(right & 31), 0x7BEF & 31, 2);
        }
        EXPECT_EQ(f.Get(40, 0), bits == 8 ? 0x77u : 0x7BEFu);
    }
}

TEST_F(LightingOverlayTest, UnchangedLightKeepsRedAndBlueUnderEveryDither) {
    // Corners 64, 64, 64, 65: every pixel of the block is at row 32.
    for (bool is555 : {false, true}) {
        if (is555) Set555();
        TestFrame f(8, 8, 16);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t j = static_cast<uint32_t>(x + 8 * y) & 31;
                f.Set(x, y, is555 ? (j << 10 | (31 - j) << 5 | (31 - j)) : (j << 11 | (2 * j) << 5 | (31 - j)));
            }
        f.Install();
        SetBlock(0, 0, 64, 64, 64, 65);
        DrawLightingOverlay();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t j = static_cast<uint32_t>(x + 8 * y) & 31;
                const uint32_t expected = is555 ? (j << 10 | (31 - j) << 5 | (31 - j)) : (j << 11 | (2 * j) << 5 | (31 - j));
                ASSERT_EQ(f.Get(x, y), expected) << is555 << ": " << x << "," << y;
            }
    }
}

TEST_F(LightingOverlayTest, AFlatBlockUsesFourNeighbouringBrightnessRowsInTwoByTwo) {
    // Each row of the table answers with its own number.
    for (int r = 0; r < 182; ++r) memset(brightness_table[r], r, 256);
    TestFrame f(16, 16, 8);
    f.Install();
    SetBlock(0, 0, 40, 40, 40, 40);
    DrawLightingOverlay();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t expected = (y & 1) ? ((x & 1) ? 41 : 43) : ((x & 1) ? 42 : 40);
            ASSERT_EQ(f.Get(x, y), expected) << x << "," << y;
        }
}

TEST_F(LightingOverlayTest, DitherWordsTakeTheMatrixApartPerChannel) {
    // Row 0, column 0: blue (0 + 3), green from row 5 column 1 (4 - 7), red from row 5 column 3 (6 - 4).
    EXPECT_EQ(light_dither_555[0][0], 3u | 13u << 10 | 2u << 20);
    EXPECT_EQ(light_dither_565[0][0], 3u | 6u << 10 | 2u << 20);
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) {
            EXPECT_LT(light_dither_555[k][j] & 0x3FF, 16u);
            EXPECT_EQ(light_dither_565[k][j] >> 20, light_dither_555[k][j] >> 20);
        }
}

// The overlay one pixel at a time, straight from its definition: the light
// stepped along each row, each channel through the light tables (16 bits)
// or the pixel through a row of brightness_table (8 bits).
void ReferenceOverlay(TestFrame* f, const uint8_t* grid, bool is555) {
    auto spread = [](int32_t v) { return v >= 0 ? v : -v - 1; };
    for (int32_t band = 0; 8 * band < f->height(); ++band) {
        const int32_t h = std::min(8, f->height() - 8 * band);
        const uint8_t* top = grid + (band + 2) * kLightGridPitch + 2;
        const uint8_t* bottom = top + kLightGridPitch;
        for (int32_t col = 0; 8 * col < f->width(); ++col) {
            const int32_t tl = std::min<int32_t>(top[col], 127), tr = std::min<int32_t>(top[col + 1], 127);
            const int32_t bl = std::min<int32_t>(bottom[col], 127), br = std::min<int32_t>(bottom[col + 1], 127);
            if (tl == 64 && tr == 64 && bl == 64 && br == 64) continue;
            const int32_t w = std::min(8, f->width() - 8 * col);
            const int32_t dx = (tr - tl) << 5, dy = (bl - tl) << 5, dxy = (tl + br - tr - bl) * 4;
            const int32_t s = spread(dx) + spread(dy) + 0x200;
            for (int32_t y = 0; y < h; ++y) {
                const bool even_left = ((h - y) & 1) == 0;
                const int32_t offset[2] = {even_left ? 0 : ((s >> 1) * 3) >> 8, even_left ? s >> 8 : s >> 9};
                int32_t light = (tl << 8) + y * dy;
                for (int32_t x = 0; x < w; ++x, light += dx + y * dxy) {
                    const int px = 8 * col + x, py = 8 * band + y;
                    const uint32_t v = f->Get(px, py);
                    if ((tl | tr | bl | br) == 0) {
                        f->Set(px, py, 0);
                    } else if (f->bits() == 8) {
                        f->Set(px, py, brightness_table[(light >> 8) + offset[x & 1]][v]);
                    } else {
                        const int32_t row = light >> 9;
                        const uint32_t red = is555 ? (v >> 10) & 31 : v >> 11, green = is555 ? (v >> 5) & 31 : (v >> 6) & 31;
                        const uint32_t sum = (is555 ? light_dither_555 : light_dither_565)[y][x] + light_wide_r[row][red] +
                                             light_wide_g[row][green] + light_wide_b[row][v & 31];
                        f->Set(px, py, is555 ? ((sum >> 24) & 31) << 10 | ((sum >> 14) & 31) << 5 | ((sum >> 4) & 31)
                                             : (sum >> 24) << 11 | ((sum >> 13) & 63) << 5 | ((sum >> 4) & 31));
                    }
                }
            }
        }
    }
}

// Grids of every kind of block (unchanged, black, flat, steep, cells past
// 127) over scattered pixels, in both depths and both 16-bit layouts, in a
// whole screen and in a split view's part of the store: the overlay gives
// the picture of its definition to the last pixel.
TEST_F(LightingOverlayTest, EveryPixelMatchesTheOverlaysDefinition) {
    std::mt19937 random(11);
    for (int r = 0; r < 182; ++r)
        for (int i = 0; i < 256; ++i) brightness_table[r][i] = static_cast<uint8_t>(random());
    struct Case {
        int bits;
        bool is555;
        int width, height;
        int grid_row, grid_col;
    } cases[] = {
        {8, false, 640, 480, 0, 0},   {16, false, 640, 480, 0, 0}, {16, true, 640, 480, 0, 0},
        {8, false, 203, 117, 35, 64}, {16, false, 203, 117, 35, 64}, {16, true, 317, 239, 35, 0},
    };
    for (const Case& c : cases) {
        if (c.is555) Set555();
        else pixel_format = PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x7E0, 0, 5, 0x1F};
        light_grid = light_grid_store + c.grid_row * kLightGridPitch + c.grid_col;
        for (uint8_t& cell : light_grid_store) {
            const uint32_t kind = random() % 8;
            cell = static_cast<uint8_t>(kind == 0 ? 64 : kind == 1 ? 0 : kind == 2 ? 128 + random() % 128 : random() % 128);
        }
        // Patches of one value: flat blocks, unchanged and black ones among them.
        for (int patch = 0; patch < 40; ++patch) {
            const uint8_t value = static_cast<uint8_t>(patch % 3 == 0 ? 64 : patch % 3 == 1 ? 0 : random() % 128);
            const int row = static_cast<int>(random() % (kLightGridRows - 4)), col = static_cast<int>(random() % 120);
            for (int i = row; i < row + 4; ++i) memset(light_grid_store + i * kLightGridPitch + col, value, 6);
        }
        TestFrame actual(c.width, c.height, c.bits), expected(c.width, c.height, c.bits);
        Scatter(&actual, 5);
        Scatter(&expected, 5);
        ReferenceOverlay(&expected, light_grid, c.is555);
        actual.Install();
        DrawLightingOverlay();
        const std::string name = "overlay_" + std::to_string(c.bits) + (c.is555 ? "_555_" : "_") + std::to_string(c.width);
        EXPECT_TRUE(FramesEqual(actual, expected, name));
        EXPECT_EQ(actual.GuardDamage(), "");
    }
}

// An 8-bit view lit frame after frame gives back the bands whose unlit
// pixels and cells did not change: every frame must still be the overlay's
// picture of its own pixels, cells and table, whatever changed since the
// last one (one pixel, one cell, the table, the same frame twice, the main
// layer scrolled and held again). A view 600 wide ends its rows in less than
// the compare's whole step.
TEST_F(LightingOverlayTest, FramesAfterTheFirstMatchTheDefinitionWhateverChanged) {
    for (const int32_t width : {640, 600}) {
        SCOPED_TRACE(width);
        const int32_t main_x = layer_x[kMainLayer], main_y = layer_y[kMainLayer];
        std::mt19937 random(23);
        for (int r = 0; r < 182; ++r)
            for (int i = 0; i < 256; ++i) brightness_table[r][i] = static_cast<uint8_t>(random());
        // Dusk: one level all over, a few lit patches and a black one.
        memset(light_grid_store, 32, sizeof light_grid_store);
        for (int row = 10; row < 16; ++row)
            for (int col = 20; col < 30; ++col) light_grid_store[row * kLightGridPitch + col] = static_cast<uint8_t>(random() % 128);
        for (int row = 40; row < 44; ++row) memset(light_grid_store + row * kLightGridPitch, 0, kLightGridPitch);
        TestFrame frame(width, 480, 8);
        TestFrame unlit(width, 480, 8);
        Scatter(&unlit, 9);
        struct Step {
            const char* name;
            void (*change)(TestFrame* unlit, std::mt19937* random);
        } steps[] = {
            {"first", [](TestFrame*, std::mt19937*) {}},
            {"same again", [](TestFrame*, std::mt19937*) {}},
            {"one pixel", [](TestFrame* u, std::mt19937*) { u->Set(333, 203, u->Get(333, 203) ^ 1); }},
            {"last row's pixel",
             [](TestFrame* u, std::mt19937*) { u->Set(u->width() - 1, 479, u->Get(u->width() - 1, 479) ^ 0x80); }},
            {"a pixel near the right edge", [](TestFrame* u, std::mt19937*) { u->Set(599, 211, u->Get(599, 211) ^ 8); }},
            {"one cell", [](TestFrame*, std::mt19937*) { light_grid_store[30 * kLightGridPitch + 50] = 31; }},
            {"a cell of the bottom edge", [](TestFrame*, std::mt19937*) { light_grid_store[62 * kLightGridPitch + 81] = 90; }},
            {"the table", [](TestFrame*, std::mt19937*) { brightness_table[32][7] ^= 0x40; }},
            {"a black band lit", [](TestFrame*, std::mt19937*) { light_grid_store[41 * kLightGridPitch + 5] = 32; }},
            {"everything", [](TestFrame* u, std::mt19937* r) { Scatter(u, (*r)()); }},
            {"same again after all", [](TestFrame*, std::mt19937*) {}},
            {"the main layer scrolled", [](TestFrame* u, std::mt19937*) {
                 layer_x[kMainLayer] += 16 << 16;
                 u->Set(100, 100, u->Get(100, 100) ^ 2);
             }},
            {"scrolled down, as it was", [](TestFrame*, std::mt19937*) { layer_y[kMainLayer] += 8 << 16; }},
            {"held", [](TestFrame*, std::mt19937*) {}},
            {"held, one pixel", [](TestFrame* u, std::mt19937*) { u->Set(5, 470, u->Get(5, 470) ^ 4); }},
            {"held, a cell", [](TestFrame*, std::mt19937*) { light_grid_store[20 * kLightGridPitch + 9] = 70; }},
        };
        for (const Step& step : steps) {
            step.change(&unlit, &random);
            TestFrame expected(width, 480, 8);
            for (TestFrame* f : {&frame, &expected})
                for (int y = 0; y < 480; ++y) memcpy(f->pixels() + y * f->pitch(), unlit.pixels() + y * unlit.pitch(), width);
            ReferenceOverlay(&expected, light_grid, false);
            frame.Install();
            DrawLightingOverlay();
            EXPECT_TRUE(FramesEqual(frame, expected, std::string("overlay_again_") + step.name)) << step.name;
            EXPECT_EQ(frame.GuardDamage(), "");
        }
        layer_x[kMainLayer] = main_x;
        layer_y[kMainLayer] = main_y;
    }
}

TEST_F(LightingOverlayTest, ThePartialBandAndColumnAtTheEdgeStayInsideTheView) {
    for (int bits : {8, 16}) {
        TestFrame f(37, 21, bits, 0);
        f.Fill(bits == 8 ? 0x55 : 0x5555);
        f.Install();
        memset(light_grid_store, 0, sizeof light_grid_store);
        DrawLightingOverlay();
        EXPECT_EQ(f.GuardDamage(), "");
        EXPECT_EQ(f.Get(36, 20), 0u);
    }
}

} // namespace
