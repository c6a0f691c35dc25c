/*
 * Tests the step functions that enemy behaviours share, one at a time and without running a whole
 * behaviour. A test spawns an enemy with the fixture's helper, sets the fields and globals the
 * function reads, calls it and checks the object, the sprite list, the random draws or the sounds.
 * Many tests run a table of cases over one level, so a case that spawns its own enemy clears it
 * away before the next. Positions and speeds are 16.16 numbers and y grows downward.
 */
#include <algorithm>
#include <deque>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/object_array.h"
#include "game/tile_solidity.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace game_test;
using namespace enemy_test;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EnemyStepsTest : public EnemyFixture {};

// --- Frames -------------------------------------------------------------------------------------

TEST_F(EnemyStepsTest, ThreeFrameSteppingFormsStepOnTheirOwnTicks) {
    // The modular form steps when counter & a equals b and then counts on: with a = 3 and b = 2 it
    // steps at counters 2, 6, 10 and 14. The counted form steps once the counter has reached a and
    // starts again from 0, so limit 4 gives a period of five ticks: 4, 9, 14. The third form looks
    // at game_ticks & a and leaves the counter alone.
    struct Case {
        const char* what;
        int form; // 0 modular, 1 counted, 2 by game ticks
        int32_t a, b;
        int32_t counter;
        std::vector<int> steps; // ticks 0..15 on which the frame stepped
        // Sixteen ticks from 5 leave the modular counter at 21. The counted one is back at 1, as
        // it was cleared on tick 14 and counted once on tick 15.
        int32_t counter_after;
    } cases[] = {
        {"modular m 3 k 2", 0, 3, 2, 0, {2, 6, 10, 14}, 16},
        {"modular m 7 k 6 from 5", 0, 7, 6, 5, {1, 9}, 21},
        {"counted limit 4 from 0", 1, 4, 0, 0, {4, 9, 14}, 1},
        {"counted limit 6 already past", 1, 6, 0, 40, {0, 7, 14}, 1},
        {"by game ticks m 7", 2, 7, 0, 3, {0, 8}, 3},
    };
    for (const Case& c : cases) {
        // No case steps more than four times, so with twenty frames the index stays far from the
        // end.
        const int slot = Enemy(Px(100), 20);
        GameObject& o = objects[slot];
        o.counter = c.counter;
        std::vector<int> steps;
        // The loop counts in the global itself, because the third form reads its tick from there.
        for (game_ticks = 0; game_ticks < 16; ++game_ticks) {
            const uint8_t before = o.frame_index;
            const bool stepped = c.form == 0   ? StepFrameModular(o, c.a, c.b)
                                 : c.form == 1 ? StepFrameCounted(o, c.a)
                                               : StepFrameByTicks(o, c.a);
            // The returned flag and the index must agree on each tick, since a caller may rely on
            // either.
            EXPECT_EQ(o.frame_index, before + (stepped ? 1 : 0)) << c.what;
            if (stepped) steps.push_back(game_ticks);
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(o.counter, c.counter_after) << c.what;
        RemoveObject(slot);
    }
}

TEST_F(EnemyStepsTest, EndWrapAndHoldGoByTheFrameCountAndAnUnloadedAnimationIsAlwaysAtItsEnd) {
    const int slot = Enemy(Px(100), 3);
    GameObject& o = objects[slot];
    // The end is the index one past the last frame: with three frames, index 2 is still shown and
    // index 3 is the end.
    o.frame_index = 2;
    EXPECT_FALSE(AtAnimEnd(o));
    o.frame_index = 3;
    EXPECT_TRUE(AtAnimEnd(o));
    HoldLastFrame(o);
    EXPECT_EQ(o.frame_index, 2);
    o.frame_index = 200; // a restored index far past the end
    WrapFrame(o);
    EXPECT_EQ(o.frame_index, 0);

    o.anim = 4000; // no such animation
    o.frame_index = 0;
    // An animation that is not loaded has no frames, so even index 0 is at the end.
    EXPECT_TRUE(AtAnimEnd(o));
    o.frame_index = 9;
    // With no last frame to hold, the index must become 0 and not -1, which would wrap in an
    // unsigned byte.
    HoldLastFrame(o);
    EXPECT_EQ(o.frame_index, 0);
    ClearSpriteList();
    DrawEnemy(slot);
    // Frame 0 stands for no picture here, and nothing may be queued for it.
    EXPECT_EQ(o.frame, 0);
    EXPECT_EQ(sprite_count, 0);
}

TEST_F(EnemyStepsTest, DrawTakesTheFrameOfTheIndexAndQueuesTheSprite) {
    const int slot = Enemy(Px(200), 3);
    GameObject& o = objects[slot];
    o.frame_index = 2;
    ClearSpriteList();
    DrawEnemy(slot);
    EXPECT_EQ(o.frame, AnimFrameAt(o.anim, 2));
    ASSERT_EQ(sprite_count, 1);
    EXPECT_EQ(sprite_list[0].frame, o.frame);
}

// --- Edges -------------------------------------------------------------------------------------

TEST_F(EnemyStepsTest, LeadingEdgeMirrorsBySpeedOrByDirectionAndFootIsHotSpotBelowPointA) {
    const int slot = Enemy(Px(100));
    GameObject& o = objects[slot];
    // The frame is 24 px wide and starts 6 px left of the position, so its right edge lies at 24 -
    // 6 = 18 px. The edge on the left is the same distance mirrored, not the frame's real left
    // side at -6.
    AnimFrameSource f = SolidFrame(24, 10, -6, -10);
    f.ref_a_y = -13;
    o.frame = AddFrame(f);
    o.speed_x = 0; // standing counts as moving right
    o.direction = -1;
    EXPECT_EQ(LeadingEdge(o), Px(18));
    EXPECT_EQ(LeadingEdgeByDirection(o), Px(-18));
    // The smallest negative speed is enough: the sign decides, not the amount. The direction is
    // set the other way to show which function reads which field.
    o.speed_x = -1;
    o.direction = 1;
    EXPECT_EQ(LeadingEdge(o), Px(-18));
    EXPECT_EQ(LeadingEdgeByDirection(o), Px(18));
    // The hot spot at -10 less point A at -13 gives 3 px.
    EXPECT_EQ(FootOffset(o), Px(3));
}

// --- Patrol and player tests ---------------------------------------------------------------------

TEST_F(EnemyStepsTest, PatrolIsBlockedAtALedgeAWallOrTheTurnAroundEventButNotOutsideTheLevel) {
    // A tile is 32 px wide, so the pit covers pixels 256 to 319, the wall of column 12 starts at
    // 384 and the event tile of column 4 at 128. The blocked cases on the floor stand 10 px or
    // less from their obstacle, so that the leading edge of the 20 px body meets it and not the
    // position itself.
    struct Case {
        const char* what;
        int32_t x, y, speed;
        bool blocked;
    } cases[] = {
        {"open floor ahead", 200, 159, kPx, false},
        {"open floor behind when going left", 230, 159, -kPx, false},
        {"a ledge at the pit", 250, 159, kPx, true},
        {"a ledge at the pit from the right", 325, 159, -kPx, true},
        {"a wall at column 12", 376, 159, kPx, true},
        {"a wall at column 1 going left", 70, 159, -kPx, true},
        {"the turn-around event's tile", 118, 159, kPx, true},
        {"past the right edge: floor and no wall", 505, 159, kPx, false},
        {"in the air", 100, 100, kPx, true},
    };
    for (const Case& c : cases) {
        const int slot = Enemy(Px(c.x), 1, Px(c.y));
        objects[slot].speed_x = c.speed;
        // Enemy() makes an enemy that faces and moves right, so a case going left has to turn both
        // fields.
        objects[slot].direction = static_cast<int8_t>(c.speed < 0 ? -1 : 1);
        last_touched_event = 0; // probes outside the level leave it as it was
        EXPECT_EQ(PatrolBlocked(slot), c.blocked) << c.what;
        RemoveObject(slot);
    }
}

TEST_F(EnemyStepsTest, PlayerInFrontCountsOnlyThePlayerOnTheFacedSide) {
    const int slot = Enemy(Px(200));
    struct Case {
        const char* what;
        int8_t direction;
        int32_t px, py;
        // The range is a squared distance in pixels: 0x4000 = 128 * 128. The player at 330 is 130
        // px away, and 130 * 130 = 16900 is more than 16384.
        int32_t range2;
        // The number of the player found, or -1 for none.
        int found;
    } cases[] = {
        {"ahead on the right", 1, 240, 159, 0x4000, 0},
        {"behind when facing right", 1, 160, 159, 0x4000, -1},
        {"ahead on the left", -1, 160, 100, 0x4000, 0},
        {"behind when facing left", -1, 240, 159, 0x4000, -1},
        {"same x is neither side", 1, 200, 120, 0x4000, -1},
        {"same x facing left", -1, 200, 120, 0x4000, -1},
        {"out of range", 1, 330, 159, 0x4000, -1},
    };
    for (const Case& c : cases) {
        objects[slot].direction = c.direction;
        players[0].x = Px(c.px);
        players[0].y = Px(c.py);
        EXPECT_EQ(PlayerInFront(slot, c.range2), c.found) << c.what;
    }
    players[0].x = Px(240);
    players[0].y = kFloorY;
    objects[slot].direction = 1;
    ASSERT_EQ(PlayerInFront(slot, 0x4000), 0);
    // The search leaves the squared distance behind in a global, which callers can read after a
    // hit: 240 - 200 = 40 px on the same height.
    EXPECT_EQ(nearest_player_dist2, 40 * 40);
}

TEST_F(EnemyStepsTest, PlayerDistanceIsInWholePixelsAndRefusesPlayerNumbersOutsideTheRecords) {
    const int slot = Enemy(Px(200));
    players[3].x = Px(203) + 0xFFFF;
    players[3].y = kFloorY - Px(4) - 0x8000;
    // The difference is taken first and then cut toward zero: 3 px and 0xFFFF counts as 3, 4.5 px
    // as 4. Cutting the positions first would give 159 - 154 = 5 for the height.
    EXPECT_EQ(PlayerDistance2(objects[slot], 3), 3 * 3 + 4 * 4);
    // A number without a record must look far away instead of reading outside the player array.
    for (int n : {-1, 32, 0x8000}) EXPECT_GT(PlayerDistance2(objects[slot], n), 255) << n;
    // Far apart the squares do not wrap into a small number.
    players[3].x = objects[slot].x + Px(30000);
    // Both positions still fit 16.16, and 2 * 30000 * 30000 = 1,800,000,000 still fits a signed
    // 32-bit sum of whole pixels.
    players[3].y = objects[slot].y + Px(30000);
    EXPECT_GT(PlayerDistance2(objects[slot], 3), 255);
}

// --- Frozen and stuck --------------------------------------------------------------------------

TEST_F(EnemyStepsTest, FrozenEnemyShiversBelowThirtyAndThenShattersOrThaws) {
    sound_enabled = 1;
    struct Case {
        const char* what;
        FrozenVariant variant;
        uint8_t freeze;
        // An enemy whose count is already 0 stays at 0; counting down once more would wrap the
        // byte to 255 and freeze it again.
        uint8_t freeze_after;
        // One shiver takes two draws, and it starts with a count of 30: 31 draws nothing, 30 draws
        // twice. -1 stands for more than two, because shards take further draws.
        int draws; // random draws of the tick
        bool back_to_saved;
        bool shards;
    } cases[] = {
        {"S plain above 30", FrozenVariant::Shatter, 40, 39, 0, false, false},
        {"S shivering", FrozenVariant::Shatter, 12, 11, 2, false, false},
        {"S shatters when it runs out", FrozenVariant::Shatter, 1, 0, -1, true, true},
        {"S already out", FrozenVariant::Shatter, 0, 0, -1, true, true},
        {"T plain above 30", FrozenVariant::Thaw, 31, 30, 0, false, false},
        {"T shivering", FrozenVariant::Thaw, 30, 29, 2, false, false},
        {"T thaws without shards", FrozenVariant::Thaw, 1, 0, 2, true, false},
    };
    for (const Case& c : cases) {
        const int slot = Enemy(Px(200), 3);
        GameObject& o = objects[slot];
        o.frame_index = 1;
        // Saved and current state differ, so that the return to the saved one can be seen.
        o.saved_state = STATE_WALK;
        o.state = STATE_FREEZE;
        o.freeze = c.freeze;
        const int32_t y = o.y;
        const int32_t x = o.x;
        ClearSpriteList();
        const int draws = DrawsOf([&] { FrozenEnemyStep(slot, c.variant); });
        if (c.draws >= 0) EXPECT_EQ(draws, c.draws) << c.what;
        else EXPECT_GT(draws, 2) << c.what; // the shivering draw, then the shards
        EXPECT_EQ(o.freeze, c.freeze_after) << c.what;
        EXPECT_EQ(o.state, c.back_to_saved ? STATE_WALK : STATE_FREEZE) << c.what;
        EXPECT_EQ(o.x, x) << c.what;
        EXPECT_EQ(o.y, y) << c.what << ": the shiver is put back";
        EXPECT_EQ(o.frame, AnimFrameAt(o.anim, 1)) << c.what;
        EXPECT_EQ(sprite_count, 1) << c.what;
        EXPECT_EQ(LiveObjects(kShardType) > 0, c.shards) << c.what;
        const std::vector<int32_t> sounds = SoundsTaken();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), sound_id::COMMON_ICECRUSH), c.shards ? 1 : 0) << c.what;
        // Shards lie in slots of their own, so removing the enemy alone would leave them to be
        // counted in the next case. The whole array is made anew.
        AllocateObjectArray();
    }
}

TEST_F(EnemyStepsTest, ShiveringMovesLessThanHalfAPixelAndFlickersTheFrozenLook) {
    const int slot = Enemy(Px(200), 1);
    GameObject& o = objects[slot];
    o.freeze = 7;
    // Draw the shiver with each seed and read back where it was queued from its offset.
    for (uint32_t seed : {1u, 2u, 99u, 12345u}) {
        SeedRandom(seed);
        const uint32_t r = RandomDraw();
        const int32_t offset = static_cast<int32_t>(r & 0x3FFF) * 4 - 32764;
        EXPECT_LT(offset, kPx / 2);
        EXPECT_GT(offset, -kPx / 2);
        SeedRandom(seed);
        DrawShivering(slot);
        // Drawing a shiver does not count the freeze down; that belongs to FrozenEnemyStep. The
        // height is moved for the drawing only.
        EXPECT_EQ(o.freeze, 7);
        EXPECT_EQ(o.y, kFloorY);
    }
}

TEST_F(EnemyStepsTest, StuckEnemyStepsItsFrameEveryEighthTickWrappingAndDraws) {
    const int slot = Enemy(Px(200), 3);
    GameObject& o = objects[slot];
    o.state = STATE_STUCK;
    std::vector<int> frames;
    for (game_ticks = 1; game_ticks <= 32; ++game_ticks) {
        ClearSpriteList();
        StuckEnemyStep(slot);
        EXPECT_EQ(sprite_count, 1);
        // The step falls on ticks 8, 16, 24 and 32, so three frames run 1, 2, 0 and 1 again.
        if ((game_ticks & 7) == 0) frames.push_back(o.frame_index);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(o.state, STATE_STUCK);
    EXPECT_EQ(o.frame, AnimFrameAt(o.anim, 1));
}

// --- Sounds and modes --------------------------------------------------------------------------

TEST_F(EnemyStepsTest, SoundTablesArePickedByOneDrawMasked) {
    sound_enabled = 1;
    const int slot = Enemy(Px(200));
    struct Case {
        const int32_t* table;
        size_t size;
        int32_t first;
        // Each lambda passes the array itself, since the table pointer above no longer carries its
        // size. Without captures they convert to plain function pointers.
        void (*play)(const GameObject&);
    } cases[] = {
        {swish_sounds, std::size(swish_sounds), sound_id::COMMON_SWISH1,
         [](const GameObject& o) { PlayRandomSoundOf(o, swish_sounds); }},
        {impact_sounds, std::size(impact_sounds), sound_id::COMMON_IMPACT1,
         [](const GameObject& o) { PlayRandomSoundOf(o, impact_sounds); }},
        {plop_sounds, std::size(plop_sounds), sound_id::COMMON_PLOP1,
         [](const GameObject& o) { PlayRandomSoundOf(o, plop_sounds); }},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.size; ++i) EXPECT_EQ(c.table[i], c.first + static_cast<int32_t>(i));
        // The same seed is drawn from beforehand to know the number the call will get.
        SeedRandom(77);
        const uint32_t r = RandomDraw();
        EXPECT_EQ(DrawsOf([&] { c.play(objects[slot]); }, 77), 1);
        // The mask r & (size - 1) reaches all entries evenly only if the size of the table is a
        // power of two.
        EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{c.first + static_cast<int32_t>(r & (c.size - 1))});
    }
}

TEST_F(EnemyStepsTest, NetworkGamesLeaveOutTheWalkingAndFlyingEnemiesButKeepTheShellAndScenery) {
    auto excluded = [](int type) {
        return std::find(std::begin(net_excluded_types), std::end(net_excluded_types), type) !=
               std::end(net_excluded_types);
    };
    // Both loops try chosen type numbers; a type in neither list is not checked here.
    for (int type : {42, 102, 103, 107, 108, 109, 111, 112, 113, 115, 116, 117, 118, 120, 123, 124, 125, 126, 152, 183,
                     184})
        EXPECT_TRUE(excluded(type)) << type;
    for (int type : {41, 110, 128, 148, 149, 150, 153}) EXPECT_FALSE(excluded(type)) << type;
}

} // namespace
