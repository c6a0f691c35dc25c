/*
 * Checks which sprites, name text and muzzle flash the character drawing step produces for one
 * player in a given state. The fixture puts players 0 and 1 on the same spot with equal state, and
 * each test changes only the fields it is about. Queue empties the recorded output, runs the
 * drawing step for one player and returns the queued commands in order, so an expected vector
 * fixes both the number of sprites and their sequence. Game state is global here, so what a test
 * changes has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net_records.h"
#include "platform/platform.h"
#include "tests/game/views_fixture.h"

namespace {

class PlayerSpritesTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        saved_connection_ = MultiplayerConnection;
        saved_tags_ = show_name_tags;
        // A game of this machine alone unless a test says otherwise: on a
        // server or a client a remote player's freshness decides what shows.
        saved_server_ = is_server;
        saved_client_ = is_client;
        is_server = is_client = 0;
        AddView(0);
        saved_target_ = render_target;
        render_target.wSrc = 320;
        render_target.hSrc = 200;
        for (int n : {0, 1}) {
            Player& p = players[n];
            p.active = 1;
            p.form = 54;
            p.x = 100 * kPx;
            p.y = 100 * kPx;
            p.direction = 1;
            p.frame = Frame(anim_set::PICKUPS, 0);
            p.fire_ticks = 50;
            p.shield_ticks = -500;
        }
    }
    void TearDown() override {
        MultiplayerConnection = saved_connection_;
        show_name_tags = saved_tags_;
        is_server = saved_server_;
        is_client = saved_client_;
        render_target = saved_target_;
        ViewsFixture::TearDown();
    }
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> commands;
        // Only the low five bits are compared, so a difference in a command's higher bits doesn't
        // fail a test.
        for (int32_t i = 0; i < sprite_count; ++i) commands.push_back(sprite_list[i].command & 31);
        return commands;
    }
    std::vector<uint8_t> Queue(int player) {
        ClearSpriteList();
        // Emptied along with the sprites, so checks on text_calls concern the latest Queue call
        // alone.
        text_calls.clear();
        f_ingame_upd_char_anim(player);
        return Commands();
    }

    int32_t saved_connection_, saved_tags_, saved_server_ = 0, saved_client_ = 0;
    RenderTarget saved_target_;
};

TEST_F(PlayerSpritesTest, AFrozenRemotePlayerShowsOnlyItsIce) {
    MultiplayerConnection = 1;
    show_name_tags = 1;
    players[1].shield = 1;
    players[1].freeze = 20;
    EXPECT_EQ(Queue(1), std::vector<uint8_t>{kSpriteFrozen});
    EXPECT_TRUE(text_calls.empty());
    players[1].freeze = 0;
    EXPECT_EQ(Queue(1), (std::vector<uint8_t>{kSpritePlain, kSpritePlayerRing, kSpritePlayerRing}));
    ASSERT_EQ(text_calls.size(), 1u);
    EXPECT_EQ(text_calls[0].call, "QueueWorldText");
    // With the player at (100, 100) px, the name is expected 200 px to the left and 40 px above.
    EXPECT_EQ(text_calls[0].x, -100 * kPx);
    EXPECT_EQ(text_calls[0].y, 60 * kPx);
}

// On the server a remote player shows on every frame while its client is
// heard, and on every other frame once that client falls silent.
TEST_F(PlayerSpritesTest, ARemotePlayerOfASilentClientShowsOnEveryOtherFrame) {
    const int32_t saved_server = is_server, saved_client = is_client, saved_frames = frames_drawn;
    const NetClientRecord saved_record = net_clients[3];
    MultiplayerConnection = 1;
    is_server = is_client = 1; // a host is a client too
    players[1].client = 3;
    players[1].input[1] = 0; // no word of the server's on a server
    net_clients[3] = {};
    const struct {
        const char* name;
        uint32_t silent_ms;
        bool shown_on_even_frames;
    } cases[] = {{"heard just now", 0, true}, {"heard half a second ago", 500, true}, {"silent for 1000 ms", 1000, false},
                 {"silent for 5 s", 5000, false}};
    for (const auto& c : cases) {
        for (int32_t frame : {10, 11}) {
            frames_drawn = frame;
            // Time that passes before Queue runs only lengthens the silence: the 1000 ms case
            // can't drop below its limit, and the 500 ms case has half a second to spare.
            net_clients[3].last_heard = f_ms_since_start() - c.silent_ms;
            const bool shown = Queue(1) == std::vector<uint8_t>{kSpritePlain};
            // Frame 11 expects the sprite in every case, so frame 10 alone tells a heard client
            // from a silent one.
            EXPECT_EQ(shown, c.shown_on_even_frames || frame % 2 == 1) << c.name << ", frame " << frame;
        }
    }
    // A player without a client record of its own is never fresh.
    players[1].client = 255;
    // An even frame is needed, since an odd one would show even a stale player. Record 3 is made
    // fresh to prove that it no longer counts for this player.
    frames_drawn = 10;
    net_clients[3].last_heard = f_ms_since_start();
    EXPECT_TRUE(Queue(1).empty());
    // The fixture's TearDown doesn't restore net_clients or frames_drawn. The checks above are
    // EXPECTs, so a failure still reaches these lines.
    net_clients[3] = saved_record;
    is_server = saved_server;
    is_client = saved_client;
    frames_drawn = saved_frames;
}

TEST_F(PlayerSpritesTest, AShieldFadesForItsLast128Ticks) {
    players[0].shield = 2;
    players[0].shield_ticks = 0;
    EXPECT_EQ(Queue(0), (std::vector<uint8_t>{kSpritePlain, kSpritePlayerLens}));
    players[0].shield_ticks = -127;
    EXPECT_EQ(Queue(0), (std::vector<uint8_t>{kSpritePlain, kSpritePlayerLens}));
    // The boundary is exact: -127 still queues the lens, -128 is the first value without it.
    players[0].shield_ticks = -128;
    EXPECT_EQ(Queue(0), std::vector<uint8_t>{kSpritePlain});
    players[0].fur_colours[1] = 3;
    players[0].invulnerable = 10;
    EXPECT_EQ(Queue(0), (std::vector<uint8_t>{kSpriteRemapped, kSpritePlayerTrail}));
}

TEST_F(PlayerSpritesTest, TheMuzzleFlashFollowsTheShot) {
    struct Case {
        int32_t form, weapon, fire_ticks, fire_pose, flash;
    } cases[] = {{54, 1, 0, 0, 1}, {85, 2, 3, 0, 1}, {54, 1, 4, 0, 0}, {54, 6, 1, 0, 0},
                 {54, 1, 1, 1, 0}, {46, 1, 1, 0, 0}, {8, 1, 1, 0, 0}};
    for (const Case& c : cases) {
        Player& p = players[0];
        p.form = c.form;
        p.weapon = c.weapon;
        p.fire_ticks = c.fire_ticks;
        p.fire_pose = c.fire_pose;
        // Starts at the opposite of the expected value, so a case passes only if the drawing step
        // really writes the field, whether setting or clearing it.
        p.muzzle_flash = 1 - c.flash;
        Queue(0);
        EXPECT_EQ(p.muzzle_flash, c.flash) << c.form << " " << c.weapon << " " << c.fire_ticks;
    }
}

} // namespace
