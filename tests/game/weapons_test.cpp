/*
 * Fires weapons for hand-made players and checks the objects, sounds and network reports that
 * result. The usual order is Reset, then Hero to fill in a player, then FireFromGunSpot,
 * FireWeapon or PlayWeaponSound, and last Shots, Notes or the sound channels to see what came out.
 * Reset has to come before Hero since it clears the players, and pointers from Shots lead into the
 * shared object array, so they describe a shot only until the next Reset. Positions and speeds are
 * fixed point with 0x10000 to the pixel.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "game/weapons.h"
#include "objects/objects.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// One call of the bullet hook, as the game would have queued it for the other machines.
struct BulletNote {
    int32_t player, weapon, x, y;
};
// The lambda that records the calls captures nothing, so it reaches the list through this
// function.
std::vector<BulletNote>& Notes() {
    static std::vector<BulletNote> notes;
    return notes;
}

class WeaponsTest : public ObjectLevelFixture {
protected:
    void BeforeTemplates() override {
        // Fixed set starts make the animation numbers predictable: COMMON + 1, the bubble, is 301.
        anim_set_first[anim_set::AMMO] = 100;
        anim_set_first[anim_set::COMMON] = 300;
    }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        // Gun spot 10 px ahead of and 6 px above the hot spot.
        body_ = AddFrame(SolidFrame(24, 32, -12, -16));
        // The gun spot's offset is the hot spot minus this reference point: -12 - (-22) = 10
        // across and -16 - (-10) = -6 down.
        frame_table[body_].ref_b_x = -22;
        frame_table[body_].ref_b_y = -10;
        saved_calls_ = weapon_calls;
        weapon_calls.queue_add_bullet_action = [](int32_t player, int32_t weapon, int32_t x, int32_t y) {
            Notes().push_back({player, weapon, x, y});
        };
        Reset();
    }
    void TearDown() override {
        weapon_calls = saved_calls_;
        ObjectLevelFixture::TearDown();
    }
    // Gives each case in a loop the same start: no players, shots, notes or sounds, no water, no
    // network game and a fixed random seed.
    void Reset() {
        ClearPlayersAndObjects();
        MultiplayerConnection = 0;
        level_state.water_level = NO_WATER;
        Notes().clear();
        FreeChannels();
        SeedRandom(5);
    }
    // Fills in an active local player facing right, standing on the frame with the gun spot.
    // Fields not named here keep what they had, and the returned reference lets a test change the
    // ones it is about.
    Player& Hero(int n, int32_t x, int32_t y) {
        Player& p = players[n];
        p.active = 1;
        p.local = n + 1;
        p.form = p.character = kFormPell;
        p.direction = 1;
        p.x = x;
        p.y = y;
        p.frame = body_;
        p.fire_interval = 15;
        return p;
    }
    // The live shots in slot order.
    static std::vector<GameObject*> Shots() {
        std::vector<GameObject*> shots;
        // Slot 0 is passed over because it never stands for a shot: FireWeapon returns 0 when it
        // made nothing.
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].proc != Behaviour::None) shots.push_back(&objects[s]);
        return shots;
    }
    static uint16_t Ammo(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + offset); }

    int32_t body_ = 0;
    WeaponCalls saved_calls_{};
};

TEST_F(WeaponsTest, TheShotLeavesFromTheGunSpotInWholePixels) {
    struct Case {
        int8_t direction;
        int32_t fire_pose, carrier, ticks;
        int32_t x; // where the shot starts
    } cases[] = {
        // Ahead: the player's own x, the gun spot's height.
        {1, 0, 0, 0, Px(100)},
        {-1, 0, 0, 0, Px(100)},
        // Straight up: the gun spot's x, mirrored facing left, 8 px above.
        {1, 8, 0, 0, Px(110)},
        {-1, 8, 0, 0, Px(90)},
        // On the airboard the gun bobs with the board.
        {1, 0, -1, 0, Px(100)},
        {1, 0, -1, 64, Px(100)},
    };
    for (const Case& c : cases) {
        Reset();
        // The fractions of a half and three quarters of a pixel are there to be dropped by the
        // shot's start position.
        Player& p = Hero(0, Px(100) + 0x8000, Px(100) + 0xC000);
        p.direction = c.direction;
        p.fire_pose = c.fire_pose;
        p.carrier = c.carrier;
        game_ticks = c.ticks;
        FireFromGunSpot(0, 0);
        const auto shots = Shots();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0]->x, c.x) << int(c.direction) << " " << c.fire_pose << " " << c.carrier;
        // The mask wraps the angle at 1024 steps, so tick 64 reads entry 64 * 12 = 768, three
        // quarters of the way round.
        const int32_t bob = c.carrier < 0 ? (sine_table[(c.ticks * 12) & 1023] * 8 - Px(8)) : 0;
        // The fraction is cut from the whole sum, not from its parts: without the board 100.75 - 6
        // = 94.75 gives pixel 94, and straight up 92.75 gives 92.
        EXPECT_EQ(shots[0]->y, (Px(100) + 0xC000 + (c.fire_pose == 8 ? Px(-8) : Px(-6)) + bob) & ~0xFFFF)
            << c.ticks;
        EXPECT_EQ(shots[0]->creator, CREATOR_PLAYER);
    }
    game_ticks = 0;
}

TEST_F(WeaponsTest, TheFireShieldShotIsABubbleUnderWaterAndTravelsAsIndexTen) {
    for (const bool under_water : {false, true}) {
        Reset();
        // Shots are reported only in a network game, as the last part of this test shows.
        MultiplayerConnection = 1;
        Player& p = Hero(3, Px(100), Px(100));
        p.shield = 1;
        p.shield_ticks = 500;
        // y grows downwards, so a surface at 50 px puts the player at 100 px under water.
        if (under_water) level_state.water_level = Px(50);
        FireFromGunSpot(3, 0);
        ASSERT_EQ(Notes().size(), 1u);
        EXPECT_EQ(Notes()[0].player, 3);
        // Weapon 0 was fired, but the report carries the substitute, so that the receiver needs no
        // knowledge of the shield.
        EXPECT_EQ(Notes()[0].weapon, 10);
        EXPECT_EQ(Notes()[0].x, Px(100));
        EXPECT_EQ(Notes()[0].y, Px(94));
        const auto shots = Shots();
        ASSERT_EQ(shots.size(), 1u);
        const GameObject& o = *shots[0];
        EXPECT_EQ(o.type, 17);
        EXPECT_EQ(o.creator, CREATOR_PLAYER + 3);
        if (under_water) {
            EXPECT_EQ(o.proc, Behaviour::BubbleBehaviour);
            EXPECT_EQ(o.anim, anim_set_first[anim_set::COMMON] + 1);
            EXPECT_LT(o.frame_index, 3);
            EXPECT_EQ(o.kind, 8);
            EXPECT_EQ(o.hit_mode, 1);
            EXPECT_EQ(o.light_type, 0);
        } else {
            EXPECT_EQ(o.proc, Behaviour::ShotBehaviour);
            EXPECT_EQ(o.kind, CLASS_PLAYER_SHOT);
        }
    }
    // The other machines fire the index they were sent: a network id skips the
    // shield's substitution, and every shot carries the id.
    Reset();
    Player& p = Hero(3, Px(100), Px(100));
    p.shield = 1;
    p.shield_ticks = 500;
    // The second argument is the network id; 0 stands for a shot fired on this machine.
    FireFromGunSpot(3, 0x8C05);
    EXPECT_TRUE(Notes().empty()); // not a network game
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->type, 1);
    // The ids lie in an array parallel to the objects, and the pointer difference gives the slot.
    EXPECT_EQ(object_net_ids[shots[0] - objects], 0x8C05);
}

TEST_F(WeaponsTest, ThePoweredFreezingPairFacingLeftWeavesInMirrorWaves) {
    Player& p = Hero(0, Px(200), Px(100));
    p.direction = -1;
    p.speed_x = Px(-12);
    p.weapon = 2;
    p.powered[2] = 1;
    FireFromGunSpot(0, 0);
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const GameObject& o = *shots[i];
        EXPECT_EQ(o.type, 11);
        EXPECT_EQ(o.direction, -1);
        // Facing left turns both the speed of 7 px per tick and the acceleration negative.
        EXPECT_EQ(o.speed_x, -0x70000);
        EXPECT_EQ(o.accel_x, -0x3000);
        // Half of the 1024-step circle lies between the two, so one swings up while the other
        // swings down.
        EXPECT_EQ(o.aux1, i * 512);
        // The inherited speed is held to 8 px per tick.
        EXPECT_EQ(o.aux8, Px(-8));
    }
}

// The aim is kept in the player between firings: 0 points left, 256 up and 512 right. Each firing
// moves it 64 towards the side the pose and direction ask for and stops there. A gap of more than
// 384 is jumped at once: from 127 to 512 is 385 and jumps, from 128 it is 384 and steps to 192.
TEST_F(WeaponsTest, TheSprayAimSweepsInStepsOfSixtyFourAndJumpsFromFarAway) {
    struct Case {
        int8_t direction;
        int32_t fire_pose, from;
        std::vector<int32_t> angles; // after each firing
    } cases[] = {
        // Up from the left, then on to the right.
        {1, 8, 0, {64, 128, 192, 256, 256}},
        {1, 0, 256, {320, 384, 448, 512, 512}},
        {-1, 0, 256, {192, 128, 64, 0, 0}},
        // Turning round from far away jumps straight to the other side.
        {1, 0, 127, {512}},
        {1, 0, 128, {192}},
        {-1, 0, 385, {0}},
        {-1, 0, 384, {320}},
    };
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, Px(100), Px(100));
        p.direction = c.direction;
        p.fire_pose = c.fire_pose;
        p.spray_angle = c.from;
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.angles.size(); ++i) {
            FireWeapon(Px(100), Px(90), 0, 0, 7, 0);
            seen.push_back(p.spray_angle);
        }
        EXPECT_EQ(seen, c.angles) << c.from;
    }
    // Each firing makes two spray shots flying 3 to 5 px per tick along the aim.
    Reset();
    Player& p = Hero(0, Px(100), Px(100));
    // Already at the target for a player facing right, so this firing does not turn the aim.
    p.spray_angle = 512;
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{});
    FireWeapon(Px(100), Px(90), 0, 0, 7, 1);
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    for (const GameObject* o : shots) {
        EXPECT_EQ(o->type, 20);
        EXPECT_EQ(o->proc, Behaviour::SprayShotBehaviour);
        EXPECT_EQ(o->kind, CLASS_PLAYER_SHOT);
        EXPECT_EQ(o->strength, 1);
        // The lower bound is 3.5 percent under 3 px because a shot tilted off the aim has a little
        // less speed across.
        EXPECT_GE(o->speed_x, Px(3) * 193 / 200);
        EXPECT_LE(o->speed_x, Px(5));
        EXPECT_LT(std::abs(o->speed_y), Px(1));
    }
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::AMMO_GUNVELOCITY});
}

TEST_F(WeaponsTest, WithSoundOffTheShotsFlySilentlyAndDrawNothing) {
    for (const uint8_t on : {1, 0}) {
        Reset();
        sound_enabled = on;
        Player& p = Hero(0, Px(100), Px(100));
        p.form = kFormRusk; // Rusk's blaster picks one of three sounds
        const uint32_t index = random_index;
        FireFromGunSpot(0, 0);
        EXPECT_EQ(Shots().size(), 1u);
        EXPECT_EQ(SoundsOnChannels().size(), on ? 1u : 0u);
        // The index moves only when a random number is drawn. With sound off the choice among the
        // three sounds is not made, and the shot itself draws nothing either.
        EXPECT_EQ(random_index != index, on == 1);
    }
}

TEST_F(WeaponsTest, EachWeaponSoundsAtItsRate) {
    using namespace sound_id;
    // A case passes if each sound heard is in one_of; it does not ask that every listed sound
    // turns up.
    struct Case {
        int32_t weapon, powered, form;
        std::vector<int32_t> one_of;
        int32_t rate;
    } cases[] = {
        {0, 0, kFormPell, {AMMO_GUNPELL}, 22050},
        {0, 0, kFormRusk, {AMMO_GUN3PLOP, AMMO_GUN1, AMMO_GUN2}, 22050},
        {0, 1, kFormRusk, {AMMO_FUMP, AMMO_GUN3PLOP}, 0},
        {0, 1, kFormPell, {AMMO_FUMP}, 22050},
        {1, 0, kFormPell, {AMMO_GUNFLPL, AMMO_GUNFLP, AMMO_GUNFLP1, AMMO_GUNFLP1 + 1, AMMO_GUNFLP1 + 2, AMMO_GUNFLP1 + 3},
         11025},
        {1, 1, kFormRusk, {AMMO_BMP1, AMMO_BMP1 + 1, AMMO_BMP1 + 2, AMMO_BMP1 + 3, AMMO_BMP1 + 4, AMMO_BMP1 + 5}, 22050},
        {2, 0, kFormPell, {AMMO_ICEGUN, AMMO_ICEGUN2, AMMO_ICEGUNPU}, 0},
        {2, 1, kFormPell, {AMMO_ICEPU1, AMMO_ICEPU1 + 1, AMMO_ICEPU1 + 2, AMMO_ICEPU1 + 3}, 0},
        {8, 1, kFormPell, {AMMO_LASER2, AMMO_LASER3}, 0},
        {10, 0, kFormPell, {AMMO_FIREGUN2A, AMMO_FIREGUN1A}, 8025},
        {12, 0, kFormPell, {COMMON_ELECTRIC1}, 0},
        {13, 0, kFormPell, {AMMO_LASER}, 0},
    };
    for (const Case& c : cases) {
        // Several seeds let the random choice fall on different sounds of the list.
        for (uint32_t seed = 0; seed < 8; ++seed) {
            Reset();
            SeedRandom(seed);
            Hero(0, Px(100), Px(100)).form = c.form;
            PlayWeaponSound(0, Px(100), Px(94), c.weapon, c.powered);
            int heard = 0;
            for (const SoundChannel& ch : sound_channels) {
                if (ch.channel_state == kChannelFree) continue;
                ++heard;
                EXPECT_NE(std::find(c.one_of.begin(), c.one_of.end(), ch.sound), c.one_of.end()) << c.weapon;
                EXPECT_EQ(ch.frequency, c.rate) << c.weapon;
            }
            EXPECT_EQ(heard, 1) << c.weapon;
        }
    }
    // The sound is heard also when the array has no room for the shot.
    Reset();
    Hero(0, Px(100), Px(100));
    // Every slot from 1 up is taken, so the spawn fails and FireWeapon returns 0.
    for (int s = 1; s < object_capacity; ++s) objects[s].proc = Behaviour::KillAnimBehaviour;
    EXPECT_EQ(FireWeapon(Px(100), Px(94), 0, 0, 0, 0), 0);
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::AMMO_GUNPELL});
}

TEST_F(WeaponsTest, TheWeaponsOwnRules) {
    // The flamer's speed grows as it fires faster, and up it leaves 8 px higher.
    Player& p = Hero(0, Px(100), Px(100));
    p.direction = -1;
    p.fire_interval = 19;
    EXPECT_NE(FireWeapon(Px(100), Px(94), 0, 0, 5, 0), 0);
    auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->type, 6);
    // Both flamer speeds fit 99 minus the fire interval: 99 - 19 = 80 here, and 99 - 15 = 84 below
    // with Hero's interval.
    EXPECT_EQ(shots[0]->speed_x, -80 * 0x800);
    Reset();
    Hero(0, Px(100), Px(100)).fire_pose = 8;
    FireWeapon(Px(110), Px(92), 0, 0, 5, 1);
    shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->type, 14);
    EXPECT_EQ(shots[0]->y, Px(84));
    EXPECT_EQ(shots[0]->speed_y, -84 * 0x800);

    // The TNT is dropped where the player stands; powered it blasts harder.
    Reset();
    // The odd fractions show that the player's exact position is used, neither rounded nor taken
    // from the coordinates passed in.
    Hero(0, Px(100) + 5, Px(100) + 7);
    FireWeapon(Px(100), Px(94), 0, 0, 6, 1);
    shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->type, 58);
    EXPECT_EQ(shots[0]->x, Px(100) + 5);
    EXPECT_EQ(shots[0]->y, Px(100) + 7);
    EXPECT_EQ(shots[0]->aux1, -0x4000);

    // A swimmer rising fast tilts the shot up, one sinking fast tilts it down.
    for (const int32_t rise : {-1, 1}) {
        Reset();
        Player& swimmer = Hero(0, Px(100), Px(100));
        swimmer.swimming = 1;
        // One unit beyond 2 px per tick, so the swimmer counts as fast; the shot then gets 6 + 2 =
        // 8 px per tick in the same direction.
        swimmer.speed_y = rise * (Px(2) + 1);
        FireWeapon(Px(100), Px(94), 0, 0, 0, 0);
        shots = Shots();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0]->speed_y, rise * (0x60000 + Px(2)));
    }
}

TEST_F(WeaponsTest, BadWeaponsAndPlayersFireNothing) {
    // The network game is on so that a wrong index slipping through to the report would leave a
    // note.
    MultiplayerConnection = 1;
    Hero(0, Px(100), Px(100));
    struct Case {
        int player;
        int32_t weapon;
    } cases[] = {{0, -1}, {0, 14}, {-1, 0}, {32, 0}, {0, 9}};
    for (const Case& c : cases) {
        memset(sound_channels, 0, sizeof sound_channels);
        EXPECT_EQ(FireWeapon(Px(100), Px(94), c.player, 0, c.weapon, 0), 0) << c.player << " " << c.weapon;
        EXPECT_TRUE(Shots().empty());
        EXPECT_TRUE(SoundsOnChannels().empty());
    }
    // Only weapon 9 of a good player was reported.
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].weapon, 9);
}

} // namespace
