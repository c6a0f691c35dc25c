// Working words of the creatures that name a player or a target come from
// save games too: whatever they hold, a creature that reads one goes on
// sensibly and touches no record it should not.
#include <cstring>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

// Keeps the player 100 px to the right of where Make puts a creature; the directions and speeds
// expected below follow from that offset. A test writes the creature's fields by hand, then runs
// one behaviour step on slot_.
class CreatureWordsTest : public ObjectLevelFixture {
protected:
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x2000;
        LocalPlayerAt(Px(200), Px(100));
    }
    // Slot 0 counts as a failed spawn, but EXPECT_NE lets the test run on. The state is written
    // after SpawnObject so that it replaces whatever the spawn set. slot_ follows the latest call,
    // so a loop has to remove its object before making the next.
    GameObject& Make(int type, uint8_t state) {
        const int slot = SpawnObject(Px(100), Px(100), type, 0);
        EXPECT_NE(slot, 0);
        slot_ = slot;
        objects[slot].state = state;
        return objects[slot];
    }
    int slot_ = 0;
};

TEST_F(CreatureWordsTest, CarrierCatWithABadPlayerWordFliesOffAndLetsNobodyGo) {
    for (const int32_t word : {CREATOR_PLAYER + 32, CREATOR_PLAYER + 0x7FFF, -1, 5}) {
        SCOPED_TRACE(word);
        // The 7 is a marker: had the cat released player 0 by mistake, the carrier field would no
        // longer hold it.
        players[0].carrier = 7;
        GameObject& o = Make(112, STATE_HELD);
        o.aux1 = word;
        Cat2Behaviour(slot_);
        EXPECT_EQ(o.state, STATE_DONE);
        EXPECT_EQ(players[0].carrier, 7);
        RemoveObject(slot_);
    }
    // Out of the carrying state a word that names nobody is simply cleared.
    GameObject& o = Make(112, STATE_STILL);
    o.aux1 = CREATOR_PLAYER + 40;
    Cat2Behaviour(slot_);
    EXPECT_EQ(o.aux1, 0);
    EXPECT_EQ(players[0].carrier, 7);
}

TEST_F(CreatureWordsTest, SpellWithoutATargetFliesStraight) {
    for (const int32_t word : {0, -5, 0x7FFF, 3 /* a free slot */, CREATOR_PLAYER + 32, 0x7FFFFFFF}) {
        SCOPED_TRACE(word);
        GameObject& o = Make(20, STATE_STILL);
        o.proc = Behaviour::WitchSpellBehaviour;
        o.aux1 = word;
        // The step counts aux2 up to 3, and a spell aims when the low two bits are 3, so a bad
        // word is really looked up here.
        o.aux2 = 2; // this tick re-aims
        o.speed_x = 0x30000;
        o.speed_y = -0x10000;
        const int32_t x = o.x, y = o.y;
        WitchSpellBehaviour(slot_);
        EXPECT_EQ(o.speed_x, 0x30000);
        EXPECT_EQ(o.speed_y, -0x10000);
        // Position moves by exactly the old speed, so the failed lookup neither stops the spell
        // nor bends its path.
        EXPECT_EQ(o.x, x + 0x30000);
        EXPECT_EQ(o.y, y - 0x10000);
        RemoveObject(slot_);
    }
    // Aimed at player 0, 100 px to its right: 4 px a tick straight at him.
    GameObject& o = Make(20, STATE_STILL);
    o.proc = Behaviour::WitchSpellBehaviour;
    o.aux1 = CREATOR_PLAYER;
    o.aux2 = 2;
    // Equal heights leave no vertical distance, hence the zero speed_y below.
    o.y = players[0].y;
    WitchSpellBehaviour(slot_);
    // Division comes first, as in the aiming: 262144 / 100 = 2621 a pixel, times 100 px gives
    // 262100, which is 44 short of 0x40000.
    EXPECT_EQ(o.speed_x, 0x40000 / 100 * 100);
    EXPECT_EQ(o.speed_y, 0);
    EXPECT_EQ(o.direction, 1);
}

TEST_F(CreatureWordsTest, CreaturesHoldingOrHuntingNobodyGoBackToTheirOwnWays) {
    struct Case {
        const char* what;
        int type;
        uint8_t state;
        int32_t word;
        // Called directly with the slot, so the object's own proc plays no part in these cases.
        void (*proc)(int);
        uint8_t after;
    } cases[] = {
        {"una holding", 217, STATE_ACTIVATED, 99, UnaBehaviour, 12},
        {"una holding", 217, STATE_ACTIVATED, -1, UnaBehaviour, 12},
        {"raven circling", 190, STATE_FLOAT, -3, RavenBehaviour, STATE_RETURN},
        {"raven circling", 190, STATE_FLOAT, 32, RavenBehaviour, STATE_RETURN},
        {"raven swooping", 190, STATE_ATTACK, CREATOR_PLAYER, RavenBehaviour, STATE_RETURN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& o = Make(c.type, c.state);
        o.aux1 = c.word;
        o.counter = 50;
        // The whole record is compared byte for byte afterwards, so a stray write to any player
        // field fails the case, not just one to a field the creature normally uses.
        const Player before = players[0];
        c.proc(slot_);
        EXPECT_EQ(o.state, c.after);
        EXPECT_EQ(memcmp(&before, &players[0], sizeof before), 0);
        RemoveObject(slot_);
    }
}

TEST_F(CreatureWordsTest, LungingRapierWithoutAPlayerDoesNotSteer) {
    GameObject& o = Make(106, STATE_STILL);
    o.aux6 = 1;
    o.aux1 = 1000;
    // Preset to a nonzero value, so the 0 expected next proves that the step wrote it.
    o.accel_y = 0x100;
    RapierBehaviour(slot_);
    EXPECT_EQ(o.accel_y, 0);
    // The rapier's word is a bare player index, so 0 means player 0 here.
    o.aux1 = 0;
    RapierBehaviour(slot_);
    // The object has already moved when this is read. Adding speed_y back restores the height the
    // step steered from: player y - (o.y - speed_y).
    EXPECT_EQ(o.accel_y, (players[0].y - o.y + o.speed_y) / 256);
}

TEST_F(CreatureWordsTest, ChasingWitchWithoutAPlayerTakesPlayerZero) {
    GameObject& o = Make(197, STATE_STILL);
    o.aux1 = 12345;
    WitchBehaviour(slot_);
    EXPECT_EQ(o.aux1, CREATOR_PLAYER);
    EXPECT_EQ(o.state, STATE_STILL);
    EXPECT_EQ(o.direction, 1); // toward player 0 on her right
}

} // namespace
