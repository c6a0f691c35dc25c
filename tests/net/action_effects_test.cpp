// What the net actions do where they arrive: the server applying a client's
// actions and relaying what it applied, a client repeating the server's, and
// the actions built for a shot and a seeking shot's target.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "net/action_effects.h"
#include "net/console.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "objects/objects.h"
#include "resources/resources.h"
#include "tests/net/net_test_bytes.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

constexpr int kBat = 108, kGem = 63, kEnergy = 72, kCopter = 226, kFlag = 244;
constexpr uint16_t kId = 0x060A, kOtherId = 0x060B;

struct Queued {
    int32_t skipped;  // -1: to the server
    std::string bytes;
};
std::vector<Queued>& QueuedActions() {
    static std::vector<Queued> q;
    return q;
}

// An action datagram whose records are the next the receiving channel takes.
std::vector<uint8_t> Datagram(const std::string& records, uint8_t type, const ActionChannel& receiver) {
    std::vector<uint8_t> d = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, receiver.level, 255};
    PutU16(d.data() + ACTION_FIRST_AT, receiver.expected);
    std::vector<uint8_t> r = Hex(records);
    d.insert(d.end(), r.begin(), r.end());
    return d;
}

// A battle on the server's side: the host plays player 0, client 1 player 1,
// client 2 players 2 and 3; clients 1 to 3 are playing.
class ActionEffects : public ObjectLevelFixture {
protected:
    void BeforeTemplates() override { game_mode = kBattleMode; }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        body_ = AddFrame(SolidFrame(24, 32, -12, -16));
        saved_sink_ = net_action_sink;
        net_action_sink = [](bool to_server, int32_t skipped, const uint8_t* a, uint32_t size) {
            QueuedActions().push_back({to_server ? -1 : skipped, ToHex(a, size)});
        };
        Reset();
    }
    void TearDown() override {
        net_action_sink = saved_sink_;
        std::memset(net_clients, 0, sizeof net_clients);
        MultiplayerConnection = 0;
        is_server = is_client = 0;
        flag_slot[0] = flag_slot[1] = 0;
        ClearTeamScores();
        InitNetActions();
        ConsoleClear();
        ObjectLevelFixture::TearDown();
    }
    void Reset(int32_t mode = kBattleMode) {
        ClearPlayersAndObjects();
        game_mode = mode;
        MultiplayerConnection = 1;
        is_server = 1;
        is_client = 0;
        level_state.score_limit = 10;
        std::memset(net_clients, 0, sizeof net_clients);
        for (int c : {1, 2, 3}) net_clients[c].state = kClientJoined;
        InstallNetActionHandlers();
        InitNetActions();
        ClearTeamScores();
        flag_slot[0] = flag_slot[1] = 0;
        ConsoleClear();
        QueuedActions().clear();
        FreeChannels();
        SeedRandom(7);
        const int clients[4] = {0, 1, 2, 2};
        for (int n = 0; n < 4; ++n) {
            Player& p = players[n];
            p.active = 1;
            p.local = n == 0 ? 1 : 0;
            p.client = clients[n];
            p.form = p.character = 54;
            p.stomp_phase = 50;
            p.energy = 5;
            p.lives = 3;
            p.x = Px(100 + 40 * n);
            p.y = Px(100);
            p.frame = body_;
            std::snprintf(p.name, sizeof p.name, "Hero%d", n);
        }
    }
    // This machine as client 2, playing players 2 and 3.
    void AsClient() {
        is_server = 0;
        is_client = 1;
        for (int n = 0; n < 4; ++n) players[n].local = n >= 2 ? n - 1 : 0;
    }
    int Object(int type, uint16_t id, int32_t x = 200, int32_t y = 100) {
        const int slot = SpawnObject(Px(x), Px(y), type, CREATOR_EVENT_MAP);
        EXPECT_NE(slot, 0);
        objects[slot].frame = body_;
        object_net_ids[slot] = id;
        return slot;
    }
    // The server reads a client's datagram; what it queued comes back.
    std::vector<Queued> FromClient(int client, const std::string& records) {
        QueuedActions().clear();
        std::vector<uint8_t> d = Datagram(records, dg_CS_ACTIONS, server_action_channels[client]);
        ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), client);
        return QueuedActions();
    }
    void FromServer(const std::string& records) {
        QueuedActions().clear();
        std::vector<uint8_t> d = Datagram(records, dg_SC_ACTIONS, client_action_channel);
        ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    }
    // The records queued for the client, oldest first.
    static std::vector<std::string> SentTo(int client) {
        std::vector<std::string> records;
        const ActionChannel& c = server_action_channels[client];
        for (uint16_t n = c.oldest; n != c.next; ++n) {
            const ActionSlot& s = c.slots[n % ACTION_CHANNEL_RECORDS];
            records.push_back(ToHex(s.bytes, s.size));
        }
        return records;
    }
    // What the server relayed to the other clients of what it queued.
    static std::vector<Queued> Relayed(const std::vector<Queued>& q) {
        std::vector<Queued> relayed;
        for (const Queued& r : q)
            if (r.skipped >= 0) relayed.push_back(r);
        return relayed;
    }
    static std::string ConsoleText() {
        std::string all;
        for (int i = 0; i < CONSOLE_LINES; ++i)
            if (console_lines[i][0]) all += std::string(reinterpret_cast<const char*>(console_lines[i] + 1)) + "|";
        return all;
    }

    int32_t body_ = 0;
    NetActionSink saved_sink_ = nullptr;
};

// --- Object actions, found and not found, on both sides ------------------------------------------

TEST_F(ActionEffects, ObjectActionsOnBothSides) {
    struct Case {
        const char* record;  // "%s" is the object id
        bool server_applies;
        // What the object has become (freed: proc None).
        bool (*server_effect)(const GameObject&);
        bool (*client_effect)(const GameObject&);
    };
    auto freed = [](const GameObject& o) { return o.proc == Behaviour::None; };
    auto stomped = [](const GameObject& o) { return o.state == STATE_KILL && o.energy == -1; };
    auto exploding = [](const GameObject& o) { return o.state == STATE_EXPLODE; };
    auto thawed = [](const GameObject& o) { return o.state == STATE_EXPLODE && o.hit_flash == 5; };
    auto killed = [](const GameObject& o) { return o.state == STATE_KILL; };
    auto triggered = [](const GameObject& o) { return o.aux6 == 0x15; };
    auto untouched = [](const GameObject& o) { return o.proc != Behaviour::None && o.state == 0 && o.aux6 == 0x10; };
    const Case cases[] = {
        {"11 %s", true, freed, freed},
        {"12 %s", true, stomped, stomped},
        {"13 %s", true, thawed, thawed},
        {"14 %s", true, killed, freed},
        {"17 %s", true, exploding, exploding},
        {"1a %s 05", false, untouched, triggered},
    };
    for (const Case& c : cases) {
        for (bool found : {true, false}) {
            for (bool server : {true, false}) {
                Reset();
                if (!server) AsClient();
                const int slot = Object(kBat, kId);
                objects[slot].state = 0;
                objects[slot].aux6 = 0x10;
                char record[64];
                std::snprintf(record, sizeof record, c.record, found ? "0a 06" : "0b 06");
                SCOPED_TRACE(std::string(record) + (server ? " on the server" : " on a client"));
                if (server) {
                    const std::vector<Queued> q = FromClient(2, record);
                    const bool relays = found && c.server_applies;
                    ASSERT_EQ(q.size(), relays ? 1u : 0u);
                    if (relays) {
                        EXPECT_EQ(q[0].skipped, 2);
                        EXPECT_EQ(q[0].bytes, record);
                        EXPECT_FALSE(ActionChannelHasRecords(server_action_channels[2]));
                        EXPECT_EQ(server_action_channels[1].next, 1);
                        EXPECT_EQ(server_action_channels[1].slots[0].size, Hex(record).size());
                    }
                } else {
                    FromServer(record);
                    EXPECT_TRUE(QueuedActions().empty());
                }
                if (found) EXPECT_TRUE((server ? c.server_effect : c.client_effect)(objects[slot]));
                else EXPECT_TRUE(untouched(objects[slot]));
            }
        }
    }
}

// A touch and a hit explosion of a client's own player are applied and relayed.
TEST_F(ActionEffects, TouchesAndHitExplosions) {
    int bat = Object(kBat, kId, 180, 100);
    std::vector<Queued> q = FromClient(2, "01 0a 06 22");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].bytes, "01 0a 06 22");
    EXPECT_TRUE(FromClient(2, "01 0b 06 22").empty());

    Reset();
    bat = Object(kBat, kId, 180, 100);
    q = FromClient(2, "18 0a 06 02");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].bytes, "18 0a 06 02");
    EXPECT_EQ(players[2].hurt, 70);
    EXPECT_EQ(objects[bat].state, STATE_EXPLODE);

    Reset();
    AsClient();
    bat = Object(kBat, kId, 180, 100);
    FromServer("18 0a 06 01");
    EXPECT_EQ(players[1].hurt, 70);
    EXPECT_EQ(objects[bat].state, STATE_EXPLODE);
}

// --- Pickups ------------------------------------------------------------------------------------------

TEST_F(ActionEffects, PickupIsRelayedOnlyWhenTheServerTakesIt) {
    for (int8_t energy : {4, 5}) {
        Reset(kSinglePlayerMode);
        MultiplayerConnection = 1;
        players[2].energy = energy;
        const int slot = Object(kEnergy, kId, 180, 100);
        const std::vector<Queued> q = FromClient(2, "15 0a 06 02");
        if (energy == 4) {
            ASSERT_EQ(q.size(), 1u);
            EXPECT_EQ(q[0].bytes, "15 0a 06 02");
            EXPECT_EQ(objects[slot].proc, Behaviour::KillAnimBehaviour);
            EXPECT_EQ(players[2].energy, 5);
        } else {
            // Full energy refuses it: nothing happens and nobody hears of it.
            EXPECT_TRUE(q.empty());
            EXPECT_NE(objects[slot].proc, Behaviour::KillAnimBehaviour);
        }
    }
    // A client plays the pickup's end.
    Reset();
    AsClient();
    const int slot = Object(kEnergy, kId);
    FromServer("15 0a 06 01");
    EXPECT_EQ(objects[slot].proc, Behaviour::KillAnimBehaviour);
    EXPECT_EQ(objects[slot].frame_index, 0);
}

// A pickup counts only by a gem the player touches: the one it names, or
// (an id each machine numbers for itself, which spawned gems carry) the
// nearest one he touches, which is used up; at most that gem's worth.
// Without such a gem nothing changes and nothing is relayed.
TEST_F(ActionEffects, GemCountsFromAClient) {
    enum Gem { kNone, kNamed, kAnotherId, kFarNamed, kFarOther };
    struct Case {
        const char* what;
        Gem gem;
        int32_t colour;
        uint8_t claimed;
        int32_t after;
        const char* relayed;  // null: refused
        uint16_t record_id = kId;
    } cases[] = {
        {"no gem anywhere", kNone, 0, 21, 20, nullptr},
        {"the named gem is far away", kFarNamed, 0, 21, 20, nullptr},
        {"only a far gem of another id", kFarOther, 0, 21, 20, nullptr},
        {"the named gem", kNamed, 1, 21, 21, "16 0a 06 02 15"},
        {"more than the named gem is worth", kNamed, 1, 25, 21, "16 0a 06 02 15"},
        {"a gem of worth 5", kNamed, 2, 25, 25, "16 0a 06 02 19"},
        {"a gem of worth 10", kNamed, 3, 30, 30, "16 0a 06 02 1e"},
        {"a near gem of another id, named by an id every machine shares", kAnotherId, 3, 30, 20, nullptr},
        {"a near gem, named by an id each machine numbers for itself", kAnotherId, 3, 30, 30, "16 05 80 02 1e",
         0x8005},
        {"a far gem, named by an id each machine numbers for itself", kFarOther, 3, 30, 20, nullptr, 0x8005},
        {"a lower count", kNamed, 1, 18, 18, "16 0a 06 02 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(kTreasureHuntMode);
        players[2].pickup_counts[1] = 20;
        int slot = 0;
        if (c.gem != kNone) {
            const bool far = c.gem == kFarNamed || c.gem == kFarOther;
            const bool named = c.gem == kNamed || c.gem == kFarNamed;
            slot = Object(kGem, named ? kId : uint16_t{0x0640}, far ? 2000 : 190);
            objects[slot].aux1 = c.colour;
        }
        const uint32_t refused = net_actions_refused;
        char record[32];
        std::snprintf(record, sizeof record, "16 %02x %02x 02 %02x", c.record_id & 0xFF, c.record_id >> 8, c.claimed);
        const std::vector<Queued> q = FromClient(2, record);
        EXPECT_EQ(players[2].pickup_counts[1], c.after);
        if (!c.relayed) {
            EXPECT_TRUE(Relayed(q).empty());
            EXPECT_EQ(net_actions_refused, refused + 1);
            if (slot) {
                EXPECT_NE(objects[slot].proc, Behaviour::KillAnimBehaviour);
            }
            continue;
        }
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].bytes, c.relayed);
        EXPECT_EQ(objects[slot].proc, Behaviour::KillAnimBehaviour);
        // The gem counted once: a second claim finds no gem.
        EXPECT_TRUE(Relayed(FromClient(2, record)).empty());
    }
    // Two players whose machines both saw them take the same gem: it counts
    // once for each, for the second after the first took it here, and for
    // nobody twice, even once it is gone here.
    Reset(kTreasureHuntMode);
    const int shared = Object(kGem, kId, 170);
    objects[shared].aux1 = 2;
    EXPECT_EQ(FromClient(2, "16 0a 06 02 05").size(), 1u);
    EXPECT_EQ(FromClient(1, "16 0a 06 01 05").size(), 1u);
    EXPECT_EQ(players[1].pickup_counts[1], 5);
    RemoveObject(shared);
    EXPECT_TRUE(Relayed(FromClient(1, "16 0a 06 01 0a")).empty());
    EXPECT_TRUE(Relayed(FromClient(2, "16 0a 06 02 0a")).empty());
    EXPECT_EQ(players[1].pickup_counts[1], 5);
    EXPECT_EQ(players[2].pickup_counts[1], 5);

    // A client takes the server's count, gem or no gem.
    Reset(kTreasureHuntMode);
    AsClient();
    FromServer("16 0a 06 01 2a");
    EXPECT_EQ(players[1].pickup_counts[1], 42);

    // A treasure finish may lower the count, never raise it, and goes nowhere.
    Reset(kTreasureHuntMode);
    players[2].pickup_counts[1] = 20;
    EXPECT_TRUE(FromClient(2, "1f 02 25").empty());
    EXPECT_EQ(players[2].pickup_counts[1], 20);
    EXPECT_TRUE(FromClient(2, "1f 02 12").empty());
    EXPECT_EQ(players[2].pickup_counts[1], 18);
}

// A gem taken here seconds before another client's player took it on his
// copy: the record telling that client of the first pickup was lost, again
// and again, and the gem lay there all the while. It counts for him while
// his client had not acknowledged that record by his pickup's moment,
// however late; not when it had (his copy had taken the gem away), nor for
// a player who never touched it.
uint32_t gem_clock_ms = 0;

TEST_F(ActionEffects, AGemTakenHereCountsForAClientThatHadNotHeardOfIt) {
    const auto saved_clock = net_action_sends.now_ms;
    gem_clock_ms = 50000;
    net_action_sends.now_ms = [] { return gem_clock_ms; };
    // The acknowledgement of everything the server sent the client.
    const auto acknowledging = [](int client, const std::string& records) {
        FlushActionsToClient(client);
        QueuedActions().clear();
        std::vector<uint8_t> d = Datagram(records, dg_CS_ACTIONS, server_action_channels[client]);
        PutU16(d.data() + 4, server_action_channels[client].next);
        ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), client);
        return QueuedActions();
    };
    const struct {
        const char* what;
        uint32_t after_ms;
        bool acknowledged;
        int32_t player_x;
        bool counts;
    } cases[] = {
        {"1 s later (taken lately)", 1000, true, 140, true},
        {"5 s later, not heard of", 5000, false, 140, true},
        {"5 s later, heard of", 5000, true, 140, false},
        {"5 s later, not heard of, out of his reach", 5000, false, 1400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(kTreasureHuntMode);
        const int gem = Object(kGem, kId, 170);
        objects[gem].aux1 = 2;
        ASSERT_EQ(Relayed(FromClient(2, "16 0a 06 02 05")).size(), 1u);
        RemoveObject(gem);
        gem_clock_ms += c.after_ms;
        players[1].x = Px(c.player_x);
        if (c.acknowledged) acknowledging(1, "");  // before the pickup's moment
        const std::vector<Queued> q = FromClient(1, "16 0a 06 01 05");
        EXPECT_EQ(Relayed(q).size(), c.counts ? 1u : 0u);
        EXPECT_EQ(players[1].pickup_counts[1], c.counts ? 5 : 0);
    }
    net_action_sends.now_ms = saved_clock;
}

// Every copy converges to the server's word. A pickup the server refused
// goes back to the copy that made it: the player's count as the server has
// it, and the gem, which still lies on the server, lies there again. A
// standing lower than the copy's own count waits while a record of the
// copy's is in flight; a taking back does not.
TEST_F(ActionEffects, ARefusedPickupIsTakenBackOnThePickingCopy) {
    Reset(kTreasureHuntMode);
    players[2].pickup_counts[1] = 20;
    const int lying = Object(kGem, kId, 500);  // out of player 2's reach on the server
    objects[lying].aux1 = 1;
    EXPECT_TRUE(Relayed(FromClient(2, "16 0a 06 02 15")).empty());
    EXPECT_EQ(players[2].pickup_counts[1], 20);
    FromClient(2, "");  // settles the last record reserved
    EXPECT_EQ(SentTo(2), (std::vector<std::string>{"9f 02 14", "a0 0a 06 f4 01 64 00"}));
    EXPECT_TRUE(SentTo(1).empty()) << "nobody else saw the pickup";

    // The copy of client 2, which counted the gem and shows it taken.
    Reset(kTreasureHuntMode);
    AsClient();
    const int taken = Object(kGem, kId, 480);
    objects[taken].proc = Behaviour::KillAnimBehaviour;
    players[2].pickup_counts[1] = 21;
    const uint8_t in_flight[] = {actOBJECTPICKUPGEM, 0x0b, 0x06, 2, 22};
    ASSERT_NE(QueueActionRecord(client_action_channel, in_flight, sizeof in_flight), nullptr);
    FromServer("1f 02 14");
    EXPECT_EQ(players[2].pickup_counts[1], 21) << "a standing waits for the pickup in flight";
    FromServer("9f 02 14 a0 0a 06 f4 01 64 00");
    EXPECT_EQ(players[2].pickup_counts[1], 20);
    EXPECT_EQ(objects[taken].proc, Behaviour::EjectedPickupBehaviour);
    EXPECT_EQ(objects[taken].x >> 16, 500);
    FromServer("1f 01 07");
    EXPECT_EQ(players[1].pickup_counts[1], 7) << "another client's player takes the server's count at once";
}

// At a level change every client gets each player's counts as they stood at
// the server's last tick of the level that ended, the treasure final. The
// copy whose own pickup the server never counted (its record still on the
// way when the level ended there, and taken unread after) ends the round
// with the server's count, although a record of its own is in flight.
TEST_F(ActionEffects, EveryCopyEndsALevelWithTheServersCounts) {
    Reset(kTreasureHuntMode);
    players[1].mode_score = 3;
    players[2].pickup_counts[1] = 20;
    SendStandings(f_ms_since_start());  // the level's last tick
    const size_t before = SentTo(2).size();
    // The next level starts here with every count cleared.
    for (Player& p : players) p.mode_score = p.pickup_counts[1] = 0;
    SendFinalStandings();
    FromClient(2, "");  // settles the last record reserved
    const std::vector<std::string> sent = SentTo(2);
    ASSERT_GE(sent.size(), before);
    const std::vector<std::string> expected = {"0e ff 00 00 00", "9f 00 00", "0e ff 00 01 03", "9f 01 00",
                                               "0e ff 00 02 00", "9f 02 14", "0e ff 00 03 00", "9f 03 00"};
    EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()), expected);
    EXPECT_EQ(SentTo(1).size(), SentTo(2).size()) << "every joined client";

    // The copy of client 2, which counted a gem more than the server did.
    Reset(kTreasureHuntMode);
    AsClient();
    players[2].pickup_counts[1] = 21;
    players[1].mode_score = 1;
    const uint8_t in_flight[] = {actOBJECTPICKUPGEM, 0x0b, 0x06, 2, 21};
    ASSERT_NE(QueueActionRecord(client_action_channel, in_flight, sizeof in_flight), nullptr);
    std::string all;
    for (const std::string& r : expected) all += r + " ";
    FromServer(all);
    EXPECT_EQ(players[2].pickup_counts[1], 20);
    EXPECT_EQ(players[1].mode_score, 3);
}

// --- Ownership and players a peer names --------------------------------------------------------------

// Client 2 speaking for client 1's player 1, for a player not in the game or
// one beyond 31: nothing changes and nothing is relayed.
TEST_F(ActionEffects, ActionsAboutSomebodyElsesPlayersAreDropped) {
    const char* records[] = {
        "01 0a 06 01",           // touch
        "01 0a 06 05",           // touch by a player not in the game
        "07 00 04 00 c8 00 64 00", // shot of player 1
        "09 41",                 // character of player 1
        "0f 02 01",              // stomp by player 1
        "0f 02 28",              // stomp by player 40
        "15 0a 06 01",           // pickup by player 1
        "15 0a 06 28",           // pickup by player 40
        "16 0a 06 01 09",        // gem by player 1
        "18 0a 06 01",           // hit explosion of player 1
        "1d 0a 06 c1",           // copter grabbed by player 1
        "1f 01 00",              // treasure finish of player 1
    };
    for (const char* r : records) {
        Reset(kTreasureHuntMode);
        const int slot = Object(kEnergy, kId, 140, 100);
        objects[slot].type = kEnergy;
        players[1].energy = 3;
        players[1].pickup_counts[1] = 7;
        std::vector<Player> before(players, players + kMaxPlayers);
        std::vector<GameObject> objects_before(objects, objects + object_capacity);
        EXPECT_TRUE(FromClient(2, r).empty()) << r;
        EXPECT_EQ(std::memcmp(before.data(), players, sizeof players), 0) << r;
        EXPECT_EQ(std::memcmp(objects_before.data(), objects, sizeof(GameObject) * object_capacity), 0) << r;
    }
    // A client ignores full-byte players beyond 31 or not in the game.
    for (const char* r : {"15 0a 06 28", "16 0a 06 05 09", "18 0a 06 28", "0f 02 28", "0a 28 05", "0b 0b 06 28 05"}) {
        Reset();
        AsClient();
        const int slot = Object(kEnergy, kId);
        std::vector<Player> before(players, players + kMaxPlayers);
        std::vector<GameObject> objects_before(objects, objects + object_capacity);
        FromServer(r);
        EXPECT_EQ(std::memcmp(before.data(), players, sizeof players), 0) << r;
        EXPECT_EQ(std::memcmp(objects_before.data(), objects, sizeof(GameObject) * object_capacity), 0) << r;
        (void)slot;
    }
}

// What a client's players cannot have reached: a stomp on a player more than
// kStompReach px away on either axis, an action on an object more than one
// screen from every one of its players. Nothing changes, nothing is relayed,
// and the refusal is counted; at the edge of reach the action applies.
TEST_F(ActionEffects, ActionsOutOfReachAreRefusedAndCounted) {
    const struct {
        const char* record;
        int32_t dx, dy;  // from client 2's farther player, 3 (x 220, y 100)
    } far[] = {
        {"0f 01 03", kStompReach + 1, 0},
        {"0f 01 03", 0, -(kStompReach + 1)},
        {"01 0a 06 23", kObjectReachX + 1, 0},
        {"11 0a 06", kObjectReachX + 1, 0},
        {"12 0a 06", 0, kObjectReachY + 1},
        {"13 0a 06", -(kObjectReachX + 1) - 40, 0},
        {"14 0a 06", kObjectReachX + 1, kObjectReachY + 1},
        {"15 0a 06 03", kObjectReachX + 1, 0},
        {"17 0a 06", kObjectReachX + 1, 0},
        {"18 0a 06 03", 0, kObjectReachY + 1},
    };
    for (const auto& c : far) {
        SCOPED_TRACE(std::string(c.record) + " at " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Reset();
        net_actions_refused = 0;
        const bool stomp = c.record[0] == '0' && c.record[1] == 'f';
        if (stomp) {
            players[1].x = Px(220 + c.dx);
            players[1].y = Px(100 + c.dy);
        }
        Object(stomp ? kBat : kEnergy, kId, stomp ? 200 : 220 + c.dx, stomp ? 100 : 100 + c.dy);
        std::vector<Player> before(players, players + kMaxPlayers);
        std::vector<GameObject> objects_before(objects, objects + object_capacity);
        EXPECT_TRUE(FromClient(2, c.record).empty());
        EXPECT_EQ(std::memcmp(before.data(), players, sizeof players), 0);
        EXPECT_EQ(std::memcmp(objects_before.data(), objects, sizeof(GameObject) * object_capacity), 0);
        EXPECT_EQ(net_actions_refused, 1);
    }
    // At the edge of reach.
    Reset();
    net_actions_refused = 0;
    players[1].x = Px(220 + kStompReach);
    players[1].y = Px(100 - kStompReach);
    EXPECT_EQ(FromClient(2, "0f 01 03").size(), 1u);
    EXPECT_EQ(players[1].energy, 3);
    const int bat = Object(kBat, kId, 220 - kObjectReachX, 100 + kObjectReachY);
    EXPECT_EQ(FromClient(2, "11 0a 06").size(), 1u);
    EXPECT_EQ(objects[bat].proc, Behaviour::None);
    EXPECT_EQ(net_actions_refused, 0);
}

// The objects that other objects make number their ids on each machine for
// itself, in player 0's numbers: the id a client names can be a far shot of
// player 0 here as well as the pickup beside the client's player, or only
// something far away. The object within reach is the one; an id of each
// machine naming nothing within reach is left alone and not counted, as an
// id not here; the same far object under a level object's id is refused.
TEST_F(ActionEffects, AnIdOfEachMachineNamesTheObjectWithinReach) {
    const struct {
        const char* what;
        uint16_t id;
        bool near_one;
        size_t relayed;
        uint32_t refused;
    } cases[] = {
        {"shared by a far shot and a near pickup", 0x8018, true, 1, 0},
        {"of each machine, only far", 0x8018, false, 0, 0},
        {"of a level object, only far", kId, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(0);
        MultiplayerConnection = 1;
        players[3].energy = 4;
        net_actions_refused = 0;
        const int far = Object(kEnergy, c.id, 220 + kObjectReachX + 1);
        objects[far].creator = CREATOR_PLAYER + 0;
        const int near = c.near_one ? Object(kEnergy, c.id, 230) : 0;
        char record[16];
        std::snprintf(record, sizeof record, "15 %02x %02x 03", c.id & 0xFF, c.id >> 8);
        EXPECT_EQ(FromClient(2, record).size(), c.relayed);
        EXPECT_NE(objects[far].proc, Behaviour::KillAnimBehaviour);
        if (near) {
            EXPECT_EQ(objects[near].proc, Behaviour::KillAnimBehaviour);
        }
        EXPECT_EQ(net_actions_refused, c.refused);
    }
}

// --- Players ------------------------------------------------------------------------------------------

TEST_F(ActionEffects, KillsOnAClient) {
    const char* saved[2] = {language_strings[309], language_strings[312]};
    language_strings[309] = "%s got %s";
    language_strings[312] = "%s died";
    AsClient();
    players[1].mode_score = 0;
    FromServer("0e 01 fd ff 00");
    // No killer: the victim hurts itself, and the kill line is there.
    EXPECT_EQ(players[1].mode_score, -3);
    EXPECT_EQ(players[1].energy, 0);
    EXPECT_EQ(players[1].respawn_wait, 70);
    EXPECT_EQ(players[1].hurt, 70);
    EXPECT_EQ(ConsoleText(), "Hero1 died|");

    Reset();
    AsClient();
    FromServer("0e 01 02 00 07");
    EXPECT_EQ(players[1].mode_score, 2);
    EXPECT_EQ(players[0].mode_score, 7);
    EXPECT_EQ(players[1].energy, 0);
    EXPECT_EQ(players[0].energy, 5);
    EXPECT_EQ(ConsoleText(), "Hero0 got Hero1|");
    language_strings[309] = saved[0];
    language_strings[312] = saved[1];
}

TEST_F(ActionEffects, HitsAndStompsOnAClient) {
    AsClient();
    const int shot = Object(1, kId);
    players[2].freeze = 9;
    // Shot kId hits player 2, leaving 3 energy, explodes and thaws him.
    FromServer("0c 0a 06 62 03");
    EXPECT_EQ(players[2].energy, 3);
    EXPECT_EQ(players[2].freeze, 0);
    EXPECT_EQ(players[2].hurt, 70);
    EXPECT_EQ(objects[shot].state, STATE_EXPLODE);

    Reset();
    AsClient();
    FromServer("0f 41 00");
    EXPECT_EQ(players[1].energy, 2);
    EXPECT_EQ(players[1].hurt, 70);

    // A stomp from a client: the server's hurt decides the energy it relays.
    Reset();
    players[1].energy = 5;
    const std::vector<Queued> q = FromClient(2, "0f e1 02");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(players[1].energy, 3);
    EXPECT_EQ(q[0].bytes, "0f 61 02");

    Reset();
    AsClient();
    players[3].shield_ticks = 300;
    FromServer("0d 03");
    EXPECT_EQ(players[3].shield_ticks, -1);
    EXPECT_EQ(players[3].invulnerable, -210);
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::COMMON_SHLDOF3});

    FromServer("0a 02 21 09 04");
    EXPECT_EQ(players[2].freeze, 0x21);

    FromServer("09 42");
    EXPECT_EQ(players[2].form, kFormBird);
    // The server takes a character change of the client's own player, no further.
    Reset();
    EXPECT_TRUE(FromClient(2, "09 63").empty());
    EXPECT_EQ(players[3].form, kFormFrog);
}

// --- Shots -------------------------------------------------------------------------------------------

TEST_F(ActionEffects, ShotsBuiltForTheOtherMachines) {
    // The server numbers a shot from the shooter's counter and leaves out his client.
    players[2].net_id = 0x405;
    players[2].direction = 1;
    players[2].fire_pose = 8;
    players[2].powered[3] = 1;
    QueueAddBulletAction(2, 3, Px(200) + 0x8000, Px(90));
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].skipped, 2);
    EXPECT_EQ(QueuedActions()[0].bytes, "07 05 08 e3 c8 00 5a 00");

    // A client tells of its own players only, numbered by the player.
    AsClient();
    QueuedActions().clear();
    players[3].direction = -1;
    QueueAddBulletAction(3, 10, Px(20), Px(30));
    QueueAddBulletAction(1, 0, Px(20), Px(30));
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].bytes, "07 03 0c 0a 14 00 1e 00");

    // A seeking shot's target: a player's id takes his counter, which moves on.
    Reset();
    const int seeker = Object(1, kId);
    const int target = Object(kBat, kOtherId);
    players[3].net_id = 0x7FF;
    QueueChangeTargetAction(seeker, CREATOR_PLAYER + 3);
    QueueChangeTargetAction(seeker, target);
    ASSERT_EQ(QueuedActions().size(), 2u);
    EXPECT_EQ(QueuedActions()[0].bytes, "19 0a 06 ff 8f");
    EXPECT_EQ(players[3].net_id, 0x800);
    EXPECT_EQ(QueuedActions()[1].bytes, "19 0a 06 0b 06");

    // Every machine's copy of a seeking shot picks targets: a client tells of
    // its own players' shots only, as with the shots themselves.
    AsClient();
    QueuedActions().clear();
    objects[seeker].creator = CREATOR_PLAYER + 1;
    QueueChangeTargetAction(seeker, target);
    EXPECT_TRUE(QueuedActions().empty());
    objects[seeker].creator = CREATOR_PLAYER + 3;
    QueueChangeTargetAction(seeker, target);
    ASSERT_EQ(QueuedActions().size(), 1u);
    EXPECT_EQ(QueuedActions()[0].skipped, -1);
    EXPECT_EQ(QueuedActions()[0].bytes, "19 0a 06 0b 06");
}

TEST_F(ActionEffects, ShotsFromAClientAndOnAClient) {
    // The server fires client 2's shot and tells the other clients.
    const std::vector<Queued> q = FromClient(2, "07 03 08 e0 c8 00 5a 00");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].skipped, 2);
    EXPECT_EQ(players[2].weapon, 0);
    EXPECT_EQ(players[2].fire_pose, 8);
    EXPECT_EQ(players[2].direction, 1);
    int shots = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].proc != Behaviour::None && objects[s].creator == CREATOR_PLAYER + 2) {
            ++shots;
            EXPECT_EQ(object_net_ids[s], 0x8012 + 0x800 + 3);
        }
    EXPECT_EQ(shots, 1);

    // On a client, a remote player's shot gets the id the server gave it.
    Reset();
    AsClient();
    FromServer("07 05 04 20 c8 00 5a 00");
    EXPECT_TRUE(QueuedActions().empty());
    shots = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].proc != Behaviour::None && objects[s].creator == CREATOR_PLAYER + 1) {
            ++shots;
            EXPECT_EQ(object_net_ids[s], 0x8000 + 0x400 + 5);
        }
    EXPECT_EQ(shots, 1);
}

// The shots of one player: one at the level's first datagram, then one a
// tick since, what a datagram leaves carried over to the next (two read in
// the same tick share the ticks before them), saved up to 140, since late
// datagrams and records sent again bring many at once.
TEST_F(ActionEffects, ShotBurstsWithinTheTickBudget) {
    const std::string shot = "07 03 08 20 c8 00 5a 00 ";
    auto fired = [](const std::vector<Queued>& q) {
        int n = 0;
        for (const Queued& e : q)
            if (e.bytes.rfind("07", 0) == 0) ++n;
        return n;
    };
    auto shots = [&shot](int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += shot;
        return all;
    };
    // The level's first tick.
    game_ticks = 0;
    EXPECT_EQ(fired(FromClient(2, shots(2))), 1);
    game_ticks = 2;
    EXPECT_EQ(fired(FromClient(2, shots(3))), 2);
    game_ticks = 3;
    EXPECT_EQ(fired(FromClient(2, shots(3))), 1);
    // Two datagrams read in one tick share the ticks before them.
    game_ticks = 6;
    EXPECT_EQ(fired(FromClient(2, shot)), 1);
    EXPECT_EQ(fired(FromClient(2, shots(3))), 2);
    game_ticks = 13;
    EXPECT_EQ(fired(FromClient(2, shots(3))), 3);
    game_ticks = 2000;
    EXPECT_EQ(fired(FromClient(2, shots(141))), 140);
    // Each player has a budget of his own: player 3 saved up his.
    EXPECT_EQ(fired(FromClient(2, shot + "07 03 0c 20 c8 00 5a 00")), 1);
    // The next level's first datagram read in its tick 5 (those before it
    // lost): a shot for each tick of the level, and one more.
    game_ticks = 5;
    EXPECT_EQ(fired(FromClient(2, shots(8))), 6);
}

// A client retargets only a seeking shot: its player's own, or one within
// reach of its players; a gem's worth or a far shot is refused and counted.
TEST_F(ActionEffects, SeekingShotTargets) {
    const int seeker = Object(1, kId);
    objects[seeker].proc = Behaviour::SeekerShotBehaviour;
    const int target = Object(kBat, kOtherId);
    std::vector<Queued> q = FromClient(2, "19 0a 06 0b 06");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(objects[seeker].aux1, target);
    q = FromClient(2, "19 0a 06 05 8c");
    EXPECT_EQ(objects[seeker].aux1, CREATOR_PLAYER + 3);
    // An unknown target leaves the shot's; an unknown shot relays nothing.
    FromClient(2, "19 0a 06 0c 06");
    EXPECT_EQ(objects[seeker].aux1, CREATOR_PLAYER + 3);
    EXPECT_TRUE(FromClient(2, "19 0c 06 0b 06").empty());

    const uint32_t refused = net_actions_refused;
    // Far from the client's players: refused, unless its own player fired it.
    objects[seeker].x = Px(5900);
    EXPECT_TRUE(FromClient(2, "19 0a 06 00 84").empty());
    EXPECT_EQ(objects[seeker].aux1, CREATOR_PLAYER + 3);
    objects[seeker].creator = CREATOR_PLAYER + 2;
    EXPECT_EQ(FromClient(2, "19 0a 06 00 84").size(), 1u);
    EXPECT_EQ(objects[seeker].aux1, CREATOR_PLAYER + 1);
    // A target that is no player in the game.
    EXPECT_TRUE(FromClient(2, "19 0a 06 00 a0").empty());
    // Anything but a seeking shot, however near: a gem's worth is the same field.
    const int gem = Object(kGem, 0x0611);
    objects[gem].aux1 = 1;
    EXPECT_TRUE(FromClient(2, "19 11 06 0b 06").empty());
    EXPECT_EQ(objects[gem].aux1, 1);
    EXPECT_EQ(net_actions_refused, refused + 3);

    AsClient();
    objects[seeker].aux2 = 7;
    FromServer("19 0a 06 0b 06");
    EXPECT_EQ(objects[seeker].aux1, target);
    EXPECT_EQ(objects[seeker].aux2, static_cast<int32_t>(objects[target].proc));
    FromServer("19 0a 06 00 84");
    EXPECT_EQ(objects[seeker].aux1, CREATOR_PLAYER + 1);
    EXPECT_EQ(objects[seeker].aux2, 0);
}

// --- Reading -------------------------------------------------------------------------------------------

// A client stops at a record only a client sends.
TEST_F(ActionEffects, ClientStopsAtARecordOfAClient) {
    AsClient();
    const int a = Object(kBat, kId), b = Object(kBat, kOtherId);
    FromServer("11 0a 06 10 02 05 11 0b 06");
    EXPECT_EQ(objects[a].proc, Behaviour::None);
    EXPECT_NE(objects[b].proc, Behaviour::None);
}

// A client that starts the level hears the treasure of every other player
// who has some: one that joined after a pickup was never sent it, and one
// that loaded the level while it was sent set its counts back to 0 after.
TEST_F(ActionEffects, AClientStartingTheLevelHearsTheTreasureCounts) {
    Reset(kBattleMode);
    players[0].pickup_counts[1] = 7;
    players[2].pickup_counts[1] = 5;
    players[3].pickup_counts[1] = 300;  // more than a record's byte holds
    SendTreasureCountsTo(1);
    EXPECT_EQ(SentTo(1), (std::vector<std::string>{"1f 00 07", "1f 02 05", "1f 03 ff"}));
    // Its own players' counts are its own; a player without treasure needs no record.
    SendTreasureCountsTo(2);
    EXPECT_EQ(SentTo(2), (std::vector<std::string>{"1f 00 07"}));

    // The client takes the server's counts.
    Reset(kBattleMode);
    AsClient();
    FromServer("1f 00 07 1f 01 05 1f 25 09");
    EXPECT_EQ(players[0].pickup_counts[1], 7);
    EXPECT_EQ(players[1].pickup_counts[1], 5);
    EXPECT_EQ(players[5].pickup_counts[1], 0);  // not in the game
}

// The kills likewise, its own players' too (a client never counts one): a
// kill record without a victim carries the count alone, so the copy takes
// it without anybody dying, respawning or a kill line.
TEST_F(ActionEffects, AClientStartingTheLevelHearsTheKillCounts) {
    Reset(kBattleMode);
    players[0].mode_score = 4;
    players[2].mode_score = -2;
    players[3].mode_score = 200;  // more than the record's signed byte holds
    players[5].mode_score = 3;    // not in the game
    SendKillCountsTo(2);
    EXPECT_EQ(SentTo(2), (std::vector<std::string>{"0e ff 00 00 04", "0e ff 00 02 fe", "0e ff 00 03 7f"}));

    Reset(kBattleMode);
    AsClient();
    players[2].mode_score = 1;
    FromServer("0e ff 00 00 04 0e ff 00 02 fe 0e ff 00 03 7f");
    EXPECT_EQ(players[0].mode_score, 4);
    EXPECT_EQ(players[2].mode_score, -2);
    EXPECT_EQ(players[3].mode_score, 127);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(players[n].energy, 5);
        EXPECT_EQ(players[n].respawn_wait, 0);
        EXPECT_EQ(players[n].hurt, 0);
    }
    EXPECT_EQ(ConsoleText(), "");
}

// --- Gems ----------------------------------------------------------------------------------------------

TEST_F(ActionEffects, GemPositionUpdates) {
    AsClient();
    const int gem = Object(kGem, kId, 50, 60);
    objects[gem].proc = Behaviour::EjectedPickupBehaviour;
    objects[gem].speed_x = 0x2000;
    objects[gem].speed_y = -0x1FFF;
    FromServer("20 0a 06 64 00 c8 00");
    // Still flying fast across: x stays.
    EXPECT_EQ(objects[gem].x, Px(50));
    EXPECT_EQ(objects[gem].y, Px(200));

    // A gem this machine lacks is made.
    FromServer("20 0b 06 10 00 20 00");
    int made = 0;
    for (int s = 1; s < object_high_water; ++s)
        if (object_net_ids[s] == kOtherId && objects[s].proc == Behaviour::EjectedPickupBehaviour) made = s;
    ASSERT_NE(made, 0);
    EXPECT_EQ(objects[made].type, kGem);
    EXPECT_EQ(objects[made].kind, CLASS_PICKUP_NOT_YET);
    EXPECT_EQ(objects[made].x, Px(16));
    EXPECT_EQ(objects[made].y, Px(32));
}

struct Gem {
    int32_t x, y, speed_x, speed_y;
    uint16_t id;
    bool operator==(const Gem&) const = default;
};
std::vector<Gem> Gems() {
    std::vector<Gem> gems;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].proc == Behaviour::EjectedPickupBehaviour && objects[s].type == kGem)
            gems.push_back({objects[s].x, objects[s].y, objects[s].speed_x, objects[s].speed_y, object_net_ids[s]});
    return gems;
}

// The server's drop and the client's from the record are the same gems.
TEST_F(ActionEffects, GemDropIsTheSameOnEveryMachine) {
    Reset(kTreasureHuntMode);
    players[2].pickup_counts[1] = 6;
    players[2].net_id = 0x3FE;
    players[2].x = Px(180) + 0x4321;
    players[1].speed_x = -Px(6);
    players[1].speed_y = Px(4);
    ASSERT_EQ(HurtPlayer(2, CREATOR_PLAYER + 1), 1);
    ASSERT_EQ(QueuedActions().size(), 1u);
    const std::string record = QueuedActions()[0].bytes;
    const std::vector<Gem> on_server = Gems();
    ASSERT_EQ(on_server.size(), 6u);
    EXPECT_EQ(players[2].pickup_counts[1], 0);
    // Ids wrap within the player's range.
    EXPECT_EQ(on_server[0].id, 0x8000 + 0x800 + 0x3FE);
    EXPECT_EQ(on_server[2].id, 0x8000 + 0x800 + 0x000);

    Reset(kTreasureHuntMode);
    AsClient();
    players[2].pickup_counts[1] = 6;
    players[2].net_id = 0x3FE;
    SeedRandom(99);
    FromServer(record);
    EXPECT_EQ(Gems(), on_server);
    EXPECT_EQ(players[2].pickup_counts[1], 0);

    // More gems than treasure: the count ends at 0, not below.
    Reset(kTreasureHuntMode);
    AsClient();
    players[1].pickup_counts[1] = 2;
    FromServer("1b 21 00 00 10 64 00 64 00 00");
    EXPECT_EQ(Gems().size(), 4u);
    EXPECT_EQ(players[1].pickup_counts[1], 0);
}

TEST_F(ActionEffects, CrateGemsOnAClient) {
    Reset(kTreasureHuntMode);
    AsClient();
    const int crate = Object(kBat, kId, 100, 100);
    // Player 1, seed 0x123, ids from 5, 3 gems, at (100, 80).
    FromServer("1c 0a 06 61 24 05 0c 64 00 50 00");
    EXPECT_EQ(objects[crate].state, STATE_DONE);
    std::vector<uint16_t> ids;
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].type == 25 && objects[s].proc == Behaviour::EjectedPickupBehaviour) {
            ids.push_back(object_net_ids[s]);
            EXPECT_EQ(objects[s].aux3, 17);
            EXPECT_EQ(objects[s].kind, CLASS_PICKUP_NOT_YET);
            EXPECT_EQ(objects[s].creator, CREATOR_PLAYER + 1);
        }
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x8405, 0x8406, 0x8407}));
    EXPECT_EQ(SoundsOnChannels(), std::vector<int32_t>{sound_id::COMMON_GEMSMSH1});
}

// --- Copters ---------------------------------------------------------------------------------------------

TEST_F(ActionEffects, CopterReleaseLetsGoOfTheRecordedHolderOnly) {
    const int a = Object(kCopter, kId), b = Object(kCopter, kOtherId);
    objects[a].state = objects[b].state = STATE_HELD;
    objects[a].aux1 = CREATOR_PLAYER + 0;
    players[0].carrier = a + 1;
    objects[b].aux1 = CREATOR_PLAYER + 2;
    players[2].carrier = b + 1;
    // Client 1 may not let go of client 2's copter.
    EXPECT_TRUE(FromClient(1, "1d 0b 06 00").empty());
    EXPECT_EQ(objects[b].state, STATE_HELD);
    // Client 2 releases it: the record names nobody, yet only player 2 lets go.
    EXPECT_TRUE(FromClient(2, "1d 0b 06 00").empty());
    EXPECT_EQ(objects[b].state, STATE_DONE);
    EXPECT_EQ(objects[b].aux1, 0);
    EXPECT_EQ(players[2].carrier, 0);
    EXPECT_EQ(players[0].carrier, a + 1);
    EXPECT_EQ(objects[a].aux1, CREATOR_PLAYER);

    // A grab names the holder, whom the copter records; a kill ends it.
    AsClient();
    FromServer("1d 0b 06 c1");
    EXPECT_EQ(objects[b].state, STATE_HELD);
    EXPECT_EQ(objects[b].aux1, CREATOR_PLAYER + 1);
    EXPECT_EQ(players[1].carrier, b + 1);
    FromServer("1d 0b 06 20");
    EXPECT_EQ(objects[b].state, STATE_KILL);
    EXPECT_EQ(objects[b].aux1, 0);
}

// --- Capture the flag ------------------------------------------------------------------------------------

TEST_F(ActionEffects, FlagsAndScoresOnAClient) {
    Reset(5);
    AsClient();
    // Without the flags the action means nothing.
    FromServer("1e 21 00 01 00");
    EXPECT_EQ(team_score[0], 0);
    EXPECT_EQ(players[1].carried_flag, 0);

    const int f0 = Object(kFlag, 0x0101, 40, 100), f1 = Object(kFlag, 0x0102, 300, 100);
    for (int f : {f0, f1}) objects[f].proc = Behaviour::FlagBaseBehaviour;
    flag_slot[0] = f0;
    flag_slot[1] = f1;
    // The first action of a level sets the scores without a line.
    FromServer("1e 21 00 01 00");
    EXPECT_EQ(team_score[0], 1);
    EXPECT_EQ(objects[f0].state, STATE_STILL);
    EXPECT_EQ(objects[f0].aux1, CREATOR_PLAYER + 1);
    EXPECT_EQ(players[1].carried_flag, f0);
    EXPECT_EQ(objects[f1].state, STATE_REST);
    EXPECT_EQ(objects[f1].y, objects[f1].origin_y + Px(16));
    EXPECT_EQ(ConsoleText(), "Hero1 took a flag!|");
    // The same carrier again adds no line; scores that change do.
    FromServer("1e 21 00 01 02");
    EXPECT_EQ(ConsoleText(), "Hero1 took a flag!|Red team scores!|");
    // Player 1 loses the flag and player 3 takes the other one.
    FromServer("1e 00 23 01 02");
    EXPECT_EQ(players[1].carried_flag, 0);
    EXPECT_EQ(objects[f0].state, STATE_REST);
    EXPECT_EQ(objects[f0].aux1, 0);
    EXPECT_EQ(players[3].carried_flag, f1);
    // Team 0 reaching the limit ends the round for this machine's players.
    FromServer("1e 00 00 0a 02");
    EXPECT_EQ(players[2].finished_ticks, 1);
    EXPECT_EQ(players[3].finished_ticks, 1);
    EXPECT_EQ(players[1].finished_ticks, 0);
    EXPECT_EQ(players[3].carried_flag, 0);
    // A new level forgets the scores and the first action.
    ClearTeamScores();
    ConsoleClear();
    FromServer("1e 00 00 03 00");
    EXPECT_EQ(team_score[0], 3);
    EXPECT_EQ(ConsoleText(), "");
}


// --- Deaths on the server ----------------------------------------------------------------------------

// The battle above on a level of 100 by 20 event tiles with two starts, one
// by the players (128, 96) and one far off (2880, 64); player 1 is client 1's
// and has a state taken by the near start.
class ServerDeaths : public ActionEffects {
protected:
    void SetUp() override {
        ActionEffects::SetUp();
        saved_map_ = event_map;
        cells_.assign(100 * 20, 0);
        for (int row = 0; row < 20; ++row) rows_.push_back(cells_.data() + row * 100);
        rows_[3][4] = 31;
        rows_[2][90] = 31;
        event_map = {rows_.data(), 100, 20};
    }
    void TearDown() override {
        event_map = saved_map_;
        ForgetReportedPositions(0, event_map);
        ActionEffects::TearDown();
    }
    void Start(int32_t mode) {
        Reset(mode);
        ForgetReportedPositions(Now(), event_map);
        for (int n = 1; n < 4; ++n) {
            players[n].active = kPlayerJoined;
            ASSERT_EQ(Report(n, players[n].x >> 16, players[n].y >> 16), ReportedPosition::taken);
        }
        game_ticks = 100;
    }
    ReportedPosition Report(int32_t n, int32_t x, int32_t y) {
        return TakeReportedPosition(n, x, y, Now(), ++sequence_[n]);
    }
    // One server tick in which no state of player 1's came, and one in which
    // his client's state (sent before it heard of any kill) cleared his hurt.
    void Tick() {
        players[1].hurt = 0;
        ++game_ticks;
        ServerGameModeTick();
    }
    static uint32_t Now() { return f_ms_since_start(); }
    static int KillRecords() {
        int n = 0;
        for (const Queued& q : QueuedActions()) n += q.bytes.rfind("0e 01", 0) == 0;
        return n;
    }

    EventMapStorage saved_map_{};
    std::vector<uint32_t> cells_;
    std::vector<uint32_t*> rows_;
    uint8_t sequence_[kMaxPlayers] = {};
};

// A remote player the server killed is not killed again during his death,
// however his client's states clear his hurt counter; his energy comes back
// when the server takes his state from a start, or 4 s on (longer than his
// death plays on his client, 126 ticks, so that a hit never revives him where
// he lies); after that he takes the usual hits to die.
TEST_F(ServerDeaths, ARemotePlayerDiesOnceAndComesBackWhole) {
    const struct {
        int32_t mode;
        bool jumps;  // his state from the far start arrives during the death
        int32_t energy, hits_to_die;
    } cases[] = {
        {kBattleMode, false, 5, 3},
        {kBattleMode, true, 5, 3},
        {kCaptureTheFlagMode, false, 3, 2},
        {kCaptureTheFlagMode, true, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.jumps ? " jumping to a start" : " silent"));
        Start(c.mode);
        players[1].team = 1;
        QueuedActions().clear();
        players[1].energy = 1;
        EXPECT_EQ(HurtPlayer(1, CREATOR_PLAYER), 1);
        EXPECT_EQ(players[1].energy, 0);
        const int8_t score = players[0].mode_score;
        int ticks = 0;
        for (; ticks < 200; ++ticks) {
            EXPECT_EQ(HurtPlayer(1, CREATOR_PLAYER), 0);
            Tick();
            ASSERT_EQ(players[1].energy, 0) << "tick " << ticks;
        }
        EXPECT_EQ(KillRecords(), 1);
        EXPECT_EQ(players[0].mode_score, score);
        if (c.jumps) {
            ASSERT_EQ(Report(1, 2880, 64), ReportedPosition::taken);
            Tick();
            EXPECT_EQ(players[1].blink, -349) << "blinking as on his own machine";
            players[1].blink = 0;
        } else {
            while (players[1].energy == 0 && ticks < 400) {
                Tick();
                ++ticks;
            }
            EXPECT_EQ(ticks, 280);
        }
        EXPECT_EQ(players[1].energy, c.energy);
        int hits = 0;
        while (players[1].energy > 0 && hits < 10) {
            players[1].hurt = 0;
            EXPECT_EQ(HurtPlayer(1, CREATOR_PLAYER), 1);
            ++hits;
        }
        EXPECT_EQ(hits, c.hits_to_die);
        EXPECT_EQ(KillRecords(), 2);
    }
}

// A jump taken before the death does not end it, nor does one while he has
// energy; a player who finished the round stays down as on his own machine.
TEST_F(ServerDeaths, OnlyAJumpAfterTheDeathEndsIt) {
    Start(kBattleMode);
    players[1].energy = 1;
    ServerSawDeath(1);  // a death before: his jump to the far start is due
    ASSERT_EQ(Report(1, 2880, 64), ReportedPosition::taken);
    players[1].energy = 1;
    players[1].hurt = 0;
    EXPECT_EQ(HurtPlayer(1, CREATOR_PLAYER), 1);
    Tick();
    EXPECT_EQ(players[1].energy, 0);

    Start(kBattleMode);
    players[1].energy = 1;
    players[1].finished_ticks = 5;
    EXPECT_EQ(HurtPlayer(1, CREATOR_PLAYER), 1);
    for (int i = 0; i < 400; ++i) Tick();
    EXPECT_EQ(players[1].energy, 0);
}

// The server's own players die through their own death and respawn: the hurt
// counter that stays through the death shields them, here as on a single
// machine, whose rules the network ones leave as they were.
TEST_F(ServerDeaths, LocalPlayersDieAsBefore) {
    for (bool network : {true, false}) {
        SCOPED_TRACE(network ? "the server's own player" : "a single machine");
        Start(kBattleMode);
        if (!network) {
            MultiplayerConnection = 0;
            is_server = 0;
        }
        Player& p = players[0];
        p.energy = 1;
        p.lives = 3;
        EXPECT_EQ(HurtPlayer(0, network ? CREATOR_PLAYER + 1 : 0), 1);
        EXPECT_EQ(p.energy, 0);
        EXPECT_EQ(p.hurt, 70);
        EXPECT_EQ(HurtPlayer(0, network ? CREATOR_PLAYER + 1 : 0), 0);
        EXPECT_EQ(p.lives, network ? 3 : 2);
        EXPECT_EQ(p.respawn_wait, 0) << "his own death sets it";
        // With the hurt run out, a single machine hurts him again as before.
        p.hurt = 0;
        EXPECT_EQ(HurtPlayer(0, network ? CREATOR_PLAYER + 1 : 0), network ? 0 : 1);
        EXPECT_EQ(p.lives, network ? 3 : 1);
    }
}

// A stomp is judged as the touches of pickups are: by the way the stomper
// took in the last 2 s, so one resent after a loss still counts when he was
// killed meanwhile and his state from a start taken. One on a dying victim is
// dropped: it hurts nobody, and its energy of 0 could kill him again on his
// client once it has put him at a start.
TEST_F(ServerDeaths, ALateStompAfterTheStompersRespawn) {
    Start(kBattleMode);
    NoteServerSawDeath(3, Now());
    ASSERT_EQ(Report(3, 2880, 64), ReportedPosition::taken);
    net_actions_refused = 0;
    const std::vector<Queued> q = FromClient(2, "0f 01 03");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(players[1].energy, 3);
    EXPECT_EQ(net_actions_refused, 0);
    players[1].energy = 0;
    players[1].hurt = 0;
    const int8_t score = players[3].mode_score;
    EXPECT_TRUE(FromClient(2, "0f 01 03").empty());
    EXPECT_EQ(players[3].mode_score, score);
    EXPECT_EQ(KillRecords(), 0);
    EXPECT_EQ(net_actions_refused, 0);
}

} // namespace
