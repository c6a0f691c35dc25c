/*
 * Each test puts a boss straight into the middle of its script, advances it tick by tick and
 * checks the fields it leaves behind. Boss places an object and overwrites its state and
 * animation. Tick then drives that one slot, so spawned helpers stand still unless a test runs
 * them too, while RunBehaviour makes a single direct call to a behaviour. The object array,
 * players, level state, log and random table are shared by whatever runs within a test. Loops over
 * several cases therefore free their objects before the next round, and tests of random choices
 * reseed for each try.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/late_bosses.h"
#include "platform/wrap32.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace enemy_test;

constexpr int kGort = 114, kDevil = 200, kMorov = 201, kRobot = 202, kShip = 235;

class LateBossesTest : public EnemyFixture {
protected:
    // Each list gives the frame count of every animation in a set, in order, and some expected
    // durations depend on them. Devil Morov's transformation, for example, plays a 23-frame
    // animation at 6 ticks a frame, so changing a length here shifts the tick counts asserted
    // below.
    void SetUp() override {
        EnemyFixture::SetUp();
        LoadSet(anim_set::AMMO, std::vector<int>(82, 2));
        LoadSet(anim_set::PICKUPS, std::vector<int>(90, 1));
        LoadSet(anim_set::GORTBOSS, {16, 4, 4, 2, 4});
        LoadSet(anim_set::ROBOT, {1, 6, 6, 4, 4, 6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 8, 1, 4});
        LoadSet(anim_set::MOROV, {1, 4, 1, 1, 1, 1, 6});
        LoadSet(anim_set::SONCSHIP, {1, 2, 2, 2, 2, 2, 8, 1});
        LoadSet(anim_set::DEVILMOROV, {10, 4, 2, 3, 1, 4, 23, 2, 4, 1, 4, 4, 1, 4, 8, 1, 23, 1, 8, 4, 4});
        players[0].boss = 1;
        // A fire press reads as 0 ticks, so this large value means nobody is pressing fire. The
        // test of the beaten Devil Morov sets it to 0 to make a press.
        players[0].fire_ticks = 1000;
        players[0].frame = BodyFrame(20);
    }
    // Turns an animation's place within its set into the absolute number that objects store in
    // anim.
    static uint32_t A(int set, int offset) { return anim_set_first[set] + static_cast<uint32_t>(offset); }
    // A boss of the type set into state with its animation.
    int Boss(int type, uint8_t state, int set, int anim, int32_t x = Px(200), int32_t y = kFloorY) {
        const int slot = Place(type, x, y);
        GameObject& o = objects[slot];
        o.state = state;
        o.anim = static_cast<uint16_t>(A(set, anim));
        o.frame_index = 0;
        // The frame is looked up from the animation, so this has to follow the assignment to
        // o.anim.
        o.frame = FirstFrameOfAnim(o.anim);
        return slot;
    }
    // Slots come back in ascending order, so back() is the highest one. The result is a copy,
    // which lets callers remove objects while looping over it.
    std::vector<int> LiveOf(Behaviour proc) const {
        std::vector<int> slots;
        for (int s = 1; s < object_capacity; ++s)
            if (objects[s].proc == proc) slots.push_back(s);
        return slots;
    }
    // Stops early once the object has freed itself, so an empty slot is not ticked. A caller that
    // needs the full number of ticks must check that the object is still there.
    void Run(int slot, int ticks) {
        for (int i = 0; i < ticks && objects[slot].proc != Behaviour::None; ++i) Tick(slot);
    }
};

// --- Gort -----------------------------------------------------------------------------------

TEST_F(LateBossesTest, GortThrowsOnlyAtAPlayerInFrontAndVanishesForOneBehind) {
    struct Case {
        int32_t player_x;
        uint8_t state;
    } cases[] = {{Px(150), 22}, {Px(260), 25}};
    // Gort stands at 200 px facing left and is one tick away from choosing. A player at 150 px is
    // in front and gets the throw, state 22; one at 260 px is behind and makes him vanish, state
    // 25.
    for (const Case& c : cases) {
        const int slot = Boss(kGort, 28, anim_set::GORTBOSS, 4);
        objects[slot].direction = -1;
        objects[slot].counter = 31;
        players[0].x = c.player_x;
        players[0].y = kFloorY;
        Tick(slot);
        EXPECT_EQ(objects[slot].state, c.state) << c.player_x / kPx;
        RemoveObject(slot);
    }
}

TEST_F(LateBossesTest, GortComesBackWithin150LeftAnd160RightOfHomeAtHomeHeight) {
    std::set<int32_t> offsets;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        const int slot = Boss(kGort, 25, anim_set::GORTBOSS, 2);
        GameObject& o = objects[slot];
        o.aux7 = Px(300);
        o.aux8 = Px(100); // home in mid-air: no floor is looked for
        // This is the last of the vanishing animation's 4 frames, so the single RunBehaviour call
        // below is enough to finish it and pick the new place.
        o.frame_index = 3;
        o.counter = 2;
        SeedRandom(seed);
        RunBehaviour(o.proc, slot);
        ASSERT_EQ(o.state, 24);
        EXPECT_EQ(o.y, Px(100));
        const int32_t dx = (o.x - o.aux7) / kPx;
        EXPECT_EQ(dx % 10, 0);
        offsets.insert(dx);
        RemoveObject(slot);
    }
    // Steps of 10 px from -150 to 160 make (160 + 150) / 10 + 1 = 32 places. With both ends and
    // the count checked, 400 seeds must reach every one of them.
    EXPECT_EQ(*offsets.begin(), -150);
    EXPECT_EQ(*offsets.rbegin(), 160);
    EXPECT_EQ(offsets.size(), 32u);
}

TEST_F(LateBossesTest, FrozenGortDropsFlamesBelowHimAndThawsTwiceAsFast) {
    const int slot = Boss(kGort, STATE_FREEZE, anim_set::GORTBOSS, 4);
    objects[slot].freeze = 100;
    objects[slot].saved_state = 28;
    int ticks = 0;
    while (objects[slot].state == STATE_FREEZE && ticks < 200) {
        // The game seeds the random table from the tick every tick.
        SeedRandom(static_cast<uint32_t>(ticks));
        Tick(slot);
        ++ticks;
    }
    // 100 ticks of ice melting two at a time last 50 ticks, and the saved state is back on the
    // 51st.
    EXPECT_EQ(ticks, 51) << "two ticks of ice a tick";
    EXPECT_EQ(objects[slot].state, 28);
    const std::vector<int> flames = LiveOf(Behaviour::BurningFlameBehaviour);
    EXPECT_GT(flames.size(), 10u);
    EXPECT_LT(flames.size(), 40u);
    for (int f : flames) {
        // The flames are not ticked here, so they still lie exactly where they were dropped.
        EXPECT_EQ(objects[f].y, WrapAdd(kFloorY, Px(40)));
        EXPECT_LE(std::abs(objects[f].x - objects[slot].x), Px(32));
    }
}

TEST_F(LateBossesTest, FireballTurnsRoundLosingSpeedAndKeepsChasingUntilTick141) {
    const int slot = Boss(kGort, 0, anim_set::GORTBOSS, 3, Px(100), Px(100));
    GameObject& f = objects[slot];
    // The fireball is made by swapping the behaviour of a placed Gort; the type number serves only
    // to get a slot.
    f.proc = Behaviour::GortBossFireballBehaviour;
    f.aux1 = 0;
    f.aux3 = 0;
    players[0].x = Px(400);
    players[0].y = Px(100);
    Run(slot, 20);
    // aux5 is the speed in eighths of a pixel per tick, so 31 is 3.875 px, as the speed_x check
    // shows.
    EXPECT_EQ(f.aux5, 31) << "flying straight it settles just under 4 px a tick";
    EXPECT_EQ(f.speed_x, 31 * kPx / 8);
    // The player jumps over it: it turns round and slows in the turn.
    players[0].x = WrapSub(f.x, Px(100));
    Tick(slot);
    // A full circle is 1024 steps, so 512 is the half turn to a player now straight behind at the
    // same height. That turn costs 8 units of speed, from 31 to 23.
    EXPECT_EQ(f.aux1, 512);
    EXPECT_EQ(f.aux5, 23);
    Run(slot, 5);
    EXPECT_LT(f.speed_x, 0);
    EXPECT_GE(f.aux5, 29) << "picking up speed on the straight again";
    while (f.state == STATE_STILL) Tick(slot);
    EXPECT_EQ(f.aux4, 141);
    EXPECT_EQ(f.state, STATE_EXPLODE);
}

TEST_F(LateBossesTest, FireballTurnsAcrossHeadingZeroCountAsTheSmallTurnsTheyAre) {
    // 4 steps either way round heading 0: the same small penalty.
    for (int32_t previous : {1020, 8}) {
        const int slot = Boss(kGort, STATE_STILL, anim_set::GORTBOSS, 3, Px(100), Px(100));
        GameObject& f = objects[slot];
        f.proc = Behaviour::GortBossFireballBehaviour;
        f.aux2 = previous;
        f.aux5 = 32;
        f.aux3 = 0;
        players[0].x = Px(400);
        players[0].y = WrapAdd(Px(100), previous == 8 ? Px(-20) : Px(20));
        Tick(slot);
        // Compared as plain numbers, headings on either side of 0 differ by nearly 1024. Measured
        // the short way round they are a few steps apart, so the loss is 1, not the 8 or so of a
        // real reversal.
        EXPECT_EQ(f.aux5, 31) << previous;
        RemoveObject(slot);
    }
}

// --- Robot and scrap ------------------------------------------------------------------------

TEST_F(LateBossesTest, ScrapSizesGrowAsTheRobotWeakens) {
    struct Case {
        int8_t energy;
        uint32_t kinds;
    } cases[] = {{60, 3}, {15, 6}, {5, 9}};
    for (const Case& c : cases) {
        std::set<uint32_t> seen;
        for (uint32_t seed = 0; seed < 60; ++seed) {
            const int slot = Boss(kRobot, 28, anim_set::ROBOT, 4);
            objects[slot].energy = c.energy;
            objects[slot].aux5 = 6;
            SeedRandom(seed);
            RunBehaviour(objects[slot].proc, slot);
            for (int s : LiveOf(Behaviour::RobotScrapBehaviour)) {
                // The subtraction is unsigned: an animation before the scrap ones would wrap to a
                // huge value and fail the check on the largest kind.
                seen.insert(objects[s].anim - A(anim_set::ROBOT, 6));
                RemoveObject(s);
            }
            RemoveObject(slot);
        }
        EXPECT_EQ(seen.size(), c.kinds) << int(c.energy);
        // With c.kinds different values and the largest equal to c.kinds - 1, the kinds seen are
        // exactly 0 up to that number. At energy 15 they are 0 to 5.
        EXPECT_EQ(*seen.rbegin(), c.kinds - 1) << int(c.energy);
    }
}

TEST_F(LateBossesTest, ScrapRestsAfterLandingUpTo140TicksThenBlinksFor69) {
    for (int32_t rest : {0, 63}) {
        const int slot = SpawnObject(Px(100), Px(100), 22, 0);
        GameObject& s = objects[slot];
        s.proc = Behaviour::RobotScrapBehaviour;
        s.anim = static_cast<uint16_t>(A(anim_set::ROBOT, 6));
        s.state = STATE_DONE;
        s.aux1 = rest;
        int before_blink = 0, blinking = 0;
        // Held still on purpose: blinking follows this counter, so with a fixed value every
        // blinking tick goes undrawn and can be told apart from a resting one.
        frames_drawn = 1;
        while (s.proc != Behaviour::None) {
            const bool drawn = SpritesOf([&] { Tick(slot); }) > 0;
            // The tick on which the scrap frees itself belongs to neither count.
            if (s.proc == Behaviour::None) break;
            (drawn ? before_blink : blinking) += 1;
        }
        // aux1 already holds part of the wait, so scrap starting at 63 rests only 140 - 63 = 77
        // more ticks.
        EXPECT_EQ(before_blink, 140 - rest);
        EXPECT_EQ(blinking, 69);
    }
}

TEST_F(LateBossesTest, RobotNeverShootsAPlayerBeyond96Px) {
    for (int32_t distance : {95, 97}) {
        const int slot = Boss(kRobot, 28, anim_set::ROBOT, 4);
        players[0].x = WrapAdd(objects[slot].x, Px(distance));
        players[0].y = objects[slot].y;
        bool shot = false;
        // Shooting is left to chance, so the robot gets 600 tries. Its state is read before it is
        // reset, and x is put back each time so that the distance stays at 95 or 97 px.
        for (int i = 0; i < 600 && !shot; ++i) {
            Tick(slot);
            shot = objects[slot].state == 7;
            // It stays idle where it is.
            objects[slot].state = 28;
            objects[slot].x = Px(200);
        }
        EXPECT_EQ(shot, distance == 95) << distance;
        RemoveObject(slot);
    }
}

TEST_F(LateBossesTest, BeatenRobotHandsOverToItsMasterAfter280TicksAndGoes) {
    const int master = Boss(kMorov, 28, anim_set::MOROV, 1);
    const int robot = Boss(kRobot, STATE_KILL, anim_set::ROBOT, 4);
    objects[robot].creator = master;
    objects[robot].counter = 40;
    int ticks = 0;
    while (objects[robot].proc == Behaviour::RobotBehaviour && ticks < 400) {
        Tick(robot);
        ++ticks;
        if (ticks == 1) {
            EXPECT_EQ(players[0].camera_pan, 1);
        }
    }
    EXPECT_EQ(ticks, 280);
    // The master is never ticked in this test, so its change from state 28 to 25 can only come
    // from the robot.
    EXPECT_EQ(objects[master].state, 25);
    EXPECT_EQ(objects[master].counter, 0);

    // A master slot that names nothing: the robot just goes.
    const int lone = Boss(kRobot, STATE_KILL, anim_set::ROBOT, 4);
    objects[lone].creator = CREATOR_EVENT_MAP;
    Run(lone, 300);
    EXPECT_EQ(objects[lone].proc, Behaviour::None);
}

TEST_F(LateBossesTest, FrozenRobotGoesBackToWalkingAndIsNeverDeactivated) {
    const int slot = Boss(kRobot, STATE_WALK, anim_set::ROBOT, 15);
    objects[slot].aux3 = 2;
    Tick(slot);
    // Saved after a real tick of walking, since this is the state the robot returns to when the
    // ice is gone.
    objects[slot].saved_state = objects[slot].state;
    objects[slot].state = STATE_FREEZE;
    objects[slot].freeze = 10;
    Tick(slot);
    // A request to deactivate while ice remains must put the robot back into the freeze; otherwise
    // it would walk off early or disappear.
    objects[slot].state = STATE_DEACTIVATE;
    Tick(slot);
    EXPECT_EQ(objects[slot].state, STATE_FREEZE) << "still frozen";
    Run(slot, 10);
    EXPECT_EQ(objects[slot].state, STATE_WALK);
    objects[slot].state = STATE_DEACTIVATE;
    Tick(slot);
    EXPECT_EQ(objects[slot].state, STATE_WALK);
    EXPECT_EQ(objects[slot].proc, Behaviour::RobotBehaviour);
}

TEST_F(LateBossesTest, RobotBarSlidesAwayForAFinishedPlayer) {
    players[1].active = 1;
    players[1].boss_bar = 5;
    players[1].finished_ticks = 3;
    const int slot = Boss(kRobot, 28, anim_set::ROBOT, 4);
    Tick(slot);
    // boss_bar holds the slot of the boss being shown; -1 tells the bar to slide away and 0 means
    // there is none.
    EXPECT_EQ(players[0].boss_bar, slot);
    EXPECT_EQ(players[1].boss_bar, -1);
}

// --- Morov ----------------------------------------------------------------------------------

TEST_F(LateBossesTest, MorovReusesARobotWithinReachAndAddsOneOtherwise) {
    struct Case {
        int32_t dx;
        bool reused;
    } cases[] = {{700, true}, {760, false}};
    for (const Case& c : cases) {
        // The log is shared by both cases, so a line left from one would be mistaken for the
        // other's.
        log_lines().clear();
        const int morov = Boss(kMorov, STATE_BOSS_WAIT, anim_set::MOROV, 1, Px(100));
        const int robot = Boss(kRobot, 31, anim_set::ROBOT, 4, WrapAdd(Px(100), Px(c.dx)));
        Tick(morov);
        const GameObject& m = objects[morov];
        EXPECT_EQ(m.aux1 == robot, c.reused) << c.dx;
        EXPECT_EQ(Logged("should not happen, robot added by morov!"), !c.reused);
        // aux1 is the slot of Morov's robot, whether found or added. Either way it must name him
        // as creator and be set to arriving, state 24.
        const GameObject& r = objects[m.aux1];
        EXPECT_EQ(r.creator, morov);
        EXPECT_EQ(r.state, 24);
        if (!c.reused) {
            EXPECT_EQ(r.x, WrapSub(m.x, Px(160)));
            EXPECT_EQ(r.y, WrapSub(m.y, Px(128)));
        }
        // Everything goes, including a robot that was passed over, because one left within reach
        // could be picked up in the next case.
        for (int s = 1; s < object_capacity; ++s)
            if (objects[s].proc != Behaviour::None) RemoveObject(s);
    }
}

TEST_F(LateBossesTest, MorovEndsTheLevelInMode2After491TicksAndLeaves) {
    // Nine bytes are the eight characters and the closing zero.
    std::memcpy(level_info.next_level, "NEXT.W7L", 9);
    const int morov = Boss(kMorov, 25, anim_set::MOROV, 1);
    objects[morov].counter = 0;
    int ticks = 0;
    while (level_state.level_end_mode == 0 && ticks < 600) {
        Tick(morov);
        ++ticks;
    }
    // 491 ticks pass with the level still running, and the 492nd ends it.
    EXPECT_EQ(ticks, 492);
    EXPECT_EQ(level_state.level_end_mode, 2);
    EXPECT_STREQ(level_state.current_level_file, "NEXT.W7L");
    EXPECT_EQ(objects[morov].anim, 0) << "gone after his leaving animation";
    EXPECT_EQ(SpritesOf([&] { Tick(morov); }), 0);
}

// --- Devil Morov ----------------------------------------------------------------------------

TEST_F(LateBossesTest, DevilMorovNeverBoltsACrouchingPlayer) {
    for (int32_t crouch : {0, 5}) {
        int bolts = 0;
        for (uint32_t seed = 0; seed < 40; ++seed) {
            const int slot = Boss(kDevil, STATE_WALK, anim_set::DEVILMOROV, 18, Px(370));
            GameObject& o = objects[slot];
            // These values bring him to the point of choosing an attack within the one call below.
            // The player stands 70 px in front of him, so crouching is the only thing that differs
            // between the two rounds.
            o.aux2 = 1;
            o.aux3 = 15;
            o.direction = -1;
            players[0].x = Px(300);
            players[0].y = o.y;
            players[0].crouch_ticks = crouch;
            SeedRandom(seed);
            RunBehaviour(o.proc, slot);
            bolts += o.state == 7;
            RemoveObject(slot);
        }
        // A bolt is a random choice, so a standing player needs only one among the 40 seeds, while
        // a crouching one must get none.
        EXPECT_EQ(bolts > 0, crouch == 0) << crouch;
    }
}

TEST_F(LateBossesTest, FirstBarEndingMakesDevilMorovTransformWithAFullSecondBar) {
    const int slot = Boss(kDevil, STATE_WALK, anim_set::DEVILMOROV, 18);
    GameObject& o = objects[slot];
    o.aux1 = 2;
    DamageObject(slot, CREATOR_PLAYER, -5);
    EXPECT_EQ(o.state, 2);
    // Damage beyond the end of the first bar is not carried over: 2 - 5 would leave -3, yet the
    // second bar starts at 200, not 197.
    EXPECT_EQ(o.aux1, 200);
    Run(slot, 23 * 6 + 5);
    EXPECT_EQ(o.state, STATE_STILL) << "flying";
    EXPECT_EQ(o.anim, A(anim_set::DEVILMOROV, 5));
}

TEST_F(LateBossesTest, FireBallSpeedGrowsWithDifficulty) {
    for (int32_t difficulty : {0, 1, 2}) {
        level_state.difficulty = difficulty;
        const int slot = Boss(kDevil, STATE_ATTACK, anim_set::DEVILMOROV, 0);
        objects[slot].direction = 1;
        // 54 ticks reach the frame that fires but stop before a second shot. The shot itself is
        // not ticked, so its speed is still the one it was given.
        Run(slot, 9 * 6);
        const std::vector<int> shots = LiveOf(Behaviour::ShotBehaviour);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(objects[shots[0]].speed_x, Px(difficulty + 2));
        EXPECT_EQ(objects[shots[0]].speed_y, Px(difficulty + 2));
        RemoveObject(shots[0]);
        RemoveObject(slot);
    }
}

TEST_F(LateBossesTest, BeatenDevilMorovEndsTheLevel36TicksAfterAFirePressFromTick71) {
    const int slot = Boss(kDevil, STATE_DONE, anim_set::DEVILMOROV, 5, Px(200), Px(60));
    int ticks = 0;
    while (level_state.level_end_mode == 0 && ticks < 600) {
        // The press comes just before the 81st tick, and the level ends 36 ticks later, on tick
        // 117.
        if (ticks == 80) players[0].fire_ticks = 0;
        Tick(slot);
        ++ticks;
    }
    EXPECT_EQ(ticks, 81 + 36);
    EXPECT_EQ(level_state.level_end_mode, 1);
    EXPECT_EQ(players[0].boss_bar, 0) << "no bar was up to slide away";
}

// --- Sonic ship -----------------------------------------------------------------------------

TEST_F(LateBossesTest, ShipNeverClimbsMoreThan100PxAboveWhereItWasPlaced) {
    const int slot = Boss(kShip, STATE_BOSS_WAIT, anim_set::SONCSHIP, 3, Px(200), Px(150));
    players[0].x = Px(200);
    players[0].y = Px(-400);
    Run(slot, 200);
    // Starting at 150 px with the player far above, the ship must stop at 150 - 100 = 50 and stay
    // there for the rest of the 200 ticks.
    EXPECT_EQ(objects[slot].y, Px(50));
}

TEST_F(LateBossesTest, ShootingTheLastChainPartRemovesItForOneTickOnly) {
    const int slot = Boss(kShip, STATE_BOSS_WAIT, anim_set::SONCSHIP, 3, Px(200), Px(60));
    // The ship goes first in each round because it creates the parts; the parts then need ticks of
    // their own to settle which of them can be hurt.
    for (int i = 0; i < 3; ++i) {
        Tick(slot);
        for (int s : LiveOf(Behaviour::SonicShipPartBehaviour)) RunBehaviour(objects[s].proc, s);
    }
    std::vector<int> parts = LiveOf(Behaviour::SonicShipPartBehaviour);
    ASSERT_EQ(parts.size(), 5u);
    int hurtable = 0;
    for (int s : parts) hurtable += objects[s].hit_mode == 0;
    EXPECT_EQ(hurtable, 1);
    // The highest slot is taken to be the end of the chain, and the next check confirms it is the
    // part that can be hurt.
    const int last = parts.back();
    EXPECT_EQ(objects[last].hit_mode, 0);
    objects[last].state = STATE_KILL;
    RunBehaviour(objects[last].proc, last);
    EXPECT_EQ(LiveOf(Behaviour::SonicShipPartBehaviour).size(), 4u);
    // The ship's own tick fills the gap in the chain, so the count is back to five without the
    // parts running.
    Tick(slot);
    EXPECT_EQ(LiveOf(Behaviour::SonicShipPartBehaviour).size(), 5u);
}

TEST_F(LateBossesTest, BeatenShipsBodyAndPartsGoNextTickWhileItsMissilesFlyOn) {
    const int slot = Boss(kShip, STATE_BOSS_WAIT, anim_set::SONCSHIP, 3, Px(200), Px(60));
    Tick(slot);
    // The missile names the ship as its creator just as the body and parts do, so a shared rule
    // for orphans would wrongly take it along.
    const int missile = SpawnObject(Px(100), Px(60), 20, slot);
    objects[missile].proc = Behaviour::SonicShipMissileBehaviour;
    objects[missile].state = STATE_STILL;
    objects[missile].speed_x = -kPx;
    objects[slot].state = STATE_DONE;
    objects[slot].counter = 0;
    // The ship runs before its companions. The loop below then gives each of the others one call
    // and skips the ship, which has had its turn.
    Tick(slot);
    for (int s = 1; s < object_capacity; ++s)
        if (s != slot && objects[s].proc != Behaviour::None) RunBehaviour(objects[s].proc, s);
    EXPECT_TRUE(LiveOf(Behaviour::SonicShipBodyBehaviour).empty());
    EXPECT_TRUE(LiveOf(Behaviour::SonicShipPartBehaviour).empty());
    EXPECT_EQ(objects[missile].proc, Behaviour::SonicShipMissileBehaviour);
    EXPECT_LT(objects[missile].x, Px(100));
}

TEST_F(LateBossesTest, CompanionsWhoseShipSlotIsOutOfRangeFreeThemselves) {
    for (Behaviour proc : {Behaviour::SonicShipBodyBehaviour, Behaviour::SonicShipPartBehaviour}) {
        // This creator value is not a valid slot, so the companions must notice that before using
        // it as an index into the objects.
        const int slot = SpawnObject(Px(100), Px(60), 20, CREATOR_EVENT_MAP);
        objects[slot].proc = proc;
        objects[slot].state = STATE_STILL;
        RunBehaviour(proc, slot);
        EXPECT_EQ(objects[slot].proc, Behaviour::None);
    }
}

} // namespace
