/*
 * Checks the walking enemies one behaviour at a time: leaps, swipes, skids, runs, spitting,
 * falling apart, freezing and waiting. Walker supplies an object past its start, the test writes
 * the fields that decide the next step, PlayerAt places player 0 relative to it, and a tick is run
 * and measured. The position for PlayerAt is read at the call, so it must follow any change to the
 * walker's x or y. Random results are predicted by seeding, drawing and seeding again. Loops that
 * reuse the object array remove or reallocate what they made, so cases do not see each other's
 * objects.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "objects/enemies.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/objects/enemy_fixture.h"

namespace {

using namespace enemy_test;

// Object type numbers as Place takes them. The illegal-state message also prints the lab rat's
// 102.
constexpr int kSucker = 109, kLabRat = 102, kHatter = 113, kSkeleton = 115, kDog = 116, kHelmo = 118,
              kDemon = 120, kFatChk = 125;
// Types of the pieces and shots that walkers throw off, used to count them in the array.
constexpr int kDebris = 22, kShot = 20;

class WalkersTest : public EnemyFixture {
public:
    void SetUp() override {
        EnemyFixture::SetUp();
        // Each list gives the frame counts of the set's animations in order, and tests refer to
        // them by offset. For the hatter, offset 2 is the 20-frame spit, 3 the shot and 4 the
        // walk.
        LoadSet(anim_set::HELMO, {6, 6});
        LoadSet(anim_set::LABRAT, {6, 4, 4});
        LoadSet(anim_set::FATCHK, {8, 6});
        LoadSet(anim_set::DEMON, {6, 4, 4, 4});
        LoadSet(anim_set::DOG, {6, 6});
        LoadSet(anim_set::SKELETON, {1, 1, 8});
        LoadSet(anim_set::HATTER, {1, 1, 20, 1, 8});
        LoadSet(anim_set::SUCKER, {1, 1, 1, 1, 1, 1, 14});
        sound_enabled = 1;
        // Parks the player about 180 px left of walkers placed at 200 px, so they do not react
        // until a test moves him.
        players[0].x = Px(20);
        players[0].y = Px(20);
    }
    // An object of the type past its start tick and one more, facing right on
    // the floor (the templates face nowhere until the first walking step).
    int Walker(int type, int32_t x) {
        const int slot = Place(type, x);
        Tick(slot);
        Tick(slot);
        return slot;
    }
    // Distances are in pixels, right and down positive. The player does not follow the walker, so
    // a step taken in the next tick changes the distance.
    void PlayerAt(const GameObject& o, int32_t dx, int32_t dy = 0) {
        players[0].x = o.x + Px(dx);
        players[0].y = o.y + Px(dy);
    }
    // Finds an animation from where its set was loaded, so the order of the LoadSet calls can
    // change without touching the tests.
    uint16_t AnimOf(int set, int offset) const { return static_cast<uint16_t>(anim_set_first[set] + offset); }
};

// --- Pouncing walkers ---------------------------------------------------------------------------

TEST_F(WalkersTest, HelmoLeapsOnlyOnHardAndTheLabRatOnEveryDifficulty) {
    for (int32_t difficulty : {0, 1, 2}) {
        level_state.difficulty = difficulty;
        for (int type : {kHelmo, kLabRat}) {
            const int slot = Walker(type, Px(200));
            GameObject& o = objects[slot];
            EXPECT_EQ(o.state, STATE_WALK);
            o.counter = 140;
            PlayerAt(o, 60);
            Tick(slot);
            const bool leaps = type == kLabRat || difficulty == 2;
            EXPECT_EQ(o.state, leaps ? STATE_ACTIVATED : STATE_WALK) << type << " on " << difficulty;
            if (leaps) {
                // Negative speed_y is upward.
                EXPECT_LT(o.speed_y, 0);
                EXPECT_EQ(o.speed_x, Px(3));
            }
            RemoveObject(slot);
        }
    }
}

// The expected speed is half the sum of a sine and one pixel, so it swings between half a pixel
// and a whole one as the frame changes.
TEST_F(WalkersTest, PulsingWalkSurgesWithTheFrame) {
    const int slot = Walker(kHelmo, Px(200));
    GameObject& o = objects[slot];
    for (int f = 0; f < 6; ++f) {
        o.frame_index = static_cast<uint8_t>(f);
        o.counter = 0;
        game_ticks = 1; // no frame step inside the walk
        // The six frames tried here use the first branch: frame 0 gives 11 and entry 352, frame 5
        // gives 6 and entry 192.
        const int32_t k = (f < 12 ? 11 - (f & 15) : (f & 15) + 5) & 15;
        const int32_t expected = (sine_table[k * 32] + kPx) / 2;
        // Called directly rather than through Tick, which would advance game_ticks and undo the
        // value set above.
        HelmoBehaviour(slot);
        EXPECT_EQ(o.speed_x, expected) << f;
        EXPECT_GE(o.speed_x, kPx / 2);
        EXPECT_LE(o.speed_x, kPx);
    }
}

// The rat faces left in both cases, yet the floor is probed 15 px to its right. From 310 px the
// probe is at 325, on floor, and the rat lands. From 245 px it is at 260, in the pit, and the rat
// keeps falling although floor lies under it.
TEST_F(WalkersTest, LabRatLooksForItsLandingFifteenPixelsToTheRightWhicheverWayItLeaps) {
    struct Case {
        const char* what;
        int32_t x;
        bool lands;
    } cases[] = {
        {"over the pit's edge with floor 15 px right", 310, true},
        {"over the floor with the pit 15 px right", 245, false},
    };
    for (const Case& c : cases) {
        const int slot = Walker(kLabRat, Px(c.x));
        GameObject& o = objects[slot];
        o.state = STATE_ACTIVATED;
        o.direction = -1;
        o.speed_x = 0;
        // Moving down, as landing is tested on the way down. The sideways speed is zero so that x
        // stays at the case's value.
        o.speed_y = kPx;
        o.x = Px(c.x);
        o.y = Px(156); // feet at 156: the probe 4 px lower is the floor's top row
        o.frame_index = 4;
        Tick(slot);
        EXPECT_EQ(o.state, c.lands ? 32 : STATE_ACTIVATED) << c.what;
        EXPECT_EQ(o.speed_y == 0, c.lands) << c.what;
        RemoveObject(slot);
    }
}

TEST_F(WalkersTest, LabRatInAStateItDoesNotKnowLogsEveryTickAndNeitherMovesNorDraws) {
    for (uint8_t state : {6, 9, 33, 40}) {
        const int slot = Walker(kLabRat, Px(200));
        objects[slot].state = state;
        // One copy for three ticks, so a slow drift over several ticks would also show.
        const GameObject before = objects[slot];
        for (int t = 0; t < 3; ++t) {
            // Emptied before each tick, so the message must come from that very tick and not from
            // an earlier one.
            log_lines().clear();
            EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 0);
            EXPECT_TRUE(Logged("labrat(): Illegal state: obj:" + std::to_string(slot) +
                               ", type:102, state:" + std::to_string(state)))
                << int(state);
        }
        EXPECT_EQ(memcmp(&before, &objects[slot], sizeof before), 0);
        RemoveObject(slot);
    }
}

TEST_F(WalkersTest, FatChkSwipeKnocksAwayOnlyAPlayerBeingHurt) {
    for (int32_t hurt : {0, 1}) {
        const int slot = Walker(kFatChk, Px(200));
        GameObject& o = objects[slot];
        o.state = STATE_ACTIVATED;
        o.direction = -1;
        o.aux1 = 0;
        // With counter 4, the next tick moves frame 4 on to 5, the frame on which the swipe
        // strikes.
        o.frame_index = 4;
        o.counter = 4;
        // The pass with a hurt player leaves speeds and a lock behind, so the player is wiped each
        // time. PlayerAt has to come after this, or the position would be lost.
        memset(&players[0], 0, sizeof players[0]);
        players[0].active = 1;
        players[0].hurt = hurt;
        // A marker: it stays 9 if the swipe leaves the player alone and becomes 0 if he is knocked
        // away.
        players[0].idle_ticks = 9;
        PlayerAt(o, -63);
        SoundsTaken();
        Tick(slot);
        EXPECT_EQ(o.frame_index, 5);
        EXPECT_EQ(SoundsTaken().size(), 1u) << "the swipe's sound";
        // The throw follows the swipe's direction, here 16 px a tick to the left and 8 px up, with
        // input locked for 30 ticks. The swipe sounds in both cases.
        EXPECT_EQ(players[0].speed_x, hurt ? Px(-16) : 0);
        EXPECT_EQ(players[0].speed_y, hurt ? Px(-8) : 0);
        EXPECT_EQ(players[0].input_lock, hurt ? 30 : 0);
        EXPECT_EQ(players[0].idle_ticks, hurt ? 0 : 9);
        RemoveObject(slot);
    }
}

// Two walkers per difficulty test two separate rules. The first has the player 50 px behind and
// turns only above difficulty 0, the second has him 30 px in front and swipes on both.
TEST_F(WalkersTest, FatChkTurnsToANearbyPlayerFromMediumUpButSwipesOnEasyToo) {
    for (int32_t difficulty : {0, 1}) {
        level_state.difficulty = difficulty;
        const int slot = Walker(kFatChk, Px(200));
        GameObject& o = objects[slot];
        PlayerAt(o, -50);
        Tick(slot);
        EXPECT_EQ(o.direction, difficulty ? -1 : 1) << difficulty;
        RemoveObject(slot);

        const int swiper = Walker(kFatChk, Px(200));
        objects[swiper].counter = 140;
        PlayerAt(objects[swiper], 30);
        Tick(swiper);
        EXPECT_EQ(objects[swiper].state, STATE_ACTIVATED) << difficulty;
        EXPECT_EQ(objects[swiper].aux1, 0);
        EXPECT_EQ(objects[swiper].speed_x, 0);
        RemoveObject(swiper);
    }
}

TEST_F(WalkersTest, DemonSkidsOnlyForAPlayerInFrontWithinNinetySixPixels) {
    struct Case {
        const char* what;
        int32_t dx;
        uint8_t state;
    } cases[] = {{"90 px in front", 90, STATE_RETURN}, {"100 px in front", 100, STATE_WALK}, {"behind", -50, STATE_WALK}};
    for (const Case& c : cases) {
        const int slot = Walker(kDemon, Px(200));
        GameObject& o = objects[slot];
        o.state = STATE_WALK;
        o.counter = 140;
        // The player is placed before the demon's tick, so 2 px are added to the listed distance.
        // The placements are 92 and 102 px, on either side of the 96 px limit.
        PlayerAt(o, c.dx + 2);
        Tick(slot);
        EXPECT_EQ(o.state, c.state) << c.what;
        RemoveObject(slot);
    }
}

// Level means less than 64 px apart in height. Facing the player does not depend on that, so at 64
// px the demon turns left but stays idle, and at 63 px it wakes.
TEST_F(WalkersTest, DemonWaitsForAPlayerLevelWithItThenWakesAndRuns) {
    const int slot = Walker(kDemon, Px(200));
    GameObject& o = objects[slot];
    EXPECT_EQ(o.state, STATE_IDLE);
    o.counter = 140;
    PlayerAt(o, -100, -64);
    Tick(slot);
    EXPECT_EQ(o.state, STATE_IDLE) << "64 px higher is not level";
    EXPECT_EQ(o.direction, -1) << "but it faces the player";
    PlayerAt(o, 100, 63);
    SoundsTaken();
    Tick(slot);
    EXPECT_EQ(o.state, STATE_ATTACK);
    EXPECT_EQ(o.direction, 1);
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::COMMON_FOEW2});
    int ticks = 0;
    while (o.state == STATE_ATTACK && ticks < 100) Tick(slot), ++ticks;
    // The tick that leaves STATE_ATTACK is counted too, so the walk begins on the twentieth.
    EXPECT_EQ(ticks, 20) << "four frames of five ticks";
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_EQ(o.anim, AnimOf(anim_set::DEMON, 2));
}

TEST_F(WalkersTest, FrozenWalkersShatterOrThawByTheirVariant) {
    struct Case {
        int type;
        bool shards;
    } cases[] = {{kHelmo, true},  {kLabRat, true},  {kDog, true},   {kSkeleton, true},
                 {kHatter, true}, {kDemon, false},  {kFatChk, false}, {kSucker, false}};
    for (const Case& c : cases) {
        const int slot = Walker(c.type, Px(200));
        GameObject& o = objects[slot];
        o.saved_state = STATE_WALK;
        o.state = STATE_FREEZE;
        // The last tick of frost, so the single tick below both draws the frozen walker and ends
        // the freeze.
        o.freeze = 1;
        o.speed_x = Px(1);
        EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 1) << c.type;
        EXPECT_EQ(o.state, STATE_WALK) << c.type;
        EXPECT_EQ(LiveObjects(kDebris) > 0, c.shards) << c.type;
        if (c.type == kLabRat) {
            // The 1 px speed set above must be gone after the thaw.
            EXPECT_EQ(o.speed_x, 0) << "the thawed rat restarts at its type's speed";
        }
        // Clears away the shards along with the walker. Left in place, they would be counted for
        // the demon, whose case expects none.
        AllocateObjectArray();
    }
}

// The demon follows the clock as well. The two ways are told apart by starting at frame 3:
// stepping leads to 4, while the clock ignores the old frame.
TEST_F(WalkersTest, HelmoAndFatChkStuckFollowTheClockWhileTheOthersStepEveryEighthTick) {
    for (int type : {kHelmo, kFatChk, kDemon, kDog, kLabRat}) {
        const int slot = Walker(type, Px(200));
        GameObject& o = objects[slot];
        o.state = STATE_STUCK;
        o.frame_index = 3;
        // The tick raises this to 104, and 104 / 8 is 13. For the helmo's six frames that gives
        // frame 1.
        game_ticks = 8 * 13 - 1;
        EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 1) << type;
        const int count = AnimFrameCount(o.anim);
        const bool by_clock = type == kHelmo || type == kFatChk || type == kDemon;
        EXPECT_EQ(o.frame_index, by_clock ? 13 % count : 4 % count) << type;
        RemoveObject(slot);
    }
}

// --- Dog, skeleton, hatter and sucker -----------------------------------------------------------

TEST_F(WalkersTest, DogRunsExactly255TicksWhenNothingStopsIt) {
    const int slot = Walker(kDog, Px(200));
    GameObject& o = objects[slot];
    o.state = STATE_ACTIVATED;
    // Length of the run in ticks, which the count at the end confirms.
    o.aux2 = 255;
    o.counter = game_ticks & 7;
    int ticks = 0;
    while (o.state == STATE_ACTIVATED && ticks < 400) {
        o.x = Px(200); // running on the spot, away from every wall
        Tick(slot);
        ++ticks;
        // The last tick is left out because it has already gone back to walking, with the speed
        // down from 2 px to 1.
        if (o.state == STATE_ACTIVATED) {
            EXPECT_EQ(o.speed_x, Px(2));
        }
    }
    EXPECT_EQ(ticks, 255);
    EXPECT_EQ(o.speed_x, kPx);
    EXPECT_EQ(o.direction, 1);
}

TEST_F(WalkersTest, RunningDogTurnsAtAWallAndWalksBackAtOnePixel) {
    const int slot = Walker(kDog, Px(360));
    GameObject& o = objects[slot];
    o.state = STATE_ACTIVATED;
    o.aux2 = 255;
    // From about 360 px there are some 14 px left before the dog's front, 10 px ahead of its
    // centre, meets the wall at 384. At 2 px a tick that fits well within 20 ticks.
    for (int t = 0; t < 20 && o.state == STATE_ACTIVATED; ++t) Tick(slot);
    EXPECT_EQ(o.state, STATE_WALK);
    EXPECT_EQ(o.direction, -1);
    EXPECT_EQ(o.speed_x, -kPx);
    EXPECT_LE((o.x >> 16) + 10, 384);
}

// aux4 is the count to wait for. At 39 of 40 the first tick is silent, and the second sniffs,
// restarts the counter and draws a new wait between 30 and 61, a span of 32 values.
TEST_F(WalkersTest, DogSniffsWithOneDrawWhenItsCountRunsOut) {
    const int slot = Walker(kDog, Px(200));
    GameObject& o = objects[slot];
    o.aux4 = 40;
    o.counter = 39;
    EXPECT_EQ(DrawsOf([&] { Tick(slot); }), 0);
    EXPECT_EQ(DrawsOf([&] { Tick(slot); }), 1);
    EXPECT_EQ(o.counter, 0);
    EXPECT_GE(o.aux4, 30);
    EXPECT_LE(o.aux4, 61);
}

TEST_F(WalkersTest, KilledSkeletonFallsIntoThirtyTwoToFortySevenBonesSkullFirst) {
    const int slot = Walker(kSkeleton, Px(200));
    objects[slot].state = STATE_KILL;
    SeedRandom(5);
    // Repeats the sum the skeleton will do, then seeds again so that the kill tick gets the same
    // number. This holds only while the bone count is the first draw of that tick.
    const uint32_t n = 32 + (RandomDraw() & 15);
    SeedRandom(5);
    Tick(slot);
    EXPECT_EQ(objects[slot].proc, Behaviour::None);
    EXPECT_EQ(LiveObjects(kDebris), static_cast<int>(n));
    int skulls = 0;
    for (int s = 1; s < object_capacity; ++s) {
        const GameObject& b = objects[s];
        if (b.proc != Behaviour::BoneDebrisBehaviour) continue;
        // Adds one for a skull, as the comparison counts as 1 or 0.
        skulls += b.anim == AnimOf(anim_set::SKELETON, 1);
        EXPECT_GE(b.aux6, sound_id::SKELETON_BONE1);
        EXPECT_LE(b.aux6, sound_id::SKELETON_BONE1 + 3);
    }
    EXPECT_EQ(skulls, 1);
    // The first bone takes the slot right after the skeleton's, so the spawn order can be read
    // from the slot number.
    EXPECT_EQ(objects[slot + 1].anim, AnimOf(anim_set::SKELETON, 1)) << "the first bone is the skull";
}

TEST_F(WalkersTest, SkeletonInAFullArrayMakesFewerBonesAndIsStillRemoved) {
    const int slot = Walker(kSkeleton, Px(200));
    int free_slots = 5;
    while (SpawnObject(Px(10), Px(10), 100, 0)) {}
    // Frees the last five slots of the full array, leaving room for exactly five bones.
    for (int s = object_capacity - 1; free_slots > 0; --s, --free_slots) RemoveObject(s);
    objects[slot].state = STATE_KILL;
    SeedRandom(5);
    const uint32_t n = 32 + (RandomDraw() & 15);
    // One draw for the count, one per spawn try and one per bone made.
    EXPECT_EQ(DrawsOf([&] { Tick(slot); }, 5), static_cast<int>(1 + n + 5));
    EXPECT_EQ(objects[slot].proc, Behaviour::None);
    EXPECT_EQ(LiveObjects(kDebris), 5);
}

// A pass is one spit animation, recognised by its sound. Starting at 3 gives four passes and three
// shots, so one pass is dry. State 7 with aux2 0 still fires once, while state 29 makes its single
// pass without a shot.
TEST_F(WalkersTest, HatterSpitsAux2PlusOneTimesAndFiresUntilAux2IsOne) {
    struct Case {
        uint8_t state;
        int32_t aux2;
        int passes, shots;
    } cases[] = {{7, 3, 4, 3}, {7, 2, 3, 2}, {7, 1, 2, 1}, {7, 0, 1, 1}, {29, 0, 1, 0}};
    for (const Case& c : cases) {
        const int slot = Walker(kHatter, Px(200));
        GameObject& o = objects[slot];
        o.state = c.state;
        o.aux2 = c.aux2;
        o.counter = 0;
        o.frame_index = 0;
        o.anim = AnimOf(anim_set::HATTER, 2);
        int passes = 0;
        for (int t = 0; t < 1000 && o.state != STATE_WALK; ++t) {
            Tick(slot);
            // Emptied on each tick, so no pass is counted twice.
            for (int32_t s : SoundsTaken()) passes += s == sound_id::HATTER_SPLOUT;
        }
        EXPECT_EQ(o.state, STATE_WALK);
        EXPECT_EQ(o.anim, AnimOf(anim_set::HATTER, 4));
        EXPECT_EQ(passes, c.passes) << c.aux2;
        EXPECT_EQ(LiveObjects(kShot), c.shots) << c.aux2;
        for (int s = 1; s < object_capacity; ++s)
            if (objects[s].proc != Behaviour::None && objects[s].type == kShot) {
                EXPECT_EQ(objects[s].proc, Behaviour::ShotBehaviour);
                EXPECT_EQ(objects[s].anim, AnimOf(anim_set::HATTER, 3));
                EXPECT_EQ(objects[s].kind, CLASS_ENEMY_SHOT);
                EXPECT_EQ(objects[s].speed_x, Px(2));
                EXPECT_EQ(objects[s].shot_lifetime, 35);
            }
        // Removes the shots too, which would otherwise add to the next case's count.
        AllocateObjectArray();
    }
}

TEST_F(WalkersTest, HatterTurnsToAPlayerAfterSeventyTicksAndLeavesCupAndHatWhenKilled) {
    const int slot = Walker(kHatter, Px(200));
    GameObject& o = objects[slot];
    o.counter = 70;
    PlayerAt(o, -100);
    Tick(slot);
    EXPECT_EQ(o.state, 7);
    EXPECT_EQ(o.direction, -1);
    EXPECT_EQ(o.aux1, 0);
    o.state = STATE_KILL;
    Tick(slot);
    // The slot is not freed at once: the hatter goes on as its own kill animation while the cup
    // and hat fly off as separate objects.
    EXPECT_EQ(o.proc, Behaviour::KillAnimBehaviour);
    std::vector<int32_t> pieces;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc != Behaviour::None && objects[s].type == kDebris) pieces.push_back(objects[s].aux6);
    EXPECT_EQ(pieces, (std::vector<int32_t>{sound_id::HATTER_CUP, sound_id::HATTER_HAT}));
}

TEST_F(WalkersTest, SuckerKeepsTheVoiceItChoseAtItsStart) {
    const int slot = Place(kSucker, Px(200));
    SeedRandom(3);
    // Twelve random bits on top of 20000 give a pitch from 20000 to 24095. Seeding again below
    // makes the start tick draw the same value.
    const int32_t pitch = 20000 + static_cast<int32_t>(RandomDraw() & 0xFFF);
    SeedRandom(3);
    Tick(slot);
    GameObject& o = objects[slot];
    EXPECT_EQ(o.aux1, pitch);
    int sounds = 0;
    for (int t = 0; t < 200; ++t) {
        Tick(slot);
        for (SoundChannel& c : sound_channels) {
            if (c.channel_state == kChannelFree) continue;
            EXPECT_EQ(c.frequency, pitch);
            ++sounds;
        }
        // Frees the channels after each tick, so a sound still playing is not counted again on the
        // next one.
        memset(sound_channels, 0, sizeof sound_channels);
    }
    // Without this the test would pass even if the sucker never made a sound, as the pitch check
    // would never run.
    EXPECT_GT(sounds, 0);
}

// The lurch needs both an eighth tick and a lurch frame. Tick 2 creeps on frame 6, tick 8 creeps
// because the speed is chosen while the frame is still 5, and tick 16 on frame 7 moves the full 6
// px. Creeping is a speed of 1, or 1/65536 px.
TEST_F(WalkersTest, SuckerCreepsAndLurchesSixPixelsOnItsLurchFrames) {
    const int slot = Walker(kSucker, Px(200));
    GameObject& o = objects[slot];
    game_ticks = 1;
    o.frame_index = 6;
    Tick(slot); // tick 2: creeps
    EXPECT_EQ(o.speed_x, 1);
    game_ticks = 7;
    o.frame_index = 5; // the walk steps to 6 on tick 8, after the speed is chosen
    Tick(slot);
    EXPECT_EQ(o.speed_x, 1);
    game_ticks = 15;
    o.frame_index = 7;
    const int32_t x = o.x;
    Tick(slot);
    EXPECT_EQ(o.speed_x, Px(6));
    EXPECT_EQ(o.x, x + Px(6));
}

// Distance is compared as a sum of squares against 16 * 16 = 256. Offsets of 11 and 11 give 242
// and wake the walker, 12 and 11 give 265 and do not.
TEST_F(WalkersTest, WaitingWalkersStartWhenPlayerZeroComesWithinSixteenPixels) {
    for (int type : {kFatChk, kHatter, kSucker}) {
        const int slot = Walker(type, Px(200));
        GameObject& o = objects[slot];
        o.state = STATE_REST;
        PlayerAt(o, 11, 11); // 242: within
        EXPECT_EQ(SpritesOf([&] { Tick(slot); }), 0) << type;
        EXPECT_EQ(o.state, 2) << type;
        o.state = STATE_REST;
        PlayerAt(o, 12, 11); // 265: not
        Tick(slot);
        EXPECT_EQ(o.state, STATE_REST) << type;
        RemoveObject(slot);
    }
}

} // namespace

namespace {

using namespace enemy_test;

// Adds nothing of its own; it groups the tests that count random draws under a separate name.
class WalkerDrawsTest : public WalkersTest {};

// A seed whose first draw has the given low five bits zero or not.
uint32_t SeedWhoseFirstDraw(bool low_five_zero) {
    // Tries seeds in turn until one fits. Clear low bits turn up about once in 32 draws, so the
    // search is short. It leaves the generator used, so the caller seeds again by handing the
    // result to DrawsOf.
    for (uint32_t seed = 1;; ++seed) {
        SeedRandom(seed);
        if (((RandomDraw() & 31) == 0) == low_five_zero) return seed;
    }
}

TEST_F(WalkerDrawsTest, WalkingLabRatDrawsOnceOrThreeTimesWhenItSqueaks) {
    const int slot = Walker(kLabRat, Px(200));
    for (bool squeak : {false, true}) {
        // Counter and position are put back before the second pass, so both ticks start alike and
        // only the seed decides whether the rat squeaks.
        objects[slot].counter = 10;
        objects[slot].x = Px(200);
        EXPECT_EQ(DrawsOf([&] { Tick(slot); }, SeedWhoseFirstDraw(squeak)), squeak ? 3 : 1) << squeak;
    }
}

// The counter is set once. The first tick finds nobody and draws nothing, and the next one finds
// the player straight away, so a look without success does not start the wait again.
TEST_F(WalkerDrawsTest, HatterDrawsItsPassCountOnlyWhenItFindsAPlayer) {
    const int slot = Walker(kHatter, Px(200));
    GameObject& o = objects[slot];
    o.counter = 70;
    EXPECT_EQ(DrawsOf([&] { Tick(slot); }), 0) << "nobody near";
    PlayerAt(o, 60);
    EXPECT_EQ(DrawsOf([&] { Tick(slot); }), 1);
    EXPECT_EQ(o.state, 7);
}

} // namespace
