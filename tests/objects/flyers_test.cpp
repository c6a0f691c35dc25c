/*
 * Runs the behaviours of flying creatures tick by tick in a small level and checks their states,
 * speeds, positions, sprites and queued network actions. A test spawns a creature, places players
 * and calls Tick, which advances game_ticks, seeds the random numbers from it and runs the
 * behaviour of that one slot; TickAll does this for all live slots, which the swarm needs. Where a
 * late phase is tested, the state and the aux fields are set by hand in place of the ticks that
 * lead there. Exact tick counts are part of what is checked, so an added or dropped tick in a test
 * shifts its results.
 */
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "net/net_actions.h"
#include "objects/flyers.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// 32 x 16 tiles: a floor on row 12 (top at pixel row 384) with a pit in
// columns 16 and 17 down to the level's bottom.
std::string LevelText() {
    std::string text = "layer 3 32 16\n";
    for (int r = 0; r < 16; ++r) {
        text += "row";
        // The two open columns cover pixels 512 to 575, so x = 544 is the middle of the pit.
        for (int c = 0; c < 32; ++c) text += r == 12 && c != 16 && c != 17 ? " 1" : " .";
        text += "\n";
    }
    return text;
}

// Row 12 times 32 px a tile.
constexpr int32_t kFloorTop = 384;

// Type numbers, both for spawning and as the low 12 bits of an event word, where the parameter
// follows from bit 12 up.
constexpr int kBat = 108, kDragonfly = 123, kSpark = 107, kMoth = 128, kFloatSucker = 152, kLizard = 183,
              kCopter = 226, kBumbleBee = 105, kSwarm = 237, kButterfly = 236;

// Builds the level and the animation sets for these creatures and offers helpers to spawn, tick
// and place players. Spawning and ticking are kept apart, so a test can change an object before
// its first tick.
class FlyersTest : public ObjectLevelFixture {
protected:
    std::string Level() const override { return LevelText(); }
    // The sets the creatures draw from, each animation with its frame count,
    // every frame a 16 x 16 square around the position.
    void BeforeTemplates() override {
        // The sets have to exist before the templates, which name animations by the first
        // animation of a set. The frame counts matter to the tests: three frames in the last BAT
        // animation give its 12 ticks of taking off, and 14 frames in the first LIZARD animation
        // give 70 ticks of throwing.
        MakeSet(anim_set::AMMO, std::vector<int>(82, 1), 16, 16);
        MakeSet(anim_set::BAT, {2, 2, 1, 3}, 16, 16);
        MakeSet(anim_set::DRAGFLY, {2}, 16, 16);
        MakeSet(anim_set::SPARK, {2}, 16, 16);
        MakeSet(anim_set::MOTH, {2, 2, 2, 2}, 16, 16);
        MakeSet(anim_set::SUCKER, {1, 3, 1, 2, 2, 1, 2}, 16, 16);
        MakeSet(anim_set::LIZARD, {14, 1, 2, 2, 16}, 16, 16);
        MakeSet(anim_set::BUMBEE, {2}, 16, 16);
        MakeSet(anim_set::BEEBOY, {2}, 16, 16);
        MakeSet(anim_set::BUTTERFLY, {1}, 16, 16);
    }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x4000;
        level_state.difficulty = 1;
        // Blinking goes by whether this count is odd, so it has to start from a known value.
        frames_drawn = 0;
        LocalPlayerAt(Px(100), Px(kFloorTop - 1));
        render_target.wSrc = 1024;
        render_target.hSrc = 600;
    }
    void TearDown() override {
        // The sink and the frame count are globals that outlive the fixture; a sink left in place
        // would go on recording in the next test.
        net_action_sink = nullptr;
        frames_drawn = 0;
        ObjectLevelFixture::TearDown();
    }

    // Offsets keep the tests free of the order in which the sets were loaded.
    static uint16_t AnimOf(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }

    // A creator of 0 stands for an object made by code, CREATOR_EVENT_MAP for one placed by the
    // level; some creatures read their tile's event only in the second case. Slot 0 is no object.
    int Spawn(int type, int32_t x, int32_t y, int32_t creator = 0) {
        const int slot = SpawnObject(x, y, type, creator);
        EXPECT_NE(slot, 0);
        return slot;
    }
    // Runs the object's behaviour for n ticks, game_ticks counting on.
    void Run(int slot, int n) {
        for (int i = 0; i < n; ++i) Tick(slot);
    }
    void Tick(int slot) {
        ++game_ticks;
        // Seeding from the tick makes a tick draw the same numbers however many were drawn before
        // it, so results repeat exactly.
        SeedRandom(static_cast<uint32_t>(game_ticks));
        RunBehaviour(objects[slot].proc, slot);
    }
    // Every live slot once, in order, as the object pass does.
    void TickAll() {
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        // The limit is read again on each turn, so an object spawned into a higher slot during the
        // pass can still run in the same tick.
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].proc != Behaviour::None) RunBehaviour(objects[s].proc, s);
    }
    void PlacePlayer(int n, int32_t x, int32_t y, int8_t direction = 1) {
        // An inactive record would not count as a player, so placing one also makes it active. A
        // later call for the same number just moves that player.
        players[n].active = 1;
        players[n].x = x;
        players[n].y = y;
        players[n].direction = direction;
    }
};

// --- Bat ------------------------------------------------------------------------------------

TEST_F(FlyersTest, BatLooksOnEveryEighthHangingTickAndWakesForAPlayerWithin128Px) {
    // 127 and 129 px stand on either side of the 128 px limit.
    struct Case {
        int32_t distance;
        bool wakes;
    } cases[] = {{100, true}, {127, true}, {129, false}};
    for (const Case& c : cases) {
        const int slot = Spawn(kBat, Px(300), Px(200), CREATOR_EVENT_MAP);
        PlacePlayer(0, Px(300 + c.distance), Px(200));
        // The first tick only hangs the bat up, so the seven ticks after it are hanging ticks one
        // to seven and the next is the eighth.
        Tick(slot);
        EXPECT_EQ(objects[slot].state, 12);
        EXPECT_EQ(objects[slot].anim, AnimOf(anim_set::BAT, 1));
        Run(slot, 7);
        EXPECT_EQ(objects[slot].state, 12) << "the first look comes on the 8th hanging tick";
        Tick(slot);
        EXPECT_EQ(objects[slot].state, c.wakes ? 27 : 12) << c.distance;
        if (c.wakes) {
            // Holds the number of the player the bat woke for.
            EXPECT_EQ(objects[slot].aux1, 0);
            EXPECT_EQ(objects[slot].anim, AnimOf(anim_set::BAT, 3));
            // Three take-off frames of four ticks each, then flying.
            Run(slot, 11);
            // 3 frames * 4 ticks = 12: after 11 ticks it is still taking off.
            EXPECT_EQ(objects[slot].state, 27);
            Tick(slot);
            EXPECT_EQ(objects[slot].state, STATE_STILL);
            EXPECT_EQ(objects[slot].anim, AnimOf(anim_set::BAT, 0));
        }
        RemoveObject(slot);
    }
}

TEST_F(FlyersTest, BatFollowsItsPlayerNearTheRoostTurnsHomeWhenHeLeavesAndNeverHangsAgain) {
    const int slot = Spawn(kBat, Px(300), Px(200), CREATOR_EVENT_MAP);
    GameObject& o = objects[slot];
    // Puts the bat straight into flight. Its roost stays the spawn point at x = 300, from which
    // the distances below are measured.
    o.state = STATE_STILL;
    o.anim = AnimOf(anim_set::BAT, 0);
    o.aux1 = 0;
    PlacePlayer(0, Px(500), Px(200));
    Run(slot, 150);
    EXPECT_GT(o.x, Px(380)) << "followed the player 200 px from the roost";
    EXPECT_EQ(o.direction, 1);

    // The player's distance from the roost decides, not the distance from the bat: 200 px away he
    // is followed, 270 px away he is not.
    PlacePlayer(0, Px(570), Px(200)); // 270 px from the roost
    const int32_t before = o.x;
    Run(slot, 80);
    EXPECT_LT(o.x, before - Px(40)) << "flies back toward the roost";
    EXPECT_EQ(o.direction, -1);

    PlacePlayer(0, Px(450), Px(200));
    const int32_t back = o.x;
    Run(slot, 60);
    EXPECT_GT(o.x, back) << "follows again once the player returns";

    PlacePlayer(0, Px(2000), Px(200));
    // Long enough for the bat to fly back and settle into its circle.
    Run(slot, 300);
    EXPECT_EQ(o.state, STATE_STILL) << "a bat never hangs again";
    EXPECT_LT(std::abs(o.x - Px(300)), Px(3)) << "it circles its roost";
}

// --- Spark -------------------------------------------------------------------------------------

TEST_F(FlyersTest, SparkCoastsWhileFacedAndComesOnWhenThePlayerTurnsAway) {
    const int slot = Spawn(kSpark, Px(300), Px(300));
    GameObject& o = objects[slot];
    // The first tick takes the spark from its start into floating; a speed set earlier would not
    // be a test of floating.
    Tick(slot);
    ASSERT_EQ(o.state, STATE_FLOAT);
    o.speed_x = Px(2);
    PlacePlayer(0, Px(450), Px(300), -1); // to its right, looking left at it
    Tick(slot);
    // A faced spark loses 1/32 of its speed a tick: 131072 becomes 126976. After 61 such ticks
    // about 0.29 px is left, below the third of a pixel asked for next.
    EXPECT_EQ(o.speed_x, Px(2) * 31 / 32);
    Run(slot, 60);
    EXPECT_LT(o.speed_x, Px(1) / 3) << "coasts to a stop";

    players[0].direction = 1; // turned away
    const int32_t slow = o.speed_x;
    Tick(slot);
    // 4096 is 1/16 px more each tick, and on this tick nothing is taken off for coasting.
    EXPECT_EQ(o.speed_x, slow + 4096);
    EXPECT_EQ(o.direction, -1) << "a player to its right makes it face left";
}

TEST_F(FlyersTest, SparksAndDragonfliesFlyFasterOnHarderDifficulties) {
    struct Case {
        int32_t difficulty;
        // The first three speeds are 2 + difficulty px a tick, the flight home 4 + difficulty.
        int32_t spark, shadow, chase, home;
    } cases[] = {{0, Px(2), Px(2), Px(2), Px(4)}, {2, Px(4), Px(4), Px(4), Px(6)}};
    for (const Case& c : cases) {
        level_state.difficulty = c.difficulty;
        // The spark chasing a player who has turned away, 250 px off.
        const int spark = Spawn(kSpark, Px(100), Px(300));
        objects[spark].state = STATE_FLOAT;
        PlacePlayer(0, Px(350), Px(300), 1);
        Run(spark, 80);
        EXPECT_EQ(objects[spark].speed_x, c.spark) << c.difficulty;
        RemoveObject(spark);

        // The dragonfly shadowing, then chasing, a player far off, then flying home.
        const int fly = Spawn(kDragonfly, Px(100), Px(100));
        GameObject& o = objects[fly];
        o.state = STATE_FLOAT;
        // Thirty ticks of shadowing are left: one below, 28 more, and the thirtieth starts the
        // attack, which sets the counter to 140.
        o.counter = 30;
        o.aux1 = 0;
        o.aux4 = 100;
        PlacePlayer(0, Px(800), Px(300), 1);
        int32_t x = o.x;
        Tick(fly);
        EXPECT_EQ(o.x - x, c.shadow) << c.difficulty;
        Run(fly, 28);
        x = o.x;
        Tick(fly);
        EXPECT_EQ(o.state, STATE_ATTACK);
        EXPECT_EQ(o.counter, 140);
        // The speed steps by (difficulty + 1) / 64 px a tick toward the top and
        // may pass it by less than a step.
        const int32_t step = (c.difficulty + 1) * 1024;
        // At difficulty 0 the top of 2 px needs 131072 / 1024 = 128 ticks, so 130 are enough and
        // the attack of 140 is not yet over.
        Run(fly, 130);
        EXPECT_LT(std::abs(o.speed_x - c.chase), step) << c.difficulty;
        x = o.x;
        Tick(fly);
        EXPECT_LT(std::abs(o.x - x - c.chase), step);
        // Together with the ticks above this makes 141, just past the attack's count.
        Run(fly, 10);
        EXPECT_EQ(o.state, STATE_RETURN);
        Run(fly, 40);
        // Halfway to the top speed each tick, truncated.
        EXPECT_LE(std::abs(o.speed_x + c.home), 1) << c.difficulty;
        // Halving the gap and truncating may stop one unit short of the speed but never beyond it.
        EXPECT_GE(o.speed_x, -c.home);
        RemoveObject(fly);
    }
}

TEST_F(FlyersTest, DragonflyNeverFliesLowerThan12PxAboveTheWater) {
    // With the water at 250 px the lowest height allowed is 250 - 12 = 238.
    level_state.water_level = Px(250);
    const int fly = Spawn(kDragonfly, Px(200), Px(230));
    GameObject& o = objects[fly];
    PlacePlayer(0, Px(260), Px(380), 1); // under water, within 128 px
    for (int i = 0; i < 900; ++i) {
        Tick(fly);
        // Checked after each tick, so a single dip in some state is enough to fail, and the
        // message names that state.
        ASSERT_LE(o.y, Px(238)) << "tick " << i << " state " << int(o.state);
    }
    // Frozen, its shiver stays above the cap too.
    o.saved_state = o.state;
    o.state = STATE_FREEZE;
    // Five is well inside the last 30 ticks, so all five ticks of the loop shiver. Starting right
    // on the limit leaves no room for a downward shiver.
    o.freeze = 5;
    o.y = Px(238);
    // With the camera at 0 the sprite's position can be compared with level pixels.
    players[0].camera_x = 0;
    players[0].camera_y = 0;
    for (int i = 0; i < 5; ++i) {
        ClearSpriteList();
        Tick(fly);
        ASSERT_EQ(sprite_count, 1);
        EXPECT_LE(sprite_list[0].y, 238 - 16);
    }
}

// --- Moth --------------------------------------------------------------------------------------

TEST_F(FlyersTest, MothsTakeTheirColouringFromTheirEvent) {
    // The colourings are not in the order of the parameter: parameter 0 takes the last animation
    // of the set.
    const int expected[4] = {3, 1, 0, 2}; // by parameter 0..3
    for (uint32_t param = 0; param < 4; ++param) {
        const int column = 2 + 3 * static_cast<int>(param);
        // The moth reads the event of the tile it stands in, so the spawn point below must fall
        // into this tile: y = 360 lies in row 11, which covers 352 to 383. A column of its own for
        // each parameter keeps the cases apart.
        SetEventWord(column, 11, kMoth | param << 12);
        const int slot = Spawn(kMoth, column * kTile + Px(15), Px(360), CREATOR_EVENT_MAP);
        PlacePlayer(0, Px(900), Px(380));
        Tick(slot);
        EXPECT_EQ(objects[slot].anim, AnimOf(anim_set::MOTH, expected[param])) << param;
        EXPECT_EQ(objects[slot].state, STATE_IDLE);
        // aux1 keeps the resting height, to which a moth comes back after a flight.
        EXPECT_EQ(objects[slot].aux1, objects[slot].y) << "rests on the floor";
        EXPECT_LE(std::abs(objects[slot].y - Px(kFloorTop)), Px(4)) << param;
    }
}

TEST_F(FlyersTest, MothTakesOffFluttersAndLandsWhenThePlayerLeaves) {
    const int slot = Spawn(kMoth, Px(300), Px(360));
    GameObject& o = objects[slot];
    PlacePlayer(0, Px(900), Px(380));
    Tick(slot);
    const int32_t rest = o.y;
    // 40 px to the side is near enough to scare it; 600 px was not.
    PlacePlayer(0, Px(340), Px(380));
    Tick(slot);
    EXPECT_EQ(o.state, STATE_STILL);
    // Taking off lasts 64 ticks before the moth flutters freely, and so does the way back further
    // down.
    Run(slot, 64);
    EXPECT_EQ(o.state, STATE_FLOAT);
    Run(slot, 50);
    EXPECT_LT(o.y, rest - Px(8)) << "flutters above its resting place";
    PlacePlayer(0, Px(900), Px(380));
    Tick(slot);
    EXPECT_EQ(o.state, STATE_RETURN);
    Run(slot, 64);
    EXPECT_EQ(o.state, STATE_IDLE);
    // It returns to the place it left and not merely to some floor, so both coordinates are
    // compared.
    EXPECT_LT(std::abs(o.y - rest), Px(1));
    EXPECT_LT(std::abs(o.x - Px(300)), Px(1));
}

// --- Floating sucker ------------------------------------------------------------------------------

TEST_F(FlyersTest, FloatingSuckerDeflatesOnlyFromItsCircleAndFallsWhenItsAnimationEnds) {
    const int slot = Spawn(kFloatSucker, Px(300), Px(200));
    GameObject& o = objects[slot];
    Run(slot, 5);
    ASSERT_EQ(o.state, STATE_FLOAT);
    DamageObject(slot, CREATOR_PLAYER, -1);
    EXPECT_EQ(o.state, STATE_HIT);
    EXPECT_EQ(o.energy, 3);
    // This is the first of the 21 deflating ticks, 3 frames * 7. With the 19 ticks below it makes
    // 20, and the next one ends the animation.
    Tick(slot);
    EXPECT_EQ(o.anim, AnimOf(anim_set::SUCKER, 1));
    // Deflating must not start over, or repeated shots would keep the creature in the air.
    DamageObject(slot, CREATOR_PLAYER, -1);
    EXPECT_EQ(o.state, STATE_HIT);
    EXPECT_EQ(o.energy, 3) << "hit_mode 1 ignores the hit";
    // Three frames of seven ticks: no wall in the way, so it falls when they end.
    Run(slot, 19);
    EXPECT_EQ(o.state, STATE_HIT);
    Tick(slot);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.anim, AnimOf(anim_set::SUCKER, 3));
    o.state = STATE_STILL;
    DamageObject(slot, CREATOR_PLAYER, -1);
    EXPECT_EQ(o.state, STATE_STILL) << "falling, it is not sent back to deflating";
}

TEST_F(FlyersTest, FloatingSuckerMeetingAWallTurnsAndFalls) {
    const int slot = Spawn(kFloatSucker, Px(1000), Px(360));
    GameObject& o = objects[slot];
    // These are the state and hit mode that a hit leaves, set by hand to start right beside the
    // edge.
    o.state = STATE_HIT;
    o.speed_x = Px(2);
    o.hit_mode = 1;
    // The level's right edge is the wall.
    Run(slot, 5);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.direction, -1);
}

TEST_F(FlyersTest, LandingFloatingSuckerWalksOnAsASuckerWithOneEnergy) {
    for (int8_t direction : {1, -1}) {
        const int slot = Spawn(kFloatSucker, Px(300), Px(300));
        GameObject& o = objects[slot];
        o.state = STATE_STILL;
        o.anim = AnimOf(anim_set::SUCKER, 3);
        o.direction = direction;
        o.speed_x = 0;
        // The loop ends when the object changes its behaviour; the bound of 60 keeps a creature
        // that never lands from hanging the test.
        for (int i = 0; i < 60 && o.proc == Behaviour::FloatSuckerBehaviour; ++i) Tick(slot);
        EXPECT_EQ(o.proc, Behaviour::SuckerBehaviour);
        EXPECT_EQ(o.energy, 1);
        // The fall began without sideways speed, so the 1 px a tick comes from the direction
        // alone.
        EXPECT_EQ(o.speed_x, direction * kPx);
        EXPECT_EQ(o.state, STATE_START);
        EXPECT_EQ(o.kind, 0x10);
        EXPECT_EQ(o.hit_mode, 0);
        EXPECT_EQ(o.anim, AnimOf(anim_set::SUCKER, 6));
        EXPECT_EQ(o.speed_y, 0);
        RemoveObject(slot);
    }
}

// --- Flying lizard ---------------------------------------------------------------------------------

TEST_F(FlyersTest, LizardWaitsForPlayerZeroAndFollowsHimUntilItsFirstAttack) {
    const int slot = Spawn(kLizard, Px(300), Px(200));
    GameObject& o = objects[slot];
    PlacePlayer(0, Px(700), Px(380));
    // Player 1 is about 63 px away, well within the waking range, so his being ignored is due to
    // his number and not to the distance.
    PlacePlayer(1, Px(320), Px(260)); // nearer, but not player 0
    Run(slot, 5);
    EXPECT_EQ(o.state, STATE_REST) << "only player 0 wakes it";
    // 80 px across and 130 px down make about 153 px.
    PlacePlayer(0, Px(380), Px(330)); // within 192 px
    Run(slot, 2);
    EXPECT_EQ(o.state, STATE_STILL);
    // Once awake, the lizard keeps after him even beyond the range that woke it.
    PlacePlayer(0, Px(700), Px(380));
    Run(slot, 40);
    EXPECT_GT(o.speed_x, 0) << "heads for player 0, who is more than 100 px to its right";
    EXPECT_EQ(o.aux1, 0);
    // Player 1 stays within 128 px: after 70 ticks it bombs him and follows him from then on.
    for (int i = 0; i < 200 && o.state != STATE_ATTACK; ++i) {
        // Moved along with the lizard, player 1 stays about 45 px from it, so the bombing count is
        // never broken off by distance.
        PlacePlayer(1, WrapAdd(o.x, Px(20)), WrapAdd(o.y, Px(40)));
        Tick(slot);
    }
    ASSERT_EQ(o.state, STATE_ATTACK);
    // aux1 names the player being followed, and the attack has changed it from 0 to 1.
    EXPECT_EQ(o.aux1, 1);
    EXPECT_EQ(o.anim, AnimOf(anim_set::LIZARD, 0));
}

TEST_F(FlyersTest, LizardThrowsABombFromItsThrowsTwelfthFrame) {
    const int slot = Spawn(kLizard, Px(300), Px(200));
    GameObject& o = objects[slot];
    o.state = STATE_ATTACK;
    o.anim = AnimOf(anim_set::LIZARD, 0);
    o.direction = -1;
    o.counter = 0;
    o.frame_index = 0;
    // 12 steps of 5 ticks.
    Run(slot, 59);
    // The lizard is alone in the array, so the bomb is expected in the very next slot.
    EXPECT_EQ(objects[slot + 1].proc, Behaviour::None);
    Tick(slot);
    const GameObject& bomb = objects[slot + 1];
    ASSERT_EQ(bomb.type, 43);
    EXPECT_EQ(bomb.creator, 0);
    EXPECT_EQ(bomb.anim, AnimOf(anim_set::LIZARD, 1));
    // Thrown 1 px a tick the way the lizard faces and 2 px a tick upward.
    EXPECT_EQ(bomb.speed_x, -kPx);
    EXPECT_EQ(bomb.speed_y, -2 * kPx);
    EXPECT_EQ(bomb.state, STATE_STILL);
    // The animation has 14 frames, so two steps of five ticks remain after the throw.
    Run(slot, 10);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.aux2, 0);
}

TEST_F(FlyersTest, LizardSpeedGrowsWithDifficulty) {
    struct Case {
        // The limit is 2 * (difficulty + 1) px a tick.
        int32_t difficulty, limit;
    } cases[] = {{0, Px(2)}, {1, Px(4)}, {2, Px(6)}};
    for (const Case& c : cases) {
        level_state.difficulty = c.difficulty;
        const int slot = Spawn(kLizard, Px(100), Px(200));
        GameObject& o = objects[slot];
        o.state = STATE_STILL;
        o.aux1 = 0;
        // Bombing waits for this count to reach 70, which 250 ticks from -1000 cannot do.
        o.aux2 = -1000; // no bombing
        // At most 6 px a tick for 250 ticks is 1500 px, so the player stays far to the right
        // throughout.
        PlacePlayer(0, Px(5000), Px(250));
        Run(slot, 250);
        EXPECT_EQ(o.speed_x, c.limit) << c.difficulty;
        RemoveObject(slot);
    }
}

TEST_F(FlyersTest, LizardKnockedOffOverThePitFallsStraightDownAndWalks) {
    // In the middle of the pit there is no floor at pixel row 384 to land on.
    const int slot = Spawn(kLizard, Px(544), Px(300));
    GameObject& o = objects[slot];
    o.state = STATE_STILL;
    o.direction = 1;
    o.aux6 = 0;
    PlacePlayer(0, Px(100), Px(380));
    DamageObject(slot, CREATOR_PLAYER, -1);
    ASSERT_EQ(o.state, STATE_FALL);
    for (int i = 0; i < 100 && o.state == STATE_FALL; ++i) {
        Tick(slot);
        ASSERT_LT(std::abs(o.x - Px(544)), Px(2)) << "swings by its speed in open air";
    }
    ASSERT_EQ(o.state, STATE_WALK);
    // The floor's top is at 384 and the level ends at 512, so a height beyond 450 can only be in
    // the pit.
    EXPECT_GT(o.y, Px(450)) << "landed at the bottom of the pit";
    EXPECT_EQ(o.energy, 1);
    EXPECT_EQ(o.anim, AnimOf(anim_set::LIZARD, 4));
    for (int i = 0; i < 40; ++i) {
        Tick(slot);
        EXPECT_LE(std::abs(o.speed_x), kPx);
    }
}

TEST_F(FlyersTest, LizardLeavesACopterOnlyWhenItsEventAllowsOrItWasMadeByCode) {
    struct Case {
        const char* what;
        bool placed;
        // Bit 8 of the parameter allows the copter, and the low bits give its seconds at 70 ticks
        // each: 3 * 70 = 210. With 0 seconds the usual 280 ticks apply. The last case has bit 8
        // clear in the tile's event but gets a copter all the same, because an object made by code
        // does not ask the event.
        uint32_t param;
        bool copter;
        int32_t hold;
    } cases[] = {
        {"placed, bit 8 clear", true, 3, false, 0},
        {"placed, bit 8 set, 3 s", true, 0x103, true, 210},
        {"placed, bit 8 set, 0 s", true, 0x100, true, 280},
        {"made by code", false, 0, true, 280},
    };
    for (const Case& c : cases) {
        SetEventWord(9, 5, kLizard | c.param << 12);
        const int slot = Spawn(kLizard, 9 * kTile + Px(15), 5 * kTile + Px(15), c.placed ? CREATOR_EVENT_MAP : 0);
        // The event is taken in on the first tick, so the hit has to come after it.
        Tick(slot);
        DamageObject(slot, CREATOR_PLAYER, -1);
        int copters = 0;
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].proc == Behaviour::CopterBehaviour) {
                ++copters;
                EXPECT_EQ(objects[s].aux4, c.hold) << c.what;
                EXPECT_EQ(objects[s].aux5, c.hold) << c.what;
                // A copter left behind would be counted again in the next case.
                RemoveObject(s);
            }
        EXPECT_EQ(copters, c.copter ? 1 : 0) << c.what;
        RemoveObject(slot);
    }
}

// --- Bees ------------------------------------------------------------------------------------------

TEST_F(FlyersTest, BeeChasesAtTwoPlusDifficultyFor140TicksAndFliesHomeIn64) {
    struct Case {
        // The top speed is 2 + difficulty px a tick.
        int32_t difficulty, top;
    } cases[] = {{0, Px(2)}, {2, Px(4)}};
    for (const Case& c : cases) {
        level_state.difficulty = c.difficulty;
        const int slot = Spawn(kBumbleBee, Px(300), Px(200));
        GameObject& o = objects[slot];
        PlacePlayer(0, Px(2000), Px(380));
        Run(slot, 3);
        EXPECT_EQ(o.state, STATE_IDLE);
        // 240 px to the side and 10 px down is near enough to start the chase.
        PlacePlayer(0, Px(540), Px(210));
        Tick(slot);
        ASSERT_EQ(o.state, STATE_ATTACK);
        PlacePlayer(0, Px(2000), Px(210)); // runs away: the chase lasts all the same
        int32_t top = 0;
        int chase = 0;
        while (o.state == STATE_ATTACK && chase < 500) {
            Tick(slot);
            top = std::max(top, std::abs(o.speed_x));
            ++chase;
        }
        // The 140 ticks of the chase and the one on which its state changes.
        EXPECT_EQ(chase, 141) << c.difficulty;
        EXPECT_EQ(top, c.top) << c.difficulty;
        ASSERT_EQ(o.state, STATE_STILL);
        int home = 0;
        while (o.state == STATE_STILL && home < 500) {
            Tick(slot);
            ++home;
        }
        // The way home takes 64 ticks however far the chase led, and ends within a pixel of the
        // spawn point.
        EXPECT_EQ(home, 64);
        EXPECT_EQ(o.state, STATE_IDLE);
        EXPECT_LT(std::abs(o.x - Px(300)), Px(1));
        RemoveObject(slot);
    }
}

TEST_F(FlyersTest, FrozenBeeShiversOnlyInItsLast30Ticks) {
    const int slot = Spawn(kBumbleBee, Px(300), Px(200));
    GameObject& o = objects[slot];
    o.state = STATE_FREEZE;
    o.saved_state = STATE_IDLE;
    struct Case {
        uint8_t freeze;
        int draws;
    } cases[] = {{100, 0}, {31, 0}, {30, 2}, {1, 2}};
    // The counts 31 and 30 mark the border: shivering starts at 30 and takes two draws. The last
    // case counts from 1 to 0 and so thaws the bee.
    for (const Case& c : cases) {
        o.freeze = c.freeze;
        o.state = STATE_FREEZE;
        const int32_t y = o.y;
        // Called directly, as Tick would seed the random numbers again inside the counted call.
        EXPECT_EQ(DrawsOf([&] { BumbleBeeBehaviour(slot); }), c.draws) << int(c.freeze);
        EXPECT_EQ(o.y, y);
        EXPECT_EQ(o.freeze, c.freeze - 1);
    }
    EXPECT_EQ(o.state, STATE_IDLE) << "thawed";
}

TEST_F(FlyersTest, SwarmMakesFourFollowersAndTheLowestFollowerLeadsWhenTheLeaderDies) {
    PlacePlayer(0, Px(2000), Px(380));
    const int leader = Spawn(kSwarm, Px(300), Px(200), CREATOR_EVENT_MAP);
    // The first pass makes the followers; the leader came from the event map and has to spawn them
    // itself.
    TickAll();
    int followers = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (s != leader && objects[s].proc == Behaviour::BeeSwarmBehaviour) {
            ++followers;
            EXPECT_EQ(objects[s].state, STATE_HELD);
            EXPECT_EQ(objects[s].origin_x, Px(300)) << "spawned where the swarm is";
        }
    EXPECT_EQ(followers, 4);
    // The creator no longer names the event map but the leader's own slot, which keeps the level
    // from placing the swarm a second time.
    EXPECT_EQ(objects[leader].creator, leader) << "not made again when it goes";
    EXPECT_EQ(objects[leader].state, STATE_IDLE);
    for (int i = 0; i < 40; ++i) TickAll();
    // In an array that was empty the followers take the four slots after the leader. aux6 holds
    // the slot of the leader a bee follows.
    for (int s = leader + 1; s <= leader + 4; ++s) {
        EXPECT_EQ(objects[s].aux6, leader);
        const int64_t dx = (objects[s].x - objects[leader].x) / kPx;
        EXPECT_LT(std::abs(dx), 100) << "the followers keep with the leader";
    }

    objects[leader].state = STATE_KILL;
    // The first pass turns the dead leader into its dying animation; by the end of the second the
    // followers have found that it is no longer a bee and chosen anew.
    TickAll();
    EXPECT_EQ(objects[leader].proc, Behaviour::KillAnimBehaviour);
    TickAll();
    EXPECT_EQ(objects[leader + 1].state, STATE_IDLE) << "the lowest follower leads";
    EXPECT_EQ(objects[leader + 2].aux6, leader + 1);
    EXPECT_EQ(objects[leader + 2].state, STATE_HELD);
}

TEST_F(FlyersTest, TwoSwarmsShareOneLeader) {
    PlacePlayer(0, Px(2000), Px(380));
    Spawn(kSwarm, Px(300), Px(200), CREATOR_EVENT_MAP);
    Spawn(kSwarm, Px(700), Px(200), CREATOR_EVENT_MAP);
    for (int i = 0; i < 3; ++i) TickAll();
    int bees = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].proc == Behaviour::BeeSwarmBehaviour) {
            ++bees;
            // Leadership goes to the lowest slot among all bees, so the second swarm joins the
            // first, and the leader names itself. Two swarms of five make ten bees.
            EXPECT_EQ(objects[s].aux6, 1) << s;
        }
    EXPECT_EQ(bees, 10);
}

// A follower with one other bee d px to its right (and the leader far off):
// too close it moves away, 48 to 55 px off it stays, 56 to 255 px off it is
// pulled over, farther it stays.
TEST_F(FlyersTest, SwarmFollowerKeepsItsDistanceFromTheOtherBees) {
    PlacePlayer(0, Px(2000), Px(380));
    // The pull (negative: the push) the other bee adds to the follower's sums, 16.16.
    struct Case {
        int32_t d;
        int32_t pull;
    };
    // Too close, the push is d * (49 - d) / 48: at 30 px that is 30 * 19 / 48 = 11.875 px. Farther
    // off, the pull is d * (312 - d) / 256: at 100 px that is 100 * 212 / 256 = 82.8125 px. The
    // follower moves by half of it, to x = 341.40625 in the second example.
    const Case cases[] = {
        {30, -(WrapMul(Px(30), 49 - 30) / 48)},  {47, -(WrapMul(Px(47), 49 - 47) / 48)},
        {52, 0},
        {56, WrapMul(Px(56), 312 - 56) / 256},   {100, WrapMul(Px(100), 312 - 100) / 256},
        {255, WrapMul(Px(255), 312 - 255) / 256},
        {256, 0},                                 {300, 0},
    };
    for (const Case& c : cases) {
        // Bees of the last case would pull as well, so each case starts with an empty array.
        AllocateObjectArray();
        const int leader = Spawn(kSwarm, Px(300), Px(100));
        const int follower = Spawn(kSwarm, Px(300), Px(200), leader);
        const int other = Spawn(kSwarm, Px(300 + c.d), Px(200), leader);
        objects[leader].state = STATE_IDLE;
        // 1000 px away the leader is outside the 256 px within which bees act on one another, so
        // only the other bee counts.
        objects[leader].x = Px(1300);
        objects[follower].state = objects[other].state = STATE_HELD;
        BeeSwarmBehaviour(follower);
        EXPECT_EQ(objects[follower].aux6, leader);
        // Its own place and the other's pull, averaged; alone, it stays.
        const int32_t x = c.pull ? (2 * Px(300) + c.pull) / 2 : Px(300);
        EXPECT_EQ(objects[follower].x, x) << c.d << " px apart";
        // Both bees are on the same height, so neither push nor pull has a part downward.
        EXPECT_EQ(objects[follower].y, Px(200)) << c.d << " px apart";
    }
}

TEST_F(FlyersTest, ButterflyIsSeenOnlyWhileFrozen) {
    const int slot = Spawn(kButterfly, Px(300), Px(200));
    players[0].camera_x = players[0].camera_y = 0;
    ClearSpriteList();
    Run(slot, 3);
    EXPECT_EQ(objects[slot].state, STATE_STILL);
    // It lives and ticks without queuing a sprite; freezing is what makes it visible.
    EXPECT_EQ(sprite_count, 0);
    objects[slot].saved_state = STATE_STILL;
    objects[slot].state = STATE_FREEZE;
    objects[slot].freeze = 2;
    objects[slot].frame = AnimFrameAt(objects[slot].anim, 0);
    Tick(slot);
    EXPECT_EQ(sprite_count, 1);
}

// --- Copter --------------------------------------------------------------------------------------

TEST_F(FlyersTest, CopterHoldTimeComesFromItsEventWithinFourAndNineSeconds) {
    struct Case {
        bool placed;
        uint32_t param;
        // The parameter counts seconds of 70 ticks and is kept between 4 and 9: 5 gives 350, 0 is
        // raised to 280 and 200 is cut to 630. A copter made by code ignores the event, as the
        // last case shows with 5 in the tile.
        int32_t hold;
    } cases[] = {{true, 0, 280}, {true, 5, 350}, {true, 9, 630}, {true, 200, 630}, {false, 5, 280}};
    for (const Case& c : cases) {
        SetEventWord(12, 10, kCopter | c.param << 12);
        const int slot = Spawn(kCopter, 12 * kTile + Px(15), 10 * kTile + Px(15), c.placed ? CREATOR_EVENT_MAP : 0);
        Tick(slot);
        EXPECT_EQ(objects[slot].aux4, c.hold) << c.param;
        EXPECT_EQ(objects[slot].aux5, c.hold) << c.param;
        EXPECT_EQ(objects[slot].state, STATE_STILL);
        RemoveObject(slot);
    }
}

// The player contact's grab.
void Grab(int slot, int player) {
    GameObject& o = objects[slot];
    Player& p = players[player];
    // Slot plus one, so that 0 can mean that the player hangs on nothing.
    p.carrier = slot + 1;
    o.aux1 = CREATOR_PLAYER + player;
    o.state = STATE_HELD;
    // Remembers that jump was down at the grab. Such a press must first be released, or the jump
    // that reached the copter would let go of it at once.
    o.aux6 = p.jump_release_ticks == 0 ? 1 : 0;
    o.aux5 = 0;
    SendCopterState(slot);
}

TEST_F(FlyersTest, CopterGrabbedWithJumpDownIsLetGoOnlyByAFreshJumpPress) {
    struct Case {
        const char* what;
        int32_t jump_at_grab;
        // 0 means that jump is down, a larger number that it is up. In the second case ticks 3 and
        // 4 release it, so the press on tick 5 is a fresh one; in the third, jump was up at the
        // grab and the first press on tick 3 counts.
        std::vector<int32_t> jump_ticks; // jump_release_ticks per tick after the grab
        int released_on;                 // tick (1-based) or 0
    } cases[] = {
        {"held down throughout", 0, {0, 0, 0, 0, 0, 0}, 0},
        {"released then pressed", 0, {0, 0, 1, 2, 0, 0}, 5},
        {"grabbed with jump up, pressed", 5, {6, 7, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        const int slot = Spawn(kCopter, Px(300), Px(300));
        Tick(slot);
        PlacePlayer(0, Px(310), Px(320));
        players[0].jump_release_ticks = c.jump_at_grab;
        Grab(slot, 0);
        int released = 0;
        for (size_t i = 0; i < c.jump_ticks.size(); ++i) {
            players[0].jump_release_ticks = c.jump_ticks[i];
            Tick(slot);
            // Keeps the first tick of release; the copter may stay in that state afterwards.
            if (!released && objects[slot].state == STATE_DONE) released = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(released, c.released_on) << c.what;
        if (released) {
            EXPECT_EQ(players[0].carrier, 0) << c.what;
            EXPECT_EQ(objects[slot].aux1, 0) << c.what;
            // Let go, it rises by a quarter of a pixel a tick.
            EXPECT_EQ(objects[slot].speed_y, -0x4000) << c.what;
        } else {
            EXPECT_EQ(players[0].carrier, slot + 1) << c.what;
            EXPECT_EQ(objects[slot].x, players[0].x) << "sits at its holder";
        }
        // The next case uses the same player, who must not still hang on a removed copter.
        players[0].carrier = 0;
        RemoveObject(slot);
    }
}

TEST_F(FlyersTest, HeldCopterBlinksOnEveryOtherDrawnFrameInItsLast70TicksAndLetsGoAtTheEnd) {
    const int slot = Spawn(kCopter, Px(300), Px(300));
    Tick(slot); // 280 ticks to hold
    PlacePlayer(0, Px(310), Px(320));
    // Jump stays up for the whole test, so only the hold time can end the grab.
    players[0].jump_release_ticks = 3;
    Grab(slot, 0);
    players[0].camera_x = players[0].camera_y = 0;
    GameObject& o = objects[slot];
    int drawn_steady = 0, drawn_blinking = 0;
    for (int i = 0; i < 290 && o.state == STATE_HELD; ++i) {
        ++frames_drawn;
        ClearSpriteList();
        Tick(slot);
        // The tick that lets go is left out of both counts, which therefore cover counters 1 to
        // 280.
        if (o.state != STATE_HELD) break;
        if (o.counter <= 210) drawn_steady += sprite_count;
        else drawn_blinking += sprite_count;
        if (o.counter > 210) {
            // Drawn on odd frames only. Counters 211 to 280 are 70 ticks, so 35 of them show a
            // sprite.
            EXPECT_EQ(sprite_count, frames_drawn & 1) << o.counter;
        }
    }
    EXPECT_EQ(drawn_steady, 210) << "counter 1..210";
    EXPECT_EQ(drawn_blinking, 35);
    EXPECT_EQ(o.state, STATE_DONE);
    EXPECT_EQ(o.counter, 281);
    EXPECT_EQ(players[0].carrier, 0);
    Tick(slot);
    EXPECT_EQ(o.state, STATE_KILL) << "let go past its 280 ticks: killed on the next tick";
    Tick(slot);
    EXPECT_EQ(o.proc, Behaviour::None);
}

// Kept outside the fixture because the sink is a plain function pointer and cannot carry a test
// object; tests clear it before use.
std::vector<std::vector<uint8_t>> queued;
// Copies the bytes, so a record does not depend on the sender's buffer after the call.
void Record(bool, int32_t, const uint8_t* action, uint32_t size) { queued.emplace_back(action, action + size); }

TEST_F(FlyersTest, EveryGrabReleaseAndKillQueuesOneCopterStateInANetworkGame) {
    MultiplayerConnection = 1;
    is_server = 1;
    queued.clear();
    net_action_sink = Record;
    const int slot = Spawn(kCopter, Px(300), Px(300));
    // Its low byte goes first, so 0x1234 appears as 34 12 in the actions below.
    object_net_ids[slot] = 0x1234;
    Tick(slot);
    EXPECT_TRUE(queued.empty());
    PlacePlayer(5, Px(310), Px(320));
    players[5].jump_release_ticks = 0;
    Grab(slot, 5);
    ASSERT_EQ(queued.size(), 1u);
    // 0xC0 marks the copter as held, and the low bits name the player: 0xC0 + 5 = 0xC5.
    EXPECT_EQ(queued[0], (std::vector<uint8_t>{0x1D, 0x34, 0x12, 0xC5}));
    Run(slot, 3);
    // Holding on sends nothing more; only a change is queued.
    EXPECT_EQ(queued.size(), 1u);
    // The grab was made with jump down, so one tick with it up has to come before the press that
    // lets go.
    players[5].jump_release_ticks = 1;
    Tick(slot);
    players[5].jump_release_ticks = 0;
    Tick(slot);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1], (std::vector<uint8_t>{0x1D, 0x34, 0x12, 0x00}));
    // Runs until the copter has left its slot, which takes in its killing and the last action.
    for (int i = 0; i < 300 && objects[slot].proc != Behaviour::None; ++i) Tick(slot);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[2], (std::vector<uint8_t>{0x1D, 0x34, 0x12, 0x20}));
    queued.clear();
    // Put back by hand, since this class's TearDown does not touch it.
    MultiplayerConnection = 0;
}

TEST_F(FlyersTest, CopterOutsideANetworkGameSendsNothingAndAStrangeHolderIsDropped) {
    queued.clear();
    net_action_sink = Record;
    const int slot = Spawn(kCopter, Px(300), Px(300));
    Tick(slot);
    Grab(slot, 0);
    // Grab calls SendCopterState here too, so the check for a network game must lie behind that
    // call.
    EXPECT_TRUE(queued.empty());
    // A holder word naming no player: the copter hovers on.
    objects[slot].aux1 = CREATOR_PLAYER + 40;
    Tick(slot);
    EXPECT_EQ(objects[slot].state, STATE_STILL);
    // The holder word is cleared as well, so the copter is free to hover without a holder.
    EXPECT_EQ(objects[slot].aux1, 0);
}

} // namespace
