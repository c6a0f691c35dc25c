// The light cells of a view: decay towards the ambient level, light sources,
// smoothing, and the views' parts of the store.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/light_sources.h"
#include "game/object_array.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "tests/support/test_frame.h"

namespace {

// Lighting reads and writes many globals, so the fixture saves them, sets up a fully lit level
// without water or pauses, and puts them back. Cells run from 0 to 127, and 64 leaves a pixel
// unchanged. Tests call DrawViewLighting before touching cells directly, because that call points
// light_grid at the view's part of the store and sets its size and tables.
class LightGridTest : public ::testing::Test {
protected:
    // The saving has to come first, since the clearing below overwrites the same globals.
    void SetUp() override {
        memcpy(saved_players_, players, sizeof players);
        memcpy(saved_effects_, player_view_effects, sizeof player_view_effects);
        saved_level_ = level_state;
        saved_objects_ = objects;
        saved_capacity_ = object_capacity;
        saved_high_water_ = object_high_water;
        saved_ambient_ = ambient_lighting_option;
        saved_low_detail_ = low_detail_option;
        saved_accel_ = hardware_acceleration_setting;
        saved_local_ = local_player_count;
        saved_vw_ = viewport_width;
        saved_vh_ = viewport_height;
        memset(players, 0, sizeof players);
        memset(player_view_effects, 0, sizeof player_view_effects);
        memset(position_history, 0, sizeof position_history);
        level_state.water_level = NO_WATER;
        level_state.split_vertical = 0;
        slots_.assign(16, GameObject{});
        objects = slots_.data();
        object_capacity = 16;
        // One past the last slot that is looked at: slot 1 comes into play when a test raises this
        // to 2.
        object_high_water = 1;
        ambient_lighting_option = 1;
        low_detail_option = 0;
        hardware_acceleration_setting = 0;
        local_player_count = 1;
        game_paused = pause_menu_open = confirm_prompt = 0;
        net_game_running = 0;
        game_ticks = 0;
        memset(light_grid_store, 64, sizeof light_grid_store);
        // A lit level, the view player at the view's top-left corner.
        players[0].light_level = players[0].light_target = 64;
        // With this flag the level moves towards light_target; without it the level climbs back to
        // 64 whatever the target is.
        players[0].light_on = 1;
    }
    // The old objects pointer goes back before slots_ is destroyed with the fixture. Pause flags,
    // tick count and network flag are set to 0 rather than restored. Particles are not handled
    // here, so tests that write them save them on their own.
    void TearDown() override {
        memcpy(players, saved_players_, sizeof players);
        memcpy(player_view_effects, saved_effects_, sizeof player_view_effects);
        level_state = saved_level_;
        objects = saved_objects_;
        object_capacity = saved_capacity_;
        object_high_water = saved_high_water_;
        ambient_lighting_option = saved_ambient_;
        low_detail_option = saved_low_detail_;
        hardware_acceleration_setting = saved_accel_;
        local_player_count = saved_local_;
        viewport_width = saved_vw_;
        viewport_height = saved_vh_;
        game_ticks = 0;
        game_paused = pause_menu_open = confirm_prompt = 0;
        net_game_running = 0;
        memset(light_grid_store, 64, sizeof light_grid_store);
    }

    // The current view's cell (column, row).
    static int Cell(int col, int row) { return light_grid[row * kLightGridPitch + col]; }
    // Fills the store of all views, not just the part light_grid points at.
    static void SetAll(uint8_t v) { memset(light_grid_store, v, sizeof light_grid_store); }
    // Player p stands at view pixel (x, y) of player 0's view.
    static void Place(int p, int x, int y) {
        // An active player also gives off a glow, so placing one adds a light. Positions are 16.16
        // fixed point and relative to player 0's camera, so a test that moves the camera must do
        // so before this call.
        players[p].active = 1;
        players[p].x = (players[0].camera_x) + x * 65536;
        players[p].y = (players[0].camera_y) + y * 65536;
    }

    // Backs the global objects pointer, so it must not be resized once SetUp has taken its data
    // address.
    std::vector<GameObject> slots_;

private:
    Player saved_players_[kMaxPlayers];
    PlayerViewEffects saved_effects_[kMaxPlayers];
    LevelState saved_level_{};
    GameObject* saved_objects_ = nullptr;
    int32_t saved_capacity_ = 0, saved_high_water_ = 0, saved_local_ = 1, saved_vw_ = 0, saved_vh_ = 0;
    uint8_t saved_ambient_ = 1, saved_low_detail_ = 0, saved_accel_ = 0;
};

// Level 64 has to be a fixed point of decay, glow and smoothing together; three frames would let a
// small drift add up.
TEST_F(LightGridTest, AFullyLitLevelKeepsEveryCellUnchanged) {
    TestFrame f(320, 200, 8);
    f.Install();
    Place(0, 160, 100);
    for (int frame = 0; frame < 3; ++frame) DrawViewLighting(0);
    // A cell covers 8 pixels and there are 4 more in each direction: 320 / 8 + 4 = 44 and 200 / 8
    // + 4 = 29.
    EXPECT_EQ(light_grid_width, 44);
    EXPECT_EQ(light_grid_height, 29);
    // The bounds are inclusive because the store also holds the column and the row at the width
    // and height themselves.
    for (int i = 0; i <= light_grid_height; ++i)
        for (int j = 0; j <= light_grid_width; ++j) ASSERT_EQ(Cell(j, i), 64) << j << "," << i;
}

TEST_F(LightGridTest, DecayMovesCellsTowardsTheAmbientLevel) {
    TestFrame f(64, 64, 8);
    f.Install();
    // Level and target are equal, so the frame's own ambient step leaves 40 in place for the decay
    // table.
    players[0].light_level = players[0].light_target = 40;
    DrawViewLighting(0);
    struct Case {
        int from, to;
    };
    // Cells above the ambient level fall by 6 and cells below it rise by 4: 100 gives 94, 10 gives
    // 14, while 46 and 36 both land on 40.
    for (const Case c : {Case{100, 94}, Case{10, 14}, Case{36, 40}, Case{46, 40}, Case{35, 39}, Case{47, 41},
                         Case{0, 4}, Case{127, 121}})
        EXPECT_EQ(light_decay_map[c.from], c.to) << c.from;
}

TEST_F(LightGridTest, FiveCellsSummingNearNeutralSmoothToExactlyUnchanged) {
    TestFrame f(64, 64, 8);
    f.Install();
    DrawViewLighting(0);
    // The index is the sum of five cells of at most 127 each, so it runs to 635.
    for (int s = 0; s < 636; ++s) {
        // The band from 300 to 339 snaps to neutral, where plain division would leave small
        // errors: five cells of 62 sum to 310 and give 64, not 62. Just outside, 299 gives 59 and
        // 340 gives 68.
        const int expected = s >= 300 && s <= 339 ? 64 : s / 5;
        ASSERT_EQ(light_smooth_table[s], expected) << s;
    }
}

// Smoothing passes over rows that are one level it keeps, with the rows
// around them; every other row comes out as smoothing cell by cell, row by
// row, makes it.
TEST_F(LightGridTest, SmoothingGivesWhatACellByCellPassGives) {
    TestFrame f(640, 480, 8);
    f.Install();
    // 32 is a level smoothing keeps, 5 * 32 / 5, and lies outside the neutral band.
    players[0].light_level = players[0].light_target = 32;
    DrawViewLighting(0);
    // For this frame the grid is 640 / 8 + 4 = 84 wide and 480 / 8 + 4 = 64 high, which leaves
    // room for the rows and columns named in the table.
    const int32_t W = light_grid_width, H = light_grid_height;
    ASSERT_GE(W, 8);
    ASSERT_GE(H, 12);
    // The plain pass works in place, so order matters: the cell above and the one to the left are
    // already smoothed, the ones to the right and below are still old. The grid is taken by value,
    // which keeps the caller's input intact.
    const auto reference = [W, H](std::vector<uint8_t> g) {
        const auto at = [&g](int32_t col, int32_t row) -> uint8_t& { return g[static_cast<size_t>(row * kLightGridPitch + col)]; };
        // Rows 0 and H are read as neighbours but not written, and the same goes for column 0 and
        // column W - 1.
        for (int32_t i = 1; i < H; ++i) {
            // Each row starts from its unsmoothed first cell.
            uint8_t left = at(0, i);
            for (int32_t j = 1; j < W - 1; ++j)
                left = at(j, i) = light_smooth_table[at(j, i - 1) + at(j, i + 1) + left + at(j, i) + at(j + 1, i)];
        }
        return g;
    };
    // One cell that breaks the even level. A single 90 at (20, 30) among 32s already changes the
    // row above: (32 + 90 + 32 + 32 + 32) / 5 = 43 at (20, 29), so rows next to an odd one may not
    // be skipped.
    struct Odd {
        int32_t col, row, v;
    };
    struct Case {
        const char* name;
        int32_t level;            // every cell
        std::vector<Odd> odd;     // and these (col -1: the last column)
        bool noise = false;       // rows 20 to 29 of noise
    } cases[] = {
        {"one kept level", 32, {}},
        {"a level smoothing moves (62 settles on 64)", 62, {}},
        {"black", 0, {}},
        {"a cell off the level in the middle", 32, {{20, 30, 90}}},
        {"off in the first and the last column", 32, {{0, 10, 90}, {-1, 40, 5}}},
        {"off in the first and the last row", 32, {{5, 0, 70}, {7, H, 70}}},
        {"off in rows next to each other", 32, {{3, 11, 50}, {4, 12, 50}, {30, 13, 10}, {30, 17, 100}}},
        {"noise between kept rows", 32, {}, true},
    };
    // A fixed seed gives the same noise in each run. The shift by 25 keeps the top 7 bits, 0 to
    // 127, so the sums stay inside the smoothing table.
    uint32_t seed = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds rows 0 to H + 1, one more than the comparison below reads.
        std::vector<uint8_t> cells(static_cast<size_t>((H + 2) * kLightGridPitch), static_cast<uint8_t>(c.level));
        for (const Odd& o : c.odd) cells[static_cast<size_t>(o.row * kLightGridPitch + (o.col < 0 ? W - 1 : o.col))] = static_cast<uint8_t>(o.v);
        for (int32_t i = 20; c.noise && i < 30; ++i)
            for (int32_t j = 0; j < W; ++j) cells[static_cast<size_t>(i * kLightGridPitch + j)] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 25);
        // The cells go in after the frame was lit, and SmoothLightCells runs alone, so no decay or
        // light source mixes into the result.
        memcpy(light_grid, cells.data(), cells.size());
        SmoothLightCells();
        const std::vector<uint8_t> expected = reference(cells);
        for (int32_t i = 0; i <= H; ++i)
            for (int32_t j = 0; j <= W; ++j)
                ASSERT_EQ(Cell(j, i), expected[static_cast<size_t>(i * kLightGridPitch + j)]) << "cell " << j << ", " << i;
    }
}

// With the mode flag the level moves by one; without it a level below 64 climbs by two and may
// overshoot, as 63 gives 65, while 90 drops straight to 64. Water, the lighting option and
// acceleration each force 64 regardless of the target.
TEST_F(LightGridTest, AmbientLevelStepsOncePerFrame) {
    struct Case {
        int level, target, mode, water, ambient_option, accel;
        int expected;
    };
    const Case cases[] = {
        {30, 20, 1, 0, 1, 0, 29},  // towards the target by one
        {30, 40, 1, 0, 1, 0, 31},
        {20, 20, 1, 0, 1, 0, 20},
        {30, 0, 0, 0, 1, 0, 32},   // without the mode flag it climbs by two
        {63, 0, 0, 0, 1, 0, 65},
        {90, 0, 0, 0, 1, 0, 64},
        {30, 0, 1, 1, 1, 0, 64},   // water, lighting off, accelerated: always lit
        {30, 0, 1, 0, 0, 0, 64},
        {30, 0, 1, 0, 1, 1, 64},
        {500, 900, 1, 0, 1, 0, 127}, // a damaged level stays a cell value
    };
    TestFrame f(64, 64, 8);
    f.Install();
    // Each pass sets all six inputs again, so no case depends on the one before it.
    for (const Case& c : cases) {
        players[0].light_level = c.level;
        players[0].light_target = c.target;
        players[0].light_on = c.mode;
        // Water heights are fixed point as well, and NO_WATER marks a level without any.
        level_state.water_level = c.water ? 100 * 65536 : NO_WATER;
        ambient_lighting_option = static_cast<uint8_t>(c.ambient_option);
        hardware_acceleration_setting = static_cast<uint8_t>(c.accel);
        DrawViewLighting(0);
        EXPECT_EQ(players[0].light_level, c.expected) << c.level << " -> " << c.target;
    }
}

TEST_F(LightGridTest, LowDetailWithoutAmbientLightingDrawsNoLighting) {
    TestFrame f(64, 64, 8);
    f.Fill(9);
    f.Install();
    // Black cells would turn the fill of 9 to 0 if the view were lit, and a decay step would raise
    // them, so both checks below notice any work done.
    SetAll(0);
    low_detail_option = 1;
    ambient_lighting_option = 0;
    DrawViewLighting(0);
    EXPECT_EQ(f.Get(10, 10), 9u);
    // Reads the store directly, as this frame is expected to return before it sets up light_grid.
    EXPECT_EQ(light_grid_store[5 * kLightGridPitch + 5], 0);
}

TEST_F(LightGridTest, ADarkViewIsBlackAwayFromLightsAndUnchangedAtThePlayersGlow) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TestFrame f(320, 200, bits);
        // Neither pattern contains 0, so a 0 found later can only come from darkening: the 8-bit
        // values run from 20 to 219 and the 16-bit ones from 0x1234 upwards.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) f.Set(x, y, bits == 8 ? 20 + (x + y) % 200 : 0x1234 + x * 37 + y);
        TestFrame original(320, 200, bits);
        memcpy(original.pixels(), f.pixels(), static_cast<size_t>(original.pitch()) * 200);
        f.Install();
        SetAll(64);
        players[0].light_level = players[0].light_target = 0;
        players[0].light_on = 1;
        // A camera away from the origin separates world from view positions: the player ends up at
        // world pixel (1200, 600) but must glow at (200, 100) of the view.
        players[0].camera_x = 1000 * 65536;
        players[0].camera_y = 500 * 65536;
        Place(0, 200, 100);
        // Cells start at 64 and fall by 6 a frame, which takes about 11 frames to reach black; 20
        // leave a margin.
        for (int frame = 0; frame < 20; ++frame) {
            // Lighting changes the pixels in place, so each frame needs a fresh picture or the
            // darkening would pile up.
            memcpy(f.pixels(), original.pixels(), static_cast<size_t>(original.pitch()) * 200);
            DrawViewLighting(0);
        }
        // This corner lies far from the glow, while the 16 by 16 block checked after it is centred
        // on the player.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(f.Get(x, y), 0u) << x << "," << y;
        for (int y = 92; y < 108; ++y)
            for (int x = 192; x < 208; ++x) ASSERT_EQ(f.Get(x, y), original.Get(x, y)) << x << "," << y;
        EXPECT_EQ(f.GuardDamage(), "");
    }
}

TEST_F(LightGridTest, ALevelWithWaterIsNeverDarkenedByItsAmbientLevel) {
    TestFrame f(64, 64, 8);
    f.Fill(9);
    f.Install();
    players[0].light_level = players[0].light_target = 0;
    // The water lies far below this 64 pixel view: that the level has water is enough, it need not
    // be visible.
    level_state.water_level = 5000 * 65536;
    for (int frame = 0; frame < 20; ++frame) DrawViewLighting(0);
    EXPECT_EQ(players[0].light_level, 64);
    EXPECT_EQ(f.Get(30, 30), 9u);
}

// The part of the store follows from the viewport's position, not from the player's number: player
// 1 at (0, 0) gets cell 0. A 240 pixel view uses rows 0 to 34, as 240 / 8 + 4 = 34, so a lower
// view starts at row 35; a right-hand view starts at column 64.
TEST_F(LightGridTest, EachViewLightsItsOwnPartOfTheStore) {
    struct Case {
        int players, split, x, y;
        int row, col;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0},     {2, 0, 0, 240, 35, 0}, {2, 0, 0, 0, 0, 0},    {2, 1, 320, 0, 0, 64},
        {4, 0, 320, 0, 0, 64},  {4, 0, 0, 240, 35, 0}, {4, 0, 320, 240, 35, 64}, {3, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        local_player_count = c.players;
        level_state.split_vertical = c.split;
        // Three or four players get quarters, two get halves side by side or one above the other.
        // The formula would give a single player half the height, which the line after next
        // corrects.
        viewport_width = c.players >= 3 || c.split ? 320 : 640;
        viewport_height = c.players >= 3 || !c.split ? 240 : 480;
        if (c.players == 1) viewport_width = 640, viewport_height = 480;
        players[1].viewport[0] = c.x;
        players[1].viewport[1] = c.y;
        TestFrame f(viewport_width, viewport_height, 8);
        f.Install();
        DrawViewLighting(1);
        EXPECT_EQ(light_grid - light_grid_store, c.row * kLightGridPitch + c.col) << c.players << " " << c.x << "," << c.y;
        // The farthest cell a view may touch must still be in the store. For the lower right
        // quarter that is row 35 + 34 = 69, column 64 + 44 + 1 = 109.
        EXPECT_LT((c.row + light_grid_height) * kLightGridPitch + c.col + light_grid_width + 1,
                  kLightGridRows * kLightGridPitch);
    }
}

TEST_F(LightGridTest, DiscsApplyTheirShapeAgainOnRowsMetTwice) {
    TestFrame f(160, 160, 8);
    f.Install();
    DrawViewLighting(0);  // sets up the view's cells
    SetAll(0);
    // Radius 0: the centre is processed four times.
    BlendLightDisc(5, 5, 0, 64);
    // Each pass goes halfway from the cell to the target of 64, so repeated passes approach it
    // without passing it.
    EXPECT_EQ(Cell(5, 5), 60);  // 32, 48, 56, 60
    // Radius 1: the centre row twice, the rows above and below three times.
    SetAll(0);
    AddLightDisc(10, 10, 1, 1);
    // The outer rows are met three times, but one of those visits covers the middle column alone,
    // which gives 3 there and 2 at the corners.
    const int expected[3][3] = {{2, 3, 2}, {2, 2, 2}, {2, 3, 2}};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(Cell(10 + dx, 10 + dy), expected[dy + 1][dx + 1]) << dx << "," << dy;
    EXPECT_EQ(Cell(12, 10), 0);
    // Clipped at the grid's edges, and capped at 127.
    SetAll(120);
    // Three quarters of this disc lie outside the grid and must be dropped, not written before the
    // store. 120 + 50 would be 170, so the centre shows the cap.
    AddLightDisc(0, 0, 3, 50);
    EXPECT_EQ(Cell(0, 0), 127);
    EXPECT_EQ(light_grid_store[kLightGridRows * kLightGridPitch - 1], 120);
}

TEST_F(LightGridTest, PointLightSpreadsOverFourCellsByItsPosition) {
    TestFrame f(160, 160, 8);
    f.Install();
    DrawViewLighting(0);
    SetAll(0);
    // View pixel (36, 20): px = 36 + 16 + 4 = 56 -> cell 7, fx 0; py = 40 -> cell 5, fy 0.
    AddPointLight(0, 36 * 65536, 20 * 65536, 8);
    EXPECT_EQ(Cell(7, 5), 8);
    EXPECT_EQ(Cell(8, 5), 16);
    EXPECT_EQ(Cell(7, 6), 16);
    EXPECT_EQ(Cell(8, 6), 24);
    SetAll(40);
    // A negative light takes the same steps downwards, by 20, 28, 28 and 36 from 40. This also
    // shows that the neighbours get 8 more rather than a multiple, which a strength of 8 cannot
    // tell apart.
    AddPointLight(0, 36 * 65536, 20 * 65536, -20);
    EXPECT_EQ(Cell(7, 5), 20);
    EXPECT_EQ(Cell(8, 5), 12);
    EXPECT_EQ(Cell(7, 6), 12);
    EXPECT_EQ(Cell(8, 6), 4);
}

TEST_F(LightGridTest, TheCloseRangeHitLightsItsRowToTheViewsEdge) {
    TestFrame f(160, 160, 8);
    f.Install();
    // With no ambient light the unlit part of the row stays at 0 and the lit part stands out
    // exactly.
    players[0].light_level = players[0].light_target = 0;
    for (int dir : {1, -1}) {
        SetAll(0);
        // Brings slot 1 into the range of objects whose light is drawn.
        object_high_water = 2;
        slots_[1] = GameObject{};
        slots_[1].proc = Behaviour::ShortRangeHitBehaviour;
        slots_[1].light_type = 6;
        slots_[1].light_intensity = 127;
        slots_[1].direction = static_cast<int8_t>(dir);
        slots_[1].x = 60 * 65536;   // column (60 + 16 + 4) / 8 = 10
        slots_[1].y = 175 * 65536;  // row (175 + 16 + 4) / 8 = 24, the last, which is not smoothed
        DrawViewLighting(0);
        ASSERT_EQ(light_grid_height, 24);
        // The light runs from the hit towards its direction: to the right it covers columns 10 and
        // up, to the left columns 0 to 9, without column 10. The loop goes one column past the
        // width because the lit run must reach that far.
        for (int j = 0; j <= light_grid_width + 1; ++j)
            EXPECT_EQ(Cell(j, 24), (dir > 0) == (j >= 10) ? 127 : 0) << dir << " " << j;
    }
}

TEST_F(LightGridTest, PauseDimsTheViewEvenlyOutsideNetworkGames) {
    TestFrame f(160, 160, 8);
    f.Install();
    // Ambient 50 differs from the 64 in the cells, so the even 34 below, 50 - 16, can be told from
    // dimming the old cells.
    players[0].light_level = players[0].light_target = 50;
    Place(0, 80, 80);
    for (int net : {0, 1}) {
        SetAll(64);
        net_game_running = net;
        confirm_prompt = -2;
        DrawViewLighting(0);
        if (net) {
            // The player at (80, 80) stands on this middle cell, (80 + 16 + 4) / 8 = 12, and the
            // glow holds it at 64 above the ambient 50. In the paused case the same cell is 34
            // like the rest, so the glow is gone too.
            EXPECT_EQ(Cell(light_grid_width / 2, light_grid_height / 2), 64);
        } else {
            for (int i = 0; i < light_grid_height; ++i)
                for (int j = 0; j < light_grid_width; ++j) ASSERT_EQ(Cell(j, i), 34);
        }
    }
}

// The open flag of the in-game menu dims a view behind the pause menu; the
// main menu sets the same flag, but a menu screen keeps its own lighting.
TEST_F(LightGridTest, TheMenuFlagDimsTheGameViewButNotAMenuScreen) {
    Particle saved[1];
    // The fixture does not restore particles. The checks below use EXPECT, because an ASSERT would
    // return early and skip the copy back.
    memcpy(saved, particles, sizeof saved);
    TestFrame f(320, 200, 8);
    f.Install();
    particles[0] = Particle{};
    particles[0].type = 1;
    particles[0].x = 100 * 65536;
    particles[0].y = 60 * 65536;
    const struct {
        // View -1 is a menu screen and view 0 a game view. Cell (30, 20) lies away from the light
        // record, so it shows the base level; the dimmed game view has 64 - 16 = 48.
        int32_t view, open, far_cell;
    } cases[] = {{-1, 0, 64}, {-1, 1, 64}, {0, 0, 64}, {0, 1, 48}};
    for (const auto& c : cases) {
        // Cells carry over between frames, so each case starts again from 64.
        SetAll(64);
        pause_menu_open = c.open;
        DrawViewLighting(c.view);
        EXPECT_EQ(Cell(30, 20), c.far_cell) << "view " << c.view << " menu open " << c.open;
    }
    memcpy(particles, saved, sizeof saved);
}

TEST_F(LightGridTest, AMenuScreenIsDimmedToHalfAndLitAroundItsLightRecords) {
    Particle saved[2];
    memcpy(saved, particles, sizeof saved);
    TestFrame f(320, 200, 8);
    f.Install();
    SetAll(0);
    particles[0] = Particle{};
    particles[0].type = 1;
    particles[0].x = 100 * 65536;
    particles[0].y = 60 * 65536;
    DrawViewLighting(-1);
    EXPECT_EQ(menu_light_count, 1);
    // One frame takes an unlit cell from 0 to 32, halfway to 64; the menu cases above that start
    // at 64 stay there.
    EXPECT_EQ(Cell(30, 20), 32);
    // (100 + 4) / 8 + 2 = 15, (60 + 4) / 8 + 2 = 10
    EXPECT_GT(Cell(15, 10), 45);
    // A menu screen has no player viewport to place it, and its cells begin at the start of the
    // store.
    EXPECT_EQ(light_grid, light_grid_store);
    memcpy(particles, saved, sizeof saved);
}

} // namespace
