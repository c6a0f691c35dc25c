// Dividing the screen among one to four local players, and the light cells
// primed with each view's ambient level.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/game_state.h"
#include "game/local_views.h"
#include "render/render.h"

namespace {

struct Origin {
    int32_t x, y;
};

struct LayoutCase {
    int32_t players;
    int32_t split_vertical;
    int32_t width, height;
    int32_t view_width, view_height;
    Origin origins[4]; // of local players 1..4; unused ones stay at -1
};

class Viewports : public ::testing::Test {
protected:
    void SetUp() override {
        saved_target_ = render_target;
        saved_count_ = local_player_count;
        saved_split_ = level_state.split_vertical;
        saved_view_ = {viewport_width, viewport_height, view_inset};
        memcpy(saved_light_, light_grid_store, sizeof light_grid_store);
        memcpy(saved_players_, players, sizeof players);
        ClearPlayers();
    }
    void TearDown() override {
        render_target = saved_target_;
        local_player_count = saved_count_;
        level_state.split_vertical = saved_split_;
        // The views' size is what every later sprite is clipped to.
        viewport_width = saved_view_[0];
        viewport_height = saved_view_[1];
        view_inset = saved_view_[2];
        memcpy(light_grid_store, saved_light_, sizeof light_grid_store);
        memcpy(players, saved_players_, sizeof players);
    }

    static void ClearPlayers() {
        for (Player& p : players) p = Player{};
        // Unused origins must not be touched.
        for (Player& p : players)
            for (int32_t& v : p.viewport) v = -1;
    }
    static void Lay(int32_t n, int32_t split, int32_t w, int32_t h) {
        local_player_count = n;
        level_state.split_vertical = split;
        render_target.wSrc = w;
        render_target.hSrc = h;
        LayoutViewports();
    }

private:
    RenderTarget saved_target_{};
    int32_t saved_count_ = 0, saved_split_ = 0;
    std::array<int32_t, 3> saved_view_{};
    uint8_t saved_light_[sizeof light_grid_store];
    Player saved_players_[kMaxPlayers];
};

TEST_F(Viewports, LayoutsForOneToFourPlayers) {
    const LayoutCase cases[] = {
        {1, 0, 640, 480, 640, 480, {{0, 0}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {1, 1, 640, 480, 640, 480, {{0, 0}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {2, 0, 640, 480, 640, 240, {{0, 0}, {0, 240}, {-1, -1}, {-1, -1}}},
        {2, 1, 640, 480, 320, 480, {{0, 0}, {320, 0}, {-1, -1}, {-1, -1}}},
        {2, 1, 320, 200, 160, 200, {{0, 0}, {160, 0}, {-1, -1}, {-1, -1}}},
        // Odd sizes: the halves are whole pixels, the rest is lost at the far edge.
        {2, 0, 321, 201, 321, 100, {{0, 0}, {0, 100}, {-1, -1}, {-1, -1}}},
        {2, 7, 321, 201, 160, 201, {{0, 0}, {160, 0}, {-1, -1}, {-1, -1}}},
        // Three players leave the bottom-right quarter to the dividers.
        {3, 0, 640, 480, 320, 240, {{0, 0}, {320, 0}, {0, 240}, {-1, -1}}},
        {3, 1, 640, 480, 320, 240, {{0, 0}, {320, 0}, {0, 240}, {-1, -1}}},
        {4, 0, 640, 480, 320, 240, {{0, 0}, {320, 0}, {0, 240}, {320, 240}}},
        {4, 1, 320, 200, 160, 100, {{0, 0}, {160, 0}, {0, 100}, {160, 100}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, split " << c.split_vertical << ", " << c.width
                                        << "x" << c.height);
        ClearPlayers();
        Lay(c.players, c.split_vertical, c.width, c.height);
        EXPECT_EQ(viewport_width, c.view_width);
        EXPECT_EQ(viewport_height, c.view_height);
        for (int k = 0; k < 4; ++k) {
            const int32_t* v = players[k].viewport;
            // Drawing origin and laid-out origin are the same.
            EXPECT_EQ(v[0], c.origins[k].x) << "player " << k + 1;
            EXPECT_EQ(v[1], c.origins[k].y) << "player " << k + 1;
            EXPECT_EQ(v[2], c.origins[k].x) << "player " << k + 1;
            EXPECT_EQ(v[3], c.origins[k].y) << "player " << k + 1;
        }
    }
}

TEST_F(Viewports, LayoutResetsTheInset) {
    view_inset = 24;
    Lay(1, 0, 640, 480);
    EXPECT_EQ(view_inset, 0);
}

TEST_F(Viewports, LocalPlayerNumberPicksTheRecord) {
    // Records 5 and 9 are the local players 1 and 2; records 0 and 1 are not shown.
    players[5].local = 1;
    players[9].local = 2;
    Lay(2, 1, 640, 480);
    EXPECT_EQ(players[5].viewport[0], 0);
    EXPECT_EQ(players[9].viewport[0], 320);
    EXPECT_EQ(players[0].viewport[0], -1);
    EXPECT_EQ(players[1].viewport[0], -1);

    // Without a record claiming number 2, record 1 is taken.
    players[9].local = 0;
    Lay(2, 1, 640, 480);
    EXPECT_EQ(players[1].viewport[0], 320);
}

TEST_F(Viewports, LightCellsTakeTheAmbientLevels) {
    players[0].light_level = 40;
    players[1].light_level = 90;
    memset(light_grid_store, 0xEE, sizeof light_grid_store);
    Lay(2, 0, 640, 480);
    // The second player's cells start at byte 4096, three rows into the first
    // player's 35, and run to byte 8576; the rest of the store is untouched.
    for (int32_t i = 0; i < kLightGridRows * kLightGridPitch; ++i) {
        const uint8_t want = i < 4096 ? 40 : i < 4096 + 4480 ? 90 : 0xEE;
        ASSERT_EQ(light_grid_store[i], want) << "byte " << i;
    }

    for (int32_t n : {1, 3, 4}) {
        memset(light_grid_store, 0xEE, sizeof light_grid_store);
        Lay(n, 0, 640, 480);
        for (int32_t i = 0; i < kLightGridRows * kLightGridPitch; ++i)
            ASSERT_EQ(light_grid_store[i], 40) << n << " players, byte " << i;
    }
}

} // namespace
