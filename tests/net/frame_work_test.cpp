// The per-frame datagram work: player entries written and applied on both
// sides, the smoothing, the away sign, which players each client hears of and
// when, the cut of long game states, the client's send rate, and the server's
// game-mode rules, on a small level with the object machinery ready.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "host/host.h"
#include "net/action_effects.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "tests/support/kept_value.h"
#include "tests/support/object_level_fixture.h"

namespace {

using namespace game_test;

constexpr uint32_t kClockBase = 0x40000000;
uint32_t clock_now = kClockBase;
bool iconic = false;

struct Sent {
    int32_t client;  // -1 to the server
    std::vector<uint8_t> bytes;
    bool actions;    // an action datagram, not a state
};
std::vector<Sent> sent;
std::vector<std::vector<uint8_t>> queued;

bool RecordToClient(bool actions, int32_t client, uint8_t* d, int32_t n) {
    sent.push_back({client, {d, d + n}, actions});
    return true;
}

constexpr int kHero = 54;

class FrameWork : public ObjectLevelFixture {
protected:
    void BeforeTemplates() override { game_mode = kBattleMode; }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        HostSetTimeSource([] { return clock_now; });
        clock_now = kClockBase;
        StartMillisecondClock();
        first_anim_ = MakeSet(kHero, {3, 2, 4});
        sent.clear();
        queued.clear();
        iconic = false;
        state_datagram_calls = {[](int32_t c, uint8_t* d, int32_t n) { return RecordToClient(false, c, d, n); },
                                [](uint8_t* d, int32_t n) { return RecordToClient(false, -1, d, n); },
                                [] { return iconic; }};
        net_action_sends = {[](int32_t c, uint8_t* d, int32_t n) { return RecordToClient(true, c, d, n); },
                            [](uint8_t* d, int32_t n) { return RecordToClient(true, -1, d, n); }, nullptr};
        net_action_sink = [](bool, int32_t, const uint8_t* a, uint32_t size) { queued.push_back({a, a + size}); };
        for (NetClientRecord& r : net_clients) {
            std::memset(&r, 0, sizeof r);
            std::memset(r.players, NO_PLAYER, sizeof r.players);
        }
        // Fresh records, as a newcomer takes one and a client connects: the
        // state orders an earlier test left are forgotten.
        for (int32_t c = 0; c < NET_CLIENT_RECORDS; ++c) ForgetPlayerStateOrder(c);
        ForgetGameStateOrder();
        std::memset(&local_client, 0, sizeof local_client);
        for (Player& p : players) p.client = 255;
        InitNetActions();
        MultiplayerConnection = 2;
        is_server = 1;
        state_send_interval = 42;
        full_refresh_interval = 500;
        treasure_update_cursor = 0;
        flag_update_stamp = 0;
    }
    void TearDown() override {
        for (NetClientRecord& r : net_clients) std::memset(&r, 0, sizeof r);
        std::memset(&local_client, 0, sizeof local_client);
        InitNetActions();
        is_client = 0;
        team_score[0] = team_score[1] = 0;
        flag_slot[0] = flag_slot[1] = 0;
        flag_holder[0] = flag_holder[1] = 0;
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
        ObjectLevelFixture::TearDown();
    }

    static void At(uint32_t ms) { clock_now = kClockBase + ms; }

    // A joined player of the client at index, standing at (x, y) pixels.
    Player& Joined(int n, int client, int index, int32_t x, int32_t y) {
        Player& p = players[n];
        p = Player{};
        p.active = kPlayerJoined;
        p.client = client;
        p.client_slot = index;
        p.form = p.character = kHero;
        p.anim = static_cast<uint16_t>(first_anim_);
        p.energy = 5;
        p.direction = 1;
        p.x = Px(x);
        p.y = Px(y);
        p.net_x = p.x;
        p.net_y = p.y;
        net_clients[client].players[index] = static_cast<uint8_t>(n);
        net_clients[client].state = kClientJoined;
        return p;
    }

    // The state datagrams sent to the client (or the server, -1), in order.
    static std::vector<std::vector<uint8_t>> StatesTo(int32_t client) {
        std::vector<std::vector<uint8_t>> out;
        for (const Sent& s : sent)
            if (s.client == client && !s.actions) out.push_back(s.bytes);
        return out;
    }
    // The players a game state names, in order (the away sign left out).
    static std::vector<int> PlayersIn(const std::vector<uint8_t>& d) {
        std::vector<int> out;
        const size_t start = d.size() >= 8 && d[6] == 0 && d[7] == AWAY_SIGN ? 8 : 6;
        for (size_t at = start; at + 11 <= d.size(); at += 11) out.push_back(d[at] & 31);
        return out;
    }
    // A received record of the bytes, checksummed as the sender would.
    static NetDatagram Received(std::vector<uint8_t> bytes) {
        NetDatagram r{};
        StampDatagramChecksum(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::memcpy(r.data, bytes.data(), bytes.size());
        r.length = static_cast<int32_t>(bytes.size());
        return r;
    }

    uint32_t first_anim_ = 0;
    KeptValue<StateDatagramCalls> kept_calls_{state_datagram_calls};
    KeptValue<NetActionSends> kept_sends_{net_action_sends};
    KeptValue<NetActionSink> kept_sink_{net_action_sink};
};

// --- Entries ------------------------------------------------------------------------------------

TEST_F(FrameWork, EntriesCarryThePlayerBothWays) {
    struct Case {
        const char* what;
        int32_t x, y, speed_x, speed_y;
        int32_t anim_offset;     // from the set's first animation
        uint8_t client_anim, server_anim;
        int32_t want_speed_x, want_speed_y;
        int32_t want_x;          // the target after the level's bounds
        // The animation each side ends with: the server takes the client's
        // byte, a client the server's; 33 names no loaded animation here.
        uint32_t server_side_anim, client_side_anim;
    };
    const int32_t right_edge = level_state.level_max_x;
    const Case cases[] = {
        {"plain", Px(100) + 0x8000, Px(50), 0x12345, -0x30000, 2, 2, 2, 0x10000, -0x30000, Px(100), 2, 2},
        {"fast and far", Px(9000), Px(60), 0x7FFFFFFF, -0x7FFFFFFF, 1, 1, 1, 127 * 0x4000, -128 * 0x4000, right_edge, 1, 1},
        {"animation past 127", Px(10), Px(60), 0, 0, 130, CLIENT_ANIM_OUT_OF_RANGE, 130 & 0x7F, 0, 0, Px(10), 0, 2},
        {"animation before the set", Px(10), Px(60), 0, 0, -1, CLIENT_ANIM_OUT_OF_RANGE, 0, 0, 0, Px(10), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player& a = Joined(1, 1, 0, 0, 0);
        a.x = c.x;
        a.y = c.y;
        a.speed_x = c.speed_x;
        a.speed_y = c.speed_y;
        a.anim = static_cast<uint16_t>(static_cast<int32_t>(first_anim_) + c.anim_offset);
        a.frame_index = 1;
        a.direction = -1;
        a.freeze = 9;
        a.hurt = 70;
        a.invulnerable = -210;
        a.shield = 2;
        a.launched_by = 0x8003;
        a.launched_at = game_ticks;
        a.input[0] = 0x0F;
        a.input[1] = 0x01;

        uint8_t from_client[PLAYER_ENTRY_SIZE];
        uint8_t from_server[GAME_STATE_ENTRY_SIZE];
        WriteClientPlayerEntry(1, from_client);
        WriteGameStateEntry(1, true, from_server);
        EXPECT_EQ(from_client[6] & 0x7F, c.client_anim);
        EXPECT_EQ(from_server[7] & 0x7F, c.server_anim);
        EXPECT_EQ(from_server[0], 1 | 5 << 5);
        // Input bit 14 is the hurt flag; the server's bit 8 says fresh and bit 15 invulnerable.
        EXPECT_EQ(GetU16(from_client), 0x410F);
        EXPECT_EQ(GetU16(from_server + 1), 0xC10F);

        for (int side = 0; side < 2; ++side) {
            Player& b = Joined(2, 2, 0, 20, 20);
            b.x = b.net_x = c.want_x;
            b.y = b.net_y = Px(60);
            b.frame_index = 2;
            if (side == 0) ApplyServerPlayerEntry(2, from_client);
            else ApplyClientPlayerEntry(2, 5, from_server + 1);
            EXPECT_EQ(b.net_x, c.want_x);
            EXPECT_EQ(b.speed_x, c.want_speed_x);
            EXPECT_EQ(b.speed_y, c.want_speed_y);
            EXPECT_EQ(b.direction, -1);
            EXPECT_EQ(b.freeze, 1);
            EXPECT_EQ(b.hurt, 1);
            EXPECT_EQ(b.shield, 2);
            EXPECT_EQ(b.net_update_tick, game_ticks);
            EXPECT_EQ(b.input[0], 0x0F);
            EXPECT_EQ(b.anim, first_anim_ + (side == 0 ? c.server_side_anim : c.client_side_anim));
            EXPECT_EQ(b.frame_index, 1);
            EXPECT_EQ(b.frame, AnimFrameAt(b.anim, 1));
            if (side == 0) {
                EXPECT_EQ(b.shield_ticks, 70);
                EXPECT_EQ(b.launched_by, 1);
            } else {
                EXPECT_EQ(b.invulnerable, 1);
                EXPECT_EQ(b.energy, 5);
            }
        }
    }
}

TEST_F(FrameWork, FramesPastTheAnimationAndStaleLaunchesAreDropped) {
    Player& b = Joined(2, 2, 0, 20, 20);
    b.anim = static_cast<uint16_t>(first_anim_ + 1);  // two frames
    b.frame_index = 1;
    uint8_t entry[PLAYER_ENTRY_SIZE] = {};
    PutU16(entry + 2, 20);
    PutU16(entry + 4, 20 | 0x8000);
    entry[6] = 1;
    entry[7] = 5;      // frame 5 of a two-frame animation
    entry[9] = 4;      // falling at 1 px per tick
    game_ticks = 100;
    b.launched_at = 60;
    ApplyServerPlayerEntry(2, entry);
    EXPECT_EQ(b.frame_index, 1);
    // The landing rule: launched more than 35 ticks ago and falling.
    EXPECT_EQ(b.launched_by, 0);
    b.launched_at = 70;
    ApplyServerPlayerEntry(2, entry);
    EXPECT_EQ(b.launched_by, 1);
}

TEST_F(FrameWork, TypeOneAppliesEachMaskBitToItsIndex) {
    Joined(3, 1, 0, 10, 10);
    Joined(4, 1, 2, 10, 10);   // index 1 was never given a player
    std::vector<uint8_t> d = {0, 0, dg_CS_PLAYERSTATE, 0, 0x07, 0};
    for (int x : {100, 200, 300}) {
        uint8_t e[PLAYER_ENTRY_SIZE] = {};
        PutU16(e + 2, static_cast<uint32_t>(x));
        PutU16(e + 4, 10);
        d.insert(d.end(), e, e + PLAYER_ENTRY_SIZE);
    }
    game_ticks = 40;
    const NetDatagram r = Received(d);
    ServerReadPlayerState(&r, 1);
    EXPECT_EQ(net_clients[1].player_state_tick, 40u);
    EXPECT_EQ(players[3].net_x, Px(100));
    EXPECT_EQ(players[4].net_x, Px(300));
    // A datagram shorter than its mask names changes nothing.
    d.resize(d.size() - 1);
    players[4].net_x = 0;
    const NetDatagram cut = Received(d);
    ServerReadPlayerState(&cut, 1);
    EXPECT_EQ(players[4].net_x, 0);
}

// Read within a second of the client's start of the level: a state numbered
// before the client's first action datagram of the level (its
// acknowledgement alone), or read before that arrived, or whose tick count
// (which starts again with each level) is ahead of the ticks the client can
// have played since, was sent in the level that ended: left unread and
// uncounted. An action datagram of the level that ended marks nothing; a
// later one of this level leaves the mark where it is.
TEST_F(FrameWork, AStateOfTheLevelThatEndedIsLeftUnread) {
    Joined(3, 1, 0, 10, 10);
    const uint32_t start = f_ms_since_start();
    NoteClientStartedLevel(1, start);
    const auto state = [start](uint8_t tick, uint8_t sequence, int x) {
        std::vector<uint8_t> d = {0, 0, dg_CS_PLAYERSTATE, sequence, 0x01, tick};
        uint8_t e[PLAYER_ENTRY_SIZE] = {};
        PutU16(e + 2, static_cast<uint32_t>(x));
        PutU16(e + 4, 10);
        d.insert(d.end(), e, e + PLAYER_ENTRY_SIZE);
        NetDatagram r = Received(d);
        r.time = start + 200;  // 14 ticks after the start
        return r;
    };
    const auto actions = [](uint8_t level, uint8_t sequence) {
        uint8_t d[ACTION_HEADER_SIZE] = {0, 0, dg_CS_ACTIONS, sequence};
        d[ACTION_LEVEL_AT] = level;
        NoteClientActionDatagram(1, d, ACTION_HEADER_SIZE);
    };
    net_actions_refused = 0;
    const NetDatagram early = state(12, 9, 500);
    ServerReadPlayerState(&early, 1);
    EXPECT_NE(players[3].net_x, Px(500)) << "read before the level's first datagram arrived";

    const uint8_t level = server_action_channels[1].level;
    actions(static_cast<uint8_t>(level - 1), 5);
    actions(level, 7);
    actions(level, 12);
    const struct {
        const char* what;
        uint8_t tick, sequence;
        int x;
        bool taken;
    } steps[] = {
        {"numbered before the level's first datagram, its tick count fitting", 3, 6, 900, false},
        {"its tick count ahead of the level's", 200, 8, 900, false},
        {"of this level", 12, 8, 100, true},
    };
    for (const auto& step : steps) {
        const NetDatagram r = state(step.tick, step.sequence, step.x);
        ServerReadPlayerState(&r, 1);
        EXPECT_EQ(players[3].net_x == Px(step.x), step.taken) << step.what;
    }
    EXPECT_EQ(net_actions_refused, 0u);
}

// A client's copy put its player at one start, the server's own level start
// at another, 1760 px away. An action that arrives before a state of the
// player was taken in the level would be judged from the server's start and
// an honest pickup beside the copy's start refused: the client's actions
// wait, in order, until its first state is taken (then judged from where it
// has him), or until the wait is up (then judged as any other: from any
// start, as far as he can have gone since, as a first state would be taken).
// Every rule of reach stays: what is out of reach from the
// state taken is refused, and what came before a level change is dropped.
TEST_F(FrameWork, ActionsWaitForTheClientsFirstStateOfTheLevel) {
    // 100 by 20 tiles, a start at (160, 64) and one at (1920, 64).
    std::vector<uint32_t> cells(100 * 20, 0);
    std::vector<uint32_t*> rows;
    for (int row = 0; row < 20; ++row) rows.push_back(cells.data() + row * 100);
    rows[2][5] = 31;
    rows[2][60] = 31;
    const KeptValue<EventMapStorage> kept_map(event_map);
    event_map = {rows.data(), 100, 20};
    constexpr int kEnergyType = 72;
    constexpr uint16_t kBeside = 0x060A, kNext = 0x060B, kAtServersStart = 0x060C;

    enum class Then { nothing, state_at_copys_start, wait_runs_out, level_change };
    const struct {
        const char* what;
        std::vector<uint16_t> picked;  // in this order, one datagram each
        Then then;
        std::vector<uint16_t> taken;   // relayed, in this order
        uint32_t refused;
    } cases[] = {
        {"beside the copy's start, judged once its first state is taken", {kBeside, kNext},
         Then::state_at_copys_start, {kBeside, kNext}, 0},
        {"beside the server's start only, refused from the state taken", {kAtServersStart, kBeside},
         Then::state_at_copys_start, {kBeside}, 1},
        {"no state within the wait: judged from where a first state could be, by either start", {kBeside},
         Then::wait_runs_out, {kBeside}, 0},
        {"still waiting", {kBeside}, Then::nothing, {}, 0},
        {"a level change drops what waited", {kBeside}, Then::level_change, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPlayersAndObjects();
        InitNetActions();
        ForgetPlayerStateOrder(1);
        queued.clear();
        net_actions_refused = 0;
        At(5000);
        Player& p = Joined(3, 1, 0, 165, 64);  // where the server's level start put him
        p.energy = 1;
        net_clients[1].level_started = 1;
        NoteClientStartedLevel(1, f_ms_since_start());
        ForgetReportedPosition(3, f_ms_since_start());
        const int beside = SpawnObject(Px(1940), Px(80), kEnergyType, CREATOR_EVENT_MAP);
        const int next = SpawnObject(Px(1990), Px(80), kEnergyType, CREATOR_EVENT_MAP);
        const int at_servers = SpawnObject(Px(180), Px(80), kEnergyType, CREATOR_EVENT_MAP);
        ASSERT_TRUE(beside && next && at_servers);
        object_net_ids[beside] = kBeside;
        object_net_ids[next] = kNext;
        object_net_ids[at_servers] = kAtServersStart;
        // The level's opening acknowledgement, then the pickups.
        uint8_t sequence = 40;
        std::vector<uint8_t> opening(ACTION_HEADER_SIZE, 0);
        opening[2] = dg_CS_ACTIONS;
        opening[3] = sequence;
        opening[ACTION_LEVEL_AT] = server_action_channels[1].level;
        NoteClientActionDatagram(1, opening.data(), ACTION_HEADER_SIZE);
        At(5100);
        for (const uint16_t id : c.picked) {
            const uint8_t record[4] = {actOBJECTPICKUP, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 3};
            std::vector<uint8_t> d(opening);
            d[3] = ++sequence;
            PutU16(d.data() + ACTION_FIRST_AT, server_action_channels[1].expected);
            d[ACTION_COUNT_AT] = 1;
            d.insert(d.end(), record, record + sizeof record);
            NoteClientActionDatagram(1, d.data(), static_cast<int32_t>(d.size()));
            ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 1);
        }
        EXPECT_TRUE(queued.empty()) << "judged before a state of the player was taken";
        switch (c.then) {
        case Then::nothing: break;
        case Then::state_at_copys_start: {
            At(5200);
            std::vector<uint8_t> d = {0, 0, dg_CS_PLAYERSTATE, ++sequence, 0x01, 14};
            uint8_t e[PLAYER_ENTRY_SIZE] = {};
            PutU16(e + 2, 1930);
            PutU16(e + 4, 70);
            d.insert(d.end(), e, e + PLAYER_ENTRY_SIZE);
            NetDatagram r = Received(d);
            r.time = f_ms_since_start();
            ServerReadPlayerState(&r, 1);
            break;
        }
        case Then::wait_runs_out:
            At(5000 + kFirstStatesWaitMs - 1);
            ReleaseHeldClientActions();
            EXPECT_TRUE(queued.empty()) << "judged before the wait was up";
            At(5000 + kFirstStatesWaitMs);
            ReleaseHeldClientActions();
            break;
        case Then::level_change:
            HoldLevelChange(1);
            At(5000 + kFirstStatesWaitMs);
            ReleaseHeldClientActions();
            break;
        }
        std::vector<uint16_t> relayed;
        for (const std::vector<uint8_t>& a : queued)
            if (a[0] == actOBJECTPICKUP) relayed.push_back(static_cast<uint16_t>(a[1] | a[2] << 8));
        EXPECT_EQ(relayed, c.taken);
        EXPECT_EQ(net_actions_refused, c.refused);
    }
    const HeldActionFigures held = HeldClientActionFigures();
    EXPECT_EQ(held.records, 1u) << "the figures count from the last InitNetActions";
}

TEST_F(FrameWork, AnEntryMovesAnEighthAtOnceAndTheRestOverSevenTicks) {
    Player& b = Joined(2, 2, 0, 16, 60);
    b.x = 0x00C00007;
    game_ticks = 10;
    uint8_t entry[PLAYER_ENTRY_SIZE] = {};
    PutU16(entry + 2, 100 | 0x8000);  // target 100 px, facing right
    PutU16(entry + 4, 60);
    ApplyClientPlayerEntry(2, 5, entry);
    // (0x640000 - 0xC00007) / 8 toward zero.
    EXPECT_EQ(b.net_correct_x, -0xB8000);
    EXPECT_EQ(b.x, 0x00B48007);
    EXPECT_EQ(b.net_predict, 7);
    EXPECT_EQ(b.direction, 1);

    // Not predicted in the tick of the update, then one step per tick.
    is_server = 0;
    is_client = 1;
    b.blink = -3; // a join's protection, which no entry carries
    RecordRemotePlayerPositions();
    EXPECT_EQ(b.x, 0x00B48007);
    EXPECT_EQ(b.blink, -2) << "the blinking runs out in a tick with an update too";
    EXPECT_EQ(position_history[2][10], static_cast<uint32_t>(Px(60)) + 0xB4);
    for (int step = 6; step >= 0; --step) {
        ++game_ticks;
        RecordRemotePlayerPositions();
        EXPECT_EQ(b.net_predict, step);
    }
    EXPECT_EQ(b.x, Px(100) + 7);
    EXPECT_EQ(b.blink, 0) << "a remote player does not blink for ever";
}

// The prediction stops at solid ground: a copy below the floor, its player
// standing above it, stays stuck under the floor and closes an eighth of the
// gap an update. Seen standing at the same place twice, he is put there; a
// moving player is not.
TEST_F(FrameWork, APlayerStandingAtTheSamePlaceTwiceIsPutThere) {
    is_server = 0;
    is_client = 1;
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved on" : "standing");
        Player& b = Joined(2, 2, 0, 100, 230);  // under the floor (rows 160 to 191)
        game_ticks = 10;
        uint8_t entry[PLAYER_ENTRY_SIZE] = {};
        PutU16(entry + 2, 300 | 0x8000);
        PutU16(entry + 4, 120);
        ApplyClientPlayerEntry(2, 5, entry);
        // Half a second of prediction, a far player's update interval.
        for (int t = 0; t < 35; ++t) {
            ++game_ticks;
            RecordRemotePlayerPositions();
        }
        EXPECT_GT(b.y, Px(192)) << "the floor stops the correction";
        if (moved) PutU16(entry + 2, 310 | 0x8000);
        ApplyClientPlayerEntry(2, 5, entry);
        if (moved) {
            // An eighth of the way at once, the rest left to the prediction.
            EXPECT_GT(b.y, Px(150));
            EXPECT_EQ(b.net_predict, 7);
            continue;
        }
        EXPECT_EQ(b.x, Px(300));
        EXPECT_EQ(b.y, Px(120));
        EXPECT_EQ(b.net_predict, 0);
        ++game_ticks;
        RecordRemotePlayerPositions();
        EXPECT_EQ(b.x, Px(300));
        EXPECT_EQ(b.y, Px(120));
    }
}

// --- Away sign ------------------------------------------------------------------------------

TEST_F(FrameWork, AMinimisedHostSendsTheAwaySignAndItsClientsStopItsPlayers) {
    net_clients[0].state = kClientJoined;
    Joined(0, 0, 0, 100, 60);
    Joined(1, 1, 0, 110, 60);
    Joined(2, 2, 0, 120, 60);
    At(1000);
    iconic = true;
    ServerSendGameState();
    const auto to_one = StatesTo(1);
    ASSERT_EQ(to_one.size(), 1u);
    const std::vector<uint8_t>& d = to_one[0];
    EXPECT_EQ(d[2], dg_SC_GAMESTATE);
    EXPECT_EQ(d[4], 2);  // the away sign counts
    EXPECT_EQ(d[6], 0);
    EXPECT_EQ(d[7], AWAY_SIGN);
    EXPECT_EQ(PlayersIn(d), std::vector<int>{2});

    // On client 1: the host's player is flagged away and stopped; player 2 shows.
    is_server = 0;
    is_client = 1;
    players[1].local = 2;
    Player& host = players[0];
    host.speed_x = 0x30000;
    host.net_predict = 5;
    host.net_correct_x = 0x1000;
    host.freeze = 3;
    players[2].hidden = 1;
    const NetDatagram r = Received(d);
    ClientReadGameState(&r);
    EXPECT_EQ(host.hidden, 1);
    EXPECT_EQ(host.speed_x, 0);
    EXPECT_EQ(host.net_predict, 0);
    EXPECT_EQ(host.net_correct_x, 0);
    EXPECT_EQ(host.freeze, 0);
    EXPECT_EQ(host.invulnerable, -70);
    EXPECT_EQ(players[2].hidden, 0);

    // Restored: the host's players are in the game state again, and showing clears the flag.
    is_server = 1;
    is_client = 0;
    iconic = false;
    sent.clear();
    At(1100);
    ServerSendGameState();
    ASSERT_EQ(StatesTo(1).size(), 1u);
    EXPECT_EQ(PlayersIn(StatesTo(1)[0]), (std::vector<int>{0, 2}));
    const NetDatagram back = Received(StatesTo(1)[0]);
    ClientReadGameState(&back);
    EXPECT_EQ(host.hidden, 0);
}

// --- Who hears of whom, and when --------------------------------------------------------------

TEST_F(FrameWork, NearPlayersGoEveryIntervalFarOnesEveryHalfSecondToEachClient) {
    // Four clients near each other, two more near each other far away.
    for (int c = 1; c <= 4; ++c) Joined(c, c, 0, 100 * c, 60);
    Joined(5, 5, 0, 9000, 60);
    Joined(6, 6, 0, 9100, 60);
    for (uint32_t t = 1000; t <= 3000; t += 10) {
        At(t);
        ServerSendGameState();
    }
    auto count = [](int32_t dest, int player) {
        int n = 0;
        for (const auto& d : StatesTo(dest))
            for (int p : PlayersIn(d)) n += p == player;
        return n;
    };
    // Game states go out each time more than 42 ms have passed: every 50 ms here.
    EXPECT_EQ(StatesTo(1).size(), 41u);
    EXPECT_EQ(count(1, 2), 41);
    EXPECT_EQ(count(1, 4), 41);
    // The far players: the first state, then once per 500 ms.
    EXPECT_EQ(count(1, 5), 4);
    // Client 5 hears of its neighbour every time, and of each far player as
    // often as client 1 hears of player 5, although client 2 is sent player 1
    // at every interval.
    EXPECT_EQ(count(5, 6), 41);
    EXPECT_EQ(count(5, 1), 4);
    EXPECT_EQ(count(5, 4), 4);

    // Direct questions: client 1's player is near client 2's, far from client 5's.
    At(3010);
    EXPECT_TRUE(ShouldSendPlayerState(1, 0, 2, static_cast<int32_t>(f_ms_since_start())));
    EXPECT_FALSE(ShouldSendPlayerState(1, 0, 5, static_cast<int32_t>(f_ms_since_start())));
    EXPECT_FALSE(ShouldSendPlayerState(1, 1, 2, static_cast<int32_t>(f_ms_since_start())));
}

TEST_F(FrameWork, ListServerGamesSlowTheIntervalWithThePlayerCount) {
    MultiplayerConnection = 1;
    const struct {
        int joined;
        int32_t interval;
    } cases[] = {{1, 48}, {3, 48}, {4, 64}, {8, 80}, {27, 144}, {32, 144}};
    for (const auto& c : cases) {
        for (int n = 0; n < kMaxPlayers; ++n) players[n].active = n < c.joined ? kPlayerJoined : kPlayerFree;
        ServerSendGameState();
        EXPECT_EQ(state_send_interval, c.interval) << c.joined;
    }
}

TEST_F(FrameWork, LongGameStatesAreCutAfterTwoHundredBytes) {
    Joined(0, 1, 0, 10, 60);
    for (int n = 1; n <= 20; ++n) Joined(n, 2 + (n - 1) / 4, (n - 1) % 4, 10 + n, 60);
    const uint8_t kill[3] = {actOBJECTKILL, 1, 0};
    QueueActionForClients(kill, 0);
    At(1000);
    ServerSendGameState();
    const auto states = StatesTo(1);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].size(), 6u + 18 * 11);
    EXPECT_EQ(states[0][4], 18);
    EXPECT_EQ(states[1].size(), 6u + 2 * 11);
    EXPECT_EQ(states[1][4], 2);
    EXPECT_EQ(PlayersIn(states[1]), (std::vector<int>{19, 20}));
    // The actions follow the states.
    std::vector<bool> to_one;
    for (const Sent& s : sent)
        if (s.client == 1) to_one.push_back(s.actions);
    EXPECT_EQ(to_one, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(net_clients[1].last_game_state_sent, 1000u);
}

TEST_F(FrameWork, ActionsAreFlushedAlsoWhenNoStateIsDue) {
    Joined(1, 1, 0, 10, 60);
    Joined(2, 2, 0, 9000, 60);
    At(1000);
    ServerSendGameState();
    ASSERT_EQ(StatesTo(1).size(), 1u);
    sent.clear();
    // 100 ms later the far player is not due, so no state goes to client 1.
    const uint8_t kill[3] = {actOBJECTKILL, 1, 0};
    QueueActionForClients(kill, 0);
    At(1100);
    ServerSendGameState();
    EXPECT_TRUE(StatesTo(1).empty());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].actions && sent[1].actions);
    EXPECT_EQ(net_clients[1].last_game_state_sent, 1000u);
}

// --- The client's state ------------------------------------------------------------------------

TEST_F(FrameWork, StandingPlayersAreSentEveryFourthIntervalMovingOnesEveryInterval) {
    is_server = 0;
    is_client = 1;
    Player& a = Joined(4, 3, 0, 10, 60);
    Player& b = Joined(7, 3, 1, 40, 60);
    a.local = 1;
    b.local = 2;
    Joined(9, 1, 0, 80, 60);  // someone else's
    // A level's first pass sends the acknowledgement alone, queued actions
    // held back: the level starts on the server with the request for the
    // object states sent just before, what follows it must not overtake it,
    // and the state datagrams numbered after this one are the level's.
    // Actions then go out right after a state, which the server judges their
    // reach from.
    const uint8_t kill[3] = {actOBJECTKILL, 1, 0};
    QueueActionForServer(kill);
    ClearClientActionFlushTime();
    At(662);
    ClientSendState();
    ASSERT_EQ(sent.size(), 2u) << "twice, in case one is lost";
    for (const Sent& s : sent) {
        EXPECT_TRUE(s.actions);
        EXPECT_EQ(s.bytes.size(), static_cast<size_t>(ACTION_HEADER_SIZE));
        EXPECT_EQ(s.bytes[ACTION_COUNT_AT], 0);
        EXPECT_EQ(s.bytes[ACTION_LEVEL_AT], client_action_channel.level);
    }
    sent.clear();
    At(705);
    ClientSendState();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].actions);
    EXPECT_TRUE(sent[1].actions);
    sent.clear();
    At(760);
    ClientSendState();
    EXPECT_TRUE(sent.empty()) << "standing, with nothing to flush";
    QueueActionForServer(kill);
    At(831);
    ClientSendState();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].actions);
    EXPECT_TRUE(sent[1].actions);
    sent.clear();
    for (uint32_t t = 1000; t < 1400; ++t) {
        At(t);
        ClientSendState();
    }
    auto states = StatesTo(-1);
    ASSERT_EQ(states.size(), 3u);  // 1000, 1169, 1338
    for (const auto& d : states) {
        EXPECT_EQ(d.size(), 26u);
        EXPECT_EQ(d[2], dg_CS_PLAYERSTATE);
        EXPECT_EQ(d[4], 0x03);
    }
    EXPECT_EQ(GetU16(states[0].data() + 6 + 2) & 0x7FFF, 10);
    EXPECT_EQ(GetU16(states[0].data() + 16 + 2) & 0x7FFF, 40);

    sent.clear();
    b.speed_x = 0x8001;
    for (uint32_t t = 1400; t < 1700; ++t) {
        At(t);
        ClientSendState();
    }
    // 1400, then every 43 ms up to 1658.
    EXPECT_EQ(StatesTo(-1).size(), 7u);
}

// --- Game-mode rules -------------------------------------------------------------------------

TEST_F(FrameWork, ADepartedTreasureHuntersGemsAreDroppedThirtyOneAtATime) {
    game_mode = kTreasureHuntMode;
    level_state.score_limit = 100;
    Player& gone = players[6];
    gone.active = kPlayerFree;
    gone.pickup_counts[1] = 40;
    gone.net_id = 0x2345;
    gone.x = Px(200) + 0x8000;
    gone.y = Px(100);
    game_ticks = 11;
    ServerGameModeTick();
    EXPECT_EQ(LiveObjects(63), 0);
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(LiveObjects(63), 31);
    EXPECT_EQ(gone.pickup_counts[1], 9);
    ASSERT_EQ(queued.size(), 1u);
    NetActionValues v;
    ASSERT_EQ(DecodeNetAction(queued[0].data(), static_cast<int32_t>(queued[0].size()), &v), nullptr);
    EXPECT_EQ(v.id, actPLAYERADDTREASUREDIAMONDS);
    const uint32_t word = GetU32(queued[0].data() + 1);
    EXPECT_EQ(word & 31, 6u);
    EXPECT_EQ(word >> 16 & 0x3FF, 0x345u);
    EXPECT_EQ(word >> 26, 31u);
    EXPECT_EQ(GetU16(queued[0].data() + 5), 200);
    EXPECT_EQ(GetU16(queued[0].data() + 7), 100);
    for (int f : {static_cast<int8_t>(queued[0][9] << 4) >> 4, static_cast<int8_t>(queued[0][9]) >> 4}) {
        EXPECT_GE(f, -3);
        EXPECT_LE(f, 4);
    }
    queued.clear();
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(LiveObjects(63), 31);
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(LiveObjects(63), 40);
    EXPECT_EQ(gone.pickup_counts[1], 0);
    game_ticks += 2;
    ServerGameModeTick();
    EXPECT_EQ(LiveObjects(63), 40);
    // Each even tick one thrown gem's position goes out, walking on from the last one.
    std::vector<uint16_t> updated;
    for (const auto& a : queued)
        if (a[0] == actDIAMONDUPDATE) updated.push_back(GetU16(a.data() + 1));
    ASSERT_EQ(updated.size(), 2u);
    EXPECT_NE(updated[0], updated[1]);
}

TEST_F(FrameWork, TreasureHunterWithEnoughGemsOnAnExitEndsTheRound) {
    game_mode = kTreasureHuntMode;
    level_state.score_limit = 10;
    std::strcpy(level_info.next_level, "NEXT.W7L");
    Player& poor = Joined(1, 2, 0, 40, 60);
    Player& rich = Joined(2, 1, 0, 5 * 32 + 10, 3 * 32 + 10);
    rich.pickup_counts[1] = 12;
    poor.pickup_counts[1] = 3;
    SetEventType(5, 3, 17);
    net_clients[1].player_state_tick = net_clients[2].player_state_tick = 1000;
    game_ticks = 21;
    ServerGameModeTick();
    EXPECT_EQ(level_state.level_end_counter, 0);
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(rich.finish_tick, 0);
    EXPECT_EQ(poor.finish_tick, 0xFFFF);
    EXPECT_EQ(rich.finished_ticks, 1);
    EXPECT_EQ(poor.finished_ticks, 1);
    EXPECT_EQ(level_state.level_end_counter, 1);
    EXPECT_EQ(level_state.level_end_mode, 1);
    EXPECT_STREQ(level_state.current_level_file, "NEXT.W7L");
}

TEST_F(FrameWork, TheFirstPlayerAtTheScoreLimitEndsABattleOnce) {
    game_mode = kBattleMode;
    level_state.score_limit = 10;
    std::strcpy(level_info.next_level, "ARENA2.W7L");
    for (int n = 0; n < 3; ++n) Joined(n, n + 1, 0, 40 + 30 * n, 60);
    players[1].mode_score = 9;
    players[2].mode_score = 10;
    players[2].finished_ticks = 1;  // the winning hit set his own
    for (int c = 1; c <= 3; ++c) net_clients[c].player_state_tick = 1000;
    game_ticks = 5;
    ServerGameModeTick();
    EXPECT_EQ(players[0].finished_ticks, 1);
    EXPECT_EQ(players[1].finished_ticks, 1);
    EXPECT_EQ(level_state.level_end_counter, 1);
    EXPECT_STREQ(level_state.current_level_file, "ARENA2.W7L");
    // Later ticks leave the ended round alone.
    players[0].finished_ticks = 0;
    level_state.level_end_counter = 5;
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(players[0].finished_ticks, 0);
    EXPECT_EQ(level_state.level_end_counter, 5);
}

TEST_F(FrameWork, TheFlagsGoOutOncePerHalfSecondStamp) {
    game_mode = kCaptureTheFlagMode;
    const int carried = SpawnObject(Px(100), Px(100), 1, CREATOR_EVENT_MAP);
    const int home = SpawnObject(Px(200), Px(100), 1, CREATOR_EVENT_MAP);
    objects[carried].state = STATE_STILL;
    objects[home].state = STATE_REST;
    flag_slot[0] = carried;
    flag_slot[1] = home;
    flag_holder[0] = 0x8000 + 5;
    team_score[0] = 2;
    team_score[1] = 1;
    At(1024);
    ServerGameModeTick();
    At(1535);
    ServerGameModeTick();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], (std::vector<uint8_t>{actCAPTURETHEFLAG, 0x25, 0, 2, 1}));
    At(1536);
    ServerGameModeTick();
    EXPECT_EQ(queued.size(), 2u);
}

TEST_F(FrameWork, RemotePlayersRunOnBetweenTheirStates) {
    game_mode = kBattleMode;
    Player& p = Joined(4, 1, 0, 100, 60);
    p.invulnerable = 5;
    p.blink = -2; // the join's protection: while it lasts he can neither hurt nor be hurt
    p.respawn_wait = 1;
    p.energy = 0;
    p.net_update_tick = 0;
    game_ticks = 30;
    // A state arrived in this tick: nothing runs on, the trail is recorded.
    net_clients[1].player_state_tick = 30;
    ServerGameModeTick();
    EXPECT_EQ(p.invulnerable, 5);
    EXPECT_EQ(p.blink, -1) << "the protection runs out whether or not a state arrived";
    EXPECT_EQ(position_history[4][30], static_cast<uint32_t>(Px(60)) + 100);
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(p.respawn_wait, 0);
    EXPECT_EQ(p.hurt, -210);
    EXPECT_EQ(p.invulnerable, -210);
    EXPECT_EQ(p.energy, 5);
    ++game_ticks;
    ServerGameModeTick();
    EXPECT_EQ(p.invulnerable, -209);
    EXPECT_EQ(p.blink, 0);
}

} // namespace
