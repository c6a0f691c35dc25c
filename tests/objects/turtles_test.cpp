/*
 * Drives a turtle object tick by tick and checks how it walks, turns, bites, hides, freezes and
 * becomes a sliding shell when killed. Tests get an object from the fixture's helpers, overwrite
 * its fields to put it just before the moment of interest, tick, and read back state, motion,
 * sounds, sprites and random draws. Fields are overwritten after the start tick, because that tick
 * sets state, direction and position itself. A shell comes from a real kill tick, so it lives in
 * the turtle's slot. Players, level state and the damage hook are globals shared with the game
 * code.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/enemies.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace enemy_test;

constexpr int kTurtle = 117, kShell = 41, kEffect = 23;
// TURTLE: bite 8 frames, idle 4, withdraw 4, come out 4, shell 1, two unused, walk 8.
const std::vector<int> kTurtleFrames = {8, 4, 4, 4, 1, 1, 1, 8};

// One call to the damage hook, with its arguments kept as they came, so a test can check who was
// hit, by whom and with which code.
struct Damage {
    int slot;
    int32_t attacker, code;
};
// Lives outside the fixture because RecordDamage is a free function with no fixture to write to.
// SetUp empties it, so no test sees an earlier test's hits.
std::vector<Damage> damages;
// Takes the place of DamageObject in the ramming test. It only notes the hit, so the target keeps
// its state and can be rammed or passed over again.
void RecordDamage(int slot, int32_t attacker, int32_t code) { damages.push_back({slot, attacker, code}); }

class TurtleTest : public EnemyFixture {
protected:
    // The base fixture is set up first, since LoadSet and the object helpers build on it. Sound is
    // switched on because several tests identify a moment by the sound played.
    void SetUp() override {
        EnemyFixture::SetUp();
        turtle_ = LoadSet(anim_set::TURTLE, kTurtleFrames);
        sound_enabled = 1;
        damages.clear();
    }
    void TearDown() override {
        // Puts the real function back whether or not the test replaced it. Otherwise later tests
        // would still send their damage to RecordDamage.
        enemy_calls.damage_object = DamageObject;
        EnemyFixture::TearDown();
    }
    // A walking turtle (its start tick run) facing right.
    int Turtle(int32_t x) {
        const int slot = Place(kTurtle, x);
        Tick(slot);
        EXPECT_EQ(objects[slot].state, STATE_WALK);
        return slot;
    }
    // Offsets follow the order of kTurtleFrames: 2 is withdrawing, 4 the shell and 7 the walk. The
    // cast matches the width of the anim field it is compared with.
    uint16_t TurtleAnim(int offset) const { return static_cast<uint16_t>(turtle_ + offset); }
    // A shell as a killed turtle leaves it, moving at speed_x.
    int Shell(int32_t x, int32_t y, int32_t speed_x) {
        const int slot = Turtle(x);
        GameObject& o = objects[slot];
        o.y = y;
        // Height and speed are set before the kill tick, which turns the object into a shell
        // without moving it. The shell comes back in STATE_START, so its next tick is a start tick
        // unless the test sets another state.
        o.speed_x = speed_x;
        o.state = STATE_KILL;
        Tick(slot);
        EXPECT_EQ(o.proc, Behaviour::TurtleShellBehaviour);
        return slot;
    }

    // Index of the set's first animation, to which TurtleAnim adds its offsets. A test that loads
    // the set again must store the new value here.
    uint32_t turtle_ = 0;
};

// The turtle is placed at 150 px but ends at kFloorY, so the start tick itself puts it on the
// floor. It draws nothing until the tick after.
TEST_F(TurtleTest, StartsOnTheFloorWalkingRightUndrawn) {
    const int slot = Place(kTurtle, Px(200), Px(150));
    const int sprites = SpritesOf([&] { Tick(slot); });
    const GameObject& o = objects[slot];
    EXPECT_EQ(sprites, 0);
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_EQ(o.direction, 1);
    EXPECT_EQ(o.anim, TurtleAnim(7));
    EXPECT_EQ(o.y, kFloorY);
}

TEST_F(TurtleTest, TurnsAtAWallByWithdrawingReversingAndComingOut) {
    const int slot = Turtle(Px(340));
    GameObject& o = objects[slot];
    std::vector<int32_t> sounds;
    std::vector<uint8_t> states;
    // Ends once the turtle walks left. The cap of 200 ticks keeps a turtle that never turns from
    // hanging the test.
    for (int t = 0; t < 200 && !(o.state == STATE_WALK && o.direction < 0); ++t) {
        Tick(slot);
        ASSERT_LE((o.x >> 16) + 10, 384) << "never into the wall";
        // Stores a state only when it differs from the last one stored, so a long walk counts once
        // and the whole turn reads as walk, 27, walk.
        if (states.empty() || states.back() != o.state) states.push_back(o.state);
        // Leaves out the four chatter sounds, which depend on random draws while walking. What
        // remains is the fixed sequence of the turn.
        for (int32_t s : SoundsTaken())
            if (s != sound_id::TURTLE_SPK1TURT && s != sound_id::TURTLE_SPK1TURT + 1 &&
                s != sound_id::TURTLE_SPK1TURT + 2 && s != sound_id::TURTLE_SPK1TURT + 3)
                sounds.push_back(s);
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{STATE_WALK, 27, STATE_WALK}));
    EXPECT_EQ(o.direction, -1);
    EXPECT_EQ(o.speed_x, -kPx);
    EXPECT_EQ(o.anim, TurtleAnim(7));
    // The walk step that starts the turn also counts, so the turn sound
    // waits for the moment it reverses.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], sound_id::TURTLE_HIDE);
    EXPECT_EQ(sounds[1], sound_id::TURTLE_TURN);
    EXPECT_GE(sounds[2], sound_id::COMMON_PLOP1);
    EXPECT_LE(sounds[2], sound_id::COMMON_PLOP1 + 3);
}

TEST_F(TurtleTest, TurtleBetweenTwoWallsIsStuckForGoodAndOnlyAnimates) {
    // 36 px wide between the walls of columns 1 and 3, 32 px apart.
    anims_in_use = turtle_;
    turtle_ = LoadSet(anim_set::TURTLE, kTurtleFrames, 36);
    // Column 1 ends at 64 px and column 3 begins at 96 px, so 80 px is the middle. A body 36 px
    // wide reaches 18 px each way, from 62 to 98, and overlaps both walls.
    const int slot = Place(kTurtle, Px(80));
    Tick(slot);
    GameObject& o = objects[slot];
    Tick(slot);
    EXPECT_EQ(o.state, STATE_STUCK);
    const int32_t x = o.x;
    for (int t = 0; t < 40; ++t) {
        EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 1);
        EXPECT_EQ(o.state, STATE_STUCK);
        EXPECT_EQ(o.x, x);
    }
}

// The cases stand on either side of each limit: 63 against 64 px of height when facing right, 19
// against 20 ticks since a shot, and counter 70 against 71. At 85 px the turtle does nothing even
// right after a shot, while at 95 px it hides.
TEST_F(TurtleTest, LooksAtPlayersInFrontByItsFacingRulesAfterSeventyOneTicks) {
    struct Case {
        const char* what;
        int8_t direction;
        int32_t dx, dy; // from the turtle after its step
        int32_t fire_ticks, counter;
        uint8_t state;
    } cases[] = {
        {"close in front bites", 1, 40, 0, 100, 71, STATE_ATTACK},
        {"63 px up still seen facing right", 1, 40, -63, 100, 71, STATE_ATTACK},
        {"64 px up unseen facing right", 1, 40, -64, 100, 71, STATE_WALK},
        {"any height facing left", -1, -20, -75, 100, 71, STATE_ATTACK},
        {"85 px: neither bite nor hide", 1, 85, 0, 0, 71, STATE_WALK},
        {"95 px after a shot hides", 1, 95, 0, 19, 71, STATE_ACTIVATED},
        {"95 px without a recent shot", 1, 95, 0, 20, 71, STATE_WALK},
        {"behind", 1, -40, 0, 100, 71, STATE_WALK},
        {"not looking yet", 1, 40, 0, 100, 70, STATE_WALK},
        {"idles after 280 ticks whoever is near", 1, 40, 0, 100, 280, STATE_IDLE},
    };
    for (const Case& c : cases) {
        const int slot = Turtle(Px(200));
        GameObject& o = objects[slot];
        o.direction = c.direction;
        o.speed_x = c.direction * kPx;
        o.counter = c.counter;
        // The turtle steps one pixel before it looks, so that step is added here. With dx 40 and
        // direction 1 the player is placed 41 px away and is 40 px away when tested.
        players[0].x = o.x + c.direction * kPx + Px(c.dx);
        players[0].y = o.y + Px(c.dy);
        players[0].fire_ticks = c.fire_ticks;
        Tick(slot);
        EXPECT_EQ(o.state, c.state) << c.what;
        RemoveObject(slot);
    }
}

TEST_F(TurtleTest, BiteSnapsAtFramesThreeAndSixThenWalksOn) {
    const int slot = Turtle(Px(200));
    GameObject& o = objects[slot];
    o.state = STATE_ATTACK;
    o.counter = 0;
    // Throws away what the start tick and the walk may have played, so the list below holds the
    // bite's sounds alone.
    SoundsTaken();
    std::vector<int32_t> sounds;
    int ticks = 0;
    while (o.state == STATE_ATTACK && ticks < 100) {
        EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 1);
        for (int32_t s : SoundsTaken()) sounds.push_back(s);
        ++ticks;
    }
    EXPECT_EQ(sounds, (std::vector<int32_t>{sound_id::TURTLE_NECK, sound_id::TURTLE_BITE3}));
    // One tick short of 8 frames times 4 ticks, which would be 32.
    EXPECT_EQ(ticks, 31) << "8 frames, every 4th tick from counter 0";
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_EQ(o.anim, TurtleAnim(7));
    EXPECT_EQ(o.counter, 0);
}

TEST_F(TurtleTest, HidesWhileAPlayerIsWithinHundredPixelsThenComesOut) {
    const int slot = Turtle(Px(200));
    GameObject& o = objects[slot];
    o.state = STATE_ACTIVATED;
    // The limit is exclusive: at 99 px the turtle stays hidden for all 40 ticks, and at exactly
    // 100 px it starts to come out. The hiding sound plays once, not once per tick.
    players[0].x = o.x + Px(99);
    players[0].y = o.y;
    SoundsTaken();
    for (int t = 0; t < 40; ++t) Tick(slot);
    EXPECT_EQ(o.hit_mode, 4);
    EXPECT_EQ(o.anim, TurtleAnim(2));
    EXPECT_EQ(o.frame_index, 3) << "held on the last frame";
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::TURTLE_HIDE});
    players[0].x = o.x + Px(100);
    int ticks = 0;
    while (o.state == STATE_ACTIVATED && ticks < 100) Tick(slot), ++ticks;
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_EQ(o.hit_mode, 0);
    EXPECT_EQ(o.anim, TurtleAnim(7));
}

// Counters 0 and 32 have their low five bits clear and cost one draw, while 1 and 33 cost none. An
// extra draw would shift the random sequence for whatever draws next.
TEST_F(TurtleTest, WalkingChatterTakesOneDrawEveryThirtyTwoTicks) {
    const int slot = Turtle(Px(200));
    GameObject& o = objects[slot];
    players[0].x = Px(100);
    for (int32_t counter : {0, 1, 32, 33}) {
        o.counter = counter;
        const int draws = DrawsOf([&] { Tick(slot); });
        EXPECT_EQ(draws, (counter & 31) == 0 ? 1 : 0) << counter;
    }
}

TEST_F(TurtleTest, KilledTurtleBecomesAShellInPlaceWithTwoPuffsAndASwish) {
    const int slot = Turtle(Px(200));
    GameObject& o = objects[slot];
    const int32_t x = o.x, y = o.y;
    o.state = STATE_KILL;
    SoundsTaken();
    int sprites = 0;
    // The nested calls measure one single tick both ways: the inner one counts sprites, the outer
    // one random draws.
    const int draws = DrawsOf([&] { sprites = SpritesOf([&] { Tick(slot); }); });
    EXPECT_EQ(draws, 5) << "two per puff and the swish";
    EXPECT_EQ(sprites, 0);
    EXPECT_EQ(o.proc, Behaviour::TurtleShellBehaviour);
    EXPECT_EQ(o.type, kShell);
    EXPECT_EQ(o.state, STATE_START);
    EXPECT_EQ(o.kind, 0x08);
    EXPECT_EQ(o.hit_mode, 3);
    EXPECT_EQ(o.energy, 2);
    EXPECT_EQ(o.points, 100);
    // The shell hops up at 4 px a tick but keeps the turtle's sideways speed, position and
    // direction.
    EXPECT_EQ(o.speed_y, Px(-4));
    EXPECT_EQ(o.speed_x, kPx);
    EXPECT_EQ(o.direction, 1);
    EXPECT_EQ(o.anim, TurtleAnim(4));
    EXPECT_EQ(o.x, x);
    EXPECT_EQ(o.y, y);
    EXPECT_EQ(LiveObjects(kEffect), 2);
    const std::vector<int32_t> sounds = SoundsTaken();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_GE(sounds[0], sound_id::COMMON_SWISH1);
    EXPECT_LE(sounds[0], sound_id::COMMON_SWISH1 + 7);

    // A full array makes no puffs; the turtle still becomes a shell.
    const int other = Turtle(Px(300));
    // SpawnObject returns 0 when no slot is free, which ends the loop with a full array.
    while (SpawnObject(Px(10), Px(10), 100, 0)) {}
    objects[other].state = STATE_KILL;
    Tick(other);
    EXPECT_EQ(objects[other].proc, Behaviour::TurtleShellBehaviour);
}

TEST_F(TurtleTest, ShellRamsWhatItTouchesWhileFasterThanAQuarterOfAPixelPerSixteenTicks) {
    enemy_calls.damage_object = RecordDamage;
    const int shell = Shell(Px(200), Px(140), kPx);
    // The shell passes its creator on as the attacker, so a hit counts for whoever killed the
    // turtle. The value comes back in damages[0].attacker.
    objects[shell].creator = 0x8000;
    Tick(shell); // 0 -> 8
    const int target = Place(kTurtle, objects[shell].x + Px(6));
    objects[target].y = objects[shell].y;
    // The target is never ticked, so its frame is set by hand to give the contact check a picture
    // to work with.
    objects[target].frame = FirstFrameOfAnim(objects[target].anim);
    const int32_t speed = objects[shell].speed_x;
    Tick(shell);
    ASSERT_EQ(damages.size(), 1u);
    EXPECT_EQ(damages[0].slot, target);
    EXPECT_EQ(damages[0].attacker, 0x8000);
    EXPECT_EQ(damages[0].code, -1);
    EXPECT_EQ(objects[shell].speed_x, -(speed * 63 / 64)) << "bounced off it as off a wall";

    damages.clear();
    objects[shell].x = objects[target].x;
    // Friction keeps 63/64 with integer rounding. 1024 * 64 / 63 is 1040, which would give 1023,
    // so one is added: 1041 * 63 / 64 is 1024. That is 1/64 px a tick, exactly at the limit, where
    // ramming has stopped.
    objects[shell].speed_x = 1024 * 64 / 63 + 1; // 1024 after friction: no more ramming
    Tick(shell);
    EXPECT_EQ(objects[shell].speed_x, 1024);
    EXPECT_TRUE(damages.empty());
}

TEST_F(TurtleTest, ShellClimbsAStepLowerThanItsSpeedAndBouncesOffOneItCannot) {
    struct Case {
        const char* what;
        int32_t speed;
        bool climbs;
    } cases[] = {{"20 px a tick over 16 px", Px(20), true}, {"3 px a tick", Px(3), false}};
    for (const Case& c : cases) {
        const int shell = Shell(Px(300), Px(144), c.speed);
        GameObject& o = objects[shell];
        // Skips the shell's start tick and its upward hop, so the one tick below tests the step
        // alone.
        o.state = STATE_STILL;
        o.counter = 1;
        o.speed_y = 0;
        // After friction and the move the wall probe lies in column 14.
        const int32_t moved = c.speed * 63 / 64;
        // The move is taken off beforehand, so both speeds end at 441 px, just left of column 14
        // at 448. The speeds after friction are about 19.7 and 2.95 px, one above and one below
        // the 16 px step.
        o.x = Px(448 - 8) - moved + kPx;
        Tick(shell);
        if (c.climbs) {
            EXPECT_LT(o.y, Px(144 - 16)) << c.what;
            // Climbing costs another sixteenth: 20 px is 1310720, friction leaves 1290240 and the
            // step leaves 1209600. A refused step turns the speed round without that loss.
            EXPECT_EQ(o.speed_x, moved * 15 / 16) << c.what;
        } else {
            EXPECT_EQ(o.speed_x, -moved) << c.what;
        }
        RemoveObject(shell);
    }
}

TEST_F(TurtleTest, ShellInWaterFallsAtMostFourPixelsAndLosesAnEighthOfItsSpeed) {
    // Puts the surface at the top of the level, so the shell is under water at whatever height it
    // is placed.
    level_state.water_level = 0;
    const int shell = Shell(Px(200), Px(80), Px(2));
    GameObject& o = objects[shell];
    Tick(shell); // 0 -> 8
    for (int t = 0; t < 20 && o.y < Px(120); ++t) {
        const int32_t sx = o.speed_x, sy = o.speed_y;
        Tick(shell);
        EXPECT_EQ(o.speed_x, sx * 7 / 8);
        EXPECT_LE(o.speed_y, Px(4));
        // The exact sum holds only below the cap. Above it the check before this one, at most 4
        // px, is the rule.
        if (sy * 7 / 8 + level_state.gravity / 4 < Px(4)) {
            EXPECT_EQ(o.speed_y, sy * 7 / 8 + level_state.gravity / 4);
        }
    }
    // A quarter of this gravity adds 0.75 px a tick, which against the loss of an eighth would
    // settle at 6 px. From rest the speed passes 4 px on the ninth tick, so ten ticks are enough
    // to show the cap.
    level_state.gravity = Px(3);
    for (int t = 0; t < 10; ++t) {
        // Lifts the shell back up before each tick, so it never reaches the floor, where a bounce
        // would change speed_y.
        o.y = Px(40);
        Tick(shell);
        EXPECT_LE(o.speed_y, Px(4));
    }
    EXPECT_EQ(o.speed_y, Px(4));
}

TEST_F(TurtleTest, ShellBouncesOnTheFloorWithAnImpactOnlyWhenFast) {
    const int shell = Shell(Px(200), Px(144), 0);
    GameObject& o = objects[shell];
    o.state = STATE_STILL;
    o.counter = 1;
    struct Case {
        int32_t speed_y;
        size_t sounds;
    } cases[] = {{Px(3), 1}, {kPx, 0}};
    for (const Case& c : cases) {
        o.y = Px(144);
        o.speed_y = c.speed_y;
        SoundsTaken();
        Tick(shell);
        EXPECT_EQ(SoundsTaken().size(), c.sounds);
        // Landing halves and reverses the speed, whether it sounds or not: 3 px down becomes 1.5
        // px up, and 1 px becomes half a pixel.
        EXPECT_EQ(o.speed_y, c.speed_y / -2);
    }
    // Killed or left behind, a shell goes for good.
    o.state = STATE_DEACTIVATE;
    Tick(shell);
    EXPECT_EQ(o.proc, Behaviour::None);
}

TEST_F(TurtleTest, FrozenTurtleIsHarmlessAndShatters) {
    const int slot = Turtle(Px(200));
    GameObject& o = objects[slot];
    // The value a hidden turtle has. The first frozen tick must clear it, so a turtle frozen
    // inside its shell does not keep that mode.
    o.hit_mode = 4;
    o.saved_state = STATE_WALK;
    o.state = STATE_FREEZE;
    // Two ticks of frost: the first leaves the turtle frozen, the second brings back saved_state
    // and throws the shards.
    o.freeze = 2;
    Tick(slot);
    EXPECT_EQ(o.hit_mode, 0);
    EXPECT_EQ(o.state, STATE_FREEZE);
    Tick(slot);
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_GT(LiveObjects(22), 0);
}

TEST_F(TurtleTest, StatesOutsideItsListDoNothing) {
    for (uint8_t state : {1, 2, 6, 24, 32, 200}) {
        const int slot = Turtle(Px(200));
        objects[slot].state = state;
        // Copied after the state is written, so the comparison covers what the tick does and would
        // show a change to any field, counters included.
        const GameObject before = objects[slot];
        EXPECT_EQ(DrawsOf([&] { EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 0); }), 0);
        EXPECT_EQ(memcmp(&before, &objects[slot], sizeof before), 0) << int(state);
        RemoveObject(slot);
    }
}

} // namespace
