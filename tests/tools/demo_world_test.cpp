// The demo world: its palette keeps the colours the renderer reads by index
// where the renderer reads them, and its tileset and levels load through the
// game's readers with all eight layers, parallax, animated tiles and starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/writer.h"

int RunW7Tool(int argc, const char* const* argv, FILE* out, FILE* err);

namespace {

int Luminance(const uint8_t c[4]) { return (19591 * c[0] + 38446 * c[1] + 7499 * c[2]) >> 16; }

TEST(DemoPalette, KeepsTheFixedEntriesAndFlags) {
    uint8_t p[256][4];
    DemoPalette(p);
    EXPECT_EQ(p[0][0] | p[0][1] | p[0][2] | p[0][3], 0);
    for (int i : {15, 255})
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p[i][k], 255) << i;
    for (int i = 1; i < 256; ++i) {
        if (i == 15 || i == 255) continue;
        EXPECT_EQ(p[i][3], i >= 10 && i <= 245 ? kDemoPaletteFlags : 0) << i;
    }
}

// The water, the background texture's fade, the grey ramp and the glow and
// fur ramps all take a higher index for a darker colour.
TEST(DemoPalette, RampsDarkenTowardsHigherIndices) {
    uint8_t p[256][4];
    DemoPalette(p);
    for (int i = kSkyFirst; i < kSkyLast; ++i) EXPECT_GT(Luminance(p[i]), Luminance(p[i + 1])) << i;
    for (int ramp = kRampOrange; ramp < kSkyFirst; ramp += kRampLength)
        for (int s = 0; s + 1 < kRampLength; ++s)
            EXPECT_GT(Luminance(p[ramp + s]), Luminance(p[ramp + s + 1])) << ramp << " shade " << s;
    for (int s = 0; s < kRampLength; ++s) {
        EXPECT_EQ(p[kRampGrey + s][0], p[kRampGrey + s][1]);
        EXPECT_EQ(p[kRampGrey + s][1], p[kRampGrey + s][2]);
    }
    // The whole water range spans bright to dark.
    EXPECT_GE(Luminance(p[kWaterFirst]) / 4, 55);
    EXPECT_LE(Luminance(p[kWaterLast]) / 4, 3);
}

TEST(DemoPalette, ColoursComeFromTheFreeEntries) {
    uint8_t p[256][4];
    DemoPalette(p);
    const uint8_t probes[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {128, 0, 128}, {230, 170, 130}};
    for (const auto& c : probes) {
        const uint8_t i = DemoColour(c[0], c[1], c[2]);
        EXPECT_GE(i, 10);
        EXPECT_LE(i, 245);
    }
    EXPECT_EQ(DemoColour(255, 255, 255), kDemoWhite);
    EXPECT_EQ(DemoColour(0, 0, 0), kDemoNearBlack);
    // An entry's own colour finds an entry of exactly that colour.
    for (int i : {kRampSkin + 2, kRampGreen + 5, kSkyFirst + 30, int(kDemoRed)}) {
        const uint8_t found = DemoColour(p[i][0], p[i][1], p[i][2]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[found][k], p[i][k]) << i;
    }
}

class DemoWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(std::filesystem::path(::testing::TempDir()) / "pell2_demo_world");
        std::filesystem::remove_all(*folder_);
        std::filesystem::create_directories(*folder_);
        error_ = new std::string;
        written_ = WriteDemoWorld(folder_->string(), error_);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete error_;
    }
    void SetUp() override {
        ASSERT_TRUE(written_) << *error_;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(*folder_);
        CreateMemoryPool();
        SeedRandom(1);
    }
    void TearDown() override {
        memPoolFree(0);
        DestroyMemoryPool();
        std::filesystem::current_path(previous_);
    }
    // Loads a level and its tileset as a level starts.
    void Load(const char* level) {
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", level);
        ASSERT_EQ(LoadLevel(name), kReadOk);
        snprintf(name, sizeof name, "%.32s", level_info.tileset);
        ASSERT_EQ(LoadTileset(name), kReadOk);
    }
    static uint16_t TileAt(int layer, uint32_t x, uint32_t y) {
        return tile_groups[4 * layer_rows[layer][y][x / 4] + x % 4];
    }

    static std::filesystem::path* folder_;
    static std::string* error_;
    static bool written_;
    std::filesystem::path previous_;
};
std::filesystem::path* DemoWorld::folder_;
std::string* DemoWorld::error_;
bool DemoWorld::written_;

TEST_F(DemoWorld, LevelsUseEveryLayerWithParallaxAnimationAndStarts) {
    for (const char* level : kDemoLevelFiles) {
        SCOPED_TRACE(level);
        Load(level);
        EXPECT_STREQ(level_info.tileset, kDemoTilesetFile);
        EXPECT_STREQ(level_info.music, kDemoMusicFile);
        EXPECT_NE(level_info.next_level[0], 0);
        EXPECT_NE(level_info.texts[0][0], 0);

        std::set<int32_t> speeds;
        bool scrolls_by_itself = false;
        for (int i = 0; i < kLayerCount; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(layer_has_tiles[i]);
            uint32_t shown = 0;
            for (uint32_t y = 0; y < layer_height[i]; ++y)
                for (uint32_t x = 0; x < layer_width[i]; ++x) shown += TileAt(i, x, y) != 0;
            EXPECT_GT(shown, 0u);
            if (i != 7) speeds.insert(layer_x_speed[i]);
            scrolls_by_itself |= level_info.layer_auto_x_speed[i].get() != 0;
        }
        EXPECT_GE(speeds.size(), 5u);
        EXPECT_EQ(layer_x_speed[kMainLayer], 65536);
        EXPECT_TRUE(scrolls_by_itself);
        // The farthest layer covers every view: it repeats both ways.
        EXPECT_TRUE(layer_wrap_x[7] && layer_wrap_y[7]);
        EXPECT_GE(layer_width[kMainLayer], 192u);

        // Animated tiles are shown somewhere, in front or on the main layer.
        ASSERT_GT(animated_tile_count, 3u);
        uint32_t animated_shown = 0;
        for (int i : {kMainLayer, 2})
            for (uint32_t y = 0; y < layer_height[i]; ++y)
                for (uint32_t x = 0; x < layer_width[i]; ++x)
                    animated_shown += (TileAt(i, x, y) & 0x3FF) >= first_animated_tile;
        EXPECT_GT(animated_shown, 10u);

        uint32_t first_hero = 0;
        for (int32_t y = 0; y < event_map.height; ++y)
            for (int32_t x = 0; x < event_map.width; ++x) first_hero += (event_map.rows[y][x] & 0xFF) == 29;
        EXPECT_EQ(first_hero, 1u);
        memPoolFree(0);
    }
    Load(kDemoLevelFiles[0]);
    EXPECT_TRUE(layer_textured[7]);
    EXPECT_TRUE(layer_light_dots[7]);
}

// Nothing collides on a pixel that is not drawn, and transparent pixels are 0.
TEST_F(DemoWorld, SolidPixelsAreDrawnPixels) {
    Load(kDemoLevelFiles[0]);
    for (uint32_t v = 1; v < tileset.tile_count; ++v) {
        const uint8_t* image = tile_images[v];
        bool opaque = true;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const bool drawn = image[y * 32 + x] != 0;
                opaque &= drawn;
                if ((tile_masks[v][y] >> x) & 1) {
                    ASSERT_TRUE(drawn) << "tile " << v << " at " << x << "," << y;
                }
            }
        EXPECT_EQ(tileset.opaque[v] != 0, opaque) << v;
    }
}

// In a dark level a light's edge fades over a cell or two, and the picture
// shows that fade through brightness_table. A colour that fills much of a
// layer behind the main one must darken in steps, from unchanged light to
// the level's least: a step that more than doubles the brightness shows as a
// hard edge around every light (the hill under the dusk castle had only
// near-black below its colour).
TEST_F(DemoWorld, BackdropsDarkenInStepsUnderTheLevelsLight) {
    int dark_levels = 0;
    for (const char* level : kDemoLevelFiles) {
        SCOPED_TRACE(level);
        Load(level);
        const int least = level_info.min_light;
        if (least < 64) ++dark_levels;
        for (int layer = kMainLayer + 1; least < 64 && layer < kLayerCount; ++layer) {
            SCOPED_TRACE(layer);
            uint64_t count[256] = {}, drawn = 0;
            for (uint32_t y = 0; y < layer_height[layer]; ++y)
                for (uint32_t x = 0; x < layer_width[layer]; ++x) {
                    const uint8_t* image = tile_images[TileAt(layer, x, y) & (kTileValues - 1)];
                    for (uint32_t k = 0; k < kTileImageSize; ++k)
                        if (image[k]) ++count[image[k]], ++drawn;
                }
            for (int colour = 1; colour < 256; ++colour) {
                if (count[colour] * 10 < drawn) continue;
                for (int row = least; row < 64; ++row) {
                    const int darker = luminance_table[brightness_table[row][colour]];
                    const int lighter = luminance_table[brightness_table[row + 1][colour]];
                    EXPECT_LE(lighter + 1, 2 * (darker + 1)) << "colour " << colour << ", light " << row;
                }
            }
        }
        memPoolFree(0);
    }
    EXPECT_GE(dark_levels, 4);
}

TEST_F(DemoWorld, SameBytesOnEveryRun) {
    const std::filesystem::path again = *folder_ / "again";
    std::filesystem::create_directories(again);
    std::string error;
    ASSERT_TRUE(WriteDemoWorld(again.string(), &error)) << error;
    const char* files[] = {kDemoTilesetFile, kDemoLevelFiles[0], kDemoLevelFiles[1]};
    for (const char* file : files) {
        Bytes first, second;
        ASSERT_TRUE(ReadFileBytes((*folder_ / file).string(), &first, &error)) << error;
        ASSERT_TRUE(ReadFileBytes((again / file).string(), &second, &error)) << error;
        EXPECT_EQ(first, second) << file;
    }
}

// A view of each level drawn by the game's layer drawing shows a picture.
TEST_F(DemoWorld, ViewsAreDrawn) {
    const char* cameras[2] = {"0,760", "0,700"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kDemoLevelFiles[i]);
        const char* argv[] = {"w7tool", "render-level", kDemoLevelFiles[i], "--cam", cameras[i],
                              "--size", "640x480", "view.pcx"};
        ASSERT_EQ(RunW7Tool(8, argv, stdout, stderr), 0);
        Bytes file;
        Image8 picture;
        std::string error;
        ASSERT_TRUE(ReadFileBytes("view.pcx", &file, &error)) << error;
        ASSERT_TRUE(ReadPcx8(file, &picture, &error)) << error;
        if (const char* keep = getenv("PELL2_KEEP_DEMO_VIEW"))
            WriteFileBytes(std::string(keep) + std::to_string(i + 1) + ".pcx", file, &error);
        std::set<uint8_t> colours(picture.pixels.begin(), picture.pixels.end());
        EXPECT_GT(colours.size(), 40u);
        memPoolFree(0);
    }
}

} // namespace
