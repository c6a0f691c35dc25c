#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

uint32_t fake_ms = 0;

// Tile values 100..108 and 5 | mirrored as steps; every tile value's table
// entries point at distinct bytes so aliases can be told apart.
class AnimatedTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        level_info = LevelInfo{};
        for (uint32_t v = 0; v < kTileValues; ++v) {
            tile_images[v] = &marks_[v];
            tile_transparency[v] = &marks_[v] + 1;
            tile_masks[v] = &mask_marks_[v];
            tile16_copies[v] = nullptr;
            tileset.opaque[v] = v % 3 == 0;
            tile_types[v] = static_cast<uint8_t>(v % 251);
        }
        for (uint16_t k = 0; k < 9; ++k) nine_[k] = 100 + k;
        first_animated_tile = 1000;
        animated_tile_count = 4;
        Tile(0, 10, nine_, 9);
        Tile(1, 0, nine_, 9);
        Tile(2, 4, mirrored_, 2);
        Tile(3, 255, nine_, 9);
        HostSetTimeSource([] { return fake_ms; });
        fake_ms = 50000;
        StartMillisecondClock();
    }
    void TearDown() override {
        HostSetTimeSource(nullptr);
        animated_tile_count = 0;
        first_animated_tile = 0;
        memset(tile16_copies, 0, sizeof tile16_copies);
    }
    void Tile(int i, uint8_t speed, const uint16_t* steps, uint32_t count) {
        level_info.animated[i].speed = speed;
        animated_tile_steps[i] = {steps, count};
    }
    void At(uint32_t ms) {
        fake_ms = 50000 + ms;
        StepAnimatedTiles();
    }

    uint8_t marks_[kTileValues + 1] = {};
    uint32_t mask_marks_[kTileValues] = {};
    uint16_t nine_[9] = {};
    uint16_t mirrored_[2] = {5 | 0x400, 6};
};

TEST_F(AnimatedTilesTest, StepFollowsTheClockAndTheSpeed) {
    struct Case {
        uint32_t ms;
        int tile;
        uint16_t shows;
    } cases[] = {
        {0, 0, 100},    {99, 0, 100},   {100, 0, 101},  {2500, 0, 107}, {900, 0, 100},
        {2500, 1, 100}, {99999, 1, 100}, // speed 0 stays on its first step
        {249, 2, 5 | 0x400}, {250, 2, 6}, {500, 2, 5 | 0x400},
        // The speed x time product wraps at 32 bits: 255 x 20,000,000 ms.
        {20000000, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        At(c.ms);
        EXPECT_EQ(animated_tile_frame[c.tile], c.shows) << "tile " << c.tile;
    }
}

TEST_F(AnimatedTilesTest, SlotsAliasTheTileTheyShow) {
    At(2500); // tile 0 shows 107
    uint32_t s = 1000;
    EXPECT_EQ(tile_images[s], tile_images[107]);
    EXPECT_EQ(tile_images[s + 1024], tile_images[107 + 1024]);
    EXPECT_EQ(tile_transparency[s + 1024], tile_transparency[107 + 1024]);
    EXPECT_EQ(tile_masks[s], tile_masks[107]);
    EXPECT_EQ(tileset.opaque[s], tileset.opaque[107]);
    EXPECT_EQ(tile_types[s], tile_types[107]);
    EXPECT_EQ(tile16_copies[s], nullptr); // not converted yet: the drawer converts the slot

    // A mirrored frame makes both halves of the slot the mirrored tile, and its
    // type comes from the types of the mirrored values.
    At(0);
    uint32_t m = 1002;
    EXPECT_EQ(tile_images[m], tile_images[1029]);
    EXPECT_EQ(tile_images[m + 1024], tile_images[1029]);
    EXPECT_EQ(tile_masks[m + 1024], tile_masks[1029]);
    EXPECT_EQ(tile_types[m], tile_types[1029]);
    EXPECT_EQ(tile_types[m], 1029 % 251);

    // Two tiles on the same frame share the entries and the 16-bit copy.
    static uint16_t copy[1024];
    tile16_copies[100] = copy;
    At(0);
    EXPECT_EQ(animated_tile_frame[0], animated_tile_frame[1]);
    EXPECT_EQ(tile16_copies[1000], copy);
    EXPECT_EQ(tile16_copies[1001], copy);
    EXPECT_EQ(tile_images[1000], tile_images[1001]);
}

TEST_F(AnimatedTilesTest, SequenceQueries) {
    struct Case {
        uint32_t tile, step;
        uint16_t frame;
        uint32_t last;
    } cases[] = {
        {1000, 0, 100, 8}, {1000, 8, 108, 8}, {1000, 9, 108, 8}, {1000, 0xFFFFFFFF, 108, 8},
        {1002, 1, 6, 1},   {999, 0, 0, 0},    {5, 3, 0, 0},      {1004, 0, 0, 0}, // past the last animated tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        EXPECT_EQ(GetAnimatedTileFrame(c.tile, c.step), c.frame);
        EXPECT_EQ(GetAnimatedTileLastIndex(c.tile), c.last);
    }
}

} // namespace
