// The demo levels' foreground layers (0 and 1, drawn in front of the players
// and moving faster than the main layer) hide no place where a player stops:
// where he starts, leaves, reads a sign, is launched or lands from a warp, at
// the foot of a step or wall and at the brink of a drop. Each level is
// scanned: for every such place, a player standing there in every view a
// screen mode and a split screen give, with the camera where it settles on a
// standing player, has no foreground pixel over his body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/resources.h"
#include "tests/support/built_demo_set.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"

namespace {

// A standing player's body about his position, which lies 18 pixels above
// the ground he stands on; every third pixel of it both ways is looked at
// (the posts are forty and more pixels wide, the leaves' discs a dozen).
constexpr int32_t kBodyLeft = -12, kBodyRight = 11, kBodyTop = -22, kBodyBottom = 17, kAboveGround = 19;

struct View {
    int32_t width, height;
};

// One player's view, two players' (one above the other) and four players'
// quarters, in every screen mode.
std::vector<View> EveryView() {
    const int32_t modes[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}};
    std::vector<View> views;
    for (const auto& m : modes) {
        views.push_back({m[0], m[1]});
        views.push_back({m[0], m[1] / 2});
        views.push_back({m[0] / 2, m[1] / 2});
    }
    return views;
}

bool StopsAPlayer(uint32_t type) {
    switch (type) {
    case 6: case 7:                                         // poles
    case 17: case 18: case 81:                              // exits and the exit's signpost
    case 29: case 30: case 31:                              // starts
    case 60: case 83: case 85: case 86: case 87: case 91: case 92: case 93: // springs, the checkpoint
    case 206: case 207: case 230: case 240:                 // launcher, signs, warps and their targets
        return true;
    default:
        return false;
    }
}

class DemoForeground : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScopedWorkFolder("demo_foreground");
        error_ = new std::string;
        // The tileset, the levels and the episodes, as the build wrote them.
        written_ = CopyBuiltDemoFiles(folder_->path(), {".w7t", ".w7l", ".w7e"}, error_);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete error_;
    }
    void SetUp() override {
        ASSERT_TRUE(written_) << *error_;
        std::filesystem::current_path(folder_->path());
        CreateMemoryPool();
    }
    void TearDown() override {
        memPoolFree(0);
        DestroyMemoryPool();
    }

    static uint32_t TileOf(int layer, int32_t column, int32_t row) {
        if (!layer_rows[layer] || column < 0 || row < 0) return 0;
        if (uint32_t(row) >= layer_height[layer] || uint32_t(column) >= layer_width[layer]) return 0;
        const uint64_t slot = uint64_t{layer_rows[layer][row][column / 4]} * 4 + column % 4;
        return slot < tile_groups_size / 2 ? tile_groups[slot] : 0;
    }
    // The pixel of layer at layer position (x, y), 0 where nothing is drawn.
    static uint8_t LayerPixel(int layer, int32_t x, int32_t y) {
        const int32_t w = int32_t(layer_width[layer]) * 32, h = int32_t(layer_height[layer]) * 32;
        if (layer_wrap_x[layer]) x = ((x % w) + w) % w;
        if (layer_wrap_y[layer]) y = ((y % h) + h) % h;
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const uint32_t value = TileOf(layer, x / 32, y / 32);
        if (value == 0 || value >= kTileValues || !tile_images[value]) return 0;
        return tile_images[value][(y % 32) * 32 + x % 32];
    }
    static bool Solid(int32_t column, int32_t row) {
        if (row < 0) return false;
        return IsSolidAt((column * 32 + 16) * 65536, (row * 32 + 16) * 65536) != 0;
    }

    static ScopedWorkFolder* folder_;
    static std::string* error_;
    static bool written_;
};
ScopedWorkFolder* DemoForeground::folder_;
std::string* DemoForeground::error_;
bool DemoForeground::written_;

TEST_F(DemoForeground, NoStoppingPlaceLiesUnderAForegroundPixel) {
    const LevelState saved_state = level_state;
    // No wobble shifts the layers.
    const PlayerViewEffects saved_effects = player_view_effects[0];
    player_view_effects[0].wobble_time = 0;
    std::vector<std::string> levels(std::begin(kDemoLevelFiles), std::end(kDemoLevelFiles));
    levels.insert(levels.end(), std::begin(kDemoEpisodeLevels), std::end(kDemoEpisodeLevels));
    const std::vector<View> views = EveryView();
    int places = 0;
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", level.c_str());
        ASSERT_EQ(LoadLevel(name), kReadOk);
        char tileset[kLevelNameBufferSize] = {};
        snprintf(tileset, sizeof tileset, "%.32s", level_info.tileset);
        ASSERT_EQ(LoadTileset(tileset), kReadOk);
        const int32_t columns = int32_t(layer_width[3]), rows = int32_t(layer_height[3]);
        const int32_t max_x = columns * 32 - 1, max_y = rows * 32 - 1;
        // The level's bounds, as its set-up gives them, for the solidity tests.
        level_state.level_max_px_x = max_x;
        level_state.level_max_px_y = max_y;
        std::string hidden;
        for (int32_t row = 0; row + 1 < rows; ++row)
            for (int32_t column = 0; column < columns; ++column) {
                // A place to stand: room for the body, ground below.
                if (Solid(column, row) || Solid(column, row - 1) || !Solid(column, row + 1)) continue;
                bool stop = false;
                for (int32_t r : {row, row - 1})
                    if (r >= 0 && StopsAPlayer(event_map.rows[r][column] & 0xFF)) stop = true;
                for (int32_t n : {column - 1, column + 1}) {
                    if (n < 0 || n >= columns) continue;
                    if ((Solid(n, row) && Solid(n, row - 1)) || (!Solid(n, row + 1) && !Solid(n, row + 2))) stop = true;
                }
                if (!stop) continue;
                ++places;
                const int32_t y = (row + 1) * 32 - kAboveGround;
                for (int32_t x = column * 32 + 6; x < column * 32 + 32; x += 20)
                    for (const View& v : views) {
                        // Where the camera settles on a standing player: centred, inside the level.
                        const int32_t cam_x = std::clamp(x - v.width / 2, 0, std::max(0, max_x - v.width));
                        const int32_t cam_y = std::clamp(y - v.height / 2, 0, std::max(0, max_y - v.height));
                        ComputeLayerPositions(0, cam_x * 65536, cam_y * 65536, ViewRect{0, 0, v.width, v.height});
                        int covered = 0;
                        for (int layer = 0; layer < 2; ++layer) {
                            if (!layer_has_tiles[layer]) continue;
                            for (int32_t by = std::max(y + kBodyTop, cam_y); by <= y + kBodyBottom && by < cam_y + v.height; by += 3)
                                for (int32_t bx = std::max(x + kBodyLeft, cam_x); bx <= x + kBodyRight && bx < cam_x + v.width; bx += 3)
                                    covered += LayerPixel(layer, (layer_x[layer] >> 16) + bx - cam_x,
                                                          (layer_y[layer] >> 16) + by - cam_y) != 0;
                        }
                        if (covered && hidden.size() < 2000)
                            hidden += " (" + std::to_string(column) + "," + std::to_string(row) + " x=" +
                                      std::to_string(x) + " in " + std::to_string(v.width) + "x" +
                                      std::to_string(v.height) + ": " + std::to_string(covered) + " px)";
                    }
            }
        EXPECT_EQ(hidden, "") << "stopping places under the foreground";
        memPoolFree(0);
    }
    EXPECT_GT(places, 13 * 20);
    level_state = saved_state;
    player_view_effects[0] = saved_effects;
}

} // namespace
