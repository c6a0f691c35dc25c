/*
 * Checks how the tile layers are set up and placed, and how 16-bit tile copies are made and
 * shared. The layer tests write settings into level_info, call SetupLayersFromLevel to carry them
 * into the layer_ arrays, then in most cases call ComputeLayerPositions and read layer_x and
 * layer_y. That order matters, because a change to level_info does not count until the setup has
 * run again. Everything passes through globals, so the fixture resets the level, the first
 * player's effects and the clock before each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "platform/game_units.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/resources.h"

namespace {

uint32_t fake_ms = 0;

class TileLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_info = LevelInfo{};
        // At 32 pixels a tile this is 3200 pixels, far taller than the views used here, so no
        // layer meets its bottom limit unless a test lowers its height.
        for (int i = 0; i < kLayerCount; ++i) level_info.layer_height[i].set(100);
        player_view_effects[0] = PlayerViewEffects{};
        HostSetTimeSource([] { return fake_ms; });
        // The game clock counts from its first reading.
        fake_ms = 1000;
        // The reading below fixes the clock's origin at 1000 ms, so it has to follow both
        // assignments.
        timer_first_value = 0;
        f_get_timer_ticks();
    }
    void TearDown() override {
        HostSetTimeSource(nullptr);
        timer_first_value = 0;
        DiscardTile16Copies();
    }
    // Fills only the level's record of layer i; the parameters left out become zero, which clears
    // what an earlier case set.
    void Layer(int i, int32_t speed_x, int32_t speed_y, uint32_t flags = 0, int32_t auto_x = 0, int32_t auto_y = 0) {
        level_info.layer_x_speed[i].set(speed_x);
        level_info.layer_y_speed[i].set(speed_y);
        level_info.layer_flags[i].set(flags);
        level_info.layer_auto_x_speed[i].set(auto_x);
        level_info.layer_auto_y_speed[i].set(auto_y);
    }
};

TEST_F(TileLayersTest, SettingsComeFromTheLevel) {
    level_info.layer_flags[2].set(kLayerWrapX | kLayerAnchorBottom | kLayerLightDots | 0x100);
    level_info.layer_width[2].set(13);
    level_info.layer_has_tiles[2] = 1;
    level_info.layer_x_speed[2].set(-5);
    // This and the grid value are stale on purpose, so that the zeros expected after the setup
    // prove a reset.
    layer_x[2] = 77;
    layer_grid[6][31][7] = 9;
    // The layer maps are the level readers'; the settings leave them alone.
    uint16_t* row = nullptr;
    layer_rows[2] = &row;
    SetupLayersFromLevel();
    EXPECT_EQ(layer_wrap_x[2], 1);
    EXPECT_EQ(layer_wrap_y[2], 0);
    EXPECT_EQ(layer_anchor_bottom[2], 1);
    EXPECT_EQ(layer_textured[2], 0);
    EXPECT_EQ(layer_light_dots[2], 1);
    EXPECT_EQ(layer_width[2], 13u);
    EXPECT_EQ(layer_groups_per_row[2], 4u);
    EXPECT_EQ(layer_has_tiles[2], 1);
    EXPECT_EQ(layer_x_speed[2], -5);
    EXPECT_EQ(layer_x[2], 0);
    EXPECT_EQ(layer_grid[6][31][7], 0u);
    EXPECT_EQ(layer_rows[2], &row);
    // The pointer refers to a local variable and must not outlive the test.
    layer_rows[2] = nullptr;
}

TEST_F(TileLayersTest, ParallaxPositions) {
    // Without automatic speed the expected position is speed * camera + (speed - 1) * half the
    // view's excess over 320 x 200, where 65536 is a speed of 1. Half speed at 640 wide gives 50 -
    // 160 / 2 = -30 pixels. Bottom anchoring takes off the other half of the height's excess: -140
    // - 140 = -280. Automatic speed replaces the camera term with ticks * speed, so 70 * 2 = 140
    // pixels.
    struct Case {
        const char* what;
        int32_t speed_x, speed_y;
        uint32_t flags;
        int32_t auto_x, auto_y;
        int32_t camera_x, camera_y;
        int32_t view_w, view_h;
        int32_t x, y;
    } cases[] = {
        {"moves with the camera at any size", 65536, 65536, 0, 0, 0, 1000 * kPx, 500 * kPx, 640, 480, 1000 * kPx,
         500 * kPx},
        {"the same in a small view", 65536, 65536, 0, 0, 0, 1000 * kPx, 500 * kPx, 320, 200, 1000 * kPx, 500 * kPx},
        {"still layer, wide view", 0, 0, 0, 0, 0, 1000 * kPx, 500 * kPx, 640, 480, -160 * kPx, -140 * kPx},
        {"still layer, reference view", 0, 0, 0, 0, 0, 1000 * kPx, 500 * kPx, 320, 200, 0, 0},
        {"half speed", 32768, 32768, 0, 0, 0, 100 * kPx, 100 * kPx, 320, 200, 50 * kPx, 50 * kPx},
        {"half speed, centred", 32768, 32768, 0, 0, 0, 100 * kPx, 100 * kPx, 640, 480, -30 * kPx, -20 * kPx},
        {"negative speed", -65536, 0, 0, 0, 0, 10 * kPx, 0, 320, 200, -10 * kPx, 0},
        {"anchored bottom", 0, 0, kLayerAnchorBottom, 0, 0, 0, 0, 640, 480, -160 * kPx, -280 * kPx},
        {"anchored, moving", 65536, 65536, kLayerAnchorBottom, 0, 0, 0, 0, 640, 480, 0, -140 * kPx},
        {"anchored but repeating", 0, 0, kLayerAnchorBottom | kLayerWrapY, 0, 0, 0, 0, 640, 480, -160 * kPx,
         -140 * kPx},
        // 70 ticks of the game clock have passed.
        {"automatic", 65536, 65536, 0, 2 * kPx, kPx / 2, 1000 * kPx, 500 * kPx, 320, 200, 140 * kPx, 35 * kPx},
        {"automatic, other camera", 65536, 65536, 0, 2 * kPx, kPx / 2, -3 * kPx, 7 * kPx, 320, 200, 140 * kPx,
         35 * kPx},
        {"automatic, wide view", 0, 0, 0, 2 * kPx, 0, 0, 0, 640, 200, -20 * kPx, 0},
        {"sums wrap at 32 bits", 65536, 0, 0, 0, 0, INT32_MAX, 0, 640, 200, INT32_MAX, 0},
    };
    fake_ms = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < kLayerCount; ++i) Layer(i, c.speed_x, c.speed_y, c.flags, c.auto_x, c.auto_y);
        SetupLayersFromLevel();
        // The view starts at 40, 10 to show that only its size matters, not its place on the
        // screen.
        ComputeLayerPositions(0, c.camera_x, c.camera_y, ViewRect{40, 10, 40 + c.view_w, 10 + c.view_h});
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(layer_x[i], c.x) << "layer " << i;
            EXPECT_EQ(layer_y[i], c.y) << "layer " << i;
        }
        // The farthest layer never scrolls.
        EXPECT_EQ(layer_x[7], 0);
        EXPECT_EQ(layer_y[7], 0);
    }
}

TEST_F(TileLayersTest, WobbleSwingsTheLayersByTheirWeights) {
    for (int i = 0; i < kLayerCount; ++i) Layer(i, 0, 0);
    SetupLayersFromLevel();
    // The amplitude is the smallest of the time elapsed, the time left and 128, so the swing fades
    // in and out: 1990 of 2000 leaves 10.
    struct Case {
        int32_t time, end, amplitude;
    } cases[] = {{10, 1000, 10}, {500, 2000, 128}, {1990, 2000, 10}};
    constexpr int32_t phase[7] = {-512, -256, 0, 0, 0, 256, 512};
    constexpr int32_t weight[7] = {4, 3, 0, 0, 2, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        player_view_effects[0].wobble_time = c.time;
        player_view_effects[0].wobble_end = c.end;
        ComputeLayerPositions(0, 0, 0, ViewRect{0, 0, 320, 200});
        for (int i = 0; i < 7; ++i) {
            // The mask also brings negative angles into the table's 1024 steps: 80 - 512 = -432
            // becomes 592.
            int32_t angle = 8 * c.time + phase[i];
            int64_t swing = int64_t{weight[i]} * c.amplitude;
            EXPECT_EQ(layer_x[i], sine_table[angle & 1023] * swing / 4) << i;
            // A quarter turn ahead of x and divided by 6 instead of 4, so the path is an ellipse
            // wider than it is high.
            EXPECT_EQ(layer_y[i], sine_table[(angle + 256) & 1023] * swing / 6) << i;
        }
        EXPECT_EQ(layer_x[2], 0);
        EXPECT_EQ(layer_y[3], 0);
    }
    // Another player's effect does not move this view.
    ComputeLayerPositions(1, 0, 0, ViewRect{0, 0, 320, 200});
    EXPECT_EQ(layer_x[0], 0);
}

TEST_F(TileLayersTest, WobblingAnchoredLayerStaysAboveItsBottom) {
    for (int i = 0; i < kLayerCount; ++i) Layer(i, 0, 0, kLayerAnchorBottom);
    level_info.layer_height[5].set(5); // 160 pixels, less than the view
    SetupLayersFromLevel();
    ComputeLayerPositions(0, 0, 0, ViewRect{0, 0, 320, 200});
    EXPECT_EQ(layer_y[5], 0); // without the wobble nothing is clamped
    player_view_effects[0].wobble_time = 10;
    player_view_effects[0].wobble_end = 1000;
    ComputeLayerPositions(0, 0, 0, ViewRect{0, 0, 320, 200});
    // The layer's 160 pixels must reach the bottom of the 200-pixel view, so its top may be no
    // lower than -40.
    EXPECT_EQ(layer_y[5], (160 - 200) * kPx);
    EXPECT_GT(layer_y[4] + 200 * kPx, 0); // 100 tiles high: not clamped
}

TEST_F(TileLayersTest, SixteenBitCopiesAndTheirSharing) {
    // Static because tile_images still points at these pictures after the test ends.
    static uint8_t images[3][kTileImageSize];
    for (int t = 0; t < 3; ++t)
        for (uint32_t p = 0; p < kTileImageSize; ++p) images[t][p] = static_cast<uint8_t>(p + t * 7);
    // The two tables carry different bases, so each expected value shows which one coloured the
    // pixel: even pixels use the low word, odd ones the high word.
    for (uint32_t i = 0; i < 256; ++i) {
        palette16_opaque_word[i] = 0x1000 + i;
        palette16_opaque_high[i] = (0x2000 + i) << 16;
    }
    for (const uint8_t*& image : tile_images) image = nullptr; // no tileset: an empty picture
    tile_images[5] = images[0];
    tile_images[1000] = images[1];
    tile_images[1000 + 1024] = images[2];
    first_animated_tile = 1000;
    animated_tile_count = 1;
    animated_tile_frame[0] = 17;

    DiscardTile16Copies();
    MakeTile16(5);
    ASSERT_NE(tile16_copies[5], nullptr);
    EXPECT_EQ(tile16_copies[5][0], 0x1000 + images[0][0]);
    EXPECT_EQ(tile16_copies[5][1], 0x2000 + images[0][1]);
    EXPECT_EQ(tile16_copies[5][1023], 0x2000 + images[0][1023]);

    // An animated slot's copy also serves the tile it shows.
    MakeTile16(1000);
    EXPECT_EQ(tile16_copies[17], tile16_copies[1000]);
    EXPECT_EQ(tile16_copies[1000][2], 0x1000 + images[1][2]);
    MakeTile16(1000 + 1024);
    EXPECT_EQ(tile16_copies[1041], tile16_copies[1000 + 1024]);
    EXPECT_NE(tile16_copies[1041], tile16_copies[17]);

    // Every shared block is released once (the sanitizer would see a second free).
    DiscardTile16Copies();
    for (uint16_t* copy : tile16_copies) ASSERT_EQ(copy, nullptr);
    // Discarding with nothing held must also work, since TearDown does it again.
    DiscardTile16Copies();

    // Copies made over and over start afresh instead of piling up.
    MakeTile16(6);
    for (int i = 0; i < 4096; ++i) MakeTile16(5);
    EXPECT_NE(tile16_copies[5], nullptr);
    EXPECT_EQ(tile16_copies[6], nullptr);
    // SetUp does not reset the animated range, so it is emptied here for later tests.
    animated_tile_count = 0;
    first_animated_tile = 0;
}

} // namespace
