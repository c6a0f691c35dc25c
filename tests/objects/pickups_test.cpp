// Containers, springs, signs and the walker driven one call at a time on a
// small level, for the cases a whole scenario does not reach.
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// 16 x 8 tiles: a floor on row 5 (top at pixel row 160), a block on row 3 in
// column 12 (pixel rows 96..127).
constexpr char kLevel[] =
    "layer 3 16 8\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . 1 . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n";

// Type 46 is the ordinary crate. With no parameter on its tile it releases ammunition when it
// breaks.
constexpr int kCrateType = 46;

// Shared setup for tests that put an object into a chosen state, call its behaviour function
// directly and read the result from the global arrays. No game loop runs here, so nothing advances
// between calls unless a test does it. Networking is switched on through MultiplayerConnection,
// and random results are fixed through SeedRandom.
class PickupsTest : public ObjectLevelFixture {
protected:
    std::string Level() const override { return kLevel; }
    // Animation sets made by hand: every animation one frame unless a test says otherwise.
    void BeforeTemplates() override {
        // The box is 28 by 24 px and centred on the object's position, so a crate's underside lies
        // 12 px below it. The small frame instead ends at the position.
        box_frame_ = AddFrame(SolidFrame(28, 24, -14, -12));
        small_frame_ = AddFrame(SolidFrame(8, 8, -4, -8));
        for (int set : {anim_set::AMMO, anim_set::PICKUPS, anim_set::SPRING, anim_set::BONUS, anim_set::LIZARD}) {
            // The start of the set has to be noted before its hundred animations are added,
            // because they are addressed as this start plus a number. Only PICKUPS animations 3
            // and 5 use the box.
            anim_set_first[set] = anims_in_use;
            for (int a = 0; a < 100; ++a) Anim({set == anim_set::PICKUPS && (a == 3 || a == 5) ? box_frame_ : small_frame_});
        }
    }
    // The base fixture goes first because the level and the players must exist before gravity and
    // the player's position are set. Gravity 0x2000 is an eighth of a pixel per tick, which the
    // falling tests count on.
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x2000;
        LocalPlayerAt(Px(40), Px(150));
        memset(trigger_states, 0, sizeof trigger_states);
        FreeChannels();
    }
    // The trigger states are global and one test switches a trigger on, so they are cleared here
    // as well as in SetUp.
    void TearDown() override {
        memset(trigger_states, 0, sizeof trigger_states);
        ObjectLevelFixture::TearDown();
    }

    // Slot 0 stands for no object, which is why a result of 0 counts as a failure and the loops
    // over the array start at 1. The first frame is set here because the tests call the behaviours
    // straight away, and those need a frame to work with.
    int Spawn(int type, int32_t x, int32_t y, int32_t creator = 0) {
        const int slot = SpawnObject(x, y, type, creator);
        EXPECT_NE(slot, 0);
        objects[slot].frame = AnimFrameAt(objects[slot].anim, 0);
        return slot;
    }
    // Puts an event word on the tile the object came from.
    static void SetParam(const GameObject& o, uint32_t param) {
        // A shift by 21 turns a fixed-point position into a tile number: 16 bits of fraction and 5
        // bits for 32-pixel tiles, so 100 px gives column 3. The type sits below bit 12 and the
        // parameter above. Type 46 with parameter 0x1348 gives 0x134802E.
        SetEventWord(o.origin_x >> 21, o.origin_y >> 21, (param << 12) | o.type);
    }

    int32_t box_frame_ = 0, small_frame_ = 0;
};

// --- Falling containers ------------------------------------------------------------------------

TEST_F(PickupsTest, FallingCrateOnOneCornerSlidesTowardTheOpenSide) {
    // A network game: the move check does not take over the landing.
    MultiplayerConnection = 1;
    // At 420 px the corners are at 408 and 432, so only the left one is over the block and the
    // crate moves right. At 380 px they are at 368 and 392, so only the right one is and it moves
    // left.
    struct Case {
        int32_t x;
        int32_t step;
    } cases[] = {{Px(420), kPx}, {Px(380), -kPx}};
    // The block in column 12 spans pixels 384..415; its top is row 96. The
    // crate's corners lie 12 px to each side, 12 px below its position.
    for (const Case& c : cases) {
        const int slot = Spawn(kCrateType, c.x, Px(85));
        GameObject& o = objects[slot];
        o.state = STATE_FALL;
        // Three pixels a tick is fast enough to break a crate with both corners in the ground, so
        // the unchanged state really comes from one corner being free.
        o.speed_y = Px(3);
        ContainerFallStep(slot);
        EXPECT_EQ(o.x, c.x + c.step);
        EXPECT_EQ(o.state, STATE_FALL) << "one corner never breaks it";
        RemoveObject(slot);
    }
}

TEST_F(PickupsTest, RisingContainerBreaksWithACornerInTheGroundAndSpeedsAreHeld) {
    MultiplayerConnection = 1;
    // The corners are at 378 and 402 px and the underside at 122 px. Only the right one is inside
    // the block, which spans rows 96 to 127, yet that is enough to break a rising crate.
    const int slot = Spawn(kCrateType, Px(390), Px(110));
    GameObject& o = objects[slot];
    o.state = STATE_FALL;
    o.speed_y = -Px(20);
    ContainerFallStep(slot);
    EXPECT_EQ(o.state, STATE_ACTIVATED);
    EXPECT_EQ(o.speed_y, -Px(8) + 0x6000) << "held at -8 px, then slowed";
    // The crate moves by the speed after slowing, not before: 110 - 8 + 0.375 = 102.375 px.
    // Swapping the two steps would leave it at 102.
    EXPECT_EQ(o.y, Px(110) - Px(8) + 0x6000);

    // Falling in the open: held at +8 px, then gravity.
    const int free = Spawn(kCrateType, Px(100), Px(40));
    objects[free].state = STATE_FALL;
    objects[free].speed_y = Px(20);
    ContainerFallStep(free);
    // The limit is applied before gravity, so the stored speed ends slightly above it, at 8.125
    // px. The next call holds it at 8 again.
    EXPECT_EQ(objects[free].speed_y, Px(8) + 0x2000);
    EXPECT_EQ(objects[free].state, STATE_FALL);
}

TEST_F(PickupsTest, ContainerRestingInANetworkGameNeitherMovesNorCarries) {
    MultiplayerConnection = 1;
    // With its underside 12 px below 148, the crate stands exactly on the floor at row 160.
    const int slot = Spawn(kCrateType, Px(100), Px(148));
    GameObject& o = objects[slot];
    o.state = STATE_REST;
    // A player standing on top of it.
    players[0].x = Px(100);
    players[0].y = o.y - Px(30) + Px(2);
    ContainerRestStep(slot);
    // Platform 0 means that the player stands on nothing. In a network game the crate does not
    // take hold of the player.
    EXPECT_EQ(players[0].platform, 0);
    EXPECT_EQ(o.state, STATE_REST);

    // The same crate and player in a local game show that the position was right for standing, so
    // the earlier 0 came from the connection alone.
    MultiplayerConnection = 0;
    ContainerRestStep(slot);
    EXPECT_EQ(players[0].platform, slot);
}

// --- Breaking crates ------------------------------------------------------------------------------

TEST_F(PickupsTest, CrateExtraObjectsBeeAndTriggerComeFromTheParameter) {
    level_state.difficulty = 2;
    // Bits 0-7 type 72, bits 8-11 three of them, bit 12 a bee on hard.
    int bees = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The crate is created as coming from the event map, and its parameter is then written to
        // the tile of its origin, where the behaviour finds it.
        const int slot = Spawn(kCrateType, Px(100), Px(148), CREATOR_EVENT_MAP);
        SetParam(objects[slot], 72 | (3 << 8) | (1 << 12));
        objects[slot].special = 0; // no contents of its own
        SeedRandom(seed);
        objects[slot].state = STATE_ACTIVATED;
        CrateBehaviour(slot);
        // Type 72 is made exactly as often as the parameter says, whatever the seed. Only the bee
        // depends on chance.
        EXPECT_EQ(LiveObjects(72), 3);
        bees += LiveObjects(105);
        // Debris, extra objects and the crate itself are all removed, so that the next seed's
        // counts start from zero.
        for (int s = 1; s < object_capacity; ++s) RemoveObject(s);
    }
    // At one in four, about 10 of 40 crates would hold a bee. The bounds are wide on purpose and
    // only rule out a bee that never comes or always does.
    EXPECT_GT(bees, 0);
    EXPECT_LT(bees, 40) << "a bee one time in four";

    // A type whose template has no procedure is not made; the easy game has no bee.
    level_state.difficulty = 0;
    const int slot = Spawn(kCrateType, Px(100), Px(148), CREATOR_EVENT_MAP);
    // This keeps the bee bit and the count of three but names type 20, so both results of zero
    // come from the template and the difficulty rather than from an empty parameter.
    SetParam(objects[slot], 20 | (3 << 8) | (1 << 12));
    objects[slot].special = 0;
    objects[slot].state = STATE_ACTIVATED;
    CrateBehaviour(slot);
    EXPECT_EQ(LiveObjects(20), 0);
    EXPECT_EQ(LiveObjects(105), 0);

    // Content 6 switches the trigger its parameter names.
    const int trigger = Spawn(95, Px(200), Px(148), CREATOR_EVENT_MAP);
    // 0x3F also sets bit 5, which shows that only the low five bits pick the trigger: 0x3F & 31 =
    // 31.
    SetParam(objects[trigger], 0x3F); // bits 0-4: 31
    objects[trigger].state = STATE_ACTIVATED;
    CrateBehaviour(trigger);
    EXPECT_EQ(trigger_states[31], 1);
    EXPECT_EQ(objects[trigger].state, STATE_KILL);
    EXPECT_EQ(objects[trigger].kind, 10);
}

TEST_F(PickupsTest, BarrelCountsItsGemsAndSpringCrateLeavesASpringThatStaysActive) {
    const int barrel = Spawn(49, Px(100), Px(148), CREATOR_EVENT_MAP);
    // Each group of four bits counts one gem type, beginning with type 63. The word is 0x3012,
    // which reads from the low end as 2, 1, 0 and 3 gems of types 63 to 66.
    SetParam(objects[barrel], 2 | (1 << 4) | (3 << 12));
    objects[barrel].state = STATE_ACTIVATED;
    CrateBehaviour(barrel);
    EXPECT_EQ(LiveObjects(63), 2);
    EXPECT_EQ(LiveObjects(64), 1);
    EXPECT_EQ(LiveObjects(65), 0);
    EXPECT_EQ(LiveObjects(66), 3);
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::COMMON_CANSPS});

    const int crate = Spawn(62, Px(300), Px(148), CREATOR_EVENT_MAP);
    const int32_t x = objects[crate].x, y = objects[crate].y;
    // The player stands on the crate as it breaks and has to be let go, or the platform number
    // would keep pointing at a slot that no longer holds a crate.
    players[0].platform = crate;
    objects[crate].state = STATE_ACTIVATED;
    CrateBehaviour(crate);
    EXPECT_EQ(players[0].platform, 0);
    int spring = 0;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::SpringBehaviour) spring = s;
    ASSERT_NE(spring, 0);
    // The crate's slot is empty exactly when the spring went somewhere else. If the spring reused
    // it, the slot holds a live procedure.
    EXPECT_EQ(objects[crate].proc == Behaviour::None, spring != crate);
    EXPECT_EQ(objects[spring].type, 86);
    EXPECT_EQ(objects[spring].x, x);
    EXPECT_EQ(objects[spring].y, y);
    EXPECT_EQ(objects[spring].creator, crate);
    // The spring remains active when out of view. Unlike the crate, it does not stem from the
    // event map and could not be created again from there.
    EXPECT_EQ(objects[spring].kind, CLASS_OWN_HANDLING | KIND_ALWAYS_ACTIVE);
    // Only the wood sound is in the list, so the earlier call to SoundsTaken has already removed
    // the barrel's sound.
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::COMMON_WOOD1});
}

TEST_F(PickupsTest, CrateAmmunitionIsForWeaponsPlayerZeroCarries) {
    struct Case {
        int weapon; // 0: none carried
        int type;
    } cases[] = {{0, 34}, {1, 34}, {2, 33}, {3, 35}, {4, 36}, {5, 37}};
    // Weapon 1 gives type 34 and weapon 2 gives type 33, so the types do not simply follow the
    // weapon numbers. With nothing carried the crate falls back to type 34.
    for (const Case& c : cases) {
        memset(players[0].ammo, 0, sizeof players[0].ammo);
        // The first weapon has ammunition in each case but does not count as carried: the case
        // with weapon 0 still yields type 34.
        players[0].ammo[0] = 100;
        if (c.weapon) players[0].ammo[c.weapon] = 9;
        // The game seeds the table every tick; an unseeded one gives only zeros.
        SeedRandom(static_cast<uint32_t>(1000 + c.weapon));
        const int slot = Spawn(kCrateType, Px(100), Px(148));
        objects[slot].state = STATE_ACTIVATED;
        CrateBehaviour(slot);
        const int n = LiveObjects(c.type);
        EXPECT_GE(n, 5) << c.weapon;
        EXPECT_LE(n, 8) << c.weapon;
        for (int s = 1; s < object_capacity; ++s) {
            const GameObject& o = objects[s];
            // Empty slots, debris and the broken crate are skipped. What remains must be
            // ammunition of the single expected type, thrown with at most 4 px sideways and 2 px
            // vertical speed.
            if (o.proc == Behaviour::None || o.type == 22 || o.type == kCrateType) continue;
            EXPECT_EQ(o.type, c.type) << c.weapon;
            EXPECT_EQ(o.kind, CLASS_PICKUP_NOT_YET);
            EXPECT_EQ(o.aux3, 17);
            EXPECT_LE(std::abs(o.speed_x), Px(4));
            EXPECT_LE(std::abs(o.speed_y), Px(2));
        }
        for (int s = 1; s < object_capacity; ++s) RemoveObject(s);
    }
}

TEST_F(PickupsTest, AmmoCrateThrowsFivePickupsOfItsTypeAndMonitorPlaysItsKillAnimation) {
    const int slot = Spawn(53, Px(100), Px(148));
    objects[slot].state = STATE_ACTIVATED;
    AmmoCrateBehaviour(slot);
    EXPECT_EQ(LiveObjects(33), 5);
    EXPECT_EQ(LiveObjects(22), 8);
    EXPECT_EQ(objects[slot].state, STATE_KILL);
    EXPECT_EQ(objects[slot].kind, 10);
    // Breaking only marks the crate for removal with STATE_KILL. It takes a second call to free
    // the slot.
    AmmoCrateBehaviour(slot);
    EXPECT_EQ(objects[slot].proc, Behaviour::None);

    // Whatever its kind, a monitor killed plays its kill animation.
    const int monitor = Spawn(131, Px(200), Px(148));
    // Without a kill animation in its template the monitor would have nothing to switch to, and
    // the check below would prove nothing.
    ASSERT_NE(objects[monitor].kill_anim, 0);
    objects[monitor].state = STATE_KILL;
    MonitorBehaviour(monitor);
    EXPECT_EQ(objects[monitor].proc, Behaviour::KillAnimBehaviour);
}

TEST_F(PickupsTest, GemCrateGemsTakeNetworkIdsCountingUpFromTheOwnersOwn) {
    MultiplayerConnection = 1;
    is_server = 1;
    game_mode = kCooperativeMode;
    uint16_t ids[OBJECT_SLOTS_SINGLE_PLAYER] = {};
    uint16_t* saved = object_net_ids;
    // The network ids live in an array apart from the objects, indexed by slot. A zeroed local one
    // is put in its place so that the ids given to the gems can be read back.
    object_net_ids = ids;
    // This id is wider than ten bits and its low part, 0x3FE, is two short of the end, so the
    // third gem already has to wrap to 0.
    players[1].net_id = 0x7FE;
    const int slot = Spawn(67, Px(100), Px(148));
    objects[slot].state = STATE_ACTIVATED;
    GemCrateBehaviour(slot);
    std::vector<uint16_t> got;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc != Behaviour::None && objects[s].type == 25) got.push_back(ids[s]);
    ASSERT_GE(got.size(), 5u);
    // 0x8000 + player 1 x 0x400 + the low ten bits of 0x7FE, wrapping at ten bits.
    EXPECT_EQ(got[0], 0x8000 + 0x400 + 0x3FE);
    EXPECT_EQ(got[1], 0x8000 + 0x400 + 0x3FF);
    EXPECT_EQ(got[2], 0x8000 + 0x400 + 0x000);
    EXPECT_EQ(objects[slot].state, STATE_DONE) << "the crate lingers outside single-player play";
    object_net_ids = saved;
}

// --- Pickups ---------------------------------------------------------------------------------

TEST_F(PickupsTest, TimedGemBlinksOnOddFramesInItsLastTicksAndFloatingPickupNeverFalls) {
    const int gem = Spawn(25, Px(100), Px(100));
    // The first call only brings the gem into the floating state. The counter is set afterwards
    // because it runs only while the gem floats.
    TimedGemBehaviour(gem);
    ASSERT_EQ(objects[gem].state, STATE_FLOAT);
    objects[gem].counter = 211;
    const int32_t saved_frames = frames_drawn;
    struct Step {
        int32_t frames;
        int sprites;
    } steps[] = {{0, 1}, {0, 0}, {1, 1}, {2, 0}};
    // The first two steps share frame 0, so only the counter differs: the gem is still drawn at
    // first and blinks from the next call on. Frames 1 and 2 then show that odd frames draw it and
    // even ones hide it.
    for (const Step& st : steps) {
        frames_drawn = st.frames;
        // The list is emptied before each call so that sprite_count tells what this one call drew.
        ClearSpriteList();
        TimedGemBehaviour(gem);
        EXPECT_EQ(sprite_count, st.sprites) << objects[gem].counter;
    }
    frames_drawn = saved_frames;

    const int floating = Spawn(243, Px(200), Px(100));
    FloatingPickupBehaviour(floating);
    EXPECT_EQ(objects[floating].state, STATE_FLOAT);
    // A downward speed of 3 px would move a falling pickup at once. Five calls without any change
    // of y show that this behaviour does not apply the speed.
    objects[floating].speed_y = Px(3);
    for (int i = 0; i < 5; ++i) FloatingPickupBehaviour(floating);
    EXPECT_EQ(objects[floating].y, Px(100));
    EXPECT_EQ(objects[floating].state, STATE_FLOAT);
}

// --- Springs ---------------------------------------------------------------------------------

TEST_F(PickupsTest, SpringThrowsAnObjectAtHalfItsSpeedAndIgnoresASlotOutsideTheArray) {
    const int spring = Spawn(92, Px(100), Px(150));
    const int crate = Spawn(kCrateType, Px(100), Px(130));
    GameObject& s = objects[spring];
    s.state = STATE_LAUNCH;
    // In STATE_LAUNCH the special field names what to throw, here the crate's slot. It is set back
    // to 0 afterwards so that the same object is not thrown again.
    s.special = crate;
    SpringBehaviour(spring);
    EXPECT_EQ(objects[crate].speed_x, Px(12));
    EXPECT_EQ(objects[crate].speed_y, 0);
    EXPECT_EQ(objects[crate].direction, 1);
    EXPECT_EQ(s.special, 0);
    EXPECT_EQ(SoundsTaken(), std::vector<int32_t>{sound_id::SPRING_SPRING1});

    // object_capacity is the first number past the end of the array. Each such value is dropped:
    // special is cleared, nothing is thrown and no sound is heard.
    for (int32_t bad : {object_capacity, 0x7FFF, 0x8020}) {
        s.state = STATE_LAUNCH;
        s.special = bad;
        SpringBehaviour(spring);
        EXPECT_EQ(s.special, 0) << bad;
        EXPECT_TRUE(SoundsTaken().empty()) << bad;
    }

    // No launch while the level ends.
    level_state.level_end_mode = 1;
    s.state = STATE_LAUNCH;
    s.special = CREATOR_PLAYER;
    SpringBehaviour(spring);
    // The spring goes back to rest rather than waiting to launch, and the player, a valid target
    // this time, keeps a speed of 0.
    EXPECT_EQ(s.state, STATE_REST);
    EXPECT_EQ(players[0].speed_x, 0);
}

// --- Signs ---------------------------------------------------------------------------------------

TEST_F(PickupsTest, FrozenSignsAndCheckpointBecomeActiveAtOnceAndNeverLeave) {
    const int sign = Spawn(84, Px(100), Px(148));
    // A freeze of 50 would normally take many ticks to run out. For a sign it counts as the
    // trigger, so one call clears it and activates the sign.
    objects[sign].state = STATE_FREEZE;
    objects[sign].freeze = 50;
    BonusSignBehaviour(sign);
    EXPECT_EQ(objects[sign].state, STATE_ACTIVATED);
    EXPECT_EQ(objects[sign].freeze, 0);
    EXPECT_EQ(objects[sign].aux1, 1);
    EXPECT_EQ(objects[sign].anim, anim_set_first[anim_set::BONUS]);
    objects[sign].state = STATE_DEACTIVATE;
    BonusSignBehaviour(sign);
    // Deactivation would free an ordinary object. The sign returns to its activated state instead
    // and keeps its procedure.
    EXPECT_EQ(objects[sign].state, STATE_ACTIVATED);
    EXPECT_EQ(objects[sign].proc, Behaviour::BonusSignBehaviour);

    const int end = Spawn(81, Px(200), Px(148));
    objects[end].state = STATE_FREEZE;
    objects[end].freeze = 50;
    Event81Behaviour(end);
    EXPECT_EQ(objects[end].freeze, 0);
    objects[end].state = STATE_KILL;
    Event81Behaviour(end);
    EXPECT_EQ(objects[end].proc, Behaviour::Event81Behaviour) << "it cannot be killed";

    const int checkpoint = Spawn(83, Px(300), Px(148));
    objects[checkpoint].state = STATE_DEACTIVATE;
    CheckpointBehaviour(checkpoint);
    // aux1 tells whether the checkpoint has been used. While it is 0, deactivation leads back to
    // rest, and once it is 1 it leads to done, so a used checkpoint cannot be activated twice.
    EXPECT_EQ(objects[checkpoint].state, STATE_REST);
    objects[checkpoint].aux1 = 1;
    objects[checkpoint].state = STATE_DEACTIVATE;
    CheckpointBehaviour(checkpoint);
    EXPECT_EQ(objects[checkpoint].state, STATE_DONE);
}

// --- Walker ---------------------------------------------------------------------------------------

TEST_F(PickupsTest, FrozenWalkerIsStillUntilItsLast29TicksThenShakesHalfAPixel) {
    const int slot = Spawn(104, Px(100), Px(140));
    GameObject& o = objects[slot];
    o.state = STATE_FREEZE;
    o.saved_state = STATE_WALK;
    o.freeze = 31;
    std::vector<int> offsets;
    // The loop steps the global game_ticks itself, as no game loop does so here. It ends when the
    // walker leaves the frozen state, so a thaw that never came would hang the test.
    for (game_ticks = 1; o.state == STATE_FREEZE; ++game_ticks) {
        ClearSpriteList();
        const int32_t y = o.y;
        WalkingEnemyBehaviour(slot);
        // This has to hold before sprite_list[0] is read, because with nothing drawn the entry
        // would be stale.
        ASSERT_EQ(sprite_count, 1);
        EXPECT_EQ(o.y, y) << "the shake is for the drawing only";
        offsets.push_back(sprite_list[0].y);
    }
    // The freeze count loses one per call, so 31 needs exactly 31 calls, after which the state
    // kept in saved_state returns.
    ASSERT_EQ(offsets.size(), 31u);
    EXPECT_EQ(o.state, STATE_WALK);
    // The first tick (freeze 30) is still; every later one is drawn within a pixel.
    bool moved = false;
    for (size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_LE(std::abs(offsets[i] - offsets[0]), 1) << i;
        moved = moved || offsets[i] != offsets[0];
    }
    // The limit of one pixel would also hold for a sprite that never moved, so at least one tick
    // has to differ from the first.
    EXPECT_TRUE(moved);
}

} // namespace
