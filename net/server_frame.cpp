// The server's state datagrams: which players each joined client hears of
// and when, and the player states the clients send in.
#include <cstdlib>
#include <cstring>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/action_effects.h"
#include "net/datagram_io.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/display/display.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kGameStateHeader = 6;
constexpr int32_t kFarPlayerInterval = 500;
constexpr int32_t kFreshMs = 1000;
constexpr int32_t kRecordZero = 0;

// The order of the clients' state datagrams (TakeStateInOrder).
struct StateOrder {
    bool known;
    uint8_t sequence;
    uint32_t time;
};
constexpr int32_t kOrderHeldMs = 1000;
StateOrder player_state_order[NET_CLIENT_RECORDS];

// The least sequence number among a client's action datagrams of a level
// (NoteClientActionDatagram), by its action channel's count of levels.
struct LevelOpening {
    bool known;
    uint8_t level;
    uint8_t sequence;
};
LevelOpening level_openings[NET_CLIENT_RECORDS];

// The player number at index i of a client record, or -1.
int32_t PlayerOf(int32_t client, int32_t index) {
    const uint8_t p = net_clients[client].players[index];
    return p < kMaxPlayers ? p : -1;
}

// A player is near one of the destination's players inside the screen around
// it that the client's actions may reach into: x in whole pixels, y in 16.16.
bool Near(const Player& a, const Player& b) {
    const int64_t dx = std::llabs(int64_t{a.x >> 16} - (b.x >> 16));
    const int64_t dy = std::llabs(int64_t{a.y} - b.y);
    return dx < kObjectReachX && dy < int64_t{kObjectReachY} * kPx;
}

// Interval by the number of joined players on the list-server network:
// 48 ms up to 3 players, 16 ms more per 4 players, at most 144 ms.
void AdjustSendInterval() {
    if (MultiplayerConnection != 1) return;
    int32_t joined = 0;
    for (const Player& p : players)
        if (p.active == kPlayerJoined) ++joined;
    const int32_t steps = joined / 4 + 3;
    state_send_interval = steps < 10 ? 16 * steps : 144;
}

// One game state under construction for a destination.
struct GameState {
    uint8_t bytes[DATAGRAM_MAX_SIZE];
    int32_t length;
    int32_t count;
    bool sent;
};

void StartGameState(GameState& g, bool away) {
    std::memset(g.bytes, 0, kGameStateHeader);
    g.bytes[2] = dg_SC_GAMESTATE;
    g.bytes[5] = static_cast<uint8_t>(game_ticks & 0xFF);
    g.length = kGameStateHeader;
    g.count = 0;
    if (away) {
        g.bytes[6] = 0;
        g.bytes[7] = AWAY_SIGN;
        g.length += 2;
        g.count = 1;
    }
}

void SendGameState(GameState& g, int32_t destination) {
    g.bytes[4] = static_cast<uint8_t>(g.count);
    if (state_datagram_calls.to_client) state_datagram_calls.to_client(destination, g.bytes, g.length);
    g.sent = true;
}

void ServeDestination(int32_t d, uint32_t now, bool minimised) {
    NetClientRecord& dest = net_clients[d];
    const bool full_refresh = MsSince(now, dest.last_game_state_sent) > full_refresh_interval;
    GameState g;
    g.sent = false;
    StartGameState(g, minimised);
    // A minimised host leaves its own players out: they show as away.
    for (int32_t s = minimised ? 1 : 0; s < NET_CLIENT_RECORDS; ++s) {
        if (s == d || !ClientHasJoined(s)) continue;
        const bool fresh = s == kRecordZero || MsSince(now, net_clients[s].last_heard) <= kFreshMs;
        for (int32_t i = 0; i < MAX_LOCAL_PLAYERS; ++i) {
            const int32_t p = PlayerOf(s, i);
            if (p < 0) continue;
            if (!full_refresh && !ShouldSendPlayerState(s, i, d, static_cast<int32_t>(now))) continue;
            dest.player_state_sent[p] = now;
            players[p].net_sent_time = static_cast<int32_t>(now);
            WriteGameStateEntry(p, fresh, g.bytes + g.length);
            g.length += GAME_STATE_ENTRY_SIZE;
            ++g.count;
            if (g.length > GAME_STATE_CUT) {
                SendGameState(g, d);
                StartGameState(g, false);
            }
        }
    }
    if (g.count > 0) SendGameState(g, d);
    if (g.sent) dest.last_game_state_sent = now;
    FlushActionsToClient(d);
}

// What the client sent before it started the level: the network may bring
// it after the request for the object states that started the level on the
// server, from where the player stood in the level that ended. It is left
// unread, as a state overtaken by a later one is. The client's first
// datagram of a level is an acknowledgement alone of that level's action
// channel: a state numbered before it, or read before it arrived, is of the
// level that ended (or cannot be told from one yet). A client's tick count
// starts again with each level and its state datagram carries it (the low
// byte): one ahead of the ticks the client can have played since it started
// the level is of the level that ended too. After a second a sequence number
// cannot tell old from new any more, and nothing is held up that long.
constexpr uint32_t kOldLevelStatesMs = 1000;
constexpr int64_t kTickMargin = kGameTicksPerSecond / 4;
constexpr int32_t kStateTickAt = 5;
constexpr int32_t kSequenceAt = 3;

bool OpenedThisLevel(int32_t client, uint8_t sequence) {
    const LevelOpening& o = level_openings[client];
    return o.known && o.level == server_action_channels[client].level && !LevelChangeHeld(client) &&
           static_cast<int8_t>(sequence - o.sequence) > 0;
}

bool SentInTheLevelThatEnded(int32_t client, const NetDatagram* record) {
    const uint32_t since = MsSinceClientStartedLevel(client, record->time);
    if (since >= kOldLevelStatesMs || record->length <= kStateTickAt) return false;
    if (!OpenedThisLevel(client, record->data[kSequenceAt])) return true;
    return record->data[kStateTickAt] > int64_t{since} * kGameTicksPerSecond / 1000 + kTickMargin;
}

} // namespace

StateDatagramCalls DefaultStateDatagramCalls() { return {Server_SendPrivatePacket, Client_SendPrivatePacket, f_is_iconic}; }
StateDatagramCalls state_datagram_calls = DefaultStateDatagramCalls();

bool ShouldSendPlayerState(int32_t source_client, int32_t index, int32_t destination_client, int32_t now) {
    if (source_client < 0 || source_client >= NET_CLIENT_RECORDS || destination_client < 0 ||
        destination_client >= NET_CLIENT_RECORDS || index < 0 || index >= MAX_LOCAL_PLAYERS)
        return false;
    const int32_t p = PlayerOf(source_client, index);
    if (p < 0) return false;
    uint32_t& stamp = net_clients[destination_client].player_state_sent[p];
    if (MsSince(static_cast<uint32_t>(now), stamp) > kFarPlayerInterval) {
        stamp = static_cast<uint32_t>(now);
        return true;
    }
    for (int32_t j = 0; j < MAX_LOCAL_PLAYERS; ++j) {
        const int32_t q = PlayerOf(destination_client, j);
        if (q >= 0 && Near(players[p], players[q])) return true;
    }
    return false;
}

void ServerSendGameState() {
    AdjustSendInterval();
    const uint32_t now = f_ms_since_start();
    const bool minimised = state_datagram_calls.is_iconic && state_datagram_calls.is_iconic();
    for (int32_t d = 1; d < NET_CLIENT_RECORDS; ++d) {
        if (!ClientHasJoined(d) || MsSince(now, net_clients[d].last_game_state_sent) <= state_send_interval) continue;
        ServeDestination(d, now, minimised);
    }
}

bool TakeStateInOrder(int32_t client, uint8_t sequence, uint32_t received_ms) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return false;
    StateOrder& o = player_state_order[client];
    if (o.known && static_cast<int8_t>(sequence - o.sequence) <= 0 && MsSince(received_ms, o.time) <= kOrderHeldMs)
        return false;
    o = {true, sequence, received_ms};
    return true;
}

void ForgetPlayerStateOrder(int32_t client) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    player_state_order[client] = {};
    level_openings[client] = {};
}

void NoteClientActionDatagram(int32_t client, const uint8_t* datagram, int32_t length) {
    if (client < 1 || client >= NET_CLIENT_RECORDS || length < ACTION_HEADER_SIZE) return;
    // While the level change is held the client plays the level that ended.
    const uint8_t level = datagram[ACTION_LEVEL_AT];
    if (level != server_action_channels[client].level || LevelChangeHeld(client)) return;
    LevelOpening& o = level_openings[client];
    const uint8_t sequence = datagram[kSequenceAt];
    if (!o.known || o.level != level || static_cast<int8_t>(sequence - o.sequence) < 0) o = {true, level, sequence};
}

void ServerReadPlayerState(const NetDatagram* record, int32_t client) {
    if (!record || client < 1 || client >= NET_CLIENT_RECORDS) return;
    Datagram d;
    if (DecodeDatagram(record->data, record->length, &d) != nullptr || d.type != dg_CS_PLAYERSTATE) return;
    if (SentInTheLevelThatEnded(client, record)) return;
    if (!TakeStateInOrder(client, d.sequence, record->time)) return;
    net_clients[client].player_state_tick = static_cast<uint32_t>(game_ticks);
    int32_t entry = 0;
    for (int32_t i = 0; i < MAX_LOCAL_PLAYERS; ++i) {
        if (!(d.player_state.mask & 1 << i)) continue;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d.player_state.entries[entry++]);
        // An index the client was never given has no player to apply to.
        const int32_t p = PlayerOf(client, i);
        if (p < 0) continue;
        // A state that moves the player farther than he can go is not taken;
        // one the network brought after a later one is left unread.
        RefusalRule rule = RefusalRule::state_moved;
        const ReportedPosition taken = TakeReportedPosition(p, GetU16(bytes + 2) & 0x7FFF, GetU16(bytes + 4) & 0x7FFF,
                                                            record->time,
                                                            ClientSequenceCount(client, record->data[3]), &rule);
        if (taken == ReportedPosition::refused) {
            CountRefusal(rule);
            NoteRefusal("a player state", client);
        }
        if (taken != ReportedPosition::taken) continue;
        ApplyServerPlayerEntry(p, bytes);
    }
    // The client's actions that waited for its players' first states of the level.
    ReleaseHeldClientActions(client);
}
