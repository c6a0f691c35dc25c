// Water: the rows below the surface redrawn as refracted copies and water
// colours, the band under the surface lighter.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/chat_commands.h"
#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/test_frame.h"

namespace {

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_player_ = players[0];
        saved_level_ = level_state;
        memcpy(saved_lum64_, luminance64_table, sizeof saved_lum64_);
        memcpy(saved_palette16_, palette16, sizeof saved_palette16_);
        saved_half_ = half_mask;
        saved_format_ = pixel_format;
        saved_low_detail_ = low_detail_option;
        saved_request_ = active_mode_request;
        players[0] = Player{};
        players[0].light_level = 64;
        level_state.water_level = 50 * 65536;
        game_ticks = 0;
        low_detail_option = 0;
        display_accelerated = 0;
        hardware_acceleration_setting = 0;
        // Water colours 177..239 from bright to dark; every other colour by its low bits.
        for (int j = 0; j < 256; ++j) luminance64_table[j] = static_cast<uint8_t>(j >= 177 && j <= 239 ? 239 - j : j & 63);
        water_remap_key = 255;
        pixel_format = PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x7E0, 0, 5, 0x1F};
        half_mask = 0x7BEF;
        for (int i = 0; i < 256; ++i) palette16[i] = static_cast<uint16_t>(i * 251);
    }
    void TearDown() override {
        players[0] = saved_player_;
        level_state = saved_level_;
        memcpy(luminance64_table, saved_lum64_, sizeof saved_lum64_);
        memcpy(palette16, saved_palette16_, sizeof saved_palette16_);
        half_mask = saved_half_;
        pixel_format = saved_format_;
        low_detail_option = saved_low_detail_;
        active_mode_request = saved_request_;
        display_accelerated = 0;
        hardware_acceleration_setting = 0;
        water_remap_key = 255;
        game_ticks = 0;
    }

    // The tints a pixel of a black picture can take.
    static std::set<uint32_t> Tints() {
        std::set<uint32_t> tints;
        for (uint32_t t : water_tint16) tints.insert(t & 0xFFFF);
        return tints;
    }
    // Takes the band's brightening (dist / 2 red, dist green and blue) off a 565 pixel.
    static uint32_t Unbrighten(uint32_t p, int dist) {
        return p - (static_cast<uint32_t>(dist / 2) << 11) - (static_cast<uint32_t>(dist) << 5) - static_cast<uint32_t>(dist);
    }

private:
    Player saved_player_{};
    LevelState saved_level_{};
    uint8_t saved_lum64_[256];
    uint16_t saved_palette16_[256];
    uint32_t saved_half_ = 0;
    PixelFormat16 saved_format_{};
    uint8_t saved_low_detail_ = 0;
    VideoModeRecord saved_request_{};
};

TEST_F(WaterTest, EightBitRowsBelowTheSurfaceAlternateCopiesAndWaterColours) {
    for (int accelerated : {0, 1}) {
        SCOPED_TRACE(accelerated);
        display_accelerated = hardware_acceleration_setting = static_cast<uint8_t>(accelerated);
        active_mode_request.exclusive = static_cast<uint8_t>(accelerated);
        TestFrame f(99, 100, 8);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 99; ++x) f.Set(x, y, static_cast<uint32_t>(y));
        f.Install();
        DrawWater(0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 99; ++x) {
                const uint32_t v = f.Get(x, y);
                if (y < 50 || (accelerated && !(y & 1))) {
                    ASSERT_EQ(v, static_cast<uint32_t>(y)) << x << "," << y;
                } else if (y & 1) {
                    // The light rows: water colours, never below the first one in the band.
                    if (y < 66) {
                        ASSERT_GE(v, 177u) << x << "," << y;
                    }
                    ASSERT_GE(v, 120u) << x << "," << y;
                } else {
                    // The copy rows come from 1 to 9 rows further down, within the view.
                    ASSERT_GE(v, static_cast<uint32_t>(y + 1)) << x << "," << y;
                    ASSERT_LE(v, std::min(static_cast<uint32_t>(y + 9), 99u)) << x << "," << y;
                }
            }
        EXPECT_EQ(f.GuardDamage(), "");
    }
}

TEST_F(WaterTest, SixteenBitRowsAreTintedAndBrightestAtTheSurface) {
    struct Case {
        int surface;  // view row of the water line
        int first_water_row, band_rows;
    };
    for (const Case c : {Case{50, 50, 16}, Case{-4, 0, 12}, Case{99, 99, 16}, Case{100, 100, 0}, Case{-30, 0, 0}}) {
        SCOPED_TRACE(c.surface);
        level_state.water_level = c.surface * 65536;
        TestFrame f(64, 100, 16);
        f.Fill(0);
        f.Install();
        DrawWater(0);
        const std::set<uint32_t> tints = Tints();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t v = f.Get(x, y);
                if (y < c.first_water_row) {
                    ASSERT_EQ(v, 0u) << x << "," << y;
                    continue;
                }
                // The last row copies from itself, partly over what it has already tinted.
                if (y == 99) {
                    ASSERT_NE(v, 0u) << x;
                    continue;
                }
                const int dist = y < c.first_water_row + c.band_rows ? c.first_water_row + c.band_rows - y : 0;
                ASSERT_TRUE(tints.count(Unbrighten(v, dist))) << x << "," << y << " " << std::hex << v;
            }
        EXPECT_EQ(f.GuardDamage(), "");
    }
}

// The water one pixel at a time, as its definition reads, over a copy of the
// picture it starts from: rows top to bottom, each group of four columns
// (or the row's 5 to 8 last ones) with its wave, the copied rows taken from
// further down (clamped to the view) and tinted in 16 bits, the light rows
// of 8 bits from the row above. Reads the tables the drawing built.
void ReferenceWater(TestFrame* f) {
    const int32_t width = f->width(), height = f->height();
    const bool wide = f->bits() == 16;
    const Player& viewer = players[0];
    const int32_t ambient = std::clamp(viewer.light_level, 0, 127);
    int32_t s = level_state.water_level / 65536 - viewer.camera_y / 65536, band = 16;
    if (s < 0) band = 16 + s, s = 0;
    const int32_t T = game_ticks;
    const int32_t V = std::min(sine_table[T & 1023] / 128 + (260 - ambient) * 256, 60160);
    const int32_t tail = std::max(0, (width - 8 + 3) / 4);
    for (int32_t r = s; r < height; ++r) {
        const int32_t depth = r - s, b = (depth + T) & 255, dist = s + band - r;
        const int32_t a = ((8 * T + viewer.camera_x / 65536 - sine_table[(4 * depth) & 1023] / 128) / 4) & 255;
        const bool in_band = r < s + band, light_row = !wide && (r & 1);
        for (int32_t g = 0; g <= tail; ++g) {
            const int32_t wb = water_wave[(b + g) & 1023], wa = water_wave[(a + 4 * g) & 1023];
            const int32_t first = 4 * g, end = g < tail ? 4 * g + 4 : width, wave = wb + wa;
            const int32_t source = std::min(r + 5 + (wb >> 8), height - 1);
            if (light_row) {
                const int32_t lift = in_band ? wave + V - 1024 * dist : wave + V;
                for (int32_t x = first; x < end; ++x) {
                    const int32_t column = g < tail ? x & ~1 : first;
                    const int32_t c = (lift >> 9) + water_remap[f->Get(column, r - 1)];
                    f->Set(x, r, static_cast<uint8_t>(in_band ? std::max(177, c) : c));
                }
                continue;
            }
            uint32_t taken[8];
            for (int32_t x = first; x < end; ++x) taken[x - first] = f->Get(std::clamp(x + (wa >> 8), 0, width - 1), source);
            for (int32_t x = first; x < end; ++x) {
                uint32_t p = taken[x - first];
                if (wide) {
                    p = (water_tint16[std::clamp((wave + 2048) >> 7, 0, 63)] & 0xFFFF) + ((p >> 1) & half_mask);
                    if (in_band) {
                        // Each channel of the format raised, stopping at its top.
                        const PixelFormat16& pf = pixel_format;
                        auto lift = [&p](uint32_t shift, uint32_t mask, int32_t add) {
                            const uint32_t top = mask >> shift;
                            p = std::min<uint32_t>(((p & mask) >> shift) + static_cast<uint32_t>(add), top) << shift |
                                (p & ~mask);
                        };
                        lift(pf.red_shift, pf.red_mask, dist / 2);
                        lift(pf.green_shift, pf.green_mask, dist);
                        lift(pf.blue_shift, pf.blue_mask, dist);
                    }
                }
                f->Set(x, r, p & 0xFFFF);
            }
        }
    }
}

// Scattered pictures under water lines at the top, inside and above the
// view, with the camera and the clock at odd values, in both depths (16 bits
// in 565 and 555) and in widths whose last group is short: the drawing gives
// its definition's picture to the last pixel, on the plain path and on the
// vector one.
TEST_F(WaterTest, EveryPixelFollowsTheWatersDefinition) {
    const HostVectorLevel kept_level = HostPixelVectorLevel();
    for (HostVectorLevel level : {HostVectorLevel::kPlain, HostVectorLevelAvailable()}) {
        HostSetPixelVectorLevel(level);
        struct Depth {
            int bits;
            PixelFormat16 format;
            uint32_t half;
        };
        const Depth depths[] = {{8, pixel_format, half_mask},
                                {16, PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x7E0, 0, 5, 0x1F}, 0x7BEF},
                                {16, PixelFormat16{0x555, 10, 5, 0x7C00, 5, 5, 0x3E0, 0, 5, 0x1F}, 0x3DEF}};
        uint32_t state = 17;
        for (const Depth& depth : depths)
            for (int32_t width : {64, 99, 640})
                for (int32_t surface : {50, -7, 0}) {
                    const int bits = depth.bits;
                    pixel_format = depth.format;
                    half_mask = depth.half;
                    level_state.water_level = surface * 65536 + 1234;
                    players[0].camera_x = 321 * 65536;
                    players[0].light_level = 40;
                    game_ticks = 777 + width;
                    TestFrame actual(width, 120, bits), expected(width, 120, bits);
                    for (int y = 0; y < 120; ++y)
                        for (int x = 0; x < width; ++x) {
                            state = state * 1103515245u + 12345u;
                            const uint32_t v = (state >> 8) & (bits == 8 ? 0xFF : 0xFFFF);
                            actual.Set(x, y, v);
                            expected.Set(x, y, v);
                        }
                    actual.Install();
                    DrawWater(0);
                    ReferenceWater(&expected);
                    EXPECT_TRUE(FramesEqual(actual, expected, "water_" + std::to_string(bits)))
                        << width << " " << surface << " format " << std::hex << depth.format.pixel_format_code
                        << " vector level " << static_cast<int>(level);
                    EXPECT_EQ(actual.GuardDamage(), "");
                }
    }
    HostSetPixelVectorLevel(kept_level);
}

TEST_F(WaterTest, ColoursMapToTheWaterColourOfNearestLuminance) {
    TestFrame f(8, 8, 8);
    f.Install();
    level_state.water_level = NO_WATER;
    for (int ambient : {64, 40}) {
        players[0].light_level = ambient;
        DrawWater(0);
        const int lv = 64 - ambient;
        EXPECT_EQ(water_remap_key, lv);
        for (int j = 0; j < 256; ++j) {
            int expected;
            if (j >= 177 && j <= 239) {
                expected = j >> 1;
            } else {
                const int L = (j & 63) - lv;
                expected = (L < 0 ? 239 : 239 - std::min(L, 62)) / 2;
            }
            ASSERT_EQ(water_remap[j], expected) << ambient << ": " << j;
        }
    }
}

TEST_F(WaterTest, LowDetailFillsEverySecondRowFromTheEvenRowAtTheSurface) {
    low_detail_option = 1;
    level_state.water_level = 51 * 65536;
    // V = 0 / 128 + (260 - 64) x 256 = 50176, colour 196.
    for (int bits : {8, 16}) {
        TestFrame f(40, 80, bits);
        f.Fill(3);
        f.Install();
        DrawWater(0);
        const uint32_t water = bits == 8 ? 196u : palette16[196];
        for (int y = 0; y < 80; ++y) {
            const uint32_t expected = y >= 50 && !(y & 1) ? water : 3u;
            for (int x = 0; x < 40; ++x) ASSERT_EQ(f.Get(x, y), expected) << bits << ": " << x << "," << y;
        }
    }
}

} // namespace
