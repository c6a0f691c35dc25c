/*
 * Checks how shots fly, bounce, hunt, explode and vanish, by running them one tick at a time in a
 * small hand-drawn level. The fixture swaps the blast and target-change services for functions
 * that write to lists, so a test can ask what a shot requested without other players or objects
 * being hurt. A typical test spawns a shot, may overwrite its state and counters to skip the
 * approach, calls Tick and then reads the object, the sprite count, the sound channels and those
 * lists. Global game state is shared by the tests, so SetUp saves and clears what TearDown puts
 * back. The last group runs named scenarios of the objsim tool and matches lines of its printed
 * trace.
 */
#include <algorithm>
#include <cstring>
#include <deque>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/camera.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "objects/objects.h"
#include "objects/shots.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"
#include "tests/support/run_objsim.h"
#include "tests/support/run_tool.h"
#include "tools/objsim/objsim.h"

namespace {

using namespace game_test;

// 16 x 8 tiles: a floor on row 5 (pixels 160..191), a ricochet tile (event 9)
// at column 10 row 2 (pixels 320..351 x 64..95), a plain wall at column 10 row 4.
constexpr char kLevel[] =
    "layer 3 16 8\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . 1 . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . 1 . . . . .\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "event 10 2 9\n";

// Each height is the middle of its tile row: row 2 covers 64 to 95 and row 4 covers 128 to 159, so
// a shot flying level there meets column 10 squarely at x = 320.
constexpr int32_t kRicochetRowY = Px(80), kWallRowY = Px(144);
constexpr int kShardType = 22;

// The defaulted comparison lets a test compare a whole tick's sounds with an expected list, so a
// missing, extra or wrongly loud sound fails in one check.
struct Sound {
    int32_t id, volume;
    bool operator==(const Sound&) const = default;
};

// Takes the place of the three pre-update steps, so that nothing but the object's own behaviour
// acts on it during a tick.
void NoStep(int) {}

// Members that the service callbacks need are static, because the callbacks are plain functions
// without a fixture object. Whatever a test changes beyond the values saved here it has to undo
// itself.
class ShotsTest : public ObjectLevelFixture {
protected:
    std::string Level() const override { return kLevel; }
    // Every set the shots draw from, so the type table names real animations.
    void BeforeTemplates() override {
        // The two frames have the same size and offset, so switching between them never changes a
        // shot's outline.
        const int32_t shot = AddFrame(SolidFrame(6, 4, -3, -2));
        const int32_t shot2 = AddFrame(SolidFrame(6, 4, -3, -2));
        // All 90 animations share this four-frame list. The test of the powered flame depends on
        // the count of four when it works out how long the flame burns.
        LoadSet(anim_set::AMMO, 90, {shot, shot2, shot, shot2});
        LoadSet(anim_set::PICKUPS, 93, {shot});
        LoadSet(anim_set::COMMON, 3, {shot});
        LoadSet(anim_set::MONKEY, 2, {shot, shot2});
    }
    void SetUp() override {
        // The base set-up has to come first, as it builds the level whose gravity and players are
        // changed below.
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x2000;
        // Options, steps and services are saved before they are overwritten; swapping the order
        // would make TearDown restore the test's values.
        saved_low_detail_ = low_detail_option;
        saved_ambient_ = ambient_lighting_option;
        low_detail_option = 0;
        ambient_lighting_option = 1;
        saved_steps_ = object_pre_update_steps;
        object_pre_update_steps = {NoStep, NoStep, NoStep};
        saved_calls_ = shot_service_calls;
        shot_service_calls = {RecordBlast, RecordBlastAll, RecordChangeTarget};
        // The recording lists are function statics and outlive a single test, so they are emptied
        // here or an earlier test's blasts would be counted again.
        blasts().clear();
        targets().clear();
        players[0].energy = 5;
        // The player stands one pixel above the floor, which begins at y = 160. The flame and
        // drifting-shot tests place their shots relative to this spot.
        LocalPlayerAt(Px(200), Px(159));
        PlacePlayer(0, Px(200), Px(159));
        FreeChannels();
        ClearParticles();
    }
    void TearDown() override {
        // Undoes SetUp and leaves the base class until last, so its own clean-up runs with the
        // original steps and services back in place.
        ClearParticles();
        shot_service_calls = saved_calls_;
        object_pre_update_steps = saved_steps_;
        low_detail_option = saved_low_detail_;
        ambient_lighting_option = saved_ambient_;
        ObjectLevelFixture::TearDown();
    }

    void LoadSet(int set, int count, std::vector<int32_t> frames) {
        // The records keep a raw pointer to this list's data. It is therefore filled completely
        // before the pointer is taken, and it must live as long as the records are used.
        auto& list = lists_.emplace_back();
        for (int32_t f : frames) list.push_back(static_cast<uint16_t>(f));
        // The set starts at the first unused record, and the loop then moves anims_in_use on by
        // count. Tests name an animation as this start plus an offset, for example
        // anim_set_first[AMMO] + 10.
        anim_set_first[set] = anims_in_use;
        for (int a = 0; a < count; ++a)
            anim_records[anims_in_use++] = AnimRecord{static_cast<uint16_t>(list.size()), 0, list.data()};
    }
    static void PlacePlayer(int n, int32_t x, int32_t y) {
        // Moves the camera along with the player, 320 pixels to the left and 240 above, using
        // wrapping subtraction because positions near zero give negative camera values.
        players[n].x = x;
        players[n].y = y;
        *PlayerCameraX(n) = WrapSub(x, Px(320));
        *PlayerCameraY(n) = WrapSub(y, Px(240));
    }

    // A shot as the firing leaves it: facing and speed along the facing.
    int Shot(int type, int32_t x, int32_t y, int direction = 1, int32_t creator = CREATOR_PLAYER) {
        // Slot 0 means that no object could be made. The check does not stop the test, so a failed
        // spawn is reported here and later lines work on slot 0.
        const int slot = SpawnObject(x, y, type, creator);
        EXPECT_NE(slot, 0);
        GameObject& o = objects[slot];
        o.direction = static_cast<int8_t>(direction);
        // Multiplying both by the facing turns the template's rightward values around: with -1 a
        // speed of 6 pixels becomes -6, and the acceleration still speeds the shot up instead of
        // braking it.
        o.speed_x = WrapMul(o.speed_x, direction);
        o.accel_x = WrapMul(o.accel_x, direction);
        return slot;
    }
    // One drawn tick of the object pass, seeded as the loop seeds it.
    void Tick() {
        // The seed depends on the tick number alone, so a given tick draws the same random numbers
        // in every run. Setting more_ticks_left to 0 marks the tick as a drawn one, and clearing
        // the sprite list first makes sprite_count the number of sprites from this tick only.
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        more_ticks_left = 0;
        ClearSpriteList();
        UpdateAllObjects();
    }
    // A freed slot is known by its behaviour being None. The slot can be used again by a later
    // spawn, so ask before spawning anything else.
    static bool Live(int slot) { return objects[slot].proc != Behaviour::None; }
    // The sounds started since the last call, in channel order.
    static std::vector<Sound> Sounds() {
        // Reading also empties the channels. Tests call this just before a tick and throw the
        // result away, so that the next call returns the sounds of that tick alone.
        std::vector<Sound> s;
        for (const SoundChannel& c : sound_channels)
            if (c.channel_state != kChannelFree) s.push_back({c.sound, c.volume});
        memset(sound_channels, 0, sizeof sound_channels);
        return s;
    }
    static int NewParticles(uint8_t type) {
        // Counts the type in the whole pool, not just what was added lately. A test that wants
        // only fresh particles clears the pool beforehand.
        int n = 0;
        for (const Particle& p : particles) n += p.type == type;
        return n;
    }
    // How far the random table moved, in draws (fewer than 64).
    static int DrawsSince(uint32_t index) { return static_cast<int>(((random_index - index) & 255) / 4); }

    // One recorded blast request. The radius is squared, so 2500 stands for 50 pixels; objects
    // tells which of the two blast services was called.
    struct Blast {
        int slot;
        int32_t radius2;
        bool objects;
    };
    // Kept as a static inside a function so that the static callbacks can reach it. It grows until
    // a test or SetUp clears it.
    static std::vector<Blast>& blasts() {
        static std::vector<Blast> b;
        return b;
    }
    static std::vector<std::pair<int, int32_t>>& targets() {
        static std::vector<std::pair<int, int32_t>> t;
        return t;
    }
    static void RecordBlast(int slot, int32_t, int32_t, int32_t, int32_t r2) { blasts().push_back({slot, r2, false}); }
    static void RecordBlastAll(int slot, int32_t, int32_t, int32_t, int32_t r2) { blasts().push_back({slot, r2, true}); }
    static void RecordChangeTarget(int slot, int32_t target) { targets().push_back({slot, target}); }

    uint8_t saved_low_detail_ = 0, saved_ambient_ = 0;
    ObjectPreUpdateSteps saved_steps_{};
    ShotServiceCalls saved_calls_{};
};

// --- The plain shot ---------------------------------------------------------------------------------

TEST_F(ShotsTest, PlainShotIsHiddenTwoTicksAndExplodesOfAgeOrAtAWall) {
    // The first two ticks must add no sprite; the third draws the shot.
    const int slot = Shot(1, Px(20), Px(20));
    for (int t = 1; t <= 3; ++t) {
        Tick();
        EXPECT_EQ(sprite_count, t >= 3 ? 1 : 0) << t;
    }
    // Each round empties the channels before ticking, so after the loop only the sounds of the
    // exploding tick are left. The bound on game_ticks keeps a shot that never explodes from
    // hanging the test.
    while (objects[slot].state != STATE_EXPLODE && game_ticks < 60) {
        Sounds();
        Tick();
    }
    // Its counter passed 35 on tick 36; the age test on the next tick ends it.
    EXPECT_EQ(game_ticks, 37);
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_EXPSM1, 80}}));
    EXPECT_EQ(objects[slot].light_type, 0);
    for (int t = 0; t < 40 && Live(slot); ++t) Tick();
    EXPECT_FALSE(Live(slot)) << "freed after its explosion animation";

    // The tick count runs on from the first half, which is why this loop's bound is 100. The wall
    // explosion uses the same sound as old age but at volume 100 instead of 80, which tells the
    // two endings apart.
    const int wall = Shot(1, Px(300), kWallRowY);
    while (objects[wall].state != STATE_EXPLODE && game_ticks < 100) {
        Sounds();
        Tick();
    }
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_EXPSM1, 100}}));
}

TEST_F(ShotsTest, ShotLeavingTheLevelIsFreedNextTickWithoutExplosion) {
    // At 6 pixels a tick to the left the shot goes from x = 8 to 2 and then past the edge on the
    // second tick. That tick only marks it STATE_KILL; the third one frees the slot.
    const int slot = Shot(1, Px(8), Px(20), -1);
    Tick();
    Tick();
    EXPECT_EQ(objects[slot].state, STATE_KILL);
    Tick();
    EXPECT_FALSE(Live(slot));
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(ShotsTest, CarriedSpeedWearsOffAnEighthOfAPixelPerTick) {
    // The speed moves towards zero by 0x2000, an eighth of 0x10000, which is one pixel. The last
    // step stops at zero and never changes sign: 0x2001 leaves 1, while 0x2000 leaves 0.
    const std::pair<int32_t, int32_t> cases[] = {{0x10000, 0xE000}, {-0x10000, -0xE000}, {0x2001, 1},
                                                 {0x2000, 0},       {-0x2000, 0},        {-0x2001, -1}};
    for (auto [before, after] : cases) {
        GameObject o{};
        o.aux8 = before;
        WearOffCarriedSpeed(o);
        EXPECT_EQ(o.aux8, after) << before;
    }
    // In flight it adds to the move before it wears off.
    const int slot = Shot(1, Px(20), Px(20));
    // The move of the tick uses the full carried speed, so x gains 6 + 2 pixels, and only then is
    // aux8 reduced.
    objects[slot].aux8 = Px(2);
    Tick();
    EXPECT_EQ(objects[slot].x, Px(20) + Px(6) + Px(2));
    EXPECT_EQ(objects[slot].aux8, Px(2) - 0x2000);
}

TEST_F(ShotsTest, ShotOfAnObjectTakesItsMakersFacingAndSpeed) {
    // The maker faces left but moves right at 2 pixels. The shot's own 6 pixels are turned to the
    // left and the maker's speed is added unturned, giving 2 - 6 = -4 pixels a tick.
    const int maker = SpawnObject(Px(100), Px(20), 100, 0);
    objects[maker].direction = -1;
    objects[maker].speed_x = Px(2);
    struct Case {
        int32_t creator;
        int direction;
        int32_t speed_x, accel_x;
    } cases[] = {
        {maker, -1, Px(2) - Px(6), -0x2000},
        {0, 1, Px(6), 0x2000},                 // no maker
        {CREATOR_EVENT_MAP + 3, 1, Px(6), 0x2000}, // a generator lies outside the array
        {CREATOR_PLAYER, 0, Px(6), 0x2000},    // a player's shot keeps what the firing set
    };
    for (const Case& c : cases) {
        // Spawned directly rather than through Shot, which would set a direction itself and hide
        // what the rule does. For the player's shot the direction therefore stays 0.
        const int slot = SpawnObject(Px(100), Px(20), 1, c.creator);
        // The rule is applied to a copy, so the slot in the array keeps its template values until
        // it is removed.
        GameObject o = objects[slot];
        ShotStartRule(o);
        EXPECT_EQ(o.direction, c.direction) << c.creator;
        EXPECT_EQ(o.speed_x, c.speed_x) << c.creator;
        EXPECT_EQ(o.accel_x, c.accel_x) << c.creator;
        RemoveObject(slot);
    }
}

// --- Ricochets ---------------------------------------------------------------------------------------

TEST_F(ShotsTest, RicochetNeedsFiveTicksSinceTheLastAndAtMostEightBefore) {
    // aux10 counts the ricochets so far and aux11 the ticks since the last one. The eighth
    // ricochet, taking aux10 from 7 to 8, is still allowed; a shot that already has eight
    // explodes, even after 40 ticks.
    struct Case {
        int32_t aux10, aux11;
        bool ricochets;
    } cases[] = {{0, 5, true}, {0, 4, false}, {7, 5, true}, {8, 40, false}};
    for (const Case& c : cases) {
        // Starts 2 pixels before the tile, so that one step of 6 pixels ends inside it.
        const int slot = Shot(1, Px(318), kRicochetRowY);
        GameObject& o = objects[slot];
        o.state = STATE_STILL;
        o.counter = 10;
        o.aux10 = c.aux10;
        o.aux11 = c.aux11;
        Sounds();
        Tick();
        EXPECT_EQ(o.state == STATE_EXPLODE, !c.ricochets) << c.aux10 << " " << c.aux11;
        EXPECT_EQ(o.aux10, c.ricochets ? c.aux10 + 1 : c.aux10);
        // A ricochet resets the counter to 0 and the same tick then adds one, hence 1. A shot that
        // explodes still gets its normal increment.
        EXPECT_EQ(o.aux11, c.ricochets ? 1 : c.aux11 + 1) << "counted from the ricochet";
        if (c.ricochets) {
            EXPECT_LT(o.speed_x, 0);
            EXPECT_EQ(o.direction, -1);
            EXPECT_LT(o.x, Px(320)) << "stepped back out of the tile";
        }
        RemoveObject(slot);
        ClearParticles();
    }
}

TEST_F(ShotsTest, RicochetDrawsAreDeflectionSpareSparksAndSound) {
    // Run once with free particle slots and once with none, because the number of random draws
    // differs and any code drawing later in the tick depends on it.
    for (bool full_pool : {false, true}) {
        const int slot = Shot(1, Px(318), kRicochetRowY);
        GameObject& o = objects[slot];
        o.state = STATE_STILL;
        o.counter = 10;
        o.aux11 = 9;
        // A speed other than zero is needed to see that the old vertical speed is reversed as well
        // as deflected.
        o.speed_y = 0x3000;
        ClearParticles();
        if (full_pool)
            for (Particle& p : particles) p.type = kParticleDot;

        // The draws as the rule makes them: the spawner takes two more per spark it places.
        SeedRandom(77);
        // The order matters more than the values: deflection first, then one draw whose result is
        // not used, then the sparks and last the sound. A draw added or moved in the behaviour
        // shifts everything after it.
        const uint32_t deflection = RandomDraw();
        RandomDraw();
        int sparks = 0;
        uint32_t r;
        // The limit is drawn anew after every spark. Since r & 7 lies between 0 and 7, the loop
        // cannot stop before 8 sparks and must stop at 15 at the latest.
        do {
            if (!full_pool) RandomDraw(), RandomDraw();
            ++sparks;
            r = RandomDraw();
        } while (sparks < 8 + static_cast<int>(r & 7));
        const uint32_t sound = RandomDraw();
        const uint32_t after = random_index;

        SeedRandom(77);
        const uint32_t before = random_index;
        // Called directly because Tick would seed the random table again and spoil the comparison.
        ShotBehaviour(slot);
        EXPECT_EQ(random_index, after) << full_pool;
        // Three draws are fixed: deflection, spare and sound. Each spark costs one draw for the
        // limit and two more if it is placed, so 10 sparks make 33 draws, or 13 with a full pool.
        // The largest total, 48, stays below the 64 that DrawsSince can tell apart.
        EXPECT_EQ(DrawsSince(before), full_pool ? 3 + sparks : 3 + 3 * sparks);
        EXPECT_EQ(NewParticles(kParticleSpark), full_pool ? 0 : sparks);
        EXPECT_GE(sparks, 8);
        EXPECT_LE(sparks, 15);
        // The low 15 bits less 0x3FFF, times 16, give a deflection from -0x3FFF0 to 0x40000, about
        // 4 pixels either way. The old speed of 0x3000 is then subtracted, which is the reversal.
        EXPECT_EQ(o.speed_y, (static_cast<int32_t>(deflection & 0x7FFF) - 0x3FFF) * 16 - 0x3000);
        EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::AMMO_BUL1 + static_cast<int32_t>(sound & 3), 63}}));
        RemoveObject(slot);
    }
}

// --- Wave, electric and short-range shots ------------------------------------------------------------

TEST_F(ShotsTest, TwoWaveShotsMoveInMirrorImage) {
    const int a = Shot(11, Px(20), Px(40)), b = Shot(11, Px(20), Px(40));
    // aux1 is where the shot stands in its wave, and the offset of 512 puts the second shot in
    // opposite phase to the first.
    objects[b].aux1 = 512;
    bool apart = false;
    for (int t = 0; t < 20; ++t) {
        Tick();
        EXPECT_EQ(objects[a].x, objects[b].x);
        EXPECT_EQ(WrapSub(objects[a].y, Px(40)), WrapSub(Px(40), objects[b].y)) << t;
        // Without this flag two shots that never left y = 40 would also pass as mirror images.
        apart |= objects[a].y != objects[b].y;
    }
    EXPECT_TRUE(apart);
}

TEST_F(ShotsTest, ElectricShotEndingInTheAirPlaysTwoSoundsAtAWallOne) {
    const int air = Shot(19, Px(20), Px(20));
    objects[air].state = STATE_STILL;
    // One tick short of its end, so the next tick finishes the shot in open air, where a second
    // sound joins the hit sound.
    objects[air].counter = 47;
    Tick();
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_ELECTRICHIT, 80}, {sound_id::COMMON_ELECTRIC2, 63}}));
    EXPECT_LE(LiveObjects(kShardType), 3);

    const int wall = Shot(19, Px(318), kWallRowY);
    objects[wall].state = STATE_STILL;
    Tick();
    EXPECT_EQ(objects[wall].state, STATE_EXPLODE);
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_ELECTRICHIT, 100}}));
}

TEST_F(ShotsTest, ShortRangeHitLastsThreeTicksUnseen) {
    const int slot = Shot(26, Px(100), Px(100));
    for (int t = 1; t <= 3; ++t) {
        Tick();
        ASSERT_TRUE(Live(slot)) << t;
        // The shot stays for three ticks without sprite or movement and is freed on the fourth.
        EXPECT_EQ(objects[slot].state, STATE_STILL);
        EXPECT_EQ(objects[slot].x, Px(100)) << "it never moves itself";
        EXPECT_EQ(sprite_count, 0);
    }
    Tick();
    EXPECT_FALSE(Live(slot));
}

// --- Bouncers ----------------------------------------------------------------------------------------

TEST_F(ShotsTest, BouncersBurstOnTheirSeventeenthOrThirtyThirdBounceAndSilentlyOfAge) {
    struct Case {
        int type;
        int32_t bounces;
        bool bursts;
    } cases[] = {{2, 15, false}, {2, 16, true}, {10, 31, false}, {10, 32, true}};
    // Starting 3 pixels above the floor with 2 pixels of downward speed makes the bounce happen
    // within the single tick that is checked.
    for (const Case& c : cases) {
        // Falling onto the floor.
        const int slot = Shot(c.type, Px(100), Px(157));
        GameObject& o = objects[slot];
        o.state = STATE_BOUNCE;
        o.speed_x = 0;
        o.speed_y = Px(2);
        o.aux1 = c.bounces;
        Sounds();
        Tick();
        // The bounce that bursts the shot is still counted, reversed and heard like the others, so
        // only the state tells them apart. Type 2 bursts when aux1 goes from 16 to 17, type 10
        // from 32 to 33.
        EXPECT_EQ(o.aux1, c.bounces + 1) << c.type;
        EXPECT_LT(o.speed_y, 0) << c.type;
        EXPECT_EQ(o.state == STATE_EXPLODE, c.bursts) << c.type << " " << c.bounces;
        EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_BLOKPLOP, c.type == 2 ? 40 : 63}}));
        RemoveObject(slot);
    }
    for (int type : {2, 10}) {
        const int slot = Shot(type, Px(100), Px(40));
        objects[slot].state = STATE_BOUNCE;
        // High enough that the age test ends the shot on the next tick, well above the floor so
        // that no bounce sound can mix in.
        objects[slot].counter = 106;
        Tick();
        EXPECT_EQ(objects[slot].state, STATE_EXPLODE) << type;
        EXPECT_TRUE(Sounds().empty()) << type;
        RemoveObject(slot);
    }
}

TEST_F(ShotsTest, BouncerInACornerCountsTwoBouncesAndSoundsOnce) {
    // Into the corner of the wall tile at column 10 row 4 and the floor below it.
    const int slot = Shot(2, Px(318), Px(157));
    GameObject& o = objects[slot];
    o.state = STATE_BOUNCE;
    o.speed_x = Px(1);
    o.speed_y = Px(1);
    // Carried speed is cleared so that only the 1 pixel per axis set above moves the shot into the
    // corner.
    o.aux8 = 0;
    Tick();
    // The wall and the floor each count as a bounce in the same tick, so a shot in a corner uses
    // up its bounces twice as fast, yet the sound plays once.
    EXPECT_EQ(o.aux1, 2);
    EXPECT_LT(o.speed_x, 0);
    EXPECT_LT(o.speed_y, 0);
    EXPECT_EQ(Sounds().size(), 1u);
}

// --- Drifting, flame, ring, spray --------------------------------------------------------------------

TEST_F(ShotsTest, DriftingShotIsBattedBackByItsOwnPlayerOnlyAfterTwentyTicks) {
    struct Case {
        int32_t creator, counter;
        bool turned;
    } cases[] = {{CREATOR_PLAYER, 21, true}, {CREATOR_PLAYER, 20, false}, {5, 21, false}};
    for (const Case& c : cases) {
        // The shot is 20 pixels to the right of the player and flying away, so a turn shows as a
        // negative speed.
        const int slot = Shot(18, Px(220), Px(150), 1, c.creator);
        GameObject& o = objects[slot];
        o.state = STATE_STILL;
        o.counter = c.counter;
        o.speed_y = 0x1000;
        Tick();
        EXPECT_EQ(o.speed_x < 0, c.turned) << c.creator << " " << c.counter;
        // The acceleration has to turn with the speed, or it would slow the returning shot and
        // push it away again.
        EXPECT_EQ(o.accel_x < 0, c.turned);
        RemoveObject(slot);
    }
}

TEST_F(ShotsTest, FlameKeepsItsHeightToThePlayerForEightTicksUnseen) {
    const int slot = Shot(6, Px(230), Px(140));
    Tick();
    // The first tick stores how far the player is below the flame: 159 - 140 = 19 pixels.
    EXPECT_EQ(objects[slot].aux1, Px(159) - Px(140));
    for (int t = 2; t <= 10; ++t) {
        // The player rises 2 pixels a tick and the flame must follow. On the second tick the
        // player is at 157, so the flame belongs at 157 - 19 = 138.
        players[0].y = WrapSub(players[0].y, Px(2));
        Tick();
        ASSERT_TRUE(Live(slot));
        // Goes by the shot's own counter rather than by t, as it is the counter that ends the
        // hidden phase. From then on the flame is drawn and gives light.
        if (objects[slot].counter <= 8) {
            EXPECT_EQ(objects[slot].y, WrapSub(players[0].y, objects[slot].aux1)) << t;
            EXPECT_EQ(sprite_count, 0) << t;
        } else {
            EXPECT_EQ(sprite_count, 1) << t;
            EXPECT_EQ(objects[slot].light_type, 1);
        }
    }
}

TEST_F(ShotsTest, FlameUnderWaterBecomesABubbleAndAPoweredOneBurnsOnAtAWall) {
    // y grows downwards, so a level of 100 leaves the shot at y = 120 under water. Its first tick
    // turns the same slot into a bubble, 4 pixels higher.
    level_state.water_level = Px(100);
    const int wet = Shot(6, Px(230), Px(120));
    Tick();
    EXPECT_EQ(objects[wet].proc, Behaviour::BubbleBehaviour);
    EXPECT_EQ(objects[wet].kind, CLASS_OWN_HANDLING);
    EXPECT_EQ(objects[wet].y, Px(116));

    level_state.water_level = NO_WATER;
    const int fire = Shot(14, Px(318), kWallRowY);
    objects[fire].state = STATE_STILL;
    // Past the eight hidden ticks, so the flame meets the wall as a flying shot.
    objects[fire].counter = 9;
    Tick();
    EXPECT_EQ(objects[fire].state, STATE_EXPLODE);
    int ticks = 0, particles_seen = 0;
    while (Live(fire) && ticks < 100) {
        Tick();
        ++ticks;
        EXPECT_EQ(objects[fire].anim, anim_set_first[anim_set::AMMO]);
        // Overwritten every tick, so after the loop it holds the count taken on the flame's last
        // tick.
        particles_seen = NewParticles(kParticleTranslucentDot);
    }
    // Two cycles of a four-frame animation at one frame per 8 ticks.
    EXPECT_GE(ticks, 57);
    EXPECT_LE(ticks, 64);
    EXPECT_GT(particles_seen, 0);

    const int drowned = Shot(14, Px(316), kWallRowY);
    objects[drowned].state = STATE_EXPLODE;
    objects[drowned].counter = 2;
    objects[drowned].y = Px(150);
    // The water is raised only after the flame is already burning at the wall; at y = 150 it is
    // then below the surface and is freed at once instead of burning out.
    level_state.water_level = Px(100);
    objects[drowned].proc = Behaviour::BurningFlameBehaviour;
    Tick();
    EXPECT_FALSE(Live(drowned));
}

TEST_F(ShotsTest, RingPassesThroughWallsWithEightSpritesAndEndsAfterFiftyFourTicks) {
    // The path leads straight through the wall tile at x = 320. A ring stopped there would be gone
    // early and miss the exact tick count checked below.
    const int slot = Shot(8, Px(250), kWallRowY);
    int ticks = 0;
    while (Live(slot) && ticks < 80) {
        Tick();
        ++ticks;
        // The sprite count is read only while the ring is in flight; the ticks that start and end
        // it are left out.
        if (Live(slot) && objects[slot].state == STATE_STILL) {
            EXPECT_EQ(sprite_count, 8) << ticks;
        }
    }
    EXPECT_EQ(ticks, 56);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(ShotsTest, RingAngleTurnsBackwardFlyingLeft) {
    const int slot = Shot(8, Px(250), Px(40), -1);
    Tick();
    Tick();
    // The sign of the angle follows the facing, while the number of sprites stays at eight.
    EXPECT_EQ(objects[slot].aux1, -64);
    EXPECT_EQ(sprite_count, 8);
}

TEST_F(ShotsTest, SprayHittingAWallOnItsFirstTickStillShowsItsWholeSplash) {
    const int slot = SpawnObject(Px(318), kWallRowY, 20, CREATOR_PLAYER);
    // Borrows the template of type 20 and then sets behaviour, class and speed by hand. From 318,
    // a speed of 3 pixels reaches into the wall on the first tick.
    objects[slot].proc = Behaviour::SprayShotBehaviour;
    objects[slot].kind = CLASS_PLAYER_SHOT;
    objects[slot].speed_x = Px(3);
    Tick();
    EXPECT_EQ(objects[slot].state, STATE_EXPLODE);
    EXPECT_EQ(objects[slot].anim, anim_set_first[anim_set::AMMO] + 10);
    // Starts at 1 for the tick of the hit, which has already run. The tick that frees the object
    // is not counted, as Live is asked again after ticking.
    int shown = 1;
    while (Live(slot)) {
        Tick();
        if (Live(slot)) shown += sprite_count;
    }
    EXPECT_EQ(shown, 16);
}

// --- Missiles and seekers ----------------------------------------------------------------------------

TEST_F(ShotsTest, SeekerWithoutTargetEndsWithoutBlastAMissileBlasts) {
    const int seeker = Shot(4, Px(20), Px(20));
    const int missile = Shot(5, Px(20), Px(40));
    // A short life makes both end long before the 40 ticks are over, so one loop serves the seeker
    // and the missile.
    objects[seeker].shot_lifetime = 5;
    objects[missile].shot_lifetime = 5;
    for (int t = 0; t < 40; ++t) Tick();
    EXPECT_FALSE(Live(seeker));
    EXPECT_FALSE(Live(missile));
    ASSERT_EQ(blasts().size(), 1u);
    EXPECT_EQ(blasts()[0].slot, missile);
    EXPECT_EQ(blasts()[0].radius2, 2500);
    EXPECT_FALSE(blasts()[0].objects);

    // Put into STATE_EXPLODE from outside (a hit), a seeker blasts.
    const int hit = Shot(4, Px(20), Px(20));
    // What counts is how the seeker comes to explode: running out of life gives no blast, but
    // being put into this state by something else does.
    objects[hit].state = STATE_EXPLODE;
    Tick();
    EXPECT_EQ(blasts().size(), 2u);
}

TEST_F(ShotsTest, OnlyThePoweredMissileFlashesAndOnlyWithAmbientLightingAndFullDetail) {
    struct Case {
        int type;
        uint8_t ambient, low_detail;
        bool flash;
    } cases[] = {{13, 1, 0, true}, {5, 1, 0, false}, {13, 0, 0, false}, {13, 1, 1, false}};
    for (const Case& c : cases) {
        ambient_lighting_option = c.ambient;
        low_detail_option = c.low_detail;
        const int slot = Shot(c.type, Px(20), Px(20));
        objects[slot].state = STATE_EXPLODE;
        // Counted before each call because the flash is an object of its own, and removing the
        // missile does not remove it. The first case's flash may still be there in the later
        // cases.
        const int before = LiveObjects(20);
        MissileShotBehaviour(slot);
        EXPECT_EQ(LiveObjects(20) - before, c.flash ? 1 : 0) << c.type << " " << int(c.ambient) << int(c.low_detail);
        EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::AMMO_BOEM1, 128}}));
        RemoveObject(slot);
    }
}

TEST_F(ShotsTest, SeekerInBattleSkipsItsOwnBlinkingTeamMatesAndHiddenPlayers) {
    game_mode = kCaptureTheFlagMode;
    struct Candidate {
        int32_t x, y;
        int32_t blink, team;
    };
    // Player 0 fires from (100, 40), team 0.
    struct Case {
        const char* what;
        Candidate c;
        bool chosen;
    } cases[] = {
        {"in sight", {Px(150), Px(40), 0, 1}, true},
        {"blinking", {Px(150), Px(40), 1, 1}, false},
        {"team mate", {Px(150), Px(40), 0, 0}, false},
        {"behind the wall", {Px(360), Px(140), 0, 1}, false},
        {"too far", {Px(400), Px(40), 0, 1}, false},
    };
    for (const Case& c : cases) {
        players[0].team = 0;
        // Reset fully so that no value from the previous case decides this one.
        players[1] = Player{};
        players[1].active = 1;
        players[1].energy = 3;
        players[1].x = c.c.x;
        players[1].y = c.c.y;
        players[1].blink = c.c.blink;
        players[1].team = c.c.team;
        const int slot = Shot(4, Px(100), Px(40));
        // The shot is moved to x = 300 so that the target is only 60 pixels away. Distance then
        // cannot be the reason for refusing it, just the wall tile between 320 and 351.
        if (std::string(c.what) == "behind the wall") {
            objects[slot].x = Px(300);
            objects[slot].y = Px(140);
        }
        Tick();
        // A player is stored as CREATOR_PLAYER plus the player's number, an object as its slot,
        // and 0 means no target.
        EXPECT_EQ(objects[slot].aux1, c.chosen ? CREATOR_PLAYER + 1 : 0) << c.what;
        RemoveObject(slot);
    }
    EXPECT_TRUE(targets().empty()) << "no network game";
}

TEST_F(ShotsTest, SeekerQueuesOneTargetChangePerAcquisitionInANetworkGame) {
    game_mode = kBattleMode;
    MultiplayerConnection = 1;
    players[1].active = 1;
    players[1].energy = 3;
    players[1].x = Px(150);
    players[1].y = Px(40);
    const int slot = Shot(4, Px(100), Px(40));
    for (int t = 0; t < 5; ++t) Tick();
    // Five ticks with the same target must queue one message, not five: the change is sent when
    // the target is taken, not while it is followed.
    ASSERT_EQ(targets().size(), 1u);
    EXPECT_EQ(targets()[0], std::make_pair(slot, CREATOR_PLAYER + 1));
    EXPECT_EQ(objects[slot].aux3, 1);
    // Shows that the shot has not yet reached the player, so the five ticks were all spent on the
    // first approach.
    EXPECT_LT(objects[slot].x, Px(150));
    MultiplayerConnection = 0;
}

TEST_F(ShotsTest, SeekerInTheOtherModesHuntsTargetObjectsInSight) {
    const int enemy = SpawnObject(Px(160), Px(40), 100, 0);
    objects[enemy].kind = KIND_HOMING_TARGET;
    objects[enemy].energy = 2;
    const int slot = Shot(4, Px(100), Px(40));
    Tick();
    EXPECT_EQ(objects[slot].aux1, enemy);
    // Along with the slot, the seeker keeps the behaviour its target had when it was taken.
    EXPECT_EQ(objects[slot].aux2, static_cast<int32_t>(objects[enemy].proc));
    EXPECT_EQ(objects[slot].aux3, 1);
}

TEST_F(ShotsTest, SeekerStopsSteeringAtAPlayerBehindAWallFromTheNextEighthTick) {
    game_mode = kBattleMode;
    players[1].active = 1;
    players[1].energy = 3;
    players[1].x = Px(260);
    players[1].y = Px(144);
    const int slot = Shot(4, Px(200), Px(144));
    Tick();
    GameObject& o = objects[slot];
    ASSERT_EQ(o.aux1, CREATOR_PLAYER + 1);
    EXPECT_EQ(o.aux3, 1);
    // Now behind the wall of column 10.
    players[1].x = Px(380);
    // Sight is not tested on every tick: the seeker goes on steering through tick 8 and notices
    // the wall on tick 9.
    for (int t = 2; t <= 8; ++t) {
        Tick();
        EXPECT_EQ(o.aux3, 1) << t;
    }
    Tick();
    EXPECT_EQ(o.aux3, 0);
    const int32_t sx = o.speed_x, sy = o.speed_y;
    Tick();
    // With aux3 at 0 nothing bends the path any more, so both speeds stay exactly as they were.
    EXPECT_EQ(o.speed_x, sx);
    EXPECT_EQ(o.speed_y, sy);
    EXPECT_EQ(o.aux1, CREATOR_PLAYER + 1) << "kept, only not steered at";
}

// --- Bomb and banana ---------------------------------------------------------------------------------

TEST_F(ShotsTest, DroppedBombLandsAndGoesOffOnceAfterItsFuse) {
    const int slot = SpawnObject(Px(100), Px(140), 43, 0);
    GameObject& o = objects[slot];
    o.state = STATE_STILL;
    int ticks = 0;
    // The bomb falls until the floor stops it; the bound ends the test if it never lands.
    while (o.state == STATE_STILL && ticks < 60) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(o.state, STATE_REST);
    EXPECT_EQ(o.speed_y, 0);
    EXPECT_EQ(o.anim, anim_set_first[anim_set::AMMO] + 1);
    while (o.state == STATE_REST) Tick();
    EXPECT_TRUE(blasts().empty()) << "a resting bomb blasts as its explosion starts";
    // Throws away the sounds of falling and waiting, so the list below holds just those of the
    // tick that starts the explosion.
    Sounds();
    Tick();
    ASSERT_EQ(blasts().size(), 1u);
    EXPECT_EQ(blasts()[0].radius2, 10000);
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::COMMON_EXPL_TNT, 128}}));
    // Runs the explosion to its end, to show that the blast of radius 100 pixels (10000 squared)
    // is not repeated while the animation plays.
    for (int t = 0; t < 40 && Live(slot); ++t) Tick();
    EXPECT_FALSE(Live(slot));
    EXPECT_EQ(blasts().size(), 1u);
}

TEST_F(ShotsTest, BananaTakesItsThrowersFacingSplatsAtWallsAndGoesAtTheEdge) {
    // The thrower stands still, facing left, however its own behaviour would move it.
    struct StillThrower {
        // The replaced behaviour is kept here and put back by the destructor, so later tests get
        // it again whichever way this one ends.
        BehaviourProc saved = SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, [](int) {});
        ~StillThrower() { SetBehaviourProc(Behaviour::WalkingEnemyBehaviour, saved); }
    } still_thrower;
    const int monkey = SpawnObject(Px(300), Px(40), 100, 0);
    objects[monkey].direction = -1;
    objects[monkey].speed_x = Px(1);
    auto banana = [&](int32_t x, int32_t y, int32_t creator) {
        // Builds a banana on the template of type 20. Both animations start as the first of the
        // set, so a change of kill_anim at the splat can be seen.
        const int slot = SpawnObject(x, y, 20, creator);
        GameObject& o = objects[slot];
        o.proc = Behaviour::BananaBehaviour;
        o.kind = CLASS_ENEMY_SHOT;
        o.speed_x = Px(2);
        o.anim = static_cast<uint16_t>(anim_set_first[anim_set::MONKEY]);
        o.kill_anim = o.anim;
        o.sound_channel = 255;
        return slot;
    };
    const int thrown = banana(Px(280), Px(40), monkey);
    Tick();
    EXPECT_EQ(objects[thrown].direction, -1);
    // The banana's 2 pixels are turned to the thrower's left and the thrower's own 1 pixel to the
    // right is added: -2 + 1 = -1, which takes x from 280 to 279.
    EXPECT_EQ(objects[thrown].speed_x, Px(-1));
    EXPECT_EQ(objects[thrown].x, Px(279));
    EXPECT_EQ(objects[thrown].shot_lifetime, 35);
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{sound_id::MONKEY_THROW, 63}}));
    // One tick has run already; 35 more bring it to the end of its lifetime. Clearing the sounds
    // each time keeps old ones from filling the channels.
    for (int t = 2; t <= 36; ++t) {
        Sounds();
        Tick();
    }
    EXPECT_EQ(objects[thrown].state, STATE_EXPLODE) << "after 35 ticks";
    EXPECT_EQ(objects[thrown].kill_anim, anim_set_first[anim_set::MONKEY] + 1);
    RemoveObject(thrown);
    Sounds();

    // Thrown by nothing in the array: flies right on its own speed, into the wall.
    const int splat = banana(Px(319), kWallRowY, 0);
    Tick();
    EXPECT_EQ(objects[splat].state, STATE_EXPLODE);
    const std::vector<Sound> sounds = Sounds();
    // Searched for rather than compared with the whole list, because the throwing sound belongs to
    // the first tick too.
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), Sound{sound_id::MONKEY_SPLUT, 63}), sounds.end());
    RemoveObject(splat);

    // Thrown left from x = 0, it leaves the level at once. Unlike the plain shot, which is freed a
    // tick later, it goes on the same tick but is still drawn once.
    const int edge = banana(0, Px(40), monkey);
    Tick();
    EXPECT_FALSE(Live(edge));
    EXPECT_EQ(sprite_count, 1) << "drawn on the tick it goes";
}

// --- TNT ---------------------------------------------------------------------------------------------

TEST_F(ShotsTest, TntVictimsByModeAndItsFuseAndBlast) {
    struct Case {
        int32_t mode;
        int32_t player_dx, object_dx;
        bool goes_off;
    } cases[] = {
        {0, 10, 1000, false}, // players do not set it off in single player
        {1, 1000, 60, true},  // an object within 63 px does
        {1, 1000, 70, false},
        {2, 30, 1000, true},  // another player within 31 px in battle
        {2, 40, 1000, false},
        {2, 1000, 60, true},  // and objects too
    };
    for (const Case& c : cases) {
        game_mode = c.mode;
        const int tnt = SpawnObject(Px(200), Px(150), 58, CREATOR_PLAYER);
        players[1] = Player{};
        players[1].active = 1;
        players[1].x = Px(200 + c.player_dx);
        players[1].y = Px(150);
        // The owner stands on it: never a victim.
        players[0].x = Px(200);
        players[0].y = Px(150);
        const int crate = SpawnObject(Px(200 + c.object_dx), Px(150), 46, 0);
        for (int t = 0; t < 8; ++t) Tick();
        EXPECT_EQ(objects[tnt].state == STATE_EXPLODE, c.goes_off) << c.mode << " " << c.player_dx << " " << c.object_dx;
        RemoveObject(tnt);
        RemoveObject(crate);
    }
    game_mode = kSinglePlayerMode;
    players[1] = Player{};

    const int tnt = SpawnObject(Px(200), Px(150), 58, CREATOR_PLAYER);
    objects[tnt].state = STATE_EXPLODE;
    // Drops whatever the TNT in the cases above recorded, so that the fuse is measured from an
    // empty list.
    blasts().clear();
    // The fuse is 20 ticks: 19 with the TNT drawn and no blast, then the blast on the next. Its
    // radius is 96 pixels, 9216 squared, and it goes through the service that also takes in
    // objects.
    for (int t = 1; t <= 19; ++t) {
        Tick();
        EXPECT_TRUE(blasts().empty()) << t;
        EXPECT_EQ(sprite_count, 1) << t;
    }
    Tick();
    ASSERT_EQ(blasts().size(), 1u);
    EXPECT_EQ(blasts()[0].radius2, 9216);
    EXPECT_TRUE(blasts()[0].objects);
    EXPECT_EQ(objects[tnt].hit_mode, 16);
    int fading = 0;
    // After the blast hit_mode stands at 16 and the object stays for 16 more ticks before its slot
    // is freed.
    while (Live(tnt)) {
        Tick();
        ++fading;
    }
    EXPECT_EQ(fading, 16);
}

// --- objsim ------------------------------------------------------------------------------------------

size_t Count(const std::string& text, const std::string& pattern) {
    // The anchors with the multiline flag make the pattern match whole lines, and a dot does not
    // cross a line end. A pattern with alternatives must put them in brackets, otherwise each
    // anchor would bind to just one of them.
    const std::regex re("^" + pattern + "$", std::regex::multiline);
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(ShotsObjSimTest, BombRunningOutInTheAirBlastsOnTwoTicks) {
    const ToolRun r = RunObjSimArgs({"bomb-midair"});
    ASSERT_EQ(r.code, 0) << r.err;
    // In the air the bomb blasts as its fuse runs out and again as its explosion starts a tick
    // later, each time with a different sound. The resting bomb in the fixture test blasts once.
    EXPECT_EQ(Count(r.out, "t=106 sound sAMMO_BOEM1 vol=128"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=106 blast slot=1 .* r2=10000"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=107 sound sCOMMON_EXPL_TNT vol=128"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=107 blast slot=1 .* r2=10000"), 1u) << r.out;
    // The total rules out further blasts on other ticks, which the two exact matches above would
    // not notice.
    EXPECT_EQ(Count(r.out, "t=\\d+ blast .*"), 2u) << r.out;
    EXPECT_EQ(Count(r.out, "t=\\d+ free slot=1"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=10[0-5] free slot=1"), 0u) << r.out;
}

TEST(ShotsObjSimTest, RicochetTurnsTheLateShotBackAndExplodesTheEarlyOne) {
    const ToolRun r = RunObjSimArgs({"ricochet"});
    ASSERT_EQ(r.code, 0) << r.err;
    // state=10 is the exploding state: slot 1 reaches the tile too early and ends, while slot 2
    // arrives later and turns back.
    EXPECT_EQ(Count(r.out, "t=3 slot=1 .*state=10.*"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=6 slot=2 .*speed_x=-\\d+ .*direction=-1 aux10=1 aux11=1"), 1u) << r.out;
    const size_t sparks = Count(r.out, "t=6 particle kind=5 .*");
    EXPECT_GE(sparks, 8u) << r.out;
    EXPECT_LE(sparks, 15u) << r.out;
    EXPECT_EQ(Count(r.out, "t=6 sound sAMMO_(BUL1|BULFL1|BULFL2|BULFL3) vol=63"), 1u) << r.out;
    // Together with the line above this shows that the ricochet's sound, one of four, is the only
    // one on that tick.
    EXPECT_EQ(Count(r.out, "t=6 sound .*"), 1u) << r.out;
}

TEST(ShotsObjSimTest, ShotLeavingTheLevelIsFreedQuietly) {
    const ToolRun r = RunObjSimArgs({"shot-edge"});
    ASSERT_EQ(r.code, 0) << r.err;
    // state=3 marks the shot for removal on tick 2, and the slot is freed on tick 3, the same two
    // steps as in the fixture test. No line with the exploding state may appear.
    EXPECT_EQ(Count(r.out, "t=2 slot=1 .*state=3.*"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=3 free slot=1"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "t=\\d+ sound .*"), 0u) << r.out;
    EXPECT_EQ(Count(r.out, "t=\\d+ slot=1 .*state=10.*"), 0u) << r.out;
}

TEST(ShotsObjSimTest, OtherShotScenariosRunAndPutTheServicesBack) {
    // The scenarios put their own functions into this global. If one were left behind, later tests
    // in the same process would call it, so the pointers are compared after every run.
    const ShotServiceCalls before = shot_service_calls;
    for (const char* name : {"bouncers", "seeker", "tnt"}) {
        const ToolRun r = RunObjSimArgs({name});
        EXPECT_EQ(r.code, 0) << name << r.err;
        EXPECT_EQ(shot_service_calls.blast_players, before.blast_players) << name;
        EXPECT_EQ(shot_service_calls.queue_change_target, before.queue_change_target) << name;
    }
}

} // namespace
