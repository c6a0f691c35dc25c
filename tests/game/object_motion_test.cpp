/*
 * Runs the object motion helpers against tables of exact 16.16 positions: mask overlap, springs,
 * riders, containers, pushing, gun spots and the muzzle flash. Each test places objects or players
 * on a small level, calls one helper and compares both its return value and the records it wrote.
 * The helpers work on global state (the object array, the players, the random index, the tick
 * counter, the sprite list), so a case must set up whatever it reads before the call. Tests that
 * loop over object cases allocate the array afresh each time, so that nothing spawned by one case
 * is met by the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "platform/display/render_target.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/game/game_level_fixture.h"

namespace {

using namespace game_test;

// 16 x 8 tiles: a floor on row 5 (its top at pixel row 160) with a pit in
// columns 8 and 9, and a wall tile at column 12 of row 4.
constexpr char kMotionLevel[] =
    "layer 3 16 8\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . 1 . . .\n"
    "row 1 1 1 1 1 1 1 1 . . 1 1 1 1 1 1\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n";

constexpr int kCrateType = 46;
// Used wherever a test needs an object that is neither a container nor a spring: the bouncer on a
// spring, the enemy a crate moves past, and the spawner of a shot.
constexpr int kBatType = 108;
constexpr int kSpringType = 60;

// Gives each test the level, the type tables, an empty object array and one crate frame. The crate
// cases depend on the frame's size and hot spot together with the level's tile rows, so changing
// either shifts the expected numbers.
class ObjectMotionTest : public GameLevelFixture {
protected:
    // The base fixture comes first, and the level is loaded before the bounds are taken from the
    // map. The type tables are filled before any test spawns from them.
    void SetUp() override {
        GameLevelFixture::SetUp();
        LoadTestLevel(kMotionLevel);
        SetBoundsFromMap();
        InitShotTypes();
        InitObjectTypes();
        AllocateObjectArray();
        // A 24 x 20 crate frame centred on its position: its floor points lie
        // 10 px below it, 10 px to each side.
        crate_frame_ = AddFrame(SolidFrame(24, 20, -12, -10));
    }

    // Spawns with creator 0 and then overwrites the frame, so a test decides which picture the
    // object has. With the default frame 0 it has no mask pixels to overlap with. A failed spawn
    // is only reported, not stopped: the test goes on with slot 0.
    int Spawn(int type, int32_t x, int32_t y, int32_t frame = 0) {
        const int slot = SpawnObject(x, y, type, 0);
        EXPECT_NE(slot, 0);
        objects[slot].frame = frame;
        return slot;
    }
    // The position is the centre of the crate. At y = 150 px its floor points are at 160, exactly
    // the top of the floor row, which is why most crate cases use that height.
    int Crate(int32_t x, int32_t y) { return Spawn(kCrateType, x, y, crate_frame_); }

    int32_t crate_frame_ = 0;
};

// --- Overlap --------------------------------------------------------------------------------

TEST_F(ObjectMotionTest, SpritesOverlapCountsCommonMaskPixelsUpToEight) {
    const int32_t solid8 = AddFrame(SolidFrame(8, 8));
    // A single solid pixel works as a probe: its overlap with another frame is 1 or 0, which tells
    // whether that frame has a mask pixel at exactly that place.
    const int32_t dot = AddFrame(SolidFrame(1, 1));
    // Only column 1 of an 8 x 8 frame.
    const int32_t column1 = AddFrame(TestFrame(8, 8, [](uint32_t x, uint32_t) { return x != 1; }));
    // The picture stays and only the mask is emptied, so the frame is a valid one that still can't
    // overlap anything.
    AnimFrameSource no_mask = SolidFrame(8, 8);
    no_mask.mask.clear();
    const int32_t maskless = AddFrame(no_mask);

    struct Sprite {
        int32_t x, y, frame;
        int8_t direction;
    };
    auto object = [](const Sprite& s) {
        GameObject o{};
        o.x = s.x;
        o.y = s.y;
        o.frame = s.frame;
        o.direction = s.direction;
        return o;
    };
    struct Case {
        const char* what;
        Sprite a, b;
        int result;
    };
    // In the first case the frames are 3 px and 2 px apart, so 5 x 6 = 30 pixels coincide and the
    // count stops at 8. In the second they are 1 px and 7 px apart, which leaves 7 x 1 = 7, just
    // under the limit.
    const Case cases[] = {
        {"a whole 8 x 8 on another", {Px(100), Px(50), solid8, 1}, {Px(103), Px(52), solid8, 1}, 8},
        {"seven pixels in common", {Px(100), Px(50), solid8, 1}, {Px(101), Px(57), solid8, 1}, 7},
        {"edges that touch share nothing", {Px(100), Px(50), solid8, 1}, {Px(108), Px(50), solid8, 1}, 0},
        {"boxes apart", {Px(100), Px(50), solid8, 1}, {Px(300), Px(50), solid8, 1}, 0},
        {"frame 0", {Px(100), Px(50), 0, 1}, {Px(100), Px(50), solid8, 1}, 0},
        {"a frame past the table", {Px(100), Px(50), 5000, 1}, {Px(100), Px(50), solid8, 1}, 0},
        {"a frame without a mask", {Px(100), Px(50), maskless, 1}, {Px(100), Px(50), solid8, 1}, 0},
        {"column 1 drawn at x + 1", {Px(100), Px(50), column1, 1}, {Px(101), Px(53), dot, 1}, 1},
        {"not at x - 1", {Px(100), Px(50), column1, 1}, {Px(99), Px(53), dot, 1}, 0},
        // Mirrored, image column k lands at x - k, as the sprite drawing puts it.
        {"mirrored: column 1 at x - 1", {Px(100), Px(50), column1, -1}, {Px(99), Px(53), dot, 1}, 1},
        {"mirrored: not at x + 1", {Px(100), Px(50), column1, -1}, {Px(101), Px(53), dot, 1}, 0},
        {"a fraction of a pixel rounds toward zero", {Px(100) + 0xFFFF, Px(50), column1, 1}, {Px(101), Px(53), dot, 1}, 1},
    };
    // Each pair is tested in both orders, since the result must not depend on which object is
    // passed first, even when only one of them is mirrored or lacks a mask.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObject a = object(c.a), b = object(c.b);
        EXPECT_EQ(SpritesOverlap(a, b), c.result);
        EXPECT_EQ(SpritesOverlap(b, a), c.result);
    }

    // A player record is read the same way.
    players[4].x = Px(103);
    // The same offset as in the first case, 3 px right and 2 px down, so the count again reaches
    // the limit of 8.
    players[4].y = Px(52);
    players[4].frame = solid8;
    EXPECT_EQ(SpritesOverlap(players[4], object({Px(100), Px(50), solid8, 1})), 8);
}

// --- Springs and riders ---------------------------------------------------------------------------

TEST_F(ObjectMotionTest, TriggerSpringAtSetsOffTheFirstReadySpring) {
    struct Case {
        const char* what;
        int32_t dx, dy; // the bouncer's position from the spring's
        int32_t cool_down, ready, speed_x;
        bool triggered;
    };
    // A spring answers within less than 8 px to either side, less than 16 px above and less than 4
    // px below, all limits excluded. With 0x10000 to the pixel, 0x7FFFF is the last value inside 8
    // px and 0x80000 the first outside. It must also stand still and have cooled down: aux3 has to
    // reach aux2, so 5 of 5 is ready and 3 of 4 is not.
    const Case cases[] = {
        {"right on it", 0, 0, 5, 5, 0, true},
        {"8 px to the side, less a fraction", 0x7FFFF, 0, 0, 0, 0, true},
        {"8 px to the side", 0x80000, 0, 0, 0, 0, false},
        {"8 px to the other side", -0x80000, 0, 0, 0, 0, false},
        {"16 px above, less a fraction", 0, -0xFFFFF, 0, 0, 0, true},
        {"16 px above", 0, -0x100000, 0, 0, 0, false},
        {"4 px below, less a fraction", 0, 0x3FFFF, 0, 0, 0, true},
        {"4 px below", 0, 0x40000, 0, 0, 0, false},
        {"still cooling down", 0, 0, 3, 4, 0, false},
        {"sliding", 0, 0, 0, 0, 0x100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocateObjectArray();
        // The bat shares the spring's spot but is no spring, so it must never be the answer. It
        // stays there in all cases: only the point passed to TriggerSpringAt moves, which shows
        // that the query uses its arguments and not the bouncer's own position.
        const int other = Spawn(kBatType, Px(200), Px(100));
        const int spring = Spawn(kSpringType, Px(200), Px(100));
        objects[spring].aux3 = c.cool_down;
        objects[spring].aux2 = c.ready;
        objects[spring].speed_x = c.speed_x;
        const int result = TriggerSpringAt(other, Px(200) + c.dx, Px(100) + c.dy);
        EXPECT_EQ(result, c.triggered ? spring : 0);
        // A spring that is set off changes state, keeps the bouncer's slot in special and starts
        // its cool-down again from 0. One that is refused must keep all three values as they were.
        EXPECT_EQ(objects[spring].state, c.triggered ? STATE_LAUNCH : STATE_START);
        EXPECT_EQ(objects[spring].special, c.triggered ? other : 0);
        EXPECT_EQ(objects[spring].aux3, c.triggered ? 0 : c.cool_down);
    }
}

TEST_F(ObjectMotionTest, ReleasingRiders) {
    const int slot = Crate(Px(100), Px(150));
    objects[slot].speed_x = 0x4000;
    // Kind and speeds get values other than 0 even for a player with no platform, so a record that
    // was cleared can be told from one that was left alone.
    auto rider = [&](int i, int32_t active, int32_t standing, int32_t platform) {
        Player& p = players[i];
        p = Player{};
        p.active = active;
        p.standing_on_object = standing;
        p.platform = platform;
        p.platform_kind = 1;
        p.platform_speed_x = 5;
        p.platform_speed_y = 6;
    };
    // Covers each relation a player can have to the object: standing on and riding it, only
    // standing, only riding, both but out of the game, and tied to a different slot.
    auto reset = [&] {
        rider(0, 1, slot, slot);
        rider(1, 1, slot, 0);
        rider(2, 1, 0, slot);
        rider(3, 0, slot, slot); // not in the game
        rider(4, 1, slot + 1, slot + 1);
    };
    reset();
    // Ends rides only. The match is on platform, so player 1, who merely stands on the object,
    // keeps platform_kind 1, and player 0 loses the ride but still stands there. The object's own
    // speed is not touched.
    ReleaseRiders(slot);
    EXPECT_EQ(players[0].platform, 0);
    EXPECT_EQ(players[0].standing_on_object, slot);
    EXPECT_EQ(players[0].platform_kind, 0);
    EXPECT_EQ(players[0].platform_speed_x, 0);
    EXPECT_EQ(players[0].platform_speed_y, 0);
    EXPECT_EQ(players[1].platform_kind, 1);
    EXPECT_EQ(players[2].platform, 0);
    EXPECT_EQ(players[3].platform, slot);
    EXPECT_EQ(players[4].platform, slot + 1);
    EXPECT_EQ(objects[slot].speed_x, 0x4000);

    reset();
    // Here either tie is enough: player 1 is cleared for standing on the object and player 2 for
    // riding it. The object's speed_x is zeroed as well. Inactive players and those on another
    // slot are still left alone.
    ReleaseRidersAndStop(slot);
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i].standing_on_object, 0);
        EXPECT_EQ(players[i].platform, 0);
        EXPECT_EQ(players[i].platform_kind, 0);
        EXPECT_EQ(players[i].platform_speed_x, 0);
    }
    EXPECT_EQ(players[3].platform, slot);
    EXPECT_EQ(players[4].standing_on_object, slot + 1);
    EXPECT_EQ(objects[slot].speed_x, 0);
}

TEST_F(ObjectMotionTest, CarryPlayersOnObject) {
    // A 32 x 20 block whose frame comes from its animation: its sides at x -/+ 16 px,
    // its top at y + (18 - 18) px, its bottom 20 px lower.
    const uint16_t anim = AddAnim(AddFrame(SolidFrame(32, 20, -16, 18)));
    const int slot = Crate(Px(500), Px(100));
    // The block's edges come from the first frame of this animation. The crate frame that Crate()
    // gave the object has another size and hot spot and would put the sides and the top elsewhere.
    objects[slot].anim = anim;
    objects[slot].frame_index = 0;
    objects[slot].speed_x = 0x3000;
    const int32_t left = Px(484), right = Px(516), top = Px(100);

    struct Case {
        const char* what;
        int32_t x, y, speed_x, speed_y, accel_x;
        int32_t standing, platform; // before
        int pushes;
        int32_t x_after, y_after, speed_x_after, accel_x_after;
        int32_t standing_after, platform_after, kind_after;
    };
    const int32_t s = slot;
    // A player caught at a side is set 0x106000 (16.375 px) away from it, loses speed and
    // acceleration, and counts as both standing on and riding the object, with kind 0. Starting
    // 0x103333 (16.2 px) away is close enough, 20 px is not. A player who lands is put at top +
    // 0x7FFF, just under half a pixel below the top, and rides with kind 1. At 0xF3000 (about 15.2
    // px) outside the left side a falling player still lands instead of being pushed.
    const Case cases[] = {
        {"walking right into its left side", left - 0x103333, Px(105), 0x8000, 0, 0x100, 0, 0, 1, left - 0x106000,
         Px(105), 0, 0, s, s, 0},
        {"walking left into its right side", right + 0x103333, Px(105), -0x8000, 0, -0x100, 0, 0, -1,
         right + 0x106000, Px(105), 0, 0, s, s, 0},
        {"standing still against its left side", left - 0x101000, Px(110), 0, 0, 0x200, 0, 0, 1, left - 0x106000,
         Px(110), 0, 0, s, s, 0},
        {"standing still against its right side", right + 0x101000, Px(110), 0, 0, -0x200, 0, 0, -1,
         right + 0x106000, Px(110), 0, 0, s, s, 0},
        {"too far from the side to be caught", left - Px(20), Px(105), 0x8000, 0, 0, 0, 0, 0, left - Px(20), Px(105),
         0x8000, 0, 0, 0, 0},
        {"landing on top", Px(500), Px(103), 0, 0, 0, 0, 0, 0, Px(500), top + 0x7FFF, 0, 0, 0, s, 1},
        {"landing on its edge", left - 0xF3000, Px(100), 0, 0x20000, 0, 0, 0, 0, left - 0xF3000, top + 0x7FFF, 0,
         0, 0, s, 1},
        {"jumping up through it", Px(500), Px(103), 0, -0x20000, 0, 0, s, 0, Px(500), Px(103), 0, 0, 0, 0, 0},
        {"walked off the top", Px(560), Px(100), 0, 0, 0, s, s, 0, Px(560), Px(100), 0, 0, 0, 0, 0},
        {"pushed against, now beyond the left side: left as it is", left - Px(20), Px(50), 0, 0, 0, s, 0, 0,
         left - Px(20), Px(50), 0, 0, s, 0, 0},
        // Far above or below it, only a ride on it is ended.
        {"a rider now far above it is let go", Px(500), Px(40), 0, 0, 0, 0, s, 0, Px(500), Px(40), 0, 0, 0, 0, 0},
        {"standing on it, now far below: kept", Px(500), Px(160), 0, 0, 0, s, 0, 0, Px(500), Px(160), 0, 0, s, 0,
         0},
        {"standing on and riding it, now far below: both let go", Px(500), Px(160), 0, 0, 0, s, s, 0, Px(500),
         Px(160), 0, 0, 0, 0, 0},
        // The edges of the bands, to the last fraction of a pixel (its bottom is at 120 px).
        {"landing at its very top", Px(500), top, 0, 0, 0, 0, 0, 0, Px(500), top + 0x7FFF, 0, 0, 0, s, 1},
        {"just above its top: nothing", Px(500), top - 1, 0, 0, 0, 0, 0, 0, Px(500), top - 1, 0, 0, 0, 0, 0},
        {"against its left side, a fraction above its bottom", left - 0x101000, Px(120) - 1, 0, 0, 0x200, 0, 0, 1,
         left - 0x106000, Px(120) - 1, 0, 0, s, s, 0},
        {"against its left side, level with its bottom: not pushed", left - 0x101000, Px(120), 0, 0, 0x200, 0, 0, 0,
         left - 0x101000, Px(120), 0, 0x200, 0, 0, 0},
        {"against its left side, a fraction below its top pixel", left - 0x101000, top + Px(1) + 1, 0, 0, 0x200, 0,
         0, 1, left - 0x106000, top + Px(1) + 1, 0, 0, s, s, 0},
    };
    // Each case in records of the first, a middle and the last four: the
    // players are looked at four at a time.
    for (const int n : {0, 13, 31}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(n);
            // All records are emptied so that the return value, a sum over the players, can only
            // come from record n.
            for (Player& other : players) other = Player{};
            Player& p = players[n];
            p.active = 1;
            p.x = c.x;
            p.y = c.y;
            p.speed_x = c.speed_x;
            p.speed_y = c.speed_y;
            p.accel_x = c.accel_x;
            p.standing_on_object = c.standing;
            p.platform = c.platform;
            // 7 is neither the 0 of a ended ride nor the 1 of a landing, so a kind that was not
            // rewritten would show.
            p.platform_kind = c.platform ? 7 : 0;
            // The result is the net push: +1 for a player at the left side pushing right, -1 for
            // one at the right side pushing left, 0 when nobody pushes.
            EXPECT_EQ(CarryPlayersOnObject(slot), c.pushes);
            EXPECT_EQ(p.x, c.x_after);
            EXPECT_EQ(p.y, c.y_after);
            EXPECT_EQ(p.speed_x, c.speed_x_after);
            EXPECT_EQ(p.accel_x, c.accel_x_after);
            EXPECT_EQ(p.standing_on_object, c.standing_after);
            EXPECT_EQ(p.platform, c.platform_after);
            EXPECT_EQ(p.platform_kind, c.kind_after);
            if (c.pushes) {
                EXPECT_EQ(p.push_ticks, 60);
            }
            // Only a landing gives kind 1. The rider then takes over the object's speed_x, so it
            // moves along with the object, and gets its stomp_phase set.
            if (c.kind_after == 1) {
                EXPECT_EQ(p.platform_speed_x, 0x3000);
                EXPECT_EQ(p.stomp_phase, 50);
            }
        }
    }

    // Two players pushing from both sides cancel out; players out of the game are left alone.
    players[0] = Player{};
    players[0].active = 1;
    players[0].x = left - 0x103333;
    players[0].y = Px(105);
    players[0].speed_x = 0x8000;
    players[1] = players[0];
    players[1].x = right + 0x103333;
    players[1].speed_x = -0x8000;
    players[2] = players[0];
    players[2].active = 0;
    // Set after the copies were made, so only player 0 has it. A push raises push_ticks to 60 but
    // must not shorten a longer count, so 90 has to survive.
    players[0].push_ticks = 90;
    players[0].stomp_phase = 70;
    // The last record is looked at too: a rider there, far above, is let go.
    players[31] = Player{};
    players[31].active = 1;
    players[31].x = Px(500);
    players[31].y = Px(40);
    players[31].platform = slot;
    players[31].platform_kind = 1;
    // Player 0 adds 1 and player 1 takes 1 away. Player 2 has the same position and speed as
    // player 0 but is inactive, and would make the sum 1 if it were counted.
    EXPECT_EQ(CarryPlayersOnObject(slot), 0);
    EXPECT_EQ(players[0].push_ticks, 90);
    EXPECT_EQ(players[2].x, left - 0x103333);
    EXPECT_EQ(players[31].platform, 0);
    EXPECT_EQ(players[31].platform_kind, 0);
}

// --- Containers -----------------------------------------------------------------------------------

TEST_F(ObjectMotionTest, ResolveContainerMove) {
    struct Case {
        const char* what;
        int32_t x, y;     // the crate
        int32_t nx, ny;   // proposed
        bool frozen;
        int other_type;   // 0: none; else an object of that type 15 px right of the proposal
        int32_t nx_after, ny_after;
        uint8_t state;
    };
    // The wall tile starts at 12 * 32 = 384 px: a crate at 375 reaches 385 with its 10 px point,
    // one at 372 only 382. The pit spans 256 to 319: at 289 both floor points (279 and 299) are
    // over it and the crate falls, while at 263 the left one (253) still has floor, which is
    // enough to rest. After a refused move the state is judged where the crate stays: at y = 140
    // its floor points are at 150, above the floor, so it falls.
    const Case cases[] = {
        {"a free move on the floor", Px(100), Px(150), Px(101), Px(150), false, 0, Px(101), Px(150), STATE_REST},
        {"frozen on the floor", Px(100), Px(150), Px(101), Px(150), true, 0, Px(101), Px(150), STATE_FREEZE},
        {"into the wall", Px(372), Px(150), Px(375), Px(150), false, 0, Px(372), Px(150), STATE_REST},
        {"away from the wall", Px(375), Px(150), Px(372), Px(150), false, 0, Px(372), Px(150), STATE_REST},
        {"over the pit", Px(288), Px(150), Px(289), Px(150), false, 0, Px(289), Px(150), STATE_FALL},
        {"half over the pit", Px(262), Px(150), Px(263), Px(150), false, 0, Px(263), Px(150), STATE_REST},
        {"into another crate: both x and y stay", Px(100), Px(140), Px(101), Px(150), false, kCrateType, Px(100),
         Px(140), STATE_FALL},
        {"staying where it is beside another crate", Px(100), Px(150), Px(100), Px(150), false, kCrateType,
         Px(100), Px(150), STATE_REST},
        {"past an enemy", Px(100), Px(150), Px(101), Px(150), false, kBatType, Px(101), Px(150), STATE_REST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocateObjectArray();
        const int slot = Crate(c.x, c.y);
        objects[slot].freeze = c.frozen ? 9 : 0;
        // Frames 24 px wide and 15 px apart share 9 columns, so the proposed place certainly
        // overlaps the other object. Whether that blocks the move then depends on its type alone:
        // a crate does, a bat does not.
        if (c.other_type) Spawn(c.other_type, c.nx + Px(15), c.ny, crate_frame_);
        int32_t nx = c.nx, ny = c.ny;
        ResolveContainerMove(slot, &nx, &ny);
        EXPECT_EQ(nx, c.nx_after);
        EXPECT_EQ(ny, c.ny_after);
        EXPECT_EQ(objects[slot].state, c.state);
        // The caller gets the corrected place through nx and ny and has to store it itself. The
        // state, in contrast, is written straight into the object.
        EXPECT_EQ(objects[slot].x, c.x); // only the proposal changes
    }
}

// Outside the object pass the queries scan the whole array, and a slot at the
// capacity is no object even where the high water lies past it: a container
// or a spring there is never met.
TEST_F(ObjectMotionTest, WholeArrayScansStopAtTheCapacity) {
    struct Case {
        const char* what;
        int type;
        bool beyond; // the other object in the slot at the capacity
        bool found;
    };
    const Case cases[] = {
        {"a crate in the last slot", kCrateType, false, true},
        {"a crate at the capacity", kCrateType, true, false},
        {"a spring in the last slot", kSpringType, false, true},
        {"a spring at the capacity", kSpringType, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocateObjectArray();
        const int32_t capacity = object_capacity;
        const int crate = Crate(Px(100), Px(150));
        const int other = Spawn(c.type, Px(110), Px(150), crate_frame_);
        // Moves the end of the array to just after the other object, or right onto its slot. The
        // high water is past that slot in both cases, so only the capacity can keep a scan from
        // reaching it.
        object_capacity = c.beyond ? other : other + 1;
        object_high_water = other + 1;
        int32_t nx = Px(101), ny = Px(150);
        if (c.type == kCrateType) {
            ResolveContainerMove(crate, &nx, &ny);
            // The other crate is 9 px from the proposed place, well within the frame's width.
            // Meeting it sends nx back to 100, and not meeting it leaves the proposed 101.
            EXPECT_EQ(nx, c.found ? Px(100) : Px(101));
        } else {
            EXPECT_EQ(TriggerSpringAt(crate, Px(110), Px(150)), c.found ? other : 0);
        }
        // The capacity is global, so it is put back before the next case allocates and spawns. The
        // checks above don't end the test when they fail, so this line is reached in any case.
        object_capacity = capacity;
    }
}

TEST_F(ObjectMotionTest, PushObjectSideways) {
    // A seed whose first draw shows the dust puff, and one whose first draw does not.
    uint32_t puff_seed = 0, quiet_seed = 0;
    // A puff needs a draw whose low four bits are 0. The seeds are searched for instead of written
    // down, and the last one of each kind is kept.
    for (uint32_t seed = 0; seed < 256; ++seed) {
        SeedRandom(seed);
        ((RandomDraw() & 15) == 0 ? puff_seed : quiet_seed) = seed;
    }
    // Fixes where the set's animations start, so the puff's animation number is known without
    // loading a library: 3 + 72 = 75.
    anim_set_first[anim_set::AMMO] = 3;
    struct Case {
        const char* what;
        int32_t x, y;
        int direction;
        uint32_t seed;
        bool crate_ahead;
        int32_t step;
        uint8_t state;
        int draws;
        int32_t puff_x; // 0: no puff
    };
    // One push moves the crate 0x6000, or 0.375 px. From 277 px both floor points (267 and 287)
    // are over the pit, so the crate falls and no random number is drawn. In the other cases
    // exactly one is drawn, even if the crate is blocked or the direction is 0, and an extra or
    // missing draw would shift the random sequence for everything after it.
    const Case cases[] = {
        {"right on the floor", Px(100), Px(150), 1, quiet_seed, false, 0x6000, STATE_REST, 1, 0},
        {"left on the floor", Px(100), Px(150), -1, quiet_seed, false, -0x6000, STATE_REST, 1, 0},
        {"into the wall", Px(374), Px(150), 1, quiet_seed, false, 0, STATE_REST, 1, 0},
        {"into another crate", Px(100), Px(150), 1, quiet_seed, true, 0, STATE_REST, 1, 0},
        {"direction 0 still draws", Px(100), Px(150), 0, quiet_seed, false, 0, STATE_REST, 1, 0},
        {"off the edge into the pit", Px(277), Px(150), 1, quiet_seed, false, 0x6000, STATE_FALL, 0, 0},
        {"a puff at the left corner when pushed right", Px(100), Px(150), 1, puff_seed, false, 0x6000, STATE_REST, 1,
         Px(90) + 0x6000},
        {"a puff at the right corner when pushed left", Px(100), Px(150), -1, puff_seed, false, -0x6000,
         STATE_REST, 1, Px(110) - 0x6000},
        {"no puff without a direction", Px(100), Px(150), 0, puff_seed, false, 0, STATE_REST, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocateObjectArray();
        const int slot = Crate(c.x, c.y);
        // At 19 px apart the two 24 px frames share 5 columns, so the step to the right is
        // refused.
        if (c.crate_ahead) Spawn(kCrateType, c.x + Px(19), c.y, crate_frame_);
        SeedRandom(c.seed);
        const uint32_t index = random_index;
        // Returns the step really taken, 0 when blocked, and unlike ResolveContainerMove also
        // stores the new x in the object.
        EXPECT_EQ(PushObjectSideways(slot, c.direction), c.step);
        EXPECT_EQ(objects[slot].x, c.x + c.step);
        EXPECT_EQ(objects[slot].state, c.state);
        // The index advances by 4 with each draw. The mask keeps the difference right when the
        // index wraps past 255.
        EXPECT_EQ((random_index - index) & 0xFF, 4u * c.draws);
        int puffs = 0;
        // Slot 0 means "no object", so the search starts at 1. The puff is recognised by its
        // behaviour, and its x is measured from the crate's place after the step: 100 + 0.375 - 10
        // px when pushed right.
        for (int s = 1; s < object_high_water; ++s) {
            if (objects[s].proc != Behaviour::OneShotEffectBehaviour) continue;
            ++puffs;
            EXPECT_EQ(objects[s].x, c.puff_x);
            EXPECT_EQ(objects[s].y, c.y + Px(10));
            EXPECT_EQ(objects[s].anim, 3 + 72);
            EXPECT_EQ(objects[s].creator, 0);
        }
        EXPECT_EQ(puffs, c.puff_x ? 1 : 0);
    }
}

// --- Spawners -------------------------------------------------------------------------------------

TEST_F(ObjectMotionTest, SpawnAtGunSpotFacesTheWayTheSpawnerFaces) {
    AnimFrameSource gun = SolidFrame(16, 16, -8, -16);
    gun.ref_b_x = -20;
    gun.ref_b_y = -10;
    const int32_t frame = AddFrame(gun);
    for (int8_t direction : {1, -1}) {
        SCOPED_TRACE(int(direction));
        AllocateObjectArray();
        const int spawner = Spawn(kBatType, Px(200), Px(100), frame);
        objects[spawner].direction = direction;
        const int shot = SpawnAtGunSpot(spawner, 1);
        // Has to succeed before going on, because slot 0 would make the checks below read a record
        // that is no object. Only the x offset, speed_x and accel_x turn with the direction; the
        // height of 94 px is the same both ways.
        ASSERT_NE(shot, 0);
        const GameObject& o = objects[shot];
        // hot x - point B x = 12 px ahead; hot y - point B y = 6 px up.
        EXPECT_EQ(o.x, Px(200) + direction * Px(12));
        EXPECT_EQ(o.y, Px(94));
        EXPECT_EQ(o.creator, spawner);
        EXPECT_EQ(o.direction, direction);
        EXPECT_EQ(o.speed_x, direction * 0x60000);
        EXPECT_EQ(o.accel_x, direction * 0x2000);
        EXPECT_EQ(o.proc, Behaviour::ShotBehaviour);
    }
    // A full array gives 0.
    for (int s = 1; s < object_capacity; ++s) objects[s].proc = Behaviour::f_nullsub_2;
    EXPECT_EQ(SpawnAtGunSpot(1, 1), 0);
    EXPECT_EQ(SpawnEffect(0, 0, 5), 0);
}

TEST_F(ObjectMotionTest, MuzzleFlashAtThePlayersGunSpot) {
    // The flash is AMMO +15's first frame; the player's frame puts the gun 10 px ahead and 5 px up.
    AnimLibrarySource source;
    // Sixteen animations, so that number 15 exists. The set must be installed and loaded before
    // anim_set_first gives its start, from which the flash's frame is looked up.
    for (int a = 0; a < 16; ++a) {
        AnimSource anim;
        anim.frames.push_back(SolidFrame(6, 4, 0, 0));
        source.sets[anim_set::AMMO].animations.push_back(anim);
    }
    InstallLibrary(source);
    LoadAnimationSet(anim_set::AMMO, 0);
    const int32_t flash = FirstFrameOfAnim(anim_set_first[anim_set::AMMO] + 15);
    AnimFrameSource body = SolidFrame(20, 30, -10, -30);
    body.ref_b_x = -20;
    body.ref_b_y = -25;
    const int32_t frame = AddFrame(body);

    // The target is shared by the whole program, so its old value is kept here and put back at the
    // end of the test.
    const RenderTarget saved_target = render_target;
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    struct Case {
        const char* what;
        int8_t direction;
        int32_t carrier, ticks;
        int32_t x, y; // of the flash, 16.16
    };
    // On the airboard the flash moves by the sine of 12 steps per tick, times 8, less 8 px. At
    // tick 0 the sine is 0, which leaves 195 - 8 = 187 px. At tick 21 the table index is 252,
    // which the mask to 1023 leaves unchanged.
    const int32_t bob = sine_table[(21 * 12) & 1023] * 8 - Px(8);
    const Case cases[] = {
        {"facing right", 1, 0, 0, Px(310), Px(195)},
        {"facing left", -1, 0, 0, Px(290), Px(195)},
        {"on the airboard at tick 0", 1, -1, 0, Px(310), Px(187)},
        {"on the airboard at tick 21", 1, -1, 21, Px(310), Px(195) + bob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSpriteList();
        Player& p = players[0];
        p.active = p.local = 1;
        p.x = Px(300);
        p.y = Px(200);
        p.frame = frame;
        p.direction = c.direction;
        p.carrier = c.carrier;
        game_ticks = c.ticks;
        DrawMuzzleFlash(0);
        // Stops the test here if the flash was not drawn, since the entry read next would be
        // stale. The list is cleared for each case, so one sprite means this call's flash and no
        // other.
        ASSERT_EQ(sprite_count, 1);
        const SpriteListEntry& e = sprite_list[0];
        EXPECT_EQ(e.frame, flash);
        // The layer number is in the low three bits; the other bits are masked off and not
        // checked.
        EXPECT_EQ(e.layer & 7, kMainLayer);
        EXPECT_EQ(static_cast<int8_t>(e.direction), c.direction);
        // The list holds whole pixels, so the 16.16 position is divided by 65536. This matters for
        // the bobbing case, where y has a fraction.
        EXPECT_EQ(e.x, c.x / 65536);
        EXPECT_EQ(e.y, c.y / 65536);
    }
    game_ticks = 0;
    render_target = saved_target;
    ClearSpriteList();
}

} // namespace
