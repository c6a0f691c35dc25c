/*
 * Runs the camera update tick by tick on player 0 and checks the position, lead, pan and shake it
 * leaves in the player's record. A test first settles the camera on the player, then changes
 * speed, input or a camera field and updates again, so each check builds on the state of the ticks
 * before it. The fixture saves the level state, view size and player it overwrites and puts them
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/camera.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// One player in a 320 x 200 view of a level 100 x 50 tiles big.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_state_ = level_state;
        saved_width_ = viewport_width;
        saved_height_ = viewport_height;
        saved_inset_ = view_inset;
        std::memcpy(saved_player_, &players[0], sizeof(Player));
        level_state = {};
        // The limit is the last pixel, not the size: 100 tiles of 32 give 3200, so level_max_x
        // stands at 3199 px.
        level_state.level_max_x = Px(100 * 32) - kPx;
        level_state.level_max_y = Px(50 * 32) - kPx;
        viewport_width = 320;
        viewport_height = 200;
        view_inset = 0;
        players[0] = Player{};
        SeedRandom(1);
    }
    void TearDown() override {
        level_state = saved_state_;
        viewport_width = saved_width_;
        viewport_height = saved_height_;
        view_inset = saved_inset_;
        std::memcpy(&players[0], saved_player_, sizeof(Player));
    }

    static Player& P() { return players[0]; }
    // Places the player with the camera centred on it and settled.
    static void Settle(int32_t x, int32_t y) {
        P().x = x;
        P().y = y;
        // One update uses the snap up, so smoothing is back on for the test's own ticks.
        P().camera_snap = 1;
        f_ingame_upd_camera(0);
    }

    LevelState saved_state_;
    int32_t saved_width_, saved_height_, saved_inset_;
    alignas(Player) unsigned char saved_player_[sizeof(Player)];
};

TEST_F(CameraTest, NeverLeavesTheLevel) {
    Settle(Px(10), Px(10));
    EXPECT_EQ(P().camera_x, 0);
    EXPECT_EQ(P().camera_y, 0);
    Settle(Px(3190), Px(1590));
    // Centring would put the camera at 3190 - 160 = 3030, past the last position that keeps the
    // view inside, 3200 - 320 - 1 = 2879.
    EXPECT_EQ(P().camera_x, Px(3200 - 320) - kPx);
    EXPECT_EQ(P().camera_y, Px(1600 - 200) - kPx);
    // A level smaller than the view keeps the camera at 0.
    level_state.level_max_x = Px(100);
    Settle(Px(50), Px(400));
    EXPECT_EQ(P().camera_x, 0);
}

TEST_F(CameraTest, LookAheadBuildsAndComesBack) {
    Settle(Px(1000), Px(800));
    P().speed_x = Px(4);
    P().input_horizontal = 1;
    P().direction = 1;
    // The lead grows 1 px a tick up to 32; the eight further ticks show that it stays there.
    for (int i = 1; i <= 40; ++i) {
        f_ingame_upd_camera(0);
        if (i <= 32) {
            ASSERT_EQ(P().camera_lead_x, Px(i)) << i;
        }
    }
    EXPECT_EQ(P().camera_lead_x, Px(32));
    // Running left while the lead still points right: 2 px a tick.
    P().speed_x = -Px(4);
    P().input_horizontal = -1;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_lead_x, Px(30));
    // Letting go while still moving: 2 px facing the motion, 4 px against it.
    P().speed_x = Px(2);
    P().input_horizontal = 0;
    P().direction = 1;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_lead_x, Px(28));
    P().direction = -1;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_lead_x, Px(24));
    // Slow: 1 px a tick.
    P().speed_x = Px(1) / 2;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_lead_x, Px(23));
}

TEST_F(CameraTest, SmoothingHalvesAJump) {
    Settle(Px(1000), Px(800));
    const int32_t before = P().camera_x;
    P().x += Px(200);
    f_ingame_upd_camera(0);
    // Each tick covers half of what is left: 100 of 200 px, then 50 of the remaining 100.
    EXPECT_EQ(P().camera_x, before + Px(100));
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_x, before + Px(150));
    // With camera_snap the jump shows at once.
    P().camera_snap = 1;
    P().x += Px(200);
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_x, Px(1400 - 160));
    EXPECT_EQ(P().camera_snap, 0);
}

TEST_F(CameraTest, PanGlidesToThePointAndBack) {
    Settle(Px(1000), Px(800));
    const int32_t home = P().camera_x;
    P().camera_pan = 1;
    P().camera_pan_x = Px(1320);
    P().camera_pan_y = Px(800);
    f_ingame_upd_camera(0);
    // The first update only arms the pan. The target lies at 1320 - 160 = 1160, 320 px from home,
    // so a 32nd of the way is 10 px a tick.
    EXPECT_EQ(P().camera_x, home);
    EXPECT_EQ(P().camera_pan, 2);
    for (int i = 1; i <= 30; ++i) {
        f_ingame_upd_camera(0);
        ASSERT_EQ(P().camera_x, home + Px(10 * i)) << i;
    }
    for (int i = 0; i < 20; ++i) f_ingame_upd_camera(0);
    // The glide holds after 30 steps, 300 of the 320 px, while the counter runs on: 2 + 30 + 20 =
    // 52.
    EXPECT_EQ(P().camera_x, home + Px(300));
    EXPECT_EQ(P().camera_pan, 52);
    // The glide back: one tick of waiting, then 31 steps of a 32nd.
    P().camera_pan = -100;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_x, home + Px(300));
    EXPECT_EQ(P().camera_pan, -31);
    // The way back is also cut into 32nds but takes 31 steps, so camera_pan reaches 0 one step
    // short of home.
    const int32_t step = -Px(300) / 32;
    for (int i = 1; i <= 31; ++i) {
        f_ingame_upd_camera(0);
        ASSERT_EQ(P().camera_x, home + Px(300) + step * i) << i;
    }
    EXPECT_EQ(P().camera_pan, 0);
}

TEST_F(CameraTest, PanStopsAtTheLevelEdge) {
    Settle(Px(3000), Px(800));
    P().camera_pan = 1;
    P().camera_pan_x = Px(3190);
    P().camera_pan_y = Px(800);
    for (int i = 0; i < 40; ++i) f_ingame_upd_camera(0);
    // The camera starts at 2840 and the pan aims at 3030, but the edge holds it at 2879.
    EXPECT_EQ(P().camera_x, Px(3200 - 320) - kPx);
}

TEST_F(CameraTest, LevelEndGlidesThenLocks) {
    Settle(Px(1000), Px(800));
    P().camera_pan = 5;
    level_state.level_end_mode = 1;
    level_state.level_end_counter = 10;
    const int32_t start = P().camera_x;
    P().x += Px(400);
    f_ingame_upd_camera(0);
    // At the level's end the camera covers 100 of the 400 px in this tick and leaves camera_pan
    // alone; at counter 64 it is on the player at once.
    EXPECT_EQ(P().camera_x, start + Px(100));
    EXPECT_EQ(P().camera_pan, 5);
    level_state.level_end_counter = 64;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_x, Px(1400 - 160));
}

TEST_F(CameraTest, LeftLimitCatchesUpAPixelATick) {
    Settle(Px(1000), Px(800));
    const int32_t start = P().camera_x;
    P().camera_min_x = start;
    P().min_x = start + Px(100);
    P().camera_snap = 10;
    // The limit jumped by 100 px, yet the camera is pushed right by only 1 px a tick.
    for (int i = 1; i <= 5; ++i) {
        f_ingame_upd_camera(0);
        ASSERT_EQ(P().camera_x, start + Px(i)) << i;
    }
}

TEST_F(CameraTest, ShakeCountsBackToRest) {
    Settle(Px(1000), Px(800));
    P().camera_shake = -3;
    P().camera_snap = 10;
    f_ingame_upd_camera(0);
    // A negative shake counts up to 0, one a tick: -3, -2, held while looking, then -1 and 0.
    EXPECT_EQ(P().camera_shake, -2);
    EXPECT_LE(P().camera_shake_y, 0);
    EXPECT_GE(P().camera_shake_x, 0);
    EXPECT_LT(P().camera_shake_x, Px(2));
    // Looking up or down holds a landing's shake.
    P().look_offset = 30;
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_shake, -2);
    P().look_offset = 0;
    f_ingame_upd_camera(0);
    f_ingame_upd_camera(0);
    EXPECT_EQ(P().camera_shake, 0);
    EXPECT_EQ(P().camera_shake_x, 0);
    EXPECT_EQ(P().camera_shake_y, 0);
}

} // namespace
