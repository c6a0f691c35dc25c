// The bosses' own rules: the rock turtle's waypoints and steering, the
// twill, the queen's choices, stamp and wall, the grel boss's aim and weapon,
// the uterus's ring, walkers and shell, and Brom's sneeze and tornado.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/bosses.h"
#include "platform/wrap32.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace enemy_test;

// Object type numbers that the cases pass to Place and SpawnObject and compare with an object's
// type field. They also index ObjectTypeTable, as the check of Brom's energy does with 199.
constexpr int kRockTurtle = 198, kTwill = 241, kQueen = 151, kGrelBoss = 101, kUterus = 195, kUterusPart = 27,
              kUterusWalker = 196, kBrom = 199, kSpring = 85, kScenery = 185, kBrick = 24, kEffect = 23;

// Loads small made-up animation sets and gives the boss tests their helpers. Derived fixtures call
// this SetUp first, because Boss and AnimOf depend on the sets loaded here.
class BossesTest : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        // Each number in these lists is the frame count of one animation, in order. The counts
        // feed straight into the tick totals expected below: the queen's animation 0 has 6 frames,
        // so her 36-tick stamp would change length if that 6 did.
        LoadSet(anim_set::AMMO, std::vector<int>(82, 1));
        LoadSet(anim_set::ROCKTURT, {4, 4, 1, 4});
        LoadSet(anim_set::TWILL, std::vector<int>(7, 1));
        LoadSet(anim_set::QUEEN, {6, 4, 2, 4, 1, 2, 8, 4});
        LoadSet(anim_set::GRELBOSS, {18, 6, 1, 4, 4, 10});
        LoadSet(anim_set::UTERUS, {8, 2, 8, 8, 3, 8, 1, 4});
        LoadSet(anim_set::BROM, {16, 1, 4, 4, 1, 4, 4, 4, 4});
    }
    // Turns an animation's place within its set into the absolute number kept in an object's anim
    // field. The set must be loaded first, since anim_set_first gives the base.
    uint16_t AnimOf(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
    int Boss(int type, int32_t x, int32_t y = kFloorY) {
        const int slot = Place(type, x, y);
        // Gives the record a frame that belongs to its animation before the first tick, so a
        // behaviour that reads the frame early doesn't meet a leftover one.
        objects[slot].frame = FirstFrameOfAnim(objects[slot].anim);
        return slot;
    }
    // Each seed's first draw, so a test can tell which way a choice goes.
    static uint32_t FirstDraw(uint32_t seed) {
        // Seeding twice is what makes the peek work: the first seed yields the draw to report, the
        // second rewinds the generator so the behaviour gets the same number. It holds as long as
        // the choice under test is the behaviour's first draw in that tick.
        SeedRandom(seed);
        const uint32_t r = RandomDraw();
        SeedRandom(seed);
        return r;
    }
};

// --- Rock turtle and twill ---------------------------------------------------------------------

TEST_F(BossesTest, RockTurtleWakesIdlesAndIsNeverDeactivated) {
    const int s = Boss(kRockTurtle, Px(200), Px(64));
    GameObject& o = objects[s];
    // Waking takes two ticks once the boss flag is set: the first moves START to BOSS_WAIT with
    // nothing drawn, the second enters IDLE, draws one sprite and puts the bar up.
    EXPECT_EQ(SpritesOf([&] { Tick(s); }), 0);
    EXPECT_EQ(o.state, STATE_START);
    players[0].boss = 1;
    EXPECT_EQ(SpritesOf([&] { Tick(s); }), 0);
    EXPECT_EQ(o.state, STATE_BOSS_WAIT);
    EXPECT_EQ(SpritesOf([&] { Tick(s); }), 1);
    EXPECT_EQ(o.state, STATE_IDLE);
    EXPECT_EQ(players[0].boss_bar, s);
    // Counted after the tick that entered IDLE, 279 more ticks leave it idle and the 280th starts
    // the flight. An off-by-one in the count fails one of the two state checks.
    for (int t = 0; t < 279; ++t) Tick(s);
    EXPECT_EQ(o.state, STATE_IDLE);
    Tick(s);
    EXPECT_EQ(o.state, STATE_STILL);

    // A deactivated boss would vanish from the fight, so the turtle turns this state back into
    // STILL within the same tick, still drawing itself and keeping its behaviour.
    o.state = STATE_DEACTIVATE;
    EXPECT_EQ(SpritesOf([&] { Tick(s); }), 1);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.proc, Behaviour::RockTurtleBehaviour);
}

// The scan erases the waypoints it finds and stores the farthest one's tile as the target in aux5
// and aux6. The distances are squares added up: 2 left and 1 down gives 4 + 1 = 5, 4 right and 1
// up gives 16 + 1 = 17, so tile 10,1 wins.
TEST_F(BossesTest, RockTurtleConsumesTheWaypointsOfItsWindowAndAimsAtTheFarthest) {
    // The turtle on tile 6,2; the window is rows 0..5, columns 2..11.
    const int s = Boss(kRockTurtle, Px(6 * 32 + 16), Px(2 * 32 + 16));
    GameObject& o = objects[s];
    o.state = STATE_STILL;
    o.speed_x = o.speed_y = 0;
    // The low bits hold the event number 242 and the parameter 5 sits above them. The checks below
    // compare whole words, so an erased tile must read 0, parameter included.
    const uint32_t waypoint = 242 | (5u << EVENT_PARAM_SHIFT);
    SetEventWord(4, 3, waypoint);  // 2 left, 1 down: distance 5
    SetEventWord(10, 1, waypoint); // 4 right, 1 up: distance 17
    SetEventWord(6, 2, waypoint);  // its own tile: erased, never a target
    SetEventWord(1, 7, waypoint);  // outside the window, and off its way
    Tick(s);
    // SetEventWord takes column then row, while event_map.rows is indexed row first, so tile 4,3
    // is rows[3][4].
    EXPECT_EQ(event_map.rows[3][4], 0u);
    EXPECT_EQ(event_map.rows[1][10], 0u);
    EXPECT_EQ(event_map.rows[2][6], 0u);
    EXPECT_EQ(event_map.rows[7][1], waypoint);
    // A tile index becomes a 16.16 position by a shift of 21: 5 bits for the 32 px of a tile and
    // 16 for the fraction. Column 10 is therefore 320 px, the tile's left edge and not its middle.
    EXPECT_EQ(o.aux5, 10 << 21);
    EXPECT_EQ(o.aux6, 1 << 21);

    // An empty window keeps the old target; the scan comes every 16 ticks.
    for (int t = 0; t < 40; ++t) Tick(s);
    EXPECT_EQ(o.aux5, 10 << 21);
    EXPECT_EQ(o.aux6, 1 << 21);

    // A turtle at the level's corner scans only the tiles inside the level.
    const int c = Boss(kRockTurtle, Px(16), Px(16));
    objects[c].state = STATE_STILL;
    SetEventWord(0, 1, waypoint);
    Tick(c);
    // Just aux6 is checked because column 0 gives a target x of 0, the same as the starting value,
    // and would prove nothing.
    EXPECT_EQ(objects[c].aux6, 1 << 21);
    EXPECT_EQ(event_map.rows[1][0], 0u);
}

// The wished speed is the distance times f / 32, and a turtle at rest takes a sixteenth of it per
// tick. For difficulty 0, f = 768 / 10 = 76, so 20 px gives 20 * 76 / 32 / 16, about 2.97 px per
// tick. The divisions truncate, so their order matters to the exact result.
TEST_F(BossesTest, RockTurtleSteersFasterAtHarderDifficulties) {
    struct Case {
        int32_t difficulty, speed_x;
    } cases[] = {
        // 20 px to the target: r = 10, f = (difficulty + 3) * 256 / 10.
        {0, 20 * kPx * 76 / 32 / 16},
        {1, 20 * kPx * 102 / 32 / 16},
        {2, 20 * kPx * 128 / 32 / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        level_state.difficulty = c.difficulty;
        const int s = Boss(kRockTurtle, Px(200), Px(64));
        GameObject& o = objects[s];
        o.state = STATE_STILL;
        // The scan runs on counts that are multiples of 16; starting at 1 keeps it away, so the
        // target set by hand below stands.
        o.counter = 1; // no scan
        o.aux5 = Px(220);
        o.aux6 = Px(64);
        Tick(s);
        EXPECT_EQ(o.speed_x, c.speed_x);
        EXPECT_EQ(o.speed_y, 0);
        EXPECT_EQ(o.direction, 1);
        // The position already includes the speed worked out in this same tick, so steering comes
        // before moving.
        EXPECT_EQ(o.x, Px(200) + c.speed_x);
        RemoveObject(s);
    }
    // Close by (r <= 1) the whole distance is the wish.
    const int n = Boss(kRockTurtle, Px(200), Px(64));
    objects[n].state = STATE_STILL;
    objects[n].counter = 1;
    objects[n].aux5 = Px(202);
    objects[n].aux6 = Px(64);
    Tick(n);
    EXPECT_EQ(objects[n].speed_x, Px(2) / 16);

    // 3000 px from the template's target (0, 0): ex * f passes 2^31 and wraps.
    level_state.difficulty = 1;
    const int far = Boss(kRockTurtle, Px(3000), 0);
    objects[far].state = STATE_STILL;
    objects[far].counter = 1;
    Tick(far);
    // The expected factor is 16, not 1024 / 1500 = 0, so r stops growing well short of this
    // distance. -3000 px times 16 is -3145728000, which wraps to 1149239296; divided by 512 that
    // is 2244608, a speed of about 34 px to the right. WrapMul keeps the expected value itself
    // free of signed overflow.
    EXPECT_EQ(objects[far].speed_x, WrapMul(-Px(3000), 16) / 32 / 16);
    EXPECT_GT(objects[far].speed_x, 0);
}

TEST_F(BossesTest, RockTurtleTurnsItsAnimationByTheTargetsHeight) {
    const int s = Boss(kRockTurtle, Px(200), Px(64));
    GameObject& o = objects[s];
    o.state = STATE_STILL;
    o.counter = 1;
    // The target's x equals the turtle's own, so its height alone decides the animation.
    o.aux5 = Px(200);
    o.aux6 = Px(0); // above: rising turns round to flying
    o.anim = AnimOf(anim_set::ROCKTURT, 0);
    Tick(s);
    EXPECT_EQ(o.anim, AnimOf(anim_set::ROCKTURT, 3));
    // Both turns share animation 3. Towards flying it starts on its last frame, 3, and towards
    // rising on frame 0, so one set of four frames serves both directions. Either way the turn is
    // over 8 ticks later.
    EXPECT_EQ(o.frame_index, 3);
    for (int t = 0; t < 8; ++t) Tick(s);
    EXPECT_EQ(o.anim, AnimOf(anim_set::ROCKTURT, 1));
    EXPECT_EQ(o.frame_index, 0);
    o.aux6 = Px(300); // below: flying turns round to rising
    Tick(s);
    EXPECT_EQ(o.anim, AnimOf(anim_set::ROCKTURT, 3));
    EXPECT_EQ(o.frame_index, 0);
    for (int t = 0; t < 8; ++t) Tick(s);
    EXPECT_EQ(o.anim, AnimOf(anim_set::ROCKTURT, 0));
}

TEST_F(BossesTest, TwillWaitsUnseenAndCountsAsAnEnemyOf100Energy) {
    const int s = Boss(kTwill, Px(200));
    GameObject& o = objects[s];
    EXPECT_EQ(o.energy, 100);
    EXPECT_EQ(o.kind & KIND_CLASS_MASK, CLASS_ENEMY);
    players[0].boss = 1;
    // The loop covers the wake-up and several ticks after it: the twill stays in BOSS_WAIT,
    // undrawn and without a bar, yet it still takes damage. DamageObject adds its amount, so -10
    // takes 100 down to 90.
    for (int t = 0; t < 5; ++t) EXPECT_EQ(SpritesOf([&] { Tick(s); }), 0);
    EXPECT_EQ(o.state, STATE_BOSS_WAIT);
    EXPECT_EQ(players[0].boss_bar, 0);
    DamageObject(s, CREATOR_PLAYER, -10);
    EXPECT_EQ(o.energy, 90);
}

// --- Queen -------------------------------------------------------------------------------------

class QueenTest : public BossesTest {
protected:
    void SetUp() override {
        BossesTest::SetUp();
        queen_ = Boss(kQueen, Px(200));
        // 100 px to her left at floor height lies inside her zone and left of her wall at 160 px,
        // so she reacts to the player without moving him.
        players[0].x = Px(100);
        players[0].y = kFloorY;
    }
    // Looks the record up afresh at each use, so a case that changes queen_ or the object array
    // doesn't hold an old reference.
    GameObject& Q() { return objects[queen_]; }
    int queen_ = 0;
};

TEST_F(QueenTest, DamageNeverLasts) {
    Tick(queen_);
    DamageObject(queen_, CREATOR_PLAYER, -30);
    // Writing 3 directly stands for far more damage than one hit gives; her next tick still puts
    // the energy back to 100. Her defeat therefore can't come from energy and has to come through
    // the ledge.
    Q().energy = 3;
    Tick(queen_);
    EXPECT_EQ(Q().energy, 100);
}

TEST_F(QueenTest, FromTheThirdHitFiveChoicesInEightAreTwoStepsBack) {
    int steps_back = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        Q().state = STATE_IDLE;
        // aux1 is the pause left before her next choice, but with three hits in aux6 she chooses
        // at once even though 100 remain. The second loop has two hits and sets the pause to 0.
        Q().aux1 = 100;
        Q().aux6 = 3;
        const uint32_t r = FirstDraw(seed) & 7;
        Tick(queen_);
        // The low three bits of the draw decide: 0 to 4 step back, 5 and 6 scream, 7 drops the
        // brick. Stepping back clears the hit count in aux6 and loads aux7 with two steps.
        const uint8_t want = r < 5 ? STATE_HIT : r == 7 ? STATE_HELD : STATE_ATTACK;
        EXPECT_EQ(Q().state, want);
        if (r < 5) {
            ++steps_back;
            EXPECT_EQ(Q().aux6, 0);
            EXPECT_EQ(Q().aux7, 2);
        }
    }
    // Guards against a run of seeds that picks no step back, which would leave the checks inside
    // the branch untested.
    EXPECT_GT(steps_back, 0);
    // Two hits never make her step back; she only screams or drops a brick.
    for (uint32_t seed = 0; seed < 64; ++seed) {
        Q().state = STATE_IDLE;
        Q().aux1 = 0;
        Q().aux6 = 2;
        const uint32_t r = FirstDraw(seed) & 1;
        Tick(queen_);
        EXPECT_EQ(Q().state, r ? STATE_HELD : STATE_ATTACK);
    }
    // A player outside her zone (more than 160 px above her) does not count.
    players[0].y = Px(-100);
    Q().state = STATE_IDLE;
    Q().aux1 = 5;
    // With nobody in her zone the pause stands still: it keeps 5 instead of counting down.
    Tick(queen_);
    EXPECT_EQ(Q().aux1, 5);
}

// The push travels through platform_speed_x and reaches players wherever they stand: 1 px a tick
// at difficulties 0 and 1, 2 px at 2. It is expected after each tick that ends in STATE_ATTACK;
// the 36th tick returns her to IDLE and must leave 0.
TEST_F(QueenTest, TheStampPushesEveryPlayerLeftWhileItLasts) {
    struct Case {
        int32_t difficulty, push;
    } cases[] = {{0, -kPx}, {1, -kPx}, {2, -2 * kPx}};
    players[1].active = 1;
    players[1].x = Px(50);
    sound_enabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        level_state.difficulty = c.difficulty;
        Q().state = STATE_ATTACK;
        Q().anim = AnimOf(anim_set::QUEEN, 0);
        Q().frame_index = 0;
        Q().counter = 0;
        int ticks = 0;
        std::vector<int32_t> sounds;
        while (Q().state == STATE_ATTACK && ticks < 100) {
            Tick(queen_);
            ++ticks;
            // Sounds are collected tick by tick over the whole stamp, so the comparison at the end
            // proves exactly one scream and nothing else.
            for (int32_t id : SoundsTaken()) sounds.push_back(id);
            const int32_t want = Q().state == STATE_ATTACK ? c.push : 0;
            EXPECT_EQ(players[0].platform_speed_x, want);
            EXPECT_EQ(players[1].platform_speed_x, want);
        }
        EXPECT_EQ(ticks, 36); // 6 frames of 6 ticks
        EXPECT_EQ(Q().state, STATE_IDLE);
        EXPECT_EQ(Q().aux1, 70);
        EXPECT_EQ(sounds, std::vector<int32_t>{sound_id::QUEEN_SCREAM});
    }
}

// She stands at 200, so the player is 300 px away in the first round and 100 px in the second.
// Both rounds end with the same 210-tick pause; the brick and the camera shake of 35 need the near
// player.
TEST_F(QueenTest, TheBrickFallsOnlyOnAPlayerWithin256Px) {
    for (bool near : {false, true}) {
        SCOPED_TRACE(near);
        players[0].x = near ? Px(100) : Px(-100);
        players[0].camera_shake = 0;
        Q().state = STATE_HELD;
        Q().anim = AnimOf(anim_set::QUEEN, 6);
        // Animation 6 has 8 frames, so index 7 with this counter is the end of the throw, and a
        // single tick finishes it.
        Q().frame_index = 7;
        Q().counter = 7;
        const int bricks = LiveObjects(kBrick);
        Tick(queen_);
        EXPECT_EQ(Q().state, STATE_IDLE);
        EXPECT_EQ(Q().aux1, 210);
        EXPECT_EQ(LiveObjects(kBrick), bricks + (near ? 1 : 0));
        EXPECT_EQ(players[0].camera_shake, near ? 35 : 0);
    }
    // The far round runs first and drops nothing, so the near round's brick is the newest object
    // and holds the highest slot in use. Swapping the two rounds would keep that, but another
    // spawn after the brick would not.
    const int b = object_high_water - 1;
    EXPECT_EQ(objects[b].type, kBrick);
    EXPECT_EQ(objects[b].x, Px(100));
    EXPECT_EQ(objects[b].y, kFloorY - Px(160));
    EXPECT_EQ(objects[b].anim, AnimOf(anim_set::QUEEN, 4));
    EXPECT_EQ(objects[b].kind, 0);
    EXPECT_EQ(objects[b].creator, queen_);
}

TEST_F(QueenTest, PlayersAreHeldBack40PxLeftOfHerUntilSheIsBeaten) {
    players[0].x = Px(190);
    players[1].active = 1;
    players[1].x = Px(100);
    players[2].x = Px(300); // not in the game
    Tick(queen_);
    // The wall is measured from her own position, 200 - 40 = 160, so it moves back with her. It
    // sets a player who is past it to that x and leaves others, and players out of the game,
    // alone.
    EXPECT_EQ(players[0].x, Px(160));
    EXPECT_EQ(players[1].x, Px(100));
    EXPECT_EQ(players[2].x, Px(300));
    Q().state = STATE_DONE;
    Q().counter = 5;
    players[0].x = Px(190);
    EXPECT_EQ(SpritesOf([&] { Tick(queen_); }), 0);
    EXPECT_EQ(players[0].x, Px(190));
}

TEST_F(QueenTest, SteppingOffHerLedgeSheTopplesFallsOntoASpringAndFliesAway) {
    // The pit starts at 256 px: two steps of 8 px from 232 bring her front over it.
    Q().x = Px(232);
    Q().state = STATE_HIT;
    // Frame 3 of 4 with the counter at 4 is one tick short of finishing a step. That tick moves
    // her 8 px to 240 and leaves two steps; the next step takes 20 ticks, 4 frames of 5, and ends
    // at 248 with her front over the pit. The step still left in aux7 is dropped, as toppling
    // takes over.
    Q().aux7 = 3;
    Q().anim = AnimOf(anim_set::QUEEN, 7);
    Q().frame_index = 3;
    Q().counter = 4;
    players[0].x = Px(-300);
    Tick(queen_);
    EXPECT_EQ(Q().x, Px(240));
    EXPECT_EQ(Q().state, STATE_HIT);
    EXPECT_EQ(Q().aux7, 2);
    for (int t = 0; t < 20; ++t) Tick(queen_);
    EXPECT_EQ(Q().x, Px(248));
    EXPECT_EQ(Q().state, STATE_PICKUP_FALL);
    for (int t = 0; t < 24; ++t) Tick(queen_);
    EXPECT_EQ(Q().state, STATE_FALL);
    EXPECT_EQ(Q().speed_x, Px(4));
    EXPECT_EQ(Q().x, Px(250));

    // A spring she has fallen past throws her up; she breaks the scenery she passes.
    const int spring = SpawnObject(Q().x, WrapSub(Q().y, Px(10)), kSpring, 0);
    const int scenery = SpawnObject(Q().x, WrapSub(Q().y, Px(60)), kScenery, 0);
    objects[scenery].state = 1;
    Tick(queen_);
    EXPECT_EQ(Q().state, STATE_LAUNCH);
    EXPECT_EQ(Q().speed_y, -Px(8));
    EXPECT_NE(spring, 0);
    int ticks = 0;
    // The limit of 400 keeps a launch that doesn't end from hanging the run; the check after the
    // loop then reports it.
    while (Q().state == STATE_LAUNCH && ticks < 400) {
        Tick(queen_);
        ++ticks;
    }
    EXPECT_EQ(ticks, 144);
    EXPECT_EQ(Q().state, STATE_DONE);
    EXPECT_EQ(objects[scenery].state, STATE_KILL);
}

// --- Grel boss ----------------------------------------------------------------------------------

class GrelTest : public BossesTest {
protected:
    void SetUp() override {
        BossesTest::SetUp();
        boss_ = Boss(kGrelBoss, Px(200));
        // Skips the wake-up and starts in mid-walk, facing right with the player 100 px ahead, so
        // each case needs to change just what it tests.
        objects[boss_].state = STATE_WALK;
        objects[boss_].direction = 1;
        objects[boss_].anim = AnimOf(anim_set::GRELBOSS, 5);
        players[0].x = Px(300);
        players[0].y = kFloorY;
    }
    GameObject& G() { return objects[boss_]; }
    int boss_ = 0;
};

// The tick counts up before it tests, so 71 is judged as 72. A throw needs more than 70 ticks, a
// multiple of 4 and a player in front within 512 px. Counter 68 fails the first, 73 the second,
// and both rows at 76 pass the count and fail on the player's place alone.
TEST_F(GrelTest, ThrowsOnlyAtAPlayerAheadOnceSeventyTicksHavePassed) {
    struct Case {
        int32_t counter, player_x;
        bool throws;
    } cases[] = {
        {71, Px(300), true},   // counter 72, player ahead
        {67, Px(300), false},  // counter 68: too early
        {72, Px(300), false},  // counter 73: not a multiple of 4
        {75, Px(100), false},  // counter 76, player behind
        {75, Px(900), false},  // out of sight (512 px)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        G().state = STATE_WALK;
        G().direction = 1;
        // A walking tick may move the boss and change its animation, so both are put back before
        // the next case.
        G().x = Px(200);
        G().anim = AnimOf(anim_set::GRELBOSS, 5);
        G().counter = c.counter;
        players[0].x = c.player_x;
        Tick(boss_);
        EXPECT_EQ(G().state, c.throws ? STATE_ATTACK : STATE_WALK);
        if (c.throws) {
            EXPECT_EQ(G().aux9, 0);
            EXPECT_EQ(G().anim, AnimOf(anim_set::GRELBOSS, 0));
        }
    }
}

// The aim is fixed when the swing reaches frame 4, 8 or 12 for difficulty 0, 1 or 2, while the
// weapon leaves at frame 15. An earlier aim is staler, and the player walks on during the swing so
// that a wrong frame shows up as a different x in aux2.
TEST_F(GrelTest, TheAimIsTakenAtAFrameSetByTheDifficultyAndTheWeaponFollowsIt) {
    for (int32_t d : {0, 1, 2}) {
        SCOPED_TRACE(d);
        level_state.difficulty = d;
        G().state = STATE_ATTACK;
        G().anim = AnimOf(anim_set::GRELBOSS, 0);
        G().frame_index = 0;
        G().counter = 0;
        int32_t aimed_x = 0;
        int weapon = 0;
        for (int t = 0; t < 100 && !weapon; ++t) {
            // The player walks right 1 px a tick.
            players[0].x = Px(300 + t);
            const uint8_t before = G().frame_index;
            Tick(boss_);
            // The frame must have changed in this tick, because it stays up for several ticks and
            // the player's x differs in each of them.
            if (before != G().frame_index && G().frame_index == (d + 1) * 4) aimed_x = players[0].x;
            if (G().frame_index == 15) weapon = object_high_water - 1;
        }
        EXPECT_EQ(G().aux2, aimed_x);
        // The highest slot would be the boss itself if nothing had been spawned.
        ASSERT_NE(weapon, boss_);
        const GameObject& w = objects[weapon];
        EXPECT_EQ(w.proc, Behaviour::GrelBossWeaponBehaviour);
        EXPECT_EQ(w.creator, boss_);
        EXPECT_EQ(w.kind, CLASS_ENEMY_SHOT);
        EXPECT_EQ(w.state, STATE_STILL);
        // For the weapon, speed_x is the whole-pixel distance from origin to aim, not a speed: an
        // aim 96 px away is stored as 96.
        EXPECT_EQ(w.speed_x, WrapSub(aimed_x, w.origin_x) / 65536);
        EXPECT_EQ(G().aux1, 0);
        // Frees the slot so that the next difficulty's weapon is again the highest one and the
        // lookup above still finds it.
        RemoveObject(weapon);
    }
}

// aux1 is the weapon's phase, one step a tick at difficulty 0. It is farthest out at 64, turns to
// homing at 128 and is gone at 138.
TEST_F(GrelTest, TheWeaponOutlivesTheBeatenBossAndVanishesAfter138PhaseSteps) {
    level_state.difficulty = 0;
    const int w = SpawnObject(Px(220), Px(140), 20, boss_);
    GameObject& o = objects[w];
    o.proc = Behaviour::GrelBossWeaponBehaviour;
    o.speed_x = 100;
    o.speed_y = 0;
    o.origin_x = o.x;
    o.origin_y = o.y;
    o.sound_channel = 255;
    int ticks = 0;
    int32_t last_x = o.x;
    while (o.proc != Behaviour::None && ticks < 400) {
        if (ticks == 10) {
            // Beaten mid-swing: its record still stands where it fell.
            G().state = STATE_DONE;
            G().counter = 0;
            G().x = Px(150);
            G().direction = -1;
            G().proc = Behaviour::None;
        }
        Tick(w);
        ++ticks;
        // Out to the aimed point, then half way to the fallen boss's hand each tick.
        if (o.aux1 == 64) {
            // At phase 64 the weapon stands the full stored distance from its origin: 100 in
            // speed_x means 100 px.
            EXPECT_EQ(o.x, WrapAdd(o.origin_x, 100 * kPx));
        }
        if (o.aux1 >= 128 && o.proc != Behaviour::None) {
            // The hand is 16 px in front of the boss, which faces left at 150, so it is at 134.
            // Each tick lands midway between the last x and that point: from 150 it would go to
            // 142, then 138.
            EXPECT_EQ(o.x, (last_x + Px(150) - Px(16)) / 2);
        }
        last_x = o.x;
    }
    EXPECT_EQ(ticks, 138);

    // A creator that names no slot ends the weapon once it turns back.
    const int lost = SpawnObject(Px(220), Px(140), 20, 0);
    objects[lost].proc = Behaviour::GrelBossWeaponBehaviour;
    objects[lost].state = STATE_STILL;
    objects[lost].creator = 99999;
    // One step below the homing phase, so a single tick reaches 128, where the creator is first
    // needed for its position. With no such slot the weapon is removed at once.
    objects[lost].aux1 = 127;
    Tick(lost);
    EXPECT_EQ(objects[lost].proc, Behaviour::None);
}

// --- Uterus -------------------------------------------------------------------------------------

class UterusTest : public BossesTest {
protected:
    void SetUp() override {
        BossesTest::SetUp();
        players[0].boss = 1;
        players[0].x = Px(300);
        players[0].y = kFloorY;
    }
    int Wake() {
        const int s = Boss(kUterus, Px(200), Px(60));
        // Whole passes are used instead of single ticks because the boss spawns its parts while
        // waking and they must run too. The first pass leads to BOSS_WAIT, the second to STILL
        // with the ring in place.
        Pass();
        Pass();
        EXPECT_EQ(objects[s].state, STATE_STILL);
        return s;
    }
    std::vector<int> Parts() const {
        std::vector<int> parts;
        // The scan starts at 1, as slot 0 stands for no object, and returns the parts in slot
        // order, which the ring case relies on to match them with their angles.
        for (int s = 1; s < object_capacity; ++s)
            if (objects[s].proc != Behaviour::None && objects[s].type == kUterusPart) parts.push_back(s);
        return parts;
    }
    // One tick of the boss and its parts in slot order, as the object pass runs them.
    void Pass() {
        ++game_ticks;
        // The limit is read again on each round, so an object spawned into a higher slot during
        // the pass still runs in that same pass.
        for (int s = 1; s < object_high_water; ++s)
            if (objects[s].proc != Behaviour::None) RunBehaviour(objects[s].proc, s);
    }
};

TEST_F(UterusTest, TheRingHasTwoMorePartsPerDifficultyEvenlySpread) {
    struct Case {
        int32_t difficulty;
        size_t parts;
    } cases[] = {{0, 4}, {1, 6}, {2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        level_state.difficulty = c.difficulty;
        const int s = Wake();
        const std::vector<int> parts = Parts();
        ASSERT_EQ(parts.size(), c.parts);
        for (size_t i = 0; i < parts.size(); ++i) {
            // A full circle is 1024 units and the division truncates: with 6 parts the step is
            // 170, giving 0, 170 up to 850 and a last gap of 174.
            EXPECT_EQ(objects[parts[i]].aux1, static_cast<int32_t>(1024 / c.parts * i));
            EXPECT_EQ(objects[parts[i]].creator, s);
        }
        for (int p : parts) RemoveObject(p);
        RemoveObject(s);
    }
}

// A hit while parts protect the boss costs no energy but starts STATE_ATTACK, which drops the
// walker. The second hit at tick 30 falls inside that wait: had it restarted the count, the walker
// would come about tick 100 and not at 70.
TEST_F(UterusTest, AHitWhileProtectedDropsOneWalker70TicksLater) {
    const int s = Wake();
    GameObject& o = objects[s];
    Pass();
    DamageObject(s, CREATOR_PLAYER, -5);
    EXPECT_EQ(o.state, STATE_ATTACK);
    EXPECT_EQ(o.energy, 100);
    int walker_tick = -1;
    for (int t = 1; t <= 150; ++t) {
        if (t == 30) DamageObject(s, CREATOR_PLAYER, -5); // does not start it over
        Pass();
        if (walker_tick < 0 && LiveObjects(kUterusWalker) == 1) walker_tick = t;
    }
    EXPECT_EQ(walker_tick, 70);
    EXPECT_EQ(LiveObjects(kUterusWalker), 1);
    EXPECT_EQ(o.state, STATE_STILL);
}

TEST_F(UterusTest, WithoutPartsItCanBeHurtOnlyWhileItsShellIsOpen) {
    const int s = Wake();
    for (int p : Parts()) RemoveObject(p);
    GameObject& o = objects[s];
    // Removed parts still count for one tick through the reports they made before, so STATE_HELD,
    // the unprotected state, comes with the second tick.
    Tick(s); // the parts' last reports
    Tick(s);
    EXPECT_EQ(o.state, STATE_HELD);
    for (int32_t v = 0; v < 512; ++v) {
        // Sets the phase to the one before v, so that the tick brings it to v: for v = 0 it starts
        // at 511 and wraps. The shell is open from 160 to 487, which is 328 of the 512 ticks.
        o.aux8 = (v + 511) & 511;
        Tick(s);
        ASSERT_EQ(o.aux8, v);
        EXPECT_EQ(o.hit_mode, v >= 160 && v <= 487 ? 0 : 11) << v;
    }
    // A part knocked out of the ring still protects it.
    const int part = SpawnObject(o.x, o.y, kUterusPart, s);
    objects[part].state = STATE_HIT;
    objects[part].counter = 140;
    o.state = STATE_STILL;
    // The boss is put back to STILL with one report pending. Two ticks without a new report led to
    // STATE_HELD above, so staying in STILL after two passes shows that the falling part reports
    // as well.
    o.aux2 = 1;
    Pass();
    Pass();
    EXPECT_EQ(o.state, STATE_STILL);
}

// The part's counter runs down from 140 during the fall, then STATE_HELD brings it back to the
// ring. The 64 steps of that flight show up as 65 ticks between the two state changes. The boss
// remains in STILL throughout, as the absent part goes on protecting it.
TEST_F(UterusTest, AKnockedOffPartFallsFor140TicksAndFliesBackIn64) {
    const int s = Wake();
    const int part = Parts()[0];
    GameObject& p = objects[part];
    p.state = STATE_HIT;
    p.counter = 140;
    int back = -1, home = -1;
    for (int t = 1; t <= 300 && home < 0; ++t) {
        Pass();
        if (back < 0 && p.state == STATE_HELD) back = t;
        if (back >= 0 && p.state == STATE_STILL) home = t;
    }
    EXPECT_EQ(back, 140);
    EXPECT_EQ(home - back, 65);
    EXPECT_EQ(objects[s].state, STATE_STILL);
}

TEST_F(UterusTest, TheBeatenBossBlinksAfterLandingAndStopsExplodingAt490) {
    const int s = Boss(kUterus, Px(200), Px(140));
    GameObject& o = objects[s];
    o.state = STATE_DONE;
    o.counter = 0;
    // aux6 carries the number of the level text, which goes out on the first tick of the defeat,
    // while the counter moves from 0 to 1.
    o.aux6 = 7;
    Tick(s);
    EXPECT_EQ(players[0].messages[0].param, 7);
    EXPECT_EQ(o.counter, 1);
    // Standing 20 px above the floor it has landed: 4 ticks shown, 4 hidden.
    o.y = Px(140);
    int shown = 0;
    // Sixteen ticks are two full blinks of 4 shown and 4 hidden, so the sum is 8 whichever part of
    // the blink it starts in.
    for (int t = 0; t < 16; ++t) shown += SpritesOf([&] { Tick(s); });
    EXPECT_EQ(shown, 8);
    o.counter = 490;
    const int effects = LiveObjects(kEffect);
    for (int t = 0; t < 64; ++t) Tick(s);
    EXPECT_EQ(LiveObjects(kEffect), effects);
}

// --- Brom ---------------------------------------------------------------------------------------

TEST_F(BossesTest, BromsEnergyComesFromTheDifficultyWhenTheTableIsBuilt) {
    struct Case {
        int32_t difficulty, energy;
    } cases[] = {{0, 60}, {1, 92}, {2, 124}};
    for (const Case& c : cases) {
        level_state.difficulty = c.difficulty;
        // The difficulty is read while the table is built, as 60 + 32 per level, so it has to be
        // set before this call; changing it later leaves the old energy in the table.
        InitObjectTypes();
        EXPECT_EQ(ObjectTypeTable[kBrom].energy, c.energy);
    }
}

class BromTest : public BossesTest {
protected:
    void SetUp() override {
        BossesTest::SetUp();
        brom_ = Boss(kBrom, Px(200));
        B().state = STATE_IDLE;
        B().direction = 1;
    }
    GameObject& B() { return objects[brom_]; }
    int brom_ = 0;
};

// The sneeze needs a player in front, less than 192 px away and less than 32 px above or below.
// 191 and 31 are the last values that pass, 192 and 32 the first that fail.
TEST_F(BromTest, SneezesOnlyAtAClosePlayerInFrontAtItsHeight) {
    struct Case {
        int32_t dx, dy;
        bool sneezes;
    } cases[] = {
        {100, 0, true},   {191, 31, true}, {-100, 0, false}, // behind
        {192, 0, false},  {100, 32, false}, {100, -32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        B().state = STATE_IDLE;
        players[0].x = Px(200 + c.dx);
        players[0].y = kFloorY + Px(c.dy);
        Tick(brom_);
        EXPECT_EQ(B().state == STATE_ATTACK, c.sneezes);
        // Without a sneeze the random choice is left unseeded, so either outcome is accepted: the
        // whirl, state 34 with animation 7, or the hop with animation 5.
        EXPECT_EQ(B().anim, AnimOf(anim_set::BROM, c.sneezes ? 0 : B().state == 34 ? 7 : 5));
    }
}

TEST_F(BromTest, OneTimeInFourItWhirlsTowardWhereThePlayerStood) {
    players[0].x = Px(100); // behind it, in sight
    players[0].y = kFloorY;
    for (uint32_t seed = 0; seed < 32; ++seed) {
        SCOPED_TRACE(seed);
        B().state = STATE_IDLE;
        // A draw whose low two bits are 0 starts the whirl. The player stands behind Brom, so a
        // sneeze can't take the tick before this choice is reached.
        const bool whirls = (FirstDraw(seed) & 3) == 0;
        Tick(brom_);
        EXPECT_EQ(B().state, whirls ? 34 : 6);
        if (whirls) {
            // The player's position is copied now and used later as the flight's target, which is
            // why the tornado heads for where he stood.
            EXPECT_EQ(B().aux7, Px(100));
            EXPECT_EQ(B().aux8, kFloorY);
            EXPECT_EQ(B().aux9, 5000);
        } else {
            EXPECT_EQ(B().speed_x, kPx);
        }
    }
    // No player in sight: it only hops.
    players[0].x = Px(900);
    B().state = STATE_IDLE;
    Tick(brom_);
    EXPECT_EQ(B().state, 6);
}

// The wind-up ends with aux6 going to 1 and the flight time put in aux5. The expected times fit
// whole divisions: 40 / 4 = 10 ticks at difficulty 0, 40 / 8 = 5 at difficulty 2, and 3 / 4 = 0. A
// time of 0 still takes one tick, which covers the whole distance.
TEST_F(BromTest, TheTornadoFliesToTheOldTargetAndCrossesAShortDistanceInOneTick) {
    struct Case {
        int32_t target_dx, difficulty, flight_ticks;
    } cases[] = {{3, 0, 0}, {40, 0, 10}, {40, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target_dx);
        level_state.difficulty = c.difficulty;
        B().x = Px(200);
        B().y = Px(100);
        B().state = 34;
        B().aux6 = 0;
        B().anim = AnimOf(anim_set::BROM, 7);
        B().frame_index = 3;
        B().counter = 8;
        B().aux7 = Px(200 + c.target_dx);
        B().aux8 = Px(100);
        players[0].x = Px(-500); // where the player is now does not matter
        Tick(brom_);
        EXPECT_EQ(B().aux6, 1);
        EXPECT_EQ(B().aux5, c.flight_ticks);
        int ticks = 0;
        while (B().aux6 == 1 && ticks < 100) {
            Tick(brom_);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.flight_ticks > 0 ? c.flight_ticks : 1);
        // Each tick covers 1/aux5 of the distance, truncated to 16.16.
        const int32_t f = c.flight_ticks > 0 ? 65536 / c.flight_ticks : 65536;
        EXPECT_EQ(B().x, Px(200) + ticks * c.target_dx * f);
    }
}

// Brom started at 200, so 329 is 129 px away and turns him, while 328 is exactly 128 and does not.
// Players at 2000 and -2000 lie far ahead and leave the decision to the distance; in the rows at
// 250 and 150 he is within range but has passed the player at 200.
TEST_F(BromTest, LandingItTurnsBack128PxFromItsStartOrPastItsTarget) {
    struct Case {
        int8_t direction;
        int32_t x, player_x;
        int8_t after;
    } cases[] = {
        {1, 200 + 129, 2000, -1},  {1, 200 + 128, 2000, 1}, {1, 250, 200, -1},
        {-1, 200 - 129, -2000, 1}, {-1, 100, -2000, -1},    {-1, 150, 200, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        players[0].x = Px(c.player_x);
        B().aux1 = 0;
        B().state = STATE_HELD;
        B().direction = c.direction;
        B().x = Px(c.x);
        B().anim = AnimOf(anim_set::BROM, 2);
        B().counter = 15;
        Tick(brom_);
        EXPECT_EQ(B().state, STATE_IDLE);
        EXPECT_EQ(B().direction, c.after);
    }
}

} // namespace
