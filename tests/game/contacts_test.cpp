/*
 * Checks what happens when objects, players, shots and blasts meet: pickups, damage, knockback,
 * kills, drops and the network actions that report them. Tests place a player, an object or a shot
 * at chosen pixels, call one contact or damage function directly, and read the result from the
 * global player, object and sound tables. Actions go through a replaced sink into a queue that the
 * tests compare byte by byte. All this state is global, so table-driven tests call Reset before
 * each case, and the fixture hands the sink back at the end.
 */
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

constexpr int kCoin = 44, kGem = 63, kEnergy = 72, kFullEnergy = 73, kBat = 108, kTnt = 58, kShotType = 1;

// The bytes are copied out of the sink's pointer, because the tests read them after the call that
// produced the action has returned.
struct Queued {
    bool to_server;
    std::vector<uint8_t> bytes;
};
// The queue outlives the single test, so Reset has to empty it; otherwise the size checks would
// count actions of an earlier case.
std::vector<Queued>& QueuedActions() {
    static std::vector<Queued> q;
    return q;
}

class ContactsTest : public ObjectLevelFixture {
protected:
    // The array of a game mode other than the single-player game.
    void BeforeTemplates() override { game_mode = kBattleMode; }
    // The base fixture comes first because the frame and the objects need its level. Reset comes
    // last and keeps both body_ and the sink, so a table can call it for each case without setting
    // up again.
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        // The offsets centre the 24 x 32 solid frame on its position: it covers x - 12 to x + 11
        // and y - 16 to y + 15. Two bodies at one position therefore overlap completely.
        body_ = AddFrame(SolidFrame(24, 32, -12, -16));
        saved_sink_ = net_action_sink;
        net_action_sink = [](bool to_server, int32_t, const uint8_t* action, uint32_t size) {
            QueuedActions().push_back({to_server, std::vector<uint8_t>(action, action + size)});
        };
        Reset();
    }
    // A fresh start for each case of a table.
    void Reset() {
        // Players and objects are emptied, so slots and references taken before a Reset must not
        // be used after it. Mode, connection and server flags return to an offline single-player
        // game; a test that wants something else sets it afterwards.
        ClearPlayersAndObjects();
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        is_server = is_client = 0;
        level_state.level_end_mode = 0;
        level_state.score_limit = 0;
        // No state of an earlier game sent and awaiting its moment record.
        InitNetActions();
        QueuedActions().clear();
        FreeChannels();
        // The fixed seed makes drops, random sounds and scattered speeds repeat from run to run.
        SeedRandom(7);
    }
    void TearDown() override {
        net_action_sink = saved_sink_;
        is_client = 0;
        ObjectLevelFixture::TearDown();
    }

    // A player standing at (x, y) pixels, ready to be hurt.
    Player& Hero(int n, int32_t x, int32_t y) {
        // The reference points into the global table, so a second call with the same n rewrites
        // the record that earlier references still name. Tests use this to start a player afresh
        // halfway through.
        Player& p = players[n];
        p = Player{};
        p.active = 1;
        // A non-zero local marks a player of this machine; tests set it to 0 to get a remote one.
        p.local = n + 1;
        p.form = p.character = 54;
        // Phase 50 is a finished stomp, the value a successful stomp also leaves behind. It
        // neither attacks nor protects, whereas 39 would ward off a hit.
        p.stomp_phase = 50;
        p.energy = 5;
        p.lives = 3;
        p.x = Px(x);
        p.y = Px(y);
        p.frame = body_;
        return p;
    }
    // Returns the object's slot, where 0 means that nothing was spawned. The creator is the event
    // map because kills of objects made by other objects give no drop. Without a frame of its own
    // the object gets the 24 x 32 body.
    int Spawn(int type, int32_t x, int32_t y, int32_t frame = -1) {
        const int slot = SpawnObject(Px(x), Px(y), type, CREATOR_EVENT_MAP);
        EXPECT_NE(slot, 0);
        objects[slot].frame = frame < 0 ? body_ : frame;
        return slot;
    }
    // A player's shot of strength 1 flying right.
    int Shot(int32_t x, int32_t y, int shooter) {
        // The creator ties the shot to its player, so damage, points and kills are credited to the
        // shooter. aux4 is the weapon number, here 1, and the class is set by hand since the
        // object does not come from a fired gun.
        const int s = Spawn(kShotType, x, y);
        GameObject& o = objects[s];
        o.kind = CLASS_PLAYER_SHOT;
        o.creator = CREATOR_PLAYER + shooter;
        o.state = STATE_FLY;
        o.strength = 1;
        o.speed_x = Px(4);
        o.direction = 1;
        o.aux4 = 1;
        return s;
    }
    // Only sounds that still sit on a channel are found, so a test that wants just the newest one
    // clears the channels first.
    static bool Played(int32_t sound) {
        for (int32_t s : SoundsOnChannels())
            if (s == sound) return true;
        return false;
    }

    int32_t body_ = 0;
    NetActionSink saved_sink_ = nullptr;
};

// --- Object-player contact ------------------------------------------------------------------

TEST_F(ContactsTest, EightCommonMaskPixelsMakeAContact) {
    // The two strips lie either side of the threshold. The player's body is 24 pixels wide, so the
    // strip's whole width counts as common pixels.
    struct Case {
        uint16_t width;
        bool collected;
    } cases[] = {{7, false}, {8, true}};
    for (const Case& c : cases) {
        Reset();
        Hero(0, 100, 100);
        // A one-pixel-high strip: its width is the overlap.
        const int coin = Spawn(kCoin, 100, 100, AddFrame(SolidFrame(c.width, 1)));
        CheckObjectPlayerContact(coin);
        EXPECT_EQ(players[0].pickup_counts[0], c.collected ? 1 : 0) << c.width;
        EXPECT_EQ(objects[coin].proc == Behaviour::KillAnimBehaviour, c.collected) << c.width;
    }
}

TEST_F(ContactsTest, StompNeedsMoreThanSixPixelsPerTick) {
    // The bound is exclusive: exactly 6 px a tick is a plain touch, and one fixed-point unit more
    // is already an attack.
    struct Case {
        int32_t speed_y;
        bool attacks;
    } cases[] = {{Px(6), false}, {Px(6) + 1, true}};
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        p.stomp_phase = 45;
        p.speed_y = c.speed_y;
        const int bat = Spawn(kBat, 100, 100);
        objects[bat].energy = 8;
        CheckObjectPlayerContact(bat);
        if (c.attacks) {
            // The stomp takes 4 of the 8 energy.
            EXPECT_EQ(objects[bat].energy, 4);
            EXPECT_EQ(objects[bat].hit_flash, 5);
            EXPECT_EQ(p.stomp_phase, 50);
            // The bounce is 8 px up plus half the falling speed: (6 px + 1 unit) / 2 drops the odd
            // unit and gives 3 px, so the player leaves at -11 px a tick.
            EXPECT_EQ(p.speed_y, Px(-8) - c.speed_y / 2);
            EXPECT_EQ(p.invulnerable, -70);
            EXPECT_EQ(p.energy, 5);
        } else {
            // A plain touch: the enemy hurts.
            EXPECT_EQ(objects[bat].energy, 8);
            EXPECT_EQ(p.hurt, 70);
            EXPECT_EQ(p.energy, 4);
        }
    }
}

TEST_F(ContactsTest, ContactModePrecedence) {
    // Frozen bat, player ramming fast, with a special move and the rush.
    struct Case {
        int32_t sugar_rush, special_move, speed_x, energy;
        int32_t flag; // the collision action's mode bits
    } cases[] = {
        {0, 0, Px(13), 8, 0x60},  // ramming the frozen object
        {0, 17, Px(13), 8, 0x40}, // the special move wins over the ram
        {1, 17, Px(13), 8, 0x20}, // the rush wins over both
        {1, 17, Px(13), -1, -1},  // negative energy: always a plain touch (hurts)
    };
    for (const Case& c : cases) {
        Reset();
        // On the server the outcome is also queued as an action, which shows whether the touch
        // counted as an attack or as a hit on the player.
        MultiplayerConnection = 1;
        is_server = 1;
        Player& p = Hero(0, 100, 100);
        p.sugar_rush = c.sugar_rush;
        p.special_move = c.special_move;
        p.speed_x = c.speed_x;
        const int bat = Spawn(kBat, 100, 100);
        // Energy is a signed byte, so the -1 of the last case stays negative.
        objects[bat].energy = static_cast<int8_t>(c.energy);
        objects[bat].freeze = 50;
        CheckObjectPlayerContact(bat);
        ASSERT_EQ(QueuedActions().size(), 1u);
        const std::vector<uint8_t>& a = QueuedActions()[0].bytes;
        if (c.flag < 0) {
            EXPECT_EQ(a[0], actPLAYERHIT);
        } else {
            // A frozen enemy that survives: its ice shatters.
            EXPECT_EQ(a[0], actOBJECTUNFREEZE);
            // The three kinds of attack each take 4 energy, so 8 leaves the bat alive, and being
            // alive turns the action into an unfreeze and not a kill.
            EXPECT_EQ(objects[bat].energy, 4);
        }
    }
}

TEST_F(ContactsTest, NetworkActionsOfTouches) {
    MultiplayerConnection = 1;
    is_server = 0;
    Player& p = Hero(0, 100, 100);
    // A gem of colour 3 is worth 10, which takes the value from 299 to 309. The action has one
    // byte for it, so only the low byte travels.
    p.pickup_counts[1] = 299;
    const int gem = Spawn(kGem, 100, 100);
    objects[gem].aux1 = 3;
    object_net_ids[gem] = 0x30C5;
    CheckObjectPlayerContact(gem);
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_TRUE(QueuedActions()[0].to_server);
    // 309 & 0xFF = 0x35.
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actOBJECTPICKUPGEM, 0xC5, 0x30, 0, 0x35}));

    // A stomp that kills, one that kills a frozen enemy, one that hurts only.
    struct Case {
        // A stomp takes 4, so energy 4 dies and 8 survives. In the last row 0x21 joins the mode
        // bits 0x20 with player number 1.
        int32_t energy;
        uint8_t freeze;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {4, 0, {actOBJECTKILL, 0x34, 0x12}},
        {4, 9, {actOBJECTUNFREEZEKILL, 0x34, 0x12}},
        {8, 0, {actOBJECTCOLLISION, 0x34, 0x12, 0x21}},
    };
    for (const Case& c : cases) {
        QueuedActions().clear();
        Player& q = Hero(1, 300, 100);
        q.stomp_phase = 10;
        q.speed_y = Px(7);
        const int bat = Spawn(kBat, 300, 100);
        objects[bat].energy = static_cast<int8_t>(c.energy);
        objects[bat].freeze = c.freeze;
        object_net_ids[bat] = 0x1234;
        // Player 0 is taken out, so that player 1 is the only one who can touch the bat.
        players[0].active = 0;
        CheckObjectPlayerContact(bat);
        ASSERT_EQ(QueuedActions().size(), 1u);
        EXPECT_EQ(QueuedActions()[0].bytes, c.bytes);
        RemoveObject(bat);
    }

    // Hurt by an enemy: the player's energy after the hit rides in bits 5-7;
    // clients do not take energy.
    QueuedActions().clear();
    players[1] = Player{};
    Hero(0, 500, 100);
    const int bat = Spawn(kBat, 500, 100);
    object_net_ids[bat] = 0x0102;
    CheckObjectPlayerContact(bat);
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actPLAYERHIT, 0x02, 0x01, 5 * 32, 0}));
}

TEST_F(ContactsTest, RemoteAndBlinkingPlayersDoNotTouch) {
    Player& remote = Hero(0, 100, 100);
    // Each machine settles the touches of its own players, so a remote player standing on the coin
    // collects nothing.
    remote.local = 0;
    const int coin = Spawn(kCoin, 100, 100);
    CheckObjectPlayerContact(coin);
    EXPECT_EQ(remote.pickup_counts[0], 0);

    game_mode = kTreasureHuntMode;
    Player& p = Hero(0, 100, 100);
    p.blink = -20;
    CheckObjectPlayerContact(coin);
    EXPECT_EQ(p.pickup_counts[0], 0);
    p.blink = 0;
    // The same coin serves all three checks: a refused touch leaves it in place, and only the end
    // of the blink lets it be taken.
    CheckObjectPlayerContact(coin);
    EXPECT_EQ(p.pickup_counts[0], 1);
}

// --- Pickups ----------------------------------------------------------------------------------

TEST_F(ContactsTest, AmmunitionStopsAtItsCap) {
    // Type 33 adds 3 to weapon 2, up to 99 alone or 50 in battle, so 98 ends at 99. Type 37 adds
    // 96 to weapon 5, whose caps are 99 x 32 = 3168 and 50 x 32 = 1600: 3100 + 96 stops at 3168,
    // while 1500 becomes 1596. An amount above the cap, such as 120, is cut to it and the pickup
    // stays.
    struct Case {
        int mode, type, weapon;
        int32_t before, after;
        bool taken;
    } cases[] = {
        {0, 33, 2, 98, 99, true},   {0, 33, 2, 99, 99, false}, {0, 33, 2, 120, 99, false},
        {2, 33, 2, 49, 50, true},   {2, 33, 2, 50, 50, false}, {0, 37, 5, 3100, 3168, true},
        {0, 37, 5, 3168, 3168, false}, {3, 37, 5, 1500, 1596, true}, {3, 37, 5, 1600, 1600, false},
    };
    for (const Case& c : cases) {
        Reset();
        game_mode = c.mode;
        Player& p = Hero(0, 100, 100);
        p.ammo[c.weapon] = c.before;
        const int pickup = Spawn(c.type, 100, 100);
        const int32_t result = PlayerTouchesObject(pickup, 0, 0);
        EXPECT_EQ(p.ammo[c.weapon], c.after) << c.type << " " << c.before;
        EXPECT_EQ(result, c.taken ? kTouchPickup : kTouchNothing);
        EXPECT_EQ(objects[pickup].proc == Behaviour::KillAnimBehaviour, c.taken);
    }
}

TEST_F(ContactsTest, EmptyWeaponIsChosenUnlessTheShieldHoldsTheGun) {
    Player& p = Hero(0, 100, 100);
    p.weapon = 0;
    p.shield = 1;
    // The weapon was empty, which would normally select it, but the shield keeps weapon 0 in hand;
    // the ammunition is still added.
    PlayerTouchesObject(Spawn(33, 100, 100), 0, 0);
    EXPECT_EQ(p.weapon, 0);
    EXPECT_EQ(p.ammo[2], 3);
    p.shield = 0;
    PlayerTouchesObject(Spawn(34, 100, 100), 0, 0);
    // This pickup is the second object spawned since the reset and so sits in slot 2, and its aux4
    // names the weapon it feeds.
    EXPECT_EQ(p.weapon, objects[2].aux4);
}

TEST_F(ContactsTest, EnergyPickupsAtFullEnergyStay) {
    // Full energy is 5, but 3 in mode 5. Energy above full, such as 9, is lowered to it without
    // using up the pickup. A pickup that is taken also protects: 70 ticks for the plain one, 350
    // for the full one.
    struct Case {
        int mode, type;
        int8_t before, after;
        int32_t invulnerable;
        bool taken;
    } cases[] = {
        {0, kEnergy, 5, 5, 0, false},      {0, kEnergy, 4, 5, 70, true},    {0, kEnergy, 9, 5, 0, false},
        {5, kEnergy, 3, 3, 0, false},      {5, kEnergy, 2, 3, 70, true},    {0, kFullEnergy, 5, 5, 0, false},
        {0, kFullEnergy, 1, 5, 350, true}, {5, kFullEnergy, 3, 3, 0, false}, {5, kFullEnergy, 1, 3, 350, true},
    };
    for (const Case& c : cases) {
        Reset();
        game_mode = c.mode;
        Player& p = Hero(0, 100, 100);
        p.energy = c.before;
        const int pickup = Spawn(c.type, 100, 100);
        EXPECT_EQ(PlayerTouchesObject(pickup, 0, 0), c.taken ? kTouchPickup : kTouchNothing);
        EXPECT_EQ(p.energy, c.after) << c.mode << " " << c.type << " " << int(c.before);
        EXPECT_EQ(p.invulnerable, c.invulnerable);
        // The full-energy pickup makes Pell say so.
        if (c.taken && c.type == kFullEnergy) {
            EXPECT_TRUE(Played(sound_id::PELLSOUNDS_JUMMY));
        }
    }
}

TEST_F(ContactsTest, EveryHundredthFoodStartsTheRushOutsideBossFights) {
    // The count is tested after the food is added: 99 becomes 100 and starts the rush, 199 becomes
    // 200 likewise, and 100 becomes 101 and does not. In a boss fight the food still counts, so
    // that hundredth passes without a rush.
    struct Case {
        int32_t food, boss;
        int32_t rush;
    } cases[] = {{98, 0, 0}, {99, 0, 1400}, {199, 0, 1400}, {99, 1, 0}, {100, 0, 0}};
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        p.food = c.food;
        p.boss = c.boss;
        const int food = Spawn(141, 100, 100);
        EXPECT_EQ(PlayerTouchesObject(food, 0, 0), kTouchPickup);
        EXPECT_EQ(p.food, c.food + 1);
        EXPECT_EQ(p.sugar_rush, c.rush) << c.food;
        if (c.rush) {
            // Only the fanfare: no eating sound beside it.
            EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::RUSH_RUSH});
        } else {
            ASSERT_EQ(SoundsOnChannels().size(), 1u);
            // The eating sound is one of four with consecutive ids, so any of them passes.
            EXPECT_GE(SoundsOnChannels()[0], sound_id::COMMON_EAT1);
            EXPECT_LE(SoundsOnChannels()[0], sound_id::COMMON_EAT1 + 3);
        }
    }
}

TEST_F(ContactsTest, GemsByModeAndColour) {
    // Red, green and blue add 1, 5 and 10 to the value in entry 1. Purple adds nothing there
    // outside treasure hunt, where it is worth 1. The row starting at 95 passes 100 with its blue
    // gem, 95 + 10 = 105, and gets message kind 3 in place of 4.
    struct Case {
        int mode;
        int32_t colour;
        int32_t value_before;
        int32_t value, red, green, blue, purple;
        int32_t message_kind;
    } cases[] = {
        {0, 1, 0, 1, 1, 0, 0, 0, 4},      {0, 2, 0, 5, 0, 1, 0, 0, 4},   {0, 3, 0, 10, 0, 0, 1, 0, 4},
        {0, 4, 0, 0, 0, 0, 0, 1, 4},      {0, 3, 95, 105, 95, 0, 1, 0, 3}, {4, 1, 0, 1, 1, 0, 0, 0, 4},
        {4, 2, 0, 5, 0, 0, 0, 0, 4},      {4, 3, 0, 10, 0, 0, 0, 0, 4},   {4, 4, 0, 1, 0, 0, 0, 0, 4},
        // A colour the level got wrong counts nowhere but still shows.
        {0, 9, 0, 0, 0, 0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        Reset();
        game_mode = c.mode;
        Player& p = Hero(0, 100, 100);
        p.pickup_counts[1] = c.value_before;
        p.camera_x = Px(40);
        p.camera_y = Px(30);
        const int gem = Spawn(kGem, 100, 100);
        objects[gem].aux1 = c.colour;
        EXPECT_EQ(PlayerTouchesObject(gem, 0, 0), kTouchGem);
        // In treasure hunt the red gem's value is the value itself; its count is entry 1.
        EXPECT_EQ(p.pickup_counts[1], c.value) << c.mode << " " << c.colour;
        if (c.mode != 4) {
            EXPECT_EQ(p.pickup_counts[2], c.green);
            EXPECT_EQ(p.pickup_counts[3], c.blue);
            EXPECT_EQ(p.pickup_counts[4], c.purple);
        }
        const MessageSlot& m = p.messages[0];
        EXPECT_EQ(m.kind, c.message_kind);
        EXPECT_EQ(m.param, c.message_kind == 3 ? 10 : c.colour);
        EXPECT_EQ(m.age, c.message_kind == 3 ? 128 : 0);
        // The message starts where the gem is seen on the screen, its level position less the
        // camera's: 100 - 40 = 60 and 100 - 30 = 70.
        EXPECT_EQ(m.start_x, Px(60));
        EXPECT_EQ(m.start_y, Px(70));
        EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::COMMON_PICKUP1});
    }
}

TEST_F(ContactsTest, WitchSpellFrogsOnlyTheHeroes) {
    // Forms 54 and 85 turn into form 46, unhurt. Form 46 itself and other forms such as 8 are hurt
    // instead. In the last row a player still in the hurt reaction keeps form and counter,
    // although the result reads as a hit.
    struct Case {
        int32_t form, hurt;
        int32_t result, form_after, hurt_after;
    } cases[] = {{54, 0, kTouchFrogSpell, 46, 0}, {85, 0, kTouchFrogSpell, 46, 0}, {46, 0, kTouchHurtByShot, 46, 70},
                 {8, 0, kTouchHurtByShot, 8, 70}, {54, 3, kTouchHurtByShot, 54, 3}};
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        p.form = c.form;
        p.hurt = c.hurt;
        const int spell = Spawn(kBat, 100, 100);
        objects[spell].kind = CLASS_ENEMY_SHOT;
        objects[spell].proc = Behaviour::WitchSpellBehaviour;
        EXPECT_EQ(PlayerTouchesObject(spell, 0, 0), c.result);
        EXPECT_EQ(p.form, c.form_after);
        EXPECT_EQ(p.hurt, c.hurt_after);
        // The spell is used up in every case, whether it changed, hurt or did nothing to the
        // player.
        EXPECT_EQ(objects[spell].state, STATE_EXPLODE);
    }
    // Any other enemy shot hurts, by its strength outside the fighting modes.
    Player& p = Hero(0, 100, 100);
    const int shot = Spawn(kBat, 100, 100);
    objects[shot].kind = CLASS_ENEMY_SHOT;
    // Only the low byte is the strength: 0x102 takes 2, so 5 energy becomes 3.
    objects[shot].strength = 0x102;
    EXPECT_EQ(PlayerTouchesObject(shot, 0, 0), kTouchHurtByShot);
    EXPECT_EQ(p.energy, 3);
}

// --- Hurting players ---------------------------------------------------------------------------

TEST_F(ContactsTest, HurtProtections) {
    struct Case {
        const char* name;
        // The setter runs after Hero and so overrides its unprotected defaults. A level end set
        // here is cleared by the next case's Reset.
        void (*set)(Player&);
        bool taken;
    } cases[] = {
        {"plain", [](Player&) {}, true},
        {"hurt", [](Player& p) { p.hurt = 1; }, false},
        {"stomp start", [](Player& p) { p.stomp_phase = 39; }, false},
        {"invulnerable", [](Player& p) { p.invulnerable = -1; }, false},
        {"rush", [](Player& p) { p.sugar_rush = 5; }, false},
        {"blink", [](Player& p) { p.blink = -3; }, false},
        {"level end", [](Player&) { level_state.level_end_mode = 1; }, false},
    };
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        c.set(p);
        // Kept from before the call, since a refused hit must leave a running hurt counter as it
        // was: the second case starts at 1 and stays there.
        const int32_t hurt = p.hurt;
        // An attacker code of 0 stands for the level itself, so no object or player takes part in
        // these checks.
        EXPECT_EQ(HurtPlayer(0, 0), c.taken ? 1 : 0) << c.name;
        EXPECT_EQ(p.energy, c.taken ? 4 : 5) << c.name;
        EXPECT_EQ(p.hurt, c.taken ? 70 : hurt) << c.name;
    }
    // A frozen enemy cannot hurt outside network games.
    Reset();
    Player& p = Hero(0, 100, 100);
    const int bat = Spawn(kBat, 100, 100);
    objects[bat].freeze = 10;
    EXPECT_EQ(HurtPlayer(0, bat), 0);
    objects[bat].freeze = 0;
    EXPECT_EQ(HurtPlayer(0, bat), 1);
    EXPECT_EQ(p.energy, 4);
}

TEST_F(ContactsTest, BirdAndShieldTakeTheHit) {
    Player& p = Hero(0, 100, 100);
    p.has_companion_bird = 1;
    // The bird is lost in place of energy. The player still goes through the hurt reaction and is
    // then protected for 210 ticks.
    EXPECT_EQ(HurtPlayer(0, 0), 1);
    EXPECT_EQ(p.has_companion_bird, 0);
    EXPECT_EQ(p.energy, 5);
    EXPECT_EQ(p.invulnerable, -210);
    EXPECT_EQ(p.blink, -210);
    EXPECT_EQ(p.hurt, 70);

    // A fire shield with 300 ticks left, touched by an enemy, ends.
    Player& q = Hero(0, 100, 100);
    q.shield = 1;
    q.shield_ticks = 300;
    const int bat = Spawn(kBat, 100, 100);
    EXPECT_EQ(PlayerTouchesObject(bat, 0, 0), kTouchHurtByEnemy);
    // A hit costs the shield 350 ticks. Since 300 is not enough, the shield ends at -1 with its
    // own sound and scatters ten objects of type 24, and the player's energy is untouched.
    EXPECT_EQ(q.shield_ticks, -1);
    EXPECT_EQ(q.energy, 5);
    EXPECT_TRUE(Played(sound_id::COMMON_SHLDOF3));
    EXPECT_EQ(LiveObjects(24), 10);

    // With time to spare the shield only loses 350 ticks.
    memset(sound_channels, 0, sizeof sound_channels);
    // This rewrites the record that q names, so the new shield does not inherit the spent one.
    Player& r = Hero(0, 100, 100);
    r.form = 85;
    r.shield = 3;
    r.shield_ticks = 1000;
    EXPECT_EQ(HurtPlayer(0, 0), 1);
    EXPECT_EQ(r.shield_ticks, 650);
    EXPECT_EQ(r.energy, 5);
    // The channels were cleared above, so the list holds just the cry of form 85.
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::RUSKSOUNDS_OOOH});
    EXPECT_EQ(LiveObjects(22), 10);
}

TEST_F(ContactsTest, ShieldHitOfARemotePlayerGoesToItsClient) {
    MultiplayerConnection = 1;
    is_server = 1;
    Player& p = Hero(3, 100, 100);
    p.local = 0;
    p.client = 2;
    p.shield = 2;
    p.shield_ticks = 100;
    // The server takes the 350 ticks off as well, 100 - 350 = -250, but neither ends the shield
    // with -1 nor touches energy.
    EXPECT_EQ(HurtPlayer(3, 0), 1);
    // The record reserved for the client is reported once its payload is in.
    QueueActionForClients(std::vector<uint8_t>{actOBJECTKILL, 0, 0}.data(), 0);
    ASSERT_GE(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actPLAYERHITSHIELD, 3}));
    // The owner's machine ends the shield.
    EXPECT_EQ(p.shield_ticks, -250);
}

TEST_F(ContactsTest, TreasureHuntDropsGemsInsteadOfEnergy) {
    game_mode = kTreasureHuntMode;
    Player& p = Hero(0, 100, 100);
    // The attacker's speed steers the gems: player 1 moves right at 8 px a tick, so none of them
    // may fly left.
    Hero(1, 200, 100).speed_x = Px(8);
    p.pickup_counts[1] = 4;
    // 0x8001 names player 1 as the attacker without a shot. Such a hit knocks out all 4 gems,
    // while the basic shot further down takes 3 of 20.
    EXPECT_EQ(HurtPlayer(0, 0x8001), 1);
    EXPECT_EQ(p.energy, 5);
    EXPECT_EQ(p.hurt, 70);
    EXPECT_EQ(p.pickup_counts[1], 0);
    EXPECT_EQ(LiveObjects(kGem), 4);
    for (int s = 1; s < object_high_water; ++s) {
        if (objects[s].type != kGem) continue;
        EXPECT_EQ(objects[s].kind, CLASS_PICKUP_NOT_YET);
        EXPECT_EQ(objects[s].proc, Behaviour::EjectedPickupBehaviour);
        EXPECT_GE(objects[s].speed_x, 0);
    }
    // No gems: nothing lost, but the hurt reaction still runs.
    Player& q = Hero(0, 100, 100);
    EXPECT_EQ(HurtPlayer(0, 0x8001), 1);
    EXPECT_EQ(q.energy, 5);
    EXPECT_EQ(q.hurt, 70);

    // A basic shot takes at most 3.
    Player& r = Hero(0, 100, 100);
    r.pickup_counts[1] = 20;
    const int shot = Shot(100, 100, 1);
    EXPECT_EQ(HurtPlayer(0, shot), 1);
    EXPECT_EQ(r.pickup_counts[1], 17);
}

TEST_F(ContactsTest, TreasureGemsOnTheServerAreAnnounced) {
    game_mode = kTreasureHuntMode;
    MultiplayerConnection = 1;
    is_server = 1;
    Player& p = Hero(2, 100, 50);
    // Only the low ten bits go into the action and the new gems' ids: 0x1405 & 0x3FF = 0x005.
    p.net_id = 0x1405;
    p.pickup_counts[1] = 2;
    Player& a = Hero(1, 200, 100);
    a.speed_x = -Px(20);
    a.speed_y = Px(4);
    EXPECT_EQ(HurtPlayer(2, 0x8001), 1);
    ASSERT_EQ(QueuedActions().size(), 1u);
    const std::vector<uint8_t>& b = QueuedActions()[0].bytes;
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b[0], actPLAYERADDTREASUREDIAMONDS);
    // Four bytes, low byte first, hold packed fields: five bits at the bottom, the ten id bits
    // from bit 16 and six bits at the top. The drop's position follows in whole pixels, 16 bits
    // each.
    const uint32_t word = b[1] | b[2] << 8 | b[3] << 16 | uint32_t(b[4]) << 24;
    EXPECT_EQ(word & 31, 2u);
    EXPECT_EQ((word >> 16) & 0x3FF, 0x005u);
    EXPECT_EQ(word >> 26, 2u);
    EXPECT_EQ(b[5] | b[6] << 8, 100);
    EXPECT_EQ(b[7] | b[8] << 8, 50);
    // dx -20 px >> 1 clamps to -7, dy 4 px gives 2.
    EXPECT_EQ(b[9], (0x9 | 2 << 4));
    // The network game's reader takes it as built.
    NetActionValues v;
    ASSERT_EQ(DecodeNetAction(b.data(), static_cast<int32_t>(b.size()), &v), nullptr);
    EXPECT_EQ(v.values[0], 2);
    EXPECT_EQ(v.values[3], 2);
    EXPECT_EQ(v.values[6], -7);
    EXPECT_EQ(v.values[7], 2);
    // Ids count up from the player's id.
    int seen = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].type == kGem) {
            // The upper part is 34, which is 32 plus player number 2, so the two gems get 0x8805
            // and 0x8806.
            EXPECT_EQ(object_net_ids[s], (0x005 + seen++) + (34 << 10));
        }
    EXPECT_EQ(seen, 2);

    // A client spawns none.
    is_server = 0;
    Player& q = Hero(2, 100, 50);
    q.pickup_counts[1] = 2;
    // On a client the hit still counts as taken, but the gem value stays at 2.
    EXPECT_EQ(HurtPlayer(2, 0x8001), 1);
    EXPECT_EQ(q.pickup_counts[1], 2);
}

TEST_F(ContactsTest, BattleKillsAndTheWinningHit) {
    game_mode = kBattleMode;
    level_state.score_limit = 3;
    Player& victim = Hero(0, 100, 100);
    Player& killer = Hero(1, 200, 100);
    // A direct hit by another player takes 2 energy, just enough to kill here. A kill by a player
    // raises the killer's score and leaves the victim's lives alone.
    victim.energy = 2;
    killer.mode_score = 1;
    EXPECT_EQ(HurtPlayer(0, 0x8001), 1);
    EXPECT_EQ(victim.energy, 0);
    EXPECT_EQ(victim.lives, 3);
    EXPECT_EQ(killer.mode_score, 2);

    // The hit that reaches the limit leaves the victim 1 energy.
    Player& v2 = Hero(0, 100, 100);
    v2.energy = 1;
    game_ticks = 1234;
    // The killer's shot counts for the killer.
    const int shot = Shot(100, 100, 1);
    // The score goes from 2 to the limit of 3, so the killer is marked as finished at the current
    // tick, and the victim is kept at 1 energy instead of dying.
    EXPECT_EQ(HurtPlayer(0, shot), 1);
    EXPECT_EQ(v2.energy, 1);
    EXPECT_EQ(killer.mode_score, 3);
    EXPECT_EQ(killer.finished_ticks, 1);
    EXPECT_EQ(killer.finish_tick, 1234);

    // The level kills: a life goes.
    Player& v3 = Hero(0, 100, 100);
    v3.energy = 1;
    EXPECT_EQ(HurtPlayer(0, 0), 1);
    EXPECT_EQ(v3.lives, 2);
    // The tick counter is global and Reset does not touch it, so it is put back by hand.
    game_ticks = 0;
}

TEST_F(ContactsTest, KillsOnTheServerAreAnnounced) {
    MultiplayerConnection = 1;
    is_server = 1;
    game_mode = kCaptureTheFlagMode;
    level_state.score_limit = 10;
    Player& victim = Hero(0, 100, 100);
    Player& killer = Hero(4, 200, 100);
    victim.team = 0;
    killer.team = 1;
    victim.energy = 1;
    victim.mode_score = 2;
    killer.mode_score = 7;
    const int flag = Spawn(kBat, 300, 100);
    objects[flag].proc = Behaviour::FlagBaseBehaviour;
    // The flag's aux1 holds its carrier's id, 0x8000 for player 0, and the carrier's carried_flag
    // holds the flag's slot. The two must change together.
    objects[flag].aux1 = 0x8000;
    victim.carried_flag = flag;
    EXPECT_EQ(HurtPlayer(0, 0x8004), 1);
    ASSERT_EQ(QueuedActions().size(), 1u);
    // The action pairs each player with a score: victim 0 with 2, killer 4 with 7. A kill adds
    // nothing to the score in this mode.
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actPLAYERKILL, 0, 2, 4, 7}));
    // Death on the server breaks both links: the flag has no carrier any more and the player
    // carries none.
    EXPECT_EQ(objects[flag].aux1, 0);
    EXPECT_EQ(objects[flag].state, 1);
    EXPECT_EQ(victim.carried_flag, 0);

    // Team mates cannot hurt each other.
    Player& mate = Hero(1, 100, 100);
    mate.team = 1;
    EXPECT_EQ(HurtPlayer(1, 0x8004), 0);
    EXPECT_EQ(mate.energy, 5);
}

TEST_F(ContactsTest, OfflineCaptureTheFlagKeepsTheDeadCarriersFlag) {
    game_mode = kCaptureTheFlagMode;
    Player& victim = Hero(0, 100, 100);
    victim.energy = 1;
    const int flag = Spawn(kBat, 300, 100);
    objects[flag].proc = Behaviour::FlagBaseBehaviour;
    objects[flag].aux1 = 0x8000;
    victim.carried_flag = flag;
    // No connection is set here, and the kill by the level leaves both ends of the carrier link in
    // place.
    EXPECT_EQ(HurtPlayer(0, 0), 1);
    EXPECT_EQ(victim.carried_flag, flag);
    EXPECT_EQ(objects[flag].aux1, 0x8000);
}

TEST_F(ContactsTest, StrongEnemyShotDoesNotWrapEnergyBackToLife) {
    Player& p = Hero(0, 100, 100);
    const int shot = Spawn(kBat, 100, 100);
    objects[shot].kind = CLASS_ENEMY_SHOT;
    objects[shot].strength = 200;
    EXPECT_EQ(HurtPlayer(0, shot), 1);
    // 5 - 200 = -195 would wrap to +61 in a signed byte and leave the player alive. The result is
    // held at 0 instead, so the life is lost.
    EXPECT_EQ(p.energy, 0);
    EXPECT_EQ(p.lives, 2);
}

TEST_F(ContactsTest, KnockbackPushesWhateverTheHurtSaid) {
    Player& p = Hero(0, 100, 100);
    // A running hurt counter refuses the damage, which leaves the push as the only effect.
    p.hurt = 5;
    HurtPlayerWithKnockback(0, 0, -Px(3) - 5, -Px(2));
    EXPECT_EQ(p.energy, 5);
    EXPECT_EQ(p.speed_x, -Px(3) - 5);
    // The division rounds toward zero, giving -3072 for this odd speed; a right shift would give
    // -3073. The 5 units beyond 3 px are what make the two differ.
    EXPECT_EQ(p.accel_x, (-Px(3) - 5) / 64);
    EXPECT_EQ(p.speed_y, -Px(2));
    EXPECT_EQ(p.input_lock, 35);
}

// --- Blasts ------------------------------------------------------------------------------------

TEST_F(ContactsTest, MissileBlastHurtsWithin48Pixels) {
    // The push and the damage have different ranges. A squared radius of 2500 pushes within 50 px,
    // so 49 px (2401) is still pushed, but only a distance below 48 px hurts.
    struct Case {
        int32_t distance;
        bool hurt;
    } cases[] = {{48, false}, {47, true}, {49, false}};
    for (const Case& c : cases) {
        Reset();
        game_mode = kBattleMode;
        Player& p = Hero(0, 100 + c.distance, 100);
        Hero(1, 500, 100);
        const int missile = Shot(100, 100, 1);
        BlastPlayers(missile, Px(100), Px(100), 0x8001, 2500);
        EXPECT_EQ(p.speed_x, Px(8)) << c.distance;
        EXPECT_EQ(p.speed_y, 0);
        EXPECT_EQ(p.input_lock, 30);
        EXPECT_EQ(p.hurt, c.hurt ? 70 : 0) << c.distance;
        // The blast takes 2 energy from a player it hurts.
        EXPECT_EQ(p.energy, c.hurt ? 3 : 5) << c.distance;
    }
}

TEST_F(ContactsTest, BlastRules) {
    // Cooperative and race push without hurting; a negative radius never hurts;
    // a blinking shooter's blast does nothing.
    struct Case {
        // The sign of radius2 is a switch and its size is the range: at 10 px, -2500 still pushes
        // but does not hurt.
        int mode;
        int32_t radius2;
        int32_t shooter_blink;
        bool pushed, hurt;
    } cases[] = {
        {1, 2500, 0, true, false}, {3, 2500, 0, true, false}, {2, -2500, 0, true, false},
        {2, 2500, -5, false, false}, {2, 2500, 0, true, true},
    };
    for (const Case& c : cases) {
        Reset();
        game_mode = c.mode;
        Player& p = Hero(0, 110, 100);
        // The shooter stands far outside the blast, so only the blink can make a difference.
        Hero(1, 500, 100).blink = c.shooter_blink;
        const int missile = Shot(100, 100, 1);
        BlastPlayers(missile, Px(100), Px(100), 0x8001, c.radius2);
        EXPECT_EQ(p.input_lock, c.pushed ? 30 : 0) << c.mode << " " << c.radius2;
        EXPECT_EQ(p.hurt, c.hurt ? 70 : 0) << c.mode << " " << c.radius2;
    }
    // A player far off: d² does not wrap into range.
    Player& far = Hero(0, 30000, 100);
    BlastPlayers(0, Px(0), Px(100), 0x8001, 2500);
    EXPECT_EQ(far.input_lock, 0);
}

TEST_F(ContactsTest, TntSetsOffOnlyTheNearerOfTwo) {
    const int near = Spawn(kTnt, 130, 100);
    const int farther = Spawn(kTnt, 160, 100);
    const int bat = Spawn(kBat, 100, 140);
    objects[bat].energy = 9;
    // The squared radius 9216 is 96 px, so both crates, at 30 and 60 px, lie inside it and yet
    // only one goes off in this call.
    BlastPlayersAndObjects(0, Px(100), Px(100), 0x8000, 9216);
    EXPECT_EQ(objects[near].state, STATE_EXPLODE);
    EXPECT_NE(objects[farther].state, STATE_EXPLODE);
    // d² 1600 of 9216: k = (7616 x 8) / 9216 = 6, a heavy hit of 7.
    EXPECT_EQ(objects[bat].energy, 2);
    // Pushed away from the centre, at most 6 px per tick.
    EXPECT_EQ(objects[bat].speed_y, Px(6));
    // The nearer one's own blast reaches the other.
    objects[near].hit_mode = 0x10;
    BlastPlayersAndObjects(near, objects[near].x, objects[near].y, 0x8000, 9216);
    EXPECT_EQ(objects[farther].state, STATE_EXPLODE);
}

// --- Shot contacts -----------------------------------------------------------------------------

TEST_F(ContactsTest, ShotsTouchPlayersOnlyInTheMultiplayerModes) {
    // The modes 0 and 1 let shots pass through players. In battle a blink of either side prevents
    // the hit, but in mode 4 it does not. In mode 5 the teams must differ; the shooter's is 0.
    struct Case {
        int mode;
        int32_t blink, shooter_blink, team;
        bool hit;
    } cases[] = {
        {0, 0, 0, 0, false}, {1, 0, 0, 0, false}, {2, 0, 0, 0, true},   {2, -4, 0, 0, false}, {2, 0, -4, 0, false},
        {4, -4, 0, 0, true}, {5, 0, 0, 1, true},  {5, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Reset();
        game_mode = c.mode;
        Player& p = Hero(0, 100, 100);
        p.blink = c.blink;
        p.team = c.team;
        Hero(1, 500, 100).blink = c.shooter_blink;
        const int shot = Shot(100, 100, 1);
        CheckShotContacts(shot);
        EXPECT_EQ(objects[shot].state == STATE_EXPLODE, c.hit) << c.mode << " " << c.blink;
        EXPECT_EQ(p.speed_y != 0, c.hit) << c.mode;
    }
}

TEST_F(ContactsTest, ShotAtAPlayerByMode) {
    // Battle: pushed and hurt; race: pushed and locked, no energy lost.
    game_mode = kBattleMode;
    Player& p = Hero(0, 100, 100);
    Hero(1, 500, 100);
    int shot = Shot(100, 100, 1);
    objects[shot].strength = 2;
    CheckShotContacts(shot);
    EXPECT_EQ(p.speed_x, Px(4));
    // The hit throws the player up at 16 px a tick. Though the shot has strength 2, it costs just
    // 1 energy in battle.
    EXPECT_EQ(p.speed_y, -Px(16));
    EXPECT_EQ(p.energy, 4);

    game_mode = kRaceMode;
    Player& q = Hero(0, 100, 100);
    shot = Shot(100, 100, 1);
    objects[shot].strength = 2;
    objects[shot].speed_x = -Px(1);
    CheckShotContacts(shot);
    // A shot moving at 1 px pushes at 4 px a tick, as the faster one did; its direction decides
    // the sign.
    EXPECT_EQ(q.speed_x, -Px(4));
    EXPECT_EQ(q.energy, 5);
    EXPECT_EQ(q.input_lock, 24);
    EXPECT_EQ(objects[shot].state, STATE_EXPLODE);

    // An ice shot freezes, a thawing hit shatters the ice.
    game_mode = kBattleMode;
    Player& r = Hero(0, 100, 100);
    shot = Shot(100, 100, 1);
    objects[shot].freeze = 200;
    CheckShotContacts(shot);
    EXPECT_EQ(r.freeze, 200);
    EXPECT_EQ(r.energy, 5);
    shot = Shot(100, 100, 1);
    // A blinking player is passed over in battle, so the blink must be 0 for the second shot to
    // reach the ice.
    r.blink = 0;
    CheckShotContacts(shot);
    EXPECT_EQ(r.freeze, 0);
}

TEST_F(ContactsTest, ClientShotsNeitherHurtNorBurstOnPlayers) {
    game_mode = kBattleMode;
    MultiplayerConnection = 1;
    is_server = 0;
    Player& p = Hero(0, 100, 100);
    Hero(1, 500, 100);
    const int shot = Shot(100, 100, 1);
    // The client shows the push at once but leaves energy, the shot and the report to the server:
    // the shot flies on and nothing is queued.
    CheckShotContacts(shot);
    EXPECT_EQ(p.energy, 5);
    EXPECT_NE(p.speed_y, 0);
    EXPECT_EQ(objects[shot].state, STATE_FLY);
    EXPECT_TRUE(QueuedActions().empty());

    // The server hurts, bursts the shot and tells the clients.
    is_server = 1;
    Player& q = Hero(0, 100, 100);
    const int s2 = Shot(100, 100, 1);
    object_net_ids[s2] = 0x0A0B;
    CheckShotContacts(s2);
    EXPECT_EQ(q.energy, 4);
    ASSERT_EQ(QueuedActions().size(), 1u);
    // After the id, low byte first, the upper three bits carry the energy left, 4, and the lower
    // five the player number, 0.
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actPLAYERHIT, 0x0B, 0x0A, 4 << 5, 3}));

    // A freezing shot of an enemy on the server.
    QueuedActions().clear();
    Player& r = Hero(0, 100, 100);
    const int s3 = Shot(100, 100, 1);
    // A creator that is an object's number and not a player's id makes this an enemy's shot, which
    // freezes the player just the same.
    objects[s3].creator = 7;
    objects[s3].freeze = 254;
    object_net_ids[s3] = 0x0102;
    CheckShotContacts(s3);
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].bytes, (std::vector<uint8_t>{actPLAYERFREEZEEXPLODE, 0x02, 0x01, 0, 254}));
    EXPECT_EQ(r.freeze, 254);
}

TEST_F(ContactsTest, ShotsAgainstObjects) {
    // Ice on a permanently frozen enemy keeps 255 and bursts.
    const int bat = Spawn(kBat, 100, 100);
    objects[bat].freeze = 255;
    // saved_state is what the enemy returns to after the ice. Freezing it again must not store
    // STATE_FREEZE there, so the 5 has to survive.
    objects[bat].state = STATE_FREEZE;
    objects[bat].saved_state = 5;
    int shot = Shot(100, 100, 0);
    objects[shot].freeze = 200;
    CheckShotContacts(shot);
    EXPECT_EQ(objects[bat].freeze, 255);
    EXPECT_EQ(objects[bat].state, STATE_FREEZE);
    EXPECT_EQ(objects[bat].saved_state, 5);
    EXPECT_EQ(objects[shot].state, STATE_EXPLODE);
    RemoveObject(bat);

    // A short-range hit damages every enemy it faces within 16 px up or down.
    const int a = Spawn(kBat, 200, 100), b = Spawn(kBat, 400, 110), behind = Spawn(kBat, 50, 100),
              below = Spawn(kBat, 300, 116);
    // The shot faces right from x = 100. The enemies at 200 and 400 are hit at any distance, the
    // one at 50 lies behind it, and the one 16 px lower is just out of the band, while 10 px lower
    // is inside.
    for (int s : {a, b, behind, below}) objects[s].energy = 5;
    shot = Shot(100, 100, 0);
    // aux7 = 4 makes it the short-range hit, which needs no overlap with its targets.
    objects[shot].aux7 = 4;
    CheckShotContacts(shot);
    EXPECT_EQ(objects[a].energy, 4);
    EXPECT_EQ(objects[b].energy, 4);
    EXPECT_EQ(objects[behind].energy, 5);
    EXPECT_EQ(objects[below].energy, 5);

    // A resting pickup is knocked at half the shot's speed.
    const int coin = Spawn(kCoin, 600, 100);
    shot = Shot(600, 100, 0);
    objects[shot].speed_x = -Px(3) - 1;
    objects[shot].speed_y = 3;
    objects[shot].direction = -1;
    CheckShotContacts(shot);
    // Halving rounds toward zero, so the odd unit of the negative speed is dropped and 3 units
    // down become 1.
    EXPECT_EQ(objects[coin].speed_x, (-Px(3) - 1) / 2);
    EXPECT_EQ(objects[coin].speed_y, 1);
    EXPECT_EQ(objects[coin].direction, -1);
}

// --- Damage to objects -------------------------------------------------------------------------

TEST_F(ContactsTest, EnergyRuleAndTheFrozenMinimum) {
    const int bat = Spawn(kBat, 100, 100);
    objects[bat].energy = 2;
    objects[bat].freeze = 40;
    objects[bat].points = 100;
    const int shot = Shot(100, 100, 0);
    // A frozen object loses at least 2 energy, so a shot of strength 1 kills this one. The kill
    // also melts the ice and pays the points to player 0.
    DamageObject(bat, 0x8000, shot);
    EXPECT_EQ(objects[bat].energy, 0);
    EXPECT_EQ(objects[bat].state, STATE_KILL);
    EXPECT_EQ(objects[bat].freeze, 0);
    EXPECT_EQ(players[0].score, 100);
    // No drop: the kill counter stays.
    EXPECT_EQ(players[0].kill_count, 0);
    EXPECT_EQ(objects[shot].state, STATE_EXPLODE);

    // An object already killed is left alone, and so is the shot.
    const int s2 = Shot(100, 100, 0);
    // Killed objects ignore hits before the shot is looked at, so s2 is still flying and can serve
    // the next checks.
    DamageObject(bat, 0x8000, s2);
    EXPECT_EQ(objects[s2].state, STATE_FLY);

    // Immune: nothing; response 2: the shot bursts without effect.
    const int other = Spawn(kBat, 200, 100);
    objects[other].energy = 3;
    objects[other].hit_mode = 1;
    DamageObject(other, 0x8000, s2);
    EXPECT_EQ(objects[other].energy, 3);
    EXPECT_EQ(objects[s2].state, STATE_FLY);
    objects[other].hit_mode = 2;
    DamageObject(other, 0x8000, s2);
    EXPECT_EQ(objects[other].energy, 3);
    EXPECT_EQ(objects[s2].state, STATE_EXPLODE);

    // Weapon 8 flies on; a heavy hit of 2.
    objects[other].hit_mode = 0;
    const int s3 = Shot(100, 100, 0);
    objects[s3].aux4 = 8;
    DamageObject(other, 0x8000, s3);
    EXPECT_EQ(objects[other].energy, 2);
    EXPECT_EQ(objects[s3].state, STATE_FLY);
    // A negative code is a hit with no shot object behind it; -0x4001 takes 1 energy here.
    DamageObject(other, 0x8000, -0x4001);
    EXPECT_EQ(objects[other].energy, 1);
}

TEST_F(ContactsTest, PointsOnlyInSingleAndCooperative) {
    for (int mode = 0; mode <= 5; ++mode) {
        Reset();
        game_mode = mode;
        const int bat = Spawn(kBat, 100, 100);
        objects[bat].points = 250;
        // The id 0x8002 names player 2. Awarding moves the points: the object's own drop to 0, so
        // they cannot be paid twice. In the other modes they stay on the object.
        AwardObjectPoints(bat, 0x8002);
        EXPECT_EQ(players[2].score, mode <= 1 ? 250 : 0) << mode;
        EXPECT_EQ(objects[bat].points, mode <= 1 ? 0 : 250);
        // Ids outside the players award nothing.
        AwardObjectPoints(bat, 0x8020);
        // 0x8020 would be player 32, one past the last of the 32 records, and 0x4000 is no
        // player's id at all.
        AwardObjectPoints(bat, 0x4000);
        EXPECT_EQ(players[2].score, mode <= 1 ? 250 : 0);
    }
}

TEST_F(ContactsTest, KillDropsByChanceAndEveryEighthKill) {
    // For every seed the drop follows the first draw: v = r & 0x3FFF, a drop
    // when v is a multiple of the chance, its type from bits 8-9.
    static const int kTypes[4] = {72, 63, 64, 65};
    for (int chance : {5, 10}) {
        int drops = 0;
        for (uint32_t seed = 0; seed < 256; ++seed) {
            Reset();
            SeedRandom(seed);
            const uint32_t v = RandomDraw() & 0x3FFF;
            // The seed is set again so that the drop sees the very draw just stored in v. Nothing
            // between here and AwardKillDrop may draw a random number, or the prediction would be
            // off.
            SeedRandom(seed);
            const int bat = Spawn(kBat, 100, 100);
            // The first slot never used is where a drop will appear, so a raised high-water mark
            // means a drop and objects[before] is the dropped object.
            const int before = object_high_water;
            AwardKillDrop(0x8000, bat, chance);
            EXPECT_EQ(players[0].kill_count, 1);
            if (v % chance == 0) {
                ++drops;
                ASSERT_GT(object_high_water, before);
                // For example v = 770 is a multiple of 5 and of 10, and 770 >> 8 = 3 picks the
                // last entry, type 65.
                EXPECT_EQ(objects[before].type, kTypes[(v >> 8) & 3]);
                EXPECT_EQ(objects[before].creator, 0x8000);
            } else {
                EXPECT_EQ(object_high_water, before);
            }
            }
        // About 51 of 256 seeds should drop at chance 5, give or take 29, and 25 at chance 10,
        // give or take 16.
        EXPECT_NEAR(drops, 256 / chance, 256 / chance / 2 + 4) << chance;
    }
    // The 8th kill always drops the fast-fire pickup; Rusk's looks his own.
    Hero(0, 0, 0).form = 85;
    players[0].kill_count = 7;
    const int bat = Spawn(kBat, 100, 100);
    // The counter goes from 7 to 8, which guarantees the drop whatever the random draw says.
    AwardKillDrop(0x8000, bat, 10);
    EXPECT_EQ(LiveObjects(61), 1);
    // Objects made by objects never drop; neither do kills in battle.
    objects[bat].creator = 12;
    // A chance of 1 would drop on every draw, so a kill count that stays at 8 shows that the rule
    // refused the kill.
    AwardKillDrop(0x8000, bat, 1);
    EXPECT_EQ(players[0].kill_count, 8);
    objects[bat].creator = CREATOR_EVENT_MAP;
    game_mode = kBattleMode;
    AwardKillDrop(0x8000, bat, 1);
    EXPECT_EQ(players[0].kill_count, 8);
}

TEST_F(ContactsTest, BasicGunKillsDropOneInFive) {
    // Killed by the basic gun's first shot animation the chance is 5.
    int drops_basic = 0, drops_other = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        // Each seed is played with both animations, so the two totals rest on the same starting
        // points of the random sequence.
        for (bool basic : {true, false}) {
            Reset();
            const int bat = Spawn(kBat, 100, 100);
            objects[bat].energy = 1;
            const int shot = Shot(100, 100, 0);
            objects[shot].anim = basic ? static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + 17) : 999;
            SeedRandom(seed);
            const int before = object_high_water;
            DamageObject(bat, 0x8000, shot);
            // The high-water mark is the sign of a drop: the bat and the shot were spawned before
            // it was read.
            if (object_high_water > before) ++(basic ? drops_basic : drops_other);
            }
    }
    EXPECT_GT(drops_basic, drops_other);
}

TEST_F(ContactsTest, ReflectionTwiceWithinSevenTicks) {
    const int turtle = Spawn(kBat, 200, 100);
    // Response 4 sends shots back, which lets a plain bat play the turtle.
    objects[turtle].hit_mode = 4;
    objects[turtle].energy = 5;
    const int shot = Shot(200, 100, 0);
    objects[shot].speed_x = Px(5);
    const int32_t x = objects[shot].x;
    DamageObject(turtle, 0x8000, shot);
    GameObject& s = objects[shot];
    // The shot is moved back by one tick's speed, out of the object it struck, and then turned
    // round. aux10 counts the reflections and aux11 the ticks since the last one.
    EXPECT_EQ(s.x, x - Px(5));
    EXPECT_EQ(s.speed_x, -Px(5));
    EXPECT_EQ(s.direction, -1);
    EXPECT_LE(s.speed_y, Px(8));
    EXPECT_GE(s.speed_y, -Px(8));
    EXPECT_EQ(s.aux10, 1);
    EXPECT_EQ(s.aux11, 0);
    EXPECT_EQ(s.state, STATE_FLY);
    EXPECT_EQ(objects[turtle].energy, 5);
    // Seven ticks later it passes through untouched.
    s.aux11 = 7;
    DamageObject(turtle, 0x8000, shot);
    // A shot that has just been sent back may still overlap the object. Within seven ticks it is
    // ignored, or it would be turned straight into the object again.
    EXPECT_EQ(s.speed_x, -Px(5));
    EXPECT_EQ(s.aux10, 1);
    EXPECT_EQ(s.state, STATE_FLY);
    // Eight ticks later it is sent back again.
    s.aux11 = 8;
    DamageObject(turtle, 0x8000, shot);
    // The second reflection turns -5 px back to +5 px.
    EXPECT_EQ(s.speed_x, Px(5));
    EXPECT_EQ(s.aux10, 2);

    // Against a strong crate the recent one bursts instead.
    const int crate = Spawn(49, 300, 100);
    s.aux11 = 3;
    DamageObject(crate, 0x8000, shot);
    EXPECT_EQ(s.state, STATE_EXPLODE);

    // A fire shot is removed at once and still does its damage.
    const int fire = Shot(200, 100, 0);
    // aux7 = 2 marks a fire shot, which is not reflected even by response 4: its object is freed
    // and the turtle drops from 5 to 4.
    objects[fire].aux7 = 2;
    DamageObject(turtle, 0x8000, fire);
    EXPECT_EQ(objects[fire].proc, Behaviour::None);
    EXPECT_EQ(objects[turtle].energy, 4);
}

TEST_F(ContactsTest, TypeRules) {
    // Each row spawns one object type, lets prepare change the object or player, strikes it once
    // and hands the outcome to check. Captureless lambdas serve as the function pointers.
    struct Case {
        const char* name;
        int type;
        int32_t code; // 0: a strength-1 shot of player 0
        void (*prepare)(GameObject& o, Player& p);
        void (*check)(const GameObject& o, const Player& p, const GameObject& shot);
    } cases[] = {
        {"crate opens", 46, 0, [](GameObject&, Player&) {},
         [](const GameObject& o, const Player&, const GameObject& shot) {
             EXPECT_EQ(o.state, STATE_ACTIVATED);
             // Response 1 is immunity, so a crate that has opened cannot be struck a second time.
             EXPECT_EQ(o.hit_mode, 1);
             EXPECT_EQ(shot.state, STATE_EXPLODE);
         }},
        {"strong crate sends a shot back", 49, 0, [](GameObject&, Player&) {},
         [](const GameObject& o, const Player&, const GameObject& shot) {
             EXPECT_NE(o.state, STATE_ACTIVATED);
             EXPECT_EQ(shot.aux10, 1);
             EXPECT_EQ(shot.state, STATE_FLY);
         }},
        {"strong crate opens to a heavy hit", 49, -0x4001, [](GameObject&, Player&) {},
         [](const GameObject& o, const Player&, const GameObject&) { EXPECT_EQ(o.state, STATE_ACTIVATED); }},
        {"tnt goes off", kTnt, 0, [](GameObject&, Player&) {},
         [](const GameObject& o, const Player&, const GameObject&) {
             EXPECT_EQ(o.state, STATE_EXPLODE);
             EXPECT_EQ(o.counter, 0);
         }},
        {"gem crate", 67, 0, [](GameObject&, Player&) {},
         [](const GameObject& o, const Player&, const GameObject&) { EXPECT_EQ(o.state, STATE_ACTIVATED); }},
        {"fire shield monitor", 74, 0, [](GameObject&, Player& p) { p.weapon = 3; },
         [](const GameObject&, const Player& p, const GameObject&) {
             EXPECT_EQ(p.shield, 1);
             EXPECT_EQ(p.shield_ticks, 2800);
             // The fire shield needs weapon 0, so gaining it puts away weapon 3.
             EXPECT_EQ(p.weapon, 0);
         }},
        {"weapon monitor powers up", 131, 0, [](GameObject& o, Player&) { o.aux4 = 3; },
         [](const GameObject& o, const Player& p, const GameObject&) {
             EXPECT_EQ(p.powered[3], 1);
             EXPECT_EQ(p.weapon, 3);
             // The first monitor powers the weapon up, selects it and brings 20 shots; a repeat on
             // a powered weapon adds another 20, 45 to 65.
             EXPECT_EQ(p.ammo[3], 20);
             EXPECT_EQ(p.messages[0].kind, 1);
             EXPECT_EQ(o.hit_mode, 1);
         }},
        {"powered weapon monitor adds 20", 131, 0,
         [](GameObject& o, Player& p) {
             o.aux4 = 3;
             p.powered[3] = 1;
             p.ammo[3] = 45;
         },
         [](const GameObject&, const Player& p, const GameObject&) { EXPECT_EQ(p.ammo[3], 65); }},
        {"boss at 0 survives", 101, 0, [](GameObject& o, Player&) { o.energy = 1; },
         [](const GameObject& o, const Player&, const GameObject&) {
             // A boss dies only below zero: this hit takes 1 to 0 and it fights on, while in the
             // next row 0 becomes -1 and it is done.
             EXPECT_EQ(o.energy, 0);
             EXPECT_NE(o.state, STATE_DONE);
         }},
        {"boss below 0 is done", 101, 0, [](GameObject& o, Player&) { o.energy = 0; },
         [](const GameObject& o, const Player&, const GameObject&) {
             EXPECT_EQ(o.energy, -1);
             EXPECT_EQ(o.state, STATE_DONE);
         }},
        {"checkpoint", 83, 0, [](GameObject& o, Player&) { o.state = 1; },
         [](const GameObject& o, const Player&, const GameObject&) {
             EXPECT_EQ(o.state, STATE_ACTIVATED);
             EXPECT_EQ(o.hit_mode, 3);
             EXPECT_EQ(o.special, 0x8000);
         }},
        {"dog wakes", 116, 0, [](GameObject& o, Player&) { o.energy = 9; },
         [](const GameObject& o, const Player&, const GameObject&) {
             EXPECT_EQ(o.state, STATE_ACTIVATED);
             EXPECT_EQ(o.aux2, 255);
             EXPECT_EQ(o.direction, -1);
         }},
        {"destructible scenery", 185, 0, [](GameObject& o, Player&) { o.energy = 2; },
         [](const GameObject& o, const Player&, const GameObject& shot) {
             EXPECT_EQ(o.energy, 1);
             EXPECT_EQ(o.state, STATE_HIT);
             EXPECT_EQ(shot.state, STATE_EXPLODE);
         }},
        {"cat holds the shot", 111, 0,
         [](GameObject& o, Player&) {
             o.state = 1;
             o.hit_mode = 0;
         },
         [](const GameObject& o, const Player&, const GameObject& shot) {
             EXPECT_EQ(o.state, STATE_HELD);
             // The cat takes hold of the shot, so it does not burst as it would on most scenery in
             // this table.
             EXPECT_EQ(shot.state, STATE_FLY);
         }},
        {"bird cage", 68, 0, [](GameObject& o, Player&) { o.state = 1; },
         [](const GameObject& o, const Player& p, const GameObject& shot) {
             EXPECT_EQ(p.has_companion_bird, 1);
             // The cage remembers who opened it, 0x8000 being player 0.
             EXPECT_EQ(o.aux1, 0x8000);
             EXPECT_EQ(shot.state, STATE_EXPLODE);
         }},
    };
    for (const Case& c : cases) {
        Reset();
        Player& p = Hero(0, 100, 100);
        const int o = Spawn(c.type, 100, 100);
        const int shot = Shot(100, 100, 0);
        // The changes come after both spawns so that they override the values Spawn and Shot gave.
        c.prepare(objects[o], p);
        DamageObject(o, 0x8000, c.code == 0 ? shot : c.code);
        SCOPED_TRACE(c.name);
        c.check(objects[o], p, objects[shot]);
    }
    // Monitors in battle cap the weapon's ammunition at 50.
    game_mode = kBattleMode;
    Player& p = Hero(0, 100, 100);
    p.powered[5] = 1;
    p.ammo[5] = 1500;
    DamageObject(Spawn(136, 100, 100), 0x8000, Shot(100, 100, 0));
    // The cap for weapon 5 is counted in 32nds: 50 x 32 = 1600.
    EXPECT_EQ(p.ammo[5], 1600);
}

TEST_F(ContactsTest, PickupChimeRisesOnQuickRepeats) {
    std::vector<int32_t> rates;
    // The chime remembers its last tick from earlier tests: one far from
    // tick 1000 starts it afresh.
    game_ticks = -100000;
    PlayPickupChime(Px(10), Px(10));
    game_ticks = 1000;
    for (int i = 0; i < 3; ++i) {
        memset(sound_channels, 0, sizeof sound_channels);
        PlayPickupChime(Px(10), Px(10));
        // Channel 0 holds the newest chime because the channels are emptied before each call.
        rates.push_back(sound_channels[0].frequency);
        game_ticks += 10;
    }
    // Each quick repeat raises the rate by 69433 / 65536, about 1.0595 or one semitone: 16977,
    // 17986, 19055. Multiplying before dividing and rounding down at each step is part of the
    // expected result.
    EXPECT_EQ(rates, (std::vector<int32_t>{16977, 16977 * 69433 / 65536, 16977 * 69433 / 65536 * 69433 / 65536}));
    EXPECT_EQ(sound_channels[0].sound, sound_id::COMMON_PICKUP1);
    // The last chime was 10 ticks before this, so the gap becomes 210 ticks and the pitch starts
    // again from the bottom.
    game_ticks += 200;
    memset(sound_channels, 0, sizeof sound_channels);
    PlayPickupChime(Px(10), Px(10));
    EXPECT_EQ(sound_channels[0].frequency, 16977);
    game_ticks = 0;
}

TEST_F(ContactsTest, NearestSearches) {
    const int a = Spawn(kBat, 100, 100), b = Spawn(kBat, 130, 100), c = Spawn(kCoin, 105, 100);
    (void)a;
    (void)c;
    objects[b].state = 7;
    // The last argument asks for a state, and -1 accepts any. The bat at 130 is 5 px away and
    // beats the one at 100, which is 25 px away.
    EXPECT_EQ(FindNearestObjectOfType(Px(125), Px(100), 10000, kBat, -1), b);
    EXPECT_EQ(FindNearestObjectOfType(Px(125), Px(100), 10000, kBat, 7), b);
    // The range is exclusive: 5 px squared is exactly 25, so nothing is found.
    EXPECT_EQ(FindNearestObjectOfType(Px(125), Px(100), 25, kBat, -1), -1);
    Hero(3, 140, 100);
    Hero(5, 110, 100);
    EXPECT_EQ(FindNearestPlayer(a, 10000), 5);
    // Player 5 is 10 px from the bat, 10 x 10 = 100, and player 3 is 40 px away. The squared
    // distance is left in a global beside the returned number.
    EXPECT_EQ(nearest_player_dist2, 100);
    EXPECT_EQ(FindNearestPlayer(a, 50), -1);
    // When nobody is in range the global holds the limit that was passed in, so it is a distance
    // only if the result is not -1.
    EXPECT_EQ(nearest_player_dist2, 50);
}

} // namespace

namespace {

TEST_F(ContactsTest, LevelExitNamesOnlyAPlainNextLevel) {
    // aux1 chooses the source: 0 takes the next level's name, 1 the return level's. A name with a
    // folder part, like the second, leaves the level file empty, yet the level still ends.
    struct Case {
        const char* next;
        int32_t aux1;
        const char* expected;
    } cases[] = {{"Next.w7l", 0, "Next.w7l"}, {"..\\Secret.w7l", 0, ""}, {"Bonus.w7l", 1, "Bonus.w7l"}};
    for (const Case& c : cases) {
        Reset();
        memset(level_info.next_level, 0, sizeof level_info.next_level);
        memset(level_info.return_level, 0, sizeof level_info.return_level);
        strcpy(c.aux1 ? level_info.return_level : level_info.next_level, c.next);
        memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
        Hero(0, 100, 100);
        const int exit = Spawn(81, 100, 100);
        objects[exit].aux1 = c.aux1;
        objects[exit].hit_mode = 0;
        // The hit code -1 stands for a strike without a shot, so there is nothing to burst.
        DamageObject(exit, 0x8000, -1);
        EXPECT_STREQ(level_state.current_level_file, c.expected) << c.next;
        EXPECT_EQ(level_state.level_end_mode, 1);
        EXPECT_EQ(objects[exit].state, STATE_ACTIVATED);
    }
    // In treasure hunt the exit waits for the gem value to reach the limit.
    Reset();
    game_mode = kTreasureHuntMode;
    level_state.score_limit = 50;
    Player& p = Hero(0, 100, 100);
    p.pickup_counts[1] = 49;
    const int exit = Spawn(81, 100, 100);
    objects[exit].hit_mode = 3;
    DamageObject(exit, 0x8000, -1);
    // With 49 of 50 the exit does not react, and the same exit works as soon as the value reaches
    // 50.
    EXPECT_EQ(level_state.level_end_mode, 0);
    p.pickup_counts[1] = 50;
    game_ticks = 77;
    DamageObject(exit, 0x8000, -1);
    EXPECT_EQ(p.finished_ticks, 1);
    // The finishing tick is taken from the global counter at the moment the exit accepts the
    // player.
    EXPECT_EQ(p.finish_tick, 77);
    EXPECT_EQ(level_state.level_end_mode, 1);
    game_ticks = 0;
}

} // namespace
