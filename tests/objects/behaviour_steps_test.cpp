/*
 * Runs single steps of object behaviours on a small tile level and checks what each step leaves
 * behind: the object's fields, the sprite list, the sounds and the number of random draws. A
 * typical test spawns an object, overwrites the fields that matter and calls the step function
 * directly or through RunBehaviour. Nothing here advances the game clock, so tests that depend on
 * game_ticks set it by hand. Objects, players, level state and options are globals shared by the
 * cases of a test, which is why the loops remove each object or allocate a new array before the
 * next case. Positions and speeds are fixed point with 16 fraction bits.
 */
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// 16 x 8 tiles: a floor on row 5 (top at pixel row 160) with a pit in columns
// 8 and 9; one-tile walls on row 4 in columns 1, 3 and 12.
constexpr char kLevel[] =
    "layer 3 16 8\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . 1 . 1 . . . . . . . . 1 . . .\n"
    "row 1 1 1 1 1 1 1 1 . . 1 1 1 1 1 1\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n";

// Stands in for any walking or killable object; the tests set its kind, animations and speeds
// themselves.
constexpr int kWalkerType = 100;
constexpr int kCoinType = 44;
constexpr int kShardType = 22;

// Gives each test the level above, a gravity of a quarter pixel per tick and full detail. Tests
// that need water, sound or low detail switch them on themselves.
class BehaviourStepsTest : public ObjectLevelFixture {
protected:
    std::string Level() const override { return kLevel; }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x4000;
        // Saved before it is overwritten, because the option is a global that some tests leave at
        // 1; TearDown puts it back so the value does not reach later tests.
        saved_low_detail_ = low_detail_option;
        low_detail_option = 0;
        // A local player in the middle of the level keeps debris alive.
        LocalPlayerAt(Px(256), Px(128));
    }
    void TearDown() override {
        low_detail_option = saved_low_detail_;
        ObjectLevelFixture::TearDown();
    }

    // Takes the type first, while SpawnObject takes it third. Slot 0 is SpawnObject's answer for a
    // full array, so it counts as a failure here; the check does not stop the test, which would go
    // on with slot 0.
    int Spawn(int type, int32_t x, int32_t y, int32_t creator = 0) {
        const int slot = SpawnObject(x, y, type, creator);
        EXPECT_NE(slot, 0);
        return slot;
    }
    // Puts the walker one pixel above the floor's top at row 160 and clears vertical speed and
    // both accelerations, so that the given horizontal speed alone decides the first step. The
    // default width of 20 reaches about 10 pixels to either side, which the ledge and wall
    // positions below count on.
    int Walker(int32_t x, int32_t speed, uint16_t width = 20) {
        const int slot = Spawn(kWalkerType, x, Px(159));
        GameObject& o = objects[slot];
        o.frame = BodyFrame(width);
        o.anim = Anim({o.frame});
        o.speed_x = speed;
        o.speed_y = o.accel_x = o.accel_y = 0;
        o.state = STATE_WALK;
        return slot;
    }
    // PICKUPS loaded as animations first..first + 47 of 8 x 8 frames standing 2 px
    // above their position; returns the set's first animation.
    uint32_t LoadPickups() {
        const int32_t frame = AddFrame(SolidFrame(8, 8, -4, -8));
        // Read before the loop, when it is still the index that the first of the 48 animations
        // will get.
        const uint32_t first = anims_in_use;
        for (int a = 0; a < 48; ++a) Anim({frame});
        anim_set_first[anim_set::PICKUPS] = first;
        return first;
    }

    // Holds the option's value from SetUp to TearDown.
    uint8_t saved_low_detail_ = 0;
};

// --- Ids -------------------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, IdAccessorsRefuseEverythingOutsideThePlayersAndTheArray) {
    // A player's id is 0x8000 plus the number, so the 32 players take 0x8000 to 0x801F.
    EXPECT_EQ(PlayerFromId(0x8000), &players[0]);
    EXPECT_EQ(PlayerFromId(0x801F), &players[31]);
    // 0xC000 has the 0x8000 bit set as well, so testing that bit alone would not be enough to tell
    // a player.
    for (int32_t id : {0x7FFF, 0x8020, 0xC000, -1, 0, 0x4000}) EXPECT_EQ(PlayerFromId(id), nullptr) << id;
    EXPECT_EQ(ObjectFromSlot(1), &objects[1]);
    EXPECT_EQ(ObjectFromSlot(object_capacity - 1), &objects[object_capacity - 1]);
    // Slot 0 is never an object, and the capacity itself is the first index past the array.
    for (int32_t s : {0, -1, object_capacity, 0x8000}) EXPECT_EQ(ObjectFromSlot(s), nullptr) << s;
}

// --- Killing -------------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, KilledEnemyPlaysItsKillAnimationEightTicksAFramePhasedByTheClock) {
    const int slot = Spawn(kWalkerType, Px(100), Px(100));
    GameObject& o = objects[slot];
    o.kind = 0x30;
    o.kill_anim = Anim({AddFrame(SolidFrame(4, 4)), AddFrame(SolidFrame(4, 4))});
    // A leftover index, past the two frames of the kill animation, to show that KillObject starts
    // it from 0.
    o.frame_index = 3;
    game_ticks = 11;
    KillObject(slot);
    EXPECT_EQ(o.proc, Behaviour::KillAnimBehaviour);
    EXPECT_EQ(o.frame_index, 0);
    // The loop variable is the game clock itself. Frames change when it reaches a multiple of 8,
    // whatever the tick of the kill: killed at 11, the object shows frame 0 up to 15 and frame 1
    // from 16 to 23.
    for (game_ticks = 12; game_ticks < 24; ++game_ticks) {
        RunBehaviour(o.proc, slot);
        ASSERT_EQ(o.proc, Behaviour::KillAnimBehaviour) << game_ticks;
        EXPECT_EQ(o.kind, 4);
        EXPECT_EQ(o.anim, o.kill_anim);
        EXPECT_EQ(o.frame_index, game_ticks >= 16 ? 1 : 0) << game_ticks;
    }
    // The loop has left the clock at 24, the multiple of 8 that ends the second and last frame, so
    // this call frees the object.
    RunBehaviour(o.proc, slot);
    EXPECT_EQ(o.proc, Behaviour::None);
}

// The animation needs both a kill_anim other than 0 and a kind whose low four bits are clear: 0x30
// and 0x00 get it, while 0x38 and 0x05 are freed although they have one.
TEST_F(BehaviourStepsTest, KillObjectFreesAtOnceAnythingButAnEnemyWithAKillAnimation) {
    const uint16_t anim = Anim({AddFrame(SolidFrame(4, 4))});
    struct Case {
        uint8_t kind;
        uint16_t kill_anim;
        bool freed;
    } cases[] = {{0x38, anim, true}, {0x05, anim, true}, {0x30, 0, true}, {0x30, anim, false}, {0x00, anim, false}};
    for (const Case& c : cases) {
        const int slot = Spawn(kWalkerType, Px(100), Px(100));
        objects[slot].kind = c.kind;
        objects[slot].kill_anim = c.kill_anim;
        KillObject(slot);
        EXPECT_EQ(objects[slot].proc == Behaviour::None, c.freed) << int(c.kind);
        RemoveObject(slot);
    }
}

// The clock's phase can cut the only frame short: killed at tick 5, the object survives the steps
// at 6 and 7 and is gone at 8.
TEST_F(BehaviourStepsTest, OneFrameKillAnimationLastsUntilTheNextMultipleOfEight) {
    const int slot = Spawn(kWalkerType, Px(100), Px(100));
    GameObject& o = objects[slot];
    o.kind = 0;
    o.kill_anim = Anim({AddFrame(SolidFrame(4, 4))});
    game_ticks = 5;
    KillObject(slot);
    for (game_ticks = 6; game_ticks < 8; ++game_ticks) {
        KillAnimBehaviour(slot);
        ASSERT_EQ(o.proc, Behaviour::KillAnimBehaviour);
    }
    KillAnimBehaviour(slot);
    EXPECT_EQ(o.proc, Behaviour::None);
}

TEST_F(BehaviourStepsTest, KillAnimWithFlashLightsAndFadesUnlessLowDetail) {
    const uint16_t anim = Anim({AddFrame(SolidFrame(4, 4)), AddFrame(SolidFrame(4, 4))});
    for (uint8_t low : {0, 1}) {
        low_detail_option = low;
        const int slot = Spawn(kWalkerType, Px(100), Px(100));
        GameObject& o = objects[slot];
        o.kind = 0;
        o.counter = 0;
        o.light_type = o.light_intensity = 0;
        o.kill_anim = anim;
        // The first call sets the kind and the light and already counts as one of the 16 ticks,
        // hence ticks starts at 1 below.
        PlayKillAnimWithFlash(slot);
        EXPECT_EQ(o.kind, 4);
        EXPECT_EQ(o.light_type, low ? 0 : 5);
        EXPECT_EQ(o.light_intensity, low ? 0 : 17);
        int ticks = 1;
        // game_ticks stands still here, so the 8 ticks a frame come from the object's own count
        // and not from the clock. The bound of 100 ends the loop if the object is never freed.
        while (o.proc != Behaviour::None && ticks < 100) {
            PlayKillAnimWithFlash(slot);
            ++ticks;
        }
        EXPECT_EQ(ticks, 16) << "two frames of 8 counted ticks";
        // The first call leaves 17, calls 2 to 15 take one each, and the sixteenth frees the
        // object without darkening it: 17 - 14 = 3. The freed slot can still be read because
        // nothing has been spawned into it since.
        EXPECT_EQ(o.light_intensity, low ? 0 : 3) << "one step darker each tick but the last";
    }
}

// --- Deactivation -----------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, DeactivatingGivesALevelPlacedObjectItsEventBack) {
    // Bit 11 of an event word marks an event whose object is out in the level. The bits below it
    // hold the type and those from 12 up the parameters.
    constexpr uint32_t kSpawnedBit = 1u << 11;
    SetEventWord(6, 3, kSpawnedBit | 0x123000u | 0);
    // 6 << 21 is the left edge of column 6, as a tile is 32 pixels of 65536 units; the 8 and 4
    // pixels added keep the object inside tile (6, 3).
    const int placed = Spawn(kWalkerType, (6 << 21) + Px(8), (3 << 21) + Px(4), CREATOR_EVENT_MAP);
    DeactivateObject(placed);
    EXPECT_EQ(objects[placed].proc, Behaviour::None);
    // The word goes from 0x123800 to 0x123064: the mark is cleared, type 100 is written back and
    // the parameters stay, so the event can spawn its object again.
    EXPECT_EQ(event_map.rows[3][6], 0x123000u | kWalkerType);

    SetEventWord(7, 3, kSpawnedBit);
    const int thrown = Spawn(kWalkerType, (7 << 21) + Px(8), (3 << 21) + Px(4), CREATOR_PLAYER);
    DeactivateObject(thrown);
    EXPECT_EQ(objects[thrown].proc, Behaviour::None);
    // An object that came from a player has no event of its own; writing one back would plant a
    // new walker in whatever tile it was over.
    EXPECT_EQ(event_map.rows[3][7], kSpawnedBit);
}

// --- Light flash ---------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, LightFlashShinesEighteenTicksAndNotAtAllInLowDetail) {
    SpawnLightFlash(Px(100), Px(100));
    int slot = 0;
    // The flash is looked up by its behaviour, since the test gets no slot from SpawnLightFlash.
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::LightFlashBehaviour) slot = s;
    ASSERT_NE(slot, 0);
    EXPECT_EQ(objects[slot].light_type, 8);
    int ticks = 0;
    while (objects[slot].proc != Behaviour::None && ticks < 100) {
        RunBehaviour(objects[slot].proc, slot);
        ++ticks;
    }
    // Eighteen steps with the light on and a nineteenth that frees the object.
    EXPECT_EQ(ticks, 19);

    low_detail_option = 1;
    const int32_t before = object_high_water;
    SpawnLightFlash(Px(100), Px(100));
    EXPECT_EQ(LiveObjects(20), 0);
    EXPECT_EQ(object_high_water, before);
}

// --- Walker ---------------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, WalkerTurnsAndStepsBackAtALedgeOrAWallOnTheSameTick) {
    // With 10 pixels ahead of it, the walker at 250 reaches over the pit that starts at 256, and
    // the one at 374 touches the wall that starts at 384. Either way it must end where it began,
    // facing left.
    struct Case {
        const char* what;
        int32_t x;
    } cases[] = {{"ledge", 250}, {"wall", 374}};
    for (const Case& c : cases) {
        const int slot = Walker(Px(c.x), kPx);
        WalkerStep(slot);
        const GameObject& o = objects[slot];
        EXPECT_EQ(o.speed_x, -kPx) << c.what;
        EXPECT_EQ(o.x, Px(c.x)) << c.what;
        EXPECT_EQ(o.direction, -1) << c.what;
        EXPECT_EQ(o.state, STATE_WALK) << c.what;
        RemoveObject(slot);
    }
}

// The gap between the walls in columns 1 and 3 is 32 pixels wide and the walker 40, so turning
// round would not help. It is marked stuck and, unlike a walker that turns, keeps the pixel it has
// moved.
TEST_F(BehaviourStepsTest, WalkerWalledInOnBothSidesIsStuckAndKeepsItsSpeed) {
    const int slot = Walker(Px(80), kPx, 40);
    WalkerStep(slot);
    EXPECT_EQ(objects[slot].state, STATE_STUCK);
    EXPECT_EQ(objects[slot].speed_x, kPx);
    EXPECT_EQ(objects[slot].x, Px(81));
}

// The level ends at 16 x 32 = 512 pixels, and the walker's front is already past that at 515.
TEST_F(BehaviourStepsTest, LevelEdgeCountsAsAWall) {
    const int slot = Walker(Px(505), kPx);
    WalkerStep(slot);
    EXPECT_EQ(objects[slot].speed_x, -kPx);
}

// A water level of 0 puts the surface at the top of the level, so everything is under water. In
// the third row 0x2F000 + 0x10000 / 4 = 0x33000 is cut to 0x30000. In the last, -0x4001 / 4 gives
// -0x1000, where a right shift would give -0x1001.
TEST_F(BehaviourStepsTest, WalkerUnderWaterAcceleratesAtAQuarterAndIsClampedToHalfTheLimits) {
    struct Case {
        int32_t water, speed, accel, expect;
    } cases[] = {
        {0, kPx, 0x4000, kPx + 0x1000},             // under water: a quarter
        {NO_WATER, kPx, 0x4000, kPx + 0x4000},      // in air: whole
        {0, 0x2F000, 0x10000, 3 * kPx},             // under water: 3 px at most
        {NO_WATER, 0x5F000, 0x10000, 6 * kPx},      // in air: 6 px at most
        {0, -kPx, -0x4001, -kPx - 0x1000},          // a quarter rounds toward zero
    };
    for (const Case& c : cases) {
        level_state.water_level = c.water;
        const int slot = Walker(Px(180), c.speed);
        objects[slot].accel_x = c.accel;
        WalkerStep(slot);
        EXPECT_EQ(objects[slot].speed_x, c.expect) << c.water << " " << c.speed;
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, StoppedWalkerOfAStandingTypeStillFallsAndAnimates) {
    // The zero in the type table, not just the object's own zero speed, is what makes this a
    // standing type.
    ObjectTypeTable[kWalkerType].speed_x = 0;
    const int slot = Walker(Px(180), 0);
    GameObject& o = objects[slot];
    o.y = Px(100); // in the air
    o.anim = Anim({o.frame, o.frame});
    // On this tick the animation is due to go from frame 0 to frame 1, which shows that the step
    // still animates.
    game_ticks = 8;
    WalkerStep(slot);
    EXPECT_EQ(o.speed_x, 0);
    EXPECT_EQ(o.x, Px(180));
    EXPECT_EQ(o.accel_y, level_state.gravity);
    EXPECT_EQ(o.frame_index, 1);
}

// --- Pickups -------------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, PickupBounceEndsBelowAQuarterPixel) {
    // A landing turns the speed round and halves it. 0x9000 leaves 0x4800, above the quarter pixel
    // of 0x4000, and bounces; 0x7FFF leaves 0x3FFF and comes to rest.
    const int32_t frame = AddFrame(SolidFrame(8, 8, -4, -8)); // bottom 2 px below the position
    struct Case {
        int32_t speed_y, after;
    } cases[] = {{0x9000, -0x4800}, {0x7FFF, 0}};
    for (const Case& c : cases) {
        const int slot = Spawn(kCoinType, Px(100), Px(157));
        GameObject& o = objects[slot];
        o.frame = frame;
        o.anim = Anim({frame});
        o.speed_x = 0;
        o.accel_y = 0;
        o.speed_y = c.speed_y;
        PickupFallStep(slot);
        EXPECT_EQ(o.speed_y, c.after) << c.speed_y;
        RemoveObject(slot);
    }
}

// Each step takes 0x2000 off the speed whatever its sign. The second step has only 0x1000 left to
// take and must stop at 0 instead of sending the pickup back the other way.
TEST_F(BehaviourStepsTest, SlidingPickupSlowsByAnEighthPixelUntilItStops) {
    const int32_t frame = AddFrame(SolidFrame(8, 8, -4, -8));
    const int slot = Spawn(kCoinType, Px(100), Px(60));
    GameObject& o = objects[slot];
    o.frame = frame;
    o.anim = Anim({frame});
    o.speed_x = -0x3000;
    o.speed_y = o.accel_y = 0;
    PickupFallStep(slot);
    EXPECT_EQ(o.speed_x, -0x1000);
    PickupFallStep(slot);
    EXPECT_EQ(o.speed_x, 0);
}

// Types 44 and 45 count as coins here. Exactly 4 pixels a tick stays silent, one unit more rings,
// and type 40 is silent even at 6.
TEST_F(BehaviourStepsTest, OnlyCoinsLandingFasterThanFourPixelsRing) {
    sound_enabled = 1;
    const int32_t frame = AddFrame(SolidFrame(8, 8, -4, -8));
    struct Case {
        int type;
        int32_t speed_y;
        bool rings;
    } cases[] = {
        {kCoinType, 4 * kPx + 1, true}, {45, 4 * kPx + 1, true}, {kCoinType, 4 * kPx, false}, {40, 6 * kPx, false},
    };
    for (const Case& c : cases) {
        // Lands this tick: the speed carries it onto the floor at pixel row 160.
        const int slot = Spawn(c.type, Px(100), WrapSub(Px(158), c.speed_y));
        GameObject& o = objects[slot];
        o.frame = frame;
        o.anim = Anim({frame});
        o.speed_x = o.accel_y = 0;
        o.speed_y = c.speed_y;
        PickupFallStep(slot);
        EXPECT_EQ(SoundsTaken(), c.rings ? std::vector<int32_t>{sound_id::COMMON_COIN} : std::vector<int32_t>{})
            << c.type << " " << c.speed_y;
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, PickupIsDrawnAsAGemAMovingObjectOrABobbingRestingOne) {
    const uint32_t pickups = LoadPickups();
    players[0].local = 1;
    struct Case {
        const char* what;
        uint32_t anim;
        int32_t speed_y;
        int command, parameter;
        bool bobs;
    } cases[] = {
        {"gem +22 in its colour", pickups + 22, 0x8000, 5, 2, true},
        {"gem +35 in its colour", pickups + 35, 0, 5, 2, true},
        {"resting pickup", pickups + 3, 0, 0, 0, true},
        {"falling pickup as an object", pickups + 3, 0x8000, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The fraction 0x1234 makes the row depend on adding the bob before rounding to whole
        // pixels; rounding the two apart could give another row.
        const int slot = Spawn(kCoinType, Px(100), Px(60) + 0x1234);
        GameObject& o = objects[slot];
        o.anim = static_cast<uint16_t>(c.anim);
        o.frame = AnimFrameAt(o.anim, 0);
        // A gem's colour goes into the sprite as aux1 - 1, so 3 is drawn with parameter 2.
        o.aux1 = 3;
        o.speed_x = o.accel_y = 0;
        o.speed_y = c.speed_y;
        game_ticks = 21;
        ClearSpriteList();
        PickupFallStep(slot);
        ASSERT_EQ(sprite_count, 1) << c.what;
        const SpriteListEntry& e = sprite_list[0];
        EXPECT_EQ(e.command & 31, c.command) << c.what;
        EXPECT_EQ(e.parameter, c.parameter) << c.what;
        // B = 4 x sine[(ticks x 16 + slot x 128) mod 1024], on the position after the move.
        const int32_t bob = c.bobs ? 4 * sine_table[(21 * 16 + slot * 128) & 1023] : 0;
        // The 8 is the frame's offset above the position. A falling gem still bobs, while any
        // other falling pickup is drawn exactly where it is.
        EXPECT_EQ(e.y, (o.y + bob) / kPx - 8) << c.what;
        RemoveObject(slot);
    }
}

// The hit flash wins over the gem look and is counted down by the drawing itself, from 2 to 1, so
// each extra draw call would shorten it.
TEST_F(BehaviourStepsTest, BobbingPickupFlashesShinesAsAGemAndBobsSlowerUnderWater) {
    const uint32_t pickups = LoadPickups();
    struct Case {
        const char* what;
        uint32_t anim;
        uint8_t hit_flash;
        int32_t water;
        int command, parameter;
    } cases[] = {
        {"hit flash first", pickups + 22, 2, NO_WATER, 11, 15},
        {"gem", pickups + 35, 0, NO_WATER, 5, 6},
        {"plain", pickups + 5, 0, NO_WATER, 0, 0},
        {"under water", pickups + 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        level_state.water_level = c.water;
        // d = 91 x 256 + 64: the phases in air and under water lie half a turn apart.
        const int slot = Spawn(kCoinType, Px(64) + 0x8000, Px(91));
        GameObject& o = objects[slot];
        o.anim = static_cast<uint16_t>(c.anim);
        o.hit_flash = c.hit_flash;
        o.aux1 = 7;
        game_ticks = 13;
        ClearSpriteList();
        DrawBobbingPickup(slot);
        ASSERT_EQ(sprite_count, 1) << c.what;
        const SpriteListEntry& e = sprite_list[0];
        EXPECT_EQ(e.command & 31, c.command) << c.what;
        EXPECT_EQ(e.parameter, c.parameter) << c.what;
        EXPECT_EQ(o.hit_flash, c.hit_flash ? c.hit_flash - 1 : 0) << c.what;
        const uint32_t d = 91 * 256 + 64, t = 13 + 8 * slot;
        // The position's share of the phase is 16 x d in both cases, but the clock's is 16 x t in
        // air and 2 x t under water: the bob runs at an eighth of the speed.
        const uint32_t phase = (c.water == NO_WATER ? (t + d) * 16 : (t + 8 * d) * 2) & 1023;
        EXPECT_EQ(e.y, (Px(91) + 4 * sine_table[phase]) / kPx - 8) << c.what;
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, UnloadedPickupSetMakesNoAnimationAGem) {
    // A first index of 0 means that the set is not loaded, so the gem test must not add its
    // offsets to it.
    anim_set_first[anim_set::PICKUPS] = 0;
    const int32_t frame = AddFrame(SolidFrame(8, 8, -4, -8));
    while (anims_in_use < 23) Anim({frame});
    const int slot = Spawn(kCoinType, Px(100), Px(100));
    objects[slot].anim = 22; // PICKUPS +22 if the set's first index were taken as 0
    objects[slot].aux1 = 3;
    ClearSpriteList();
    DrawBobbingPickup(slot);
    ASSERT_EQ(sprite_count, 1);
    EXPECT_EQ(sprite_list[0].command & 31, 0);
}

// --- Ice shards ----------------------------------------------------------------------------

TEST_F(BehaviourStepsTest, ShatterScattersShardsByOneDrawPerSizeAndThreePerShard) {
    // Sizes 0 and 1 have ranges of their own, 16 to 31 and 32 to 47 shards; any other size, such
    // as 7, counts as 2 and gives 6 to 13.
    for (int32_t size : {0, 1, 2, 7}) {
        const int target = Spawn(kWalkerType, Px(100), Px(100));
        objects[target].freeze = 40;
        SeedRandom(99);
        // Looks ahead at the draw that will decide the count; seeding again below lets the shatter
        // draw the same number.
        const uint32_t r = RandomDraw();
        const int expected = size == 0 ? 16 + (r & 15) : size == 1 ? 32 + (r & 15) : 6 + (r & 7);
        SeedRandom(99);
        ShatterFrozenObject(target, size);
        EXPECT_EQ(objects[target].freeze, 0);
        EXPECT_EQ(LiveObjects(kShardType), expected) << size;
        AllocateObjectArray();
    }
}

TEST_F(BehaviourStepsTest, ShatterCountsItsDrawsAndStopsQuietlyWhenTheArrayIsFull) {
    // Id 0x8003 below is player 3, so players shatter through the same function as objects.
    players[3].freeze = 9;
    players[3].x = Px(50);
    SeedRandom(7);
    const uint32_t n = 6 + (RandomDraw() & 7);
    // One draw for the count and three for each shard: with 6 to 13 shards that makes 19 to 40
    // draws.
    EXPECT_EQ(DrawsOf([] { ShatterFrozenObject(0x8003, 2); }, 7), static_cast<int>(1 + 3 * n));
    EXPECT_EQ(players[3].freeze, 0);

    AllocateObjectArray();
    // Fills every free slot; SpawnObject answers 0 once none is left.
    while (SpawnObject(Px(10), Px(10), kWalkerType, 0)) {}
    // A shard's third draw comes only after it has got a slot, so a failed spawn ends the shatter
    // after 1 + 2 draws. The number matters because later draws depend on how many were made
    // before.
    EXPECT_EQ(DrawsOf([] { ShatterFrozenObject(0x8003, 2); }, 7), 3) << "the count and one shard's two";
}

// Running out of slots costs only the shards: the target must still thaw and the sound still play.
TEST_F(BehaviourStepsTest, ShatterWithAFullArrayStillClearsTheFreezeAndCrushesTheIce) {
    sound_enabled = 1;
    const int target = Spawn(kWalkerType, Px(100), Px(100));
    objects[target].freeze = 30;
    while (SpawnObject(Px(10), Px(10), kWalkerType, 0)) {}
    EXPECT_EQ(DrawsOf([&] { ShatterFrozenObject(target, 0); }), 3) << "the count and one shard's two";
    EXPECT_EQ(objects[target].freeze, 0);
    EXPECT_EQ(LiveObjects(kShardType), 0);
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::COMMON_ICECRUSH});
}

// A refused id returns before the first draw, so it leaves the random sequence untouched.
TEST_F(BehaviourStepsTest, ShatterRefusesIdsOutsideThePlayersAndTheArray) {
    for (int32_t target : {0x8020, 0xFFFF, -1, 0, object_capacity})
        EXPECT_EQ(DrawsOf([&] { ShatterFrozenObject(target, 0); }), 0) << target;
    EXPECT_EQ(LiveObjects(kShardType), 0);
}

// --- Effects and debris --------------------------------------------------------------------

TEST_F(BehaviourStepsTest, ScatteredDebrisUnderWaterFliesAQuarterAsFast) {
    int32_t speeds[2][2];
    for (int water = 0; water < 2; ++water) {
        level_state.water_level = water ? 0 : NO_WATER;
        const int slot = Spawn(kShardType, Px(100), Px(100));
        // The same seed in both rounds gives the same throw, so the water is the only difference
        // between the two pairs of speeds.
        SeedRandom(5);
        EXPECT_EQ(DrawsOf([&] { ShardBehaviour(slot); }, 5), 5);
        EXPECT_EQ(objects[slot].state, STATE_ACTIVATED);
        speeds[water][0] = objects[slot].speed_x;
        speeds[water][1] = objects[slot].speed_y;
        RemoveObject(slot);
    }
    // This quarter is a right shift, which rounds down, unlike the walker's quarter that rounds
    // toward zero: -5 becomes -2 here.
    EXPECT_EQ(speeds[1][0], speeds[0][0] >> 2);
    EXPECT_EQ(speeds[1][1], speeds[0][1] >> 2);
}

// The limit applies to the halved speed, and one of exactly the limit goes on: 0x1FFE gives 0xFFF
// and frees the shard, 0x2000 gives 0x1000 and keeps it. The bone's limit is four times as high,
// 0x4000.
TEST_F(BehaviourStepsTest, ShardsAndBonesStopBouncingBelowTheirOwnLimits) {
    struct Case {
        bool bone;
        int32_t speed_y;
        bool freed;
    } cases[] = {
        {false, 0x1FFE, true},   // half of it is below 1/16 px
        {false, 0x2000, false},
        {true, 0x7FFE, true},    // a bone needs 1/4 px
        {true, 0x8000, false},
    };
    for (const Case& c : cases) {
        const int slot = Spawn(kShardType, Px(100), Px(155));
        GameObject& o = objects[slot];
        o.state = STATE_ACTIVATED;
        o.speed_x = 0;
        o.speed_y = c.speed_y;
        c.bone ? BoneDebrisBehaviour(slot) : ShardBehaviour(slot);
        EXPECT_EQ(o.proc == Behaviour::None, c.freed) << c.bone << " " << c.speed_y;
        EXPECT_EQ(o.speed_y, -(c.speed_y / 2));
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, FrozenBoneCountsDownInPlaceAndThawsIntoItsSavedState) {
    const int slot = Spawn(kShardType, Px(100), Px(100));
    GameObject& o = objects[slot];
    o.anim = Anim({AddFrame(SolidFrame(4, 4)), AddFrame(SolidFrame(4, 4))});
    o.state = STATE_FREEZE;
    o.saved_state = STATE_ACTIVATED;
    o.freeze = 2;
    o.speed_x = o.speed_y = kPx;
    game_ticks = 8; // would animate
    BoneDebrisBehaviour(slot);
    EXPECT_EQ(o.freeze, 1);
    EXPECT_EQ(o.state, STATE_FREEZE);
    EXPECT_EQ(o.x, Px(100));
    EXPECT_EQ(o.y, Px(100));
    EXPECT_EQ(o.frame_index, 0);
    // The step that brings the count to 0 only restores the saved state. Movement starts with the
    // step after it, so a freeze of 2 holds the bone for two whole steps.
    BoneDebrisBehaviour(slot);
    EXPECT_EQ(o.freeze, 0);
    EXPECT_EQ(o.state, STATE_ACTIVATED);
    EXPECT_EQ(o.y, Px(100));
    BoneDebrisBehaviour(slot);
    EXPECT_EQ(o.y, Px(101)) << "moves again once thawed";
}

TEST_F(BehaviourStepsTest, BouncingBoneRingsLouderTheHarderItLands) {
    sound_enabled = 1;
    const int slot = Spawn(kShardType, Px(100), Px(150));
    GameObject& o = objects[slot];
    o.state = STATE_ACTIVATED;
    // The sound to play on landing is taken from aux6.
    o.aux6 = 200;
    o.speed_x = 0;
    o.speed_y = 3 * kPx;
    BoneDebrisBehaviour(slot);
    ASSERT_NE(sound_channels[0].channel_state, kChannelFree);
    EXPECT_EQ(sound_channels[0].sound, 200);
    // The volume grows with the landing speed: 3 x 65536 / 8192 + 32 = 56.
    EXPECT_EQ(sound_channels[0].volume, 3 * kPx / 8192 + 32);
}

TEST_F(BehaviourStepsTest, FlyingDebrisLandsOnceThenFallsThroughTheFloor) {
    const int slot = Spawn(24, Px(100), Px(150));
    GameObject& o = objects[slot];
    o.state = STATE_ACTIVATED;
    o.speed_x = 0;
    o.speed_y = 2 * kPx;
    FlyingDebrisBehaviour(slot);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.counter, 1);
    EXPECT_EQ(o.speed_y, 0);
    // Once the state is STATE_STILL the floor is no longer looked at, so gravity builds the speed
    // up again and the piece drops out of view.
    FlyingDebrisBehaviour(slot);
    EXPECT_EQ(o.speed_y, level_state.gravity) << "on the floor, yet falling";
}

TEST_F(BehaviourStepsTest, OneShotEffectPlaysItsAnimationOnceAtFourTicksAFrame) {
    const int slot = Spawn(23, Px(100), Px(100));
    objects[slot].anim = Anim({AddFrame(SolidFrame(4, 4)), AddFrame(SolidFrame(4, 4))});
    objects[slot].state = 77; // whatever its state
    int ticks = 0;
    while (objects[slot].proc != Behaviour::None && ticks < 100) {
        OneShotEffectBehaviour(slot);
        ++ticks;
    }
    // Two frames of 4 ticks, counted by the object itself, as the game clock does not move in this
    // loop.
    EXPECT_EQ(ticks, 8);
}

// A column 3 position at row 163 lies just inside the floor, whose top is at 160, so that bubble
// is blocked while the one at row 100 is not. A counter of 71 is the first above the 70 ticks.
TEST_F(BehaviourStepsTest, BubblePopsAtTheSurfaceAtOnceAndUnderACeilingOnlyAfterSeventyTicks) {
    level_state.water_level = Px(10);
    struct Case {
        int32_t y, counter;
        bool freed;
    } cases[] = {
        {Px(10), 0, true},         // rises above the surface
        {Px(163), 0, false},       // the floor tile above it, but young
        {Px(163), 71, true},       // old enough to burst there
        {Px(100), 71, false},      // open water
    };
    for (const Case& c : cases) {
        const int slot = Spawn(29, Px(100), c.y);
        objects[slot].counter = c.counter;
        objects[slot].speed_y = 0;
        BubbleBehaviour(slot);
        EXPECT_EQ(objects[slot].proc == Behaviour::None, c.freed) << c.y << " " << c.counter;
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, BubbleOutOfEveryPlayersViewIsFreed) {
    // With the surface at the top of the level the bubble cannot pop there, so only its distance
    // of 641 pixels from the local player can free it.
    level_state.water_level = 0;
    const int slot = Spawn(29, Px(256 + 641), Px(100));
    BubbleBehaviour(slot);
    EXPECT_EQ(objects[slot].proc, Behaviour::None);
}

// A parameter unit is an eighth of a pixel a tick (8192), and 0 stands for half a pixel to the
// left. The last row would reach 7 + 12.5 pixels and is held at 8.
TEST_F(BehaviourStepsTest, WindPushesABubbleByItsParameterAndLeftWithoutOne) {
    level_state.water_level = 0;
    struct Case {
        int32_t param, speed_before, after;
    } cases[] = {{0, 0, -0x8000}, {3, 0, 3 * 8192}, {-2, 0, -2 * 8192}, {100, 7 * kPx, 8 * kPx}};
    for (const Case& c : cases) {
        // The parameter is a signed byte from bit 12 up: -2 is stored as 0xFE and must be read
        // back with its sign. Tile (3, 3) covers pixels 96 to 127 both ways, so it holds the
        // bubble at (100, 110).
        SetEventWord(3, 3, 15u | (static_cast<uint32_t>(c.param & 0xFF) << 12));
        const int slot = Spawn(29, Px(100), Px(110));
        objects[slot].speed_x = c.speed_before;
        objects[slot].speed_y = 0;
        BubbleBehaviour(slot);
        EXPECT_EQ(objects[slot].speed_x, c.after) << c.param;
        RemoveObject(slot);
    }
}

TEST_F(BehaviourStepsTest, SmokeRingPhaseIsMaskedIntoTheSineTable) {
    const int slot = Spawn(21, Px(100), Px(100));
    GameObject& o = objects[slot];
    o.state = STATE_STILL;
    // Each of these phases, one further on, wraps to entry 0 of the 1024: -1025 becomes -1024,
    // whose low ten bits are 0. The sum is made unsigned, so INT32_MAX does not overflow.
    for (int32_t phase : {-1, -1025, INT32_MAX, 1023}) {
        o.aux1 = phase;
        SmokeRingBehaviour(slot);
        EXPECT_EQ(o.speed_x, sine_table[static_cast<uint32_t>(phase + 1u) & 1023]) << phase;
    }
}

TEST_F(BehaviourStepsTest, FallingPieceDropsTwentyPixelsAtStartAndFallsAtMostFourPixels) {
    const int slot = Spawn(24, Px(100), Px(100));
    GameObject& o = objects[slot];
    o.speed_x = -kPx;
    o.speed_y = 0x3F000;
    FallingPieceBehaviour(slot);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.direction, -1);
    // The piece moves by the speed it came with, 0x3F000, and only then takes on gravity: 0x3F000
    // + 0x4000 = 0x43000, cut to 0x40000.
    EXPECT_EQ(o.y, Px(120) + 0x3F000);
    EXPECT_EQ(o.speed_y, 4 * kPx);
}

} // namespace
