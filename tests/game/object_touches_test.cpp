// A player touching and attacking the objects with their own handling.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "net/net_actions.h"
#include "objects/objects.h"
#include "resources/anim_sets.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// The third argument of PlayerTouchesObject in these tests: a crate or monitor met with kTouch
// stays shut, and kStomp opens it.
constexpr int32_t kTouch = 0, kStomp = 1;

// The sink set in SetUp captures nothing, so the actions it receives need a store it can reach by
// a plain call. Reset empties the store, or one case's actions would count in the next.
std::vector<std::vector<uint8_t>>& Queued() {
    static std::vector<std::vector<uint8_t>> q;
    return q;
}

class ObjectTouchesTest : public ObjectLevelFixture {
protected:
    // With the set starting at 200, the defeated boss is expected at animation 205. A start of 0
    // would let a bare offset of 5 pass as well.
    void BeforeTemplates() override { anim_set_first[anim_set::DEVILMOROV] = 200; }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        // Hero and Spawn give this one frame to both sides, so a player and an object placed at
        // the same point have equal outlines.
        body_ = AddFrame(SolidFrame(24, 32, -12, -16));
        saved_sink_ = net_action_sink;
        net_action_sink = [](bool, int32_t, const uint8_t* action, uint32_t size) {
            Queued().push_back(std::vector<uint8_t>(action, action + size));
        };
        Reset();
    }
    void TearDown() override {
        net_action_sink = saved_sink_;
        ObjectLevelFixture::TearDown();
    }
    // Tests that run several cases call this between them. It clears the slots that earlier Player
    // and GameObject references point to, so those no longer show the old case. Freed channels
    // keep Played from finding an earlier sound, and the fixed seed makes random draws repeat.
    void Reset() {
        ClearPlayersAndObjects();
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        is_server = 0;
        Queued().clear();
        FreeChannels();
        SeedRandom(3);
    }
    // Gives slot n the values the tests measure against: energy 5 drops to 4 on a hurt, and
    // stomp_phase 50 is also where a finished stomp ends. Call it after Reset, since fields not
    // set here, such as carrier and score, are expected at their cleared values.
    Player& Hero(int n, int32_t x, int32_t y) {
        Player& p = players[n];
        p.active = 1;
        p.local = n + 1;
        p.form = p.character = kFormPell;
        p.stomp_phase = 50;
        p.energy = 5;
        p.lives = 3;
        p.x = Px(x);
        p.y = Px(y);
        p.frame = body_;
        return p;
    }
    // Slot 0 means the spawn failed. The check records this but does not stop the test. The frame
    // is set by hand so the object has the same outline as the hero.
    int Spawn(int type, int32_t x, int32_t y) {
        const int slot = SpawnObject(Px(x), Px(y), type, CREATOR_EVENT_MAP);
        EXPECT_NE(slot, 0);
        objects[slot].frame = body_;
        return slot;
    }
    static bool Played(int32_t sound) {
        for (const SoundChannel& c : sound_channels)
            if (c.channel_state != kChannelFree && c.sound == sound) return true;
        return false;
    }

    int32_t body_ = 0;
    NetActionSink saved_sink_ = nullptr;
};

TEST_F(ObjectTouchesTest, WalkingIntoACrateDoesNothingStompingItOpensItAndBouncesTwice) {
    Player& p = Hero(0, 100, 100);
    int crate = Spawn(46, 100, 100);
    EXPECT_EQ(PlayerTouchesObject(crate, 0, kTouch), kTouchNothing);
    EXPECT_EQ(objects[crate].state, STATE_START);
    EXPECT_EQ(p.speed_y, 0);

    // Falling onto it at 10 px per tick: the crate's bounce, then the stomp's.
    Reset();
    Player& q = Hero(0, 100, 100);
    q.stomp_phase = 45;
    q.speed_y = Px(10);
    crate = Spawn(46, 100, 100);
    // Unlike the direct call above, this one is not told the kind of touch; the contact check has
    // to work out the stomp itself.
    CheckObjectPlayerContact(crate);
    EXPECT_EQ(objects[crate].state, STATE_ACTIVATED);
    EXPECT_EQ(q.speed_y, -0x38000);
    EXPECT_EQ(q.accel_y, 0);
    EXPECT_EQ(q.stomp_phase, 50);
    EXPECT_EQ(q.invulnerable, -70);
    EXPECT_EQ(q.score, 100);
    EXPECT_TRUE(Played(sound_id::COMMON_GLASS2));
}

TEST_F(ObjectTouchesTest, ASpringPressedFromBelowIsIgnoredByTheUprightSprings) {
    // Types 91 to 93 throw sideways, while 60, 85, 86 and 87 throw upward. The offsets 4 and 5 lie
    // on either side of the limit: type 85 launches at 4 and not at 5, type 91 at both.
    for (const int type : {60, 85, 86, 87, 91, 92, 93}) {
        for (const int32_t below : {4, 5}) {
            Reset();
            Player& p = Hero(0, 110, 100 + below);
            const int spring = Spawn(type, 100, 100);
            GameObject& s = objects[spring];
            s.freeze = 0; // the level spring starts frozen
            EXPECT_EQ(PlayerTouchesObject(spring, 0, kTouch), kTouchNothing) << type;
            const bool launches = below <= 4 || type >= 91;
            EXPECT_EQ(s.state == STATE_LAUNCH, launches) << type << " " << below;
            EXPECT_EQ(s.special, launches ? CREATOR_PLAYER : 0) << type;
            EXPECT_EQ(p.speed_y, 0);
        }
    }
    // Too far to the side, frozen or cooling down: no launch.
    struct Case {
        // At rest the reach ends between 15 and 16 pixels; with speed Px(-15) the left side
        // reaches 20 but not 21. The aux pair is the cooling down: with aux2 at 70, an aux3 of 69
        // blocks the launch and 70 allows it.
        int32_t dx, speed_x;
        uint8_t freeze;
        int32_t aux2, aux3;
        bool launches;
    } cases[] = {
        {15, 0, 0, 0, 0, true}, {16, 0, 0, 0, 0, false}, {-20, Px(-15), 0, 0, 0, true},
        {-21, Px(-15), 0, 0, 0, false}, {0, 0, 1, 0, 0, false}, {0, 0, 0, 70, 69, false}, {0, 0, 0, 70, 70, true},
    };
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100 + c.dx, 100);
        p.speed_x = c.speed_x;
        const int spring = Spawn(91, 100, 100);
        GameObject& s = objects[spring];
        s.freeze = c.freeze;
        s.aux2 = c.aux2;
        s.aux3 = c.aux3;
        EXPECT_EQ(PlayerTouchesObject(spring, 0, kStomp), kTouchNothing);
        EXPECT_EQ(s.state == STATE_LAUNCH, c.launches) << c.dx << " " << int(c.freeze) << " " << c.aux3;
    }
}

TEST_F(ObjectTouchesTest, ASecondPowerUpMonitorOnlyAddsTwentyFiveShots) {
    // The first monitor gives 20 + 25 = 45 in both modes, as this is below either cap. From 40 the
    // sum is 65, which mode 0 allows and mode 2 cuts to 50.
    for (const int mode : {0, 2}) {
        Reset();
        game_mode = mode;
        Player& p = Hero(0, 100, 100);
        p.ammo[3] = 20;
        int monitor = Spawn(131, 100, 100);
        objects[monitor].aux4 = 3;
        EXPECT_EQ(PlayerTouchesObject(monitor, 0, kTouch), kTouchNothing);
        EXPECT_EQ(p.powered[3], 0);
        EXPECT_EQ(PlayerTouchesObject(monitor, 0, kStomp), kTouchHit);
        EXPECT_EQ(p.powered[3], 1);
        EXPECT_EQ(p.weapon, 3);
        EXPECT_EQ(p.ammo[3], 45);
        EXPECT_EQ(objects[monitor].state, STATE_KILL);
        EXPECT_EQ(p.messages[0].kind, 1);

        // The second one: ammunition only, up to the mode's cap.
        p.weapon = 1;
        p.ammo[3] = 40;
        monitor = Spawn(131, 100, 100);
        objects[monitor].aux4 = 3;
        EXPECT_EQ(PlayerTouchesObject(monitor, 0, kStomp), kTouchHit);
        EXPECT_EQ(p.weapon, 1);
        EXPECT_EQ(p.ammo[3], mode == 0 ? 65 : 50);
        // A weapon the level's words do not name is left alone.
        monitor = Spawn(131, 100, 100);
        objects[monitor].aux4 = 10;
        EXPECT_EQ(PlayerTouchesObject(monitor, 0, kStomp), kTouchHit);
        EXPECT_EQ(objects[monitor].state, STATE_KILL);
    }
}

TEST_F(ObjectTouchesTest, TheTwoPhaseBossComesBackOnceWithAHundredEnergy) {
    Player& p = Hero(0, 100, 100);
    const int boss = Spawn(200, 100, 100);
    GameObject& o = objects[boss];
    // A stomp takes 8 from aux1, and the expected energy is a quarter of what remains: 12 - 8 = 4
    // gives energy 1. The next stomp passes zero and refills aux1 to 400, hence energy 100.
    // Nonzero frame_index and counter make their reset visible.
    o.aux1 = 12;
    o.frame_index = 4;
    o.counter = 9;
    EXPECT_EQ(PlayerTouchesObject(boss, 0, kStomp), kTouchHit);
    EXPECT_EQ(o.aux1, 4);
    EXPECT_EQ(o.energy, 1);
    EXPECT_EQ(o.hit_flash, 5);
    EXPECT_EQ(p.invulnerable, -35);
    EXPECT_EQ(p.stomp_phase, 50);
    // Driven down: the second phase.
    EXPECT_EQ(PlayerTouchesObject(boss, 0, kStomp), kTouchHit);
    EXPECT_EQ(o.state, 2);
    EXPECT_EQ(o.aux8, 1);
    EXPECT_EQ(o.aux1, 400);
    EXPECT_EQ(o.energy, 100);
    EXPECT_EQ(o.frame_index, 0);
    EXPECT_EQ(o.counter, 0);
    EXPECT_EQ(p.score, 0);
    // Driven down again: done.
    o.aux1 = 8;
    EXPECT_EQ(PlayerTouchesObject(boss, 0, kStomp), kTouchHit);
    EXPECT_EQ(o.state, STATE_DONE);
    EXPECT_EQ(o.energy, 0);
    EXPECT_EQ(o.aux1, 0);
    EXPECT_EQ(o.hit_mode, 3);
    EXPECT_EQ(o.anim, anim_set_first[anim_set::DEVILMOROV] + 5);
    EXPECT_EQ(p.score, 10000);
    // With nothing left it neither hurts nor is hurt.
    p.invulnerable = 0;
    EXPECT_EQ(PlayerTouchesObject(boss, 0, kTouch), kTouchHit);
    EXPECT_EQ(p.energy, 5);
}

TEST_F(ObjectTouchesTest, OnlyTheHeroesTakeTheCopterAndNotFromTheAirboard) {
    struct Case {
        int32_t form, carrier, jump_release_ticks;
        bool taken;
    } cases[] = {
        {kFormPell, 0, 0, true}, {kFormRusk, 0, 3, true}, {kFormRusk, 2, 0, true},
        {kFormBird, 0, 0, false}, {kFormFrog, 0, 0, false}, {kFormPell, -1, 0, false},
    };
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(2, 100, 100);
        p.form = c.form;
        p.carrier = c.carrier;
        p.jump_release_ticks = c.jump_release_ticks;
        const int copter = Spawn(226, 100, 100);
        GameObject& o = objects[copter];
        o.aux5 = 1;
        EXPECT_EQ(PlayerTouchesObject(copter, 2, kTouch), c.taken ? kTouchHit : kTouchNothing) << c.form;
        if (c.taken) {
            // carrier holds the slot plus one, so 0 can stand for no carrier and -1 for the
            // airboard.
            EXPECT_EQ(p.carrier, copter + 1);
            EXPECT_EQ(o.state, STATE_HELD);
            EXPECT_EQ(o.aux1, CREATOR_PLAYER + 2);
            EXPECT_EQ(o.aux5, 0);
            EXPECT_EQ(o.aux6, c.jump_release_ticks == 0 ? 1 : 0);
        } else {
            EXPECT_EQ(p.carrier, c.carrier);
            EXPECT_EQ(o.state, STATE_START);
            EXPECT_EQ(o.aux5, 1);
        }
    }
}

TEST_F(ObjectTouchesTest, ABossHurtsWithoutANetNoticeTheSkeletonWithACollision) {
    struct Case {
        int type;
        int32_t result;
        size_t notices;
    } cases[] = {{101, kTouchNothing, 0}, {115, kTouchHit, 1}};
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        const int slot = Spawn(c.type, 100, 100);
        objects[slot].energy = 10;
        EXPECT_EQ(PlayerTouchesObject(slot, 0, kTouch), c.result) << c.type;
        EXPECT_EQ(p.energy, 4) << c.type;

        // In a network game only the collision is reported.
        Reset();
        MultiplayerConnection = 1;
        is_server = 1;
        Hero(0, 100, 100);
        const int again = Spawn(c.type, 100, 100);
        objects[again].energy = 10;
        // The result of the touch becomes a notice in this wider check: the skeleton's kTouchHit
        // gives one collision, the boss's kTouchNothing none, though both cost the player one
        // energy.
        CheckObjectPlayerContact(again);
        size_t collisions = 0;
        // The comparison uses the low six bits of an action's first byte; the top two are masked
        // off.
        for (const auto& a : Queued())
            if ((a[0] & 0x3F) == actOBJECTCOLLISION) ++collisions;
        EXPECT_EQ(collisions, c.notices) << c.type;
    }
    // The skeleton turns on the player who touched it.
    Reset();
    Hero(1, 100, 100);
    const int skeleton = Spawn(115, 100, 100);
    PlayerTouchesObject(skeleton, 1, kTouch);
    EXPECT_EQ(objects[skeleton].state, STATE_ACTIVATED);
    EXPECT_EQ(objects[skeleton].aux1, 1);
    EXPECT_EQ(objects[skeleton].aux2, 255);
}

TEST_F(ObjectTouchesTest, TypesWithoutARowGiveNothing) {
    Player& p = Hero(0, 100, 100);
    for (const int type : {20, 28, 59, 245}) {
        const int slot = Spawn(type, 100, 100);
        objects[slot].kind = CLASS_OWN_HANDLING;
        // Taken after frame and kind are set, so the byte comparison shows changes made by the
        // touch alone.
        const GameObject before = objects[slot];
        EXPECT_EQ(PlayerTouchesObject(slot, 0, kStomp), kTouchNothing) << type;
        EXPECT_EQ(memcmp(&before, &objects[slot], sizeof before), 0) << type;
    }
    EXPECT_EQ(p.speed_y, 0);
}

} // namespace
