// The client's state datagrams: its own players' state to the server, the
// server's game state applied, and the remote players moved on by prediction
// between the server's updates.
#include <cstdlib>
#include <cstring>

#include "game/game_state.h"
#include "game/player_movement.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kPlayerStateHeader = 6;
// Players moving faster than half a pixel per tick are sent every interval,
// standing ones every fourth.
constexpr int32_t kMovingSpeed = 0x8000;
constexpr int32_t kStandingFactor = 4;

// The order of the server's game-state entries, per player (TakeGameStateEntryInOrder).
struct EntryOrder {
    bool known;
    uint8_t sequence;
    uint32_t time;
};
constexpr int32_t kOrderHeldMs = 1000;
EntryOrder game_state_order[kMaxPlayers];

bool OwnPlayer(const Player& p) { return p.active != kPlayerFree && p.local != 0; }

bool AnyOwnPlayerMoving() {
    for (const Player& p : players)
        if (OwnPlayer(p) && (std::abs(int64_t{p.speed_x}) > kMovingSpeed || std::abs(int64_t{p.speed_y}) > kMovingSpeed))
            return true;
    return false;
}

// The type-1 datagram of the client's own players.
void SendOwnPlayersState() {
    uint8_t datagram[kPlayerStateHeader + MAX_LOCAL_PLAYERS * PLAYER_ENTRY_SIZE] = {};
    datagram[2] = dg_CS_PLAYERSTATE;
    datagram[5] = static_cast<uint8_t>(game_ticks & 0xFF);
    uint8_t mask = 0;
    int32_t length = kPlayerStateHeader;
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!OwnPlayer(p)) continue;
        // The mask has one bit per index within the client; the reader walks it in bit order.
        if (p.client_slot < 0 || p.client_slot >= MAX_LOCAL_PLAYERS || (mask & 1 << p.client_slot)) continue;
        mask = static_cast<uint8_t>(mask | 1 << p.client_slot);
        WriteClientPlayerEntry(n, datagram + length);
        length += PLAYER_ENTRY_SIZE;
    }
    datagram[4] = mask;
    if (mask != 0 && state_datagram_calls.to_server && state_datagram_calls.to_server(datagram, length))
        NoteStateSentToServer(datagram[3]);
}

} // namespace

bool TakeGameStateEntryInOrder(int32_t player, uint8_t sequence, uint32_t received_ms) {
    if (player < 0 || player >= kMaxPlayers) return false;
    EntryOrder& o = game_state_order[player];
    if (o.known && static_cast<int8_t>(sequence - o.sequence) <= 0 && MsSince(received_ms, o.time) <= kOrderHeldMs)
        return false;
    o = {true, sequence, received_ms};
    return true;
}

void ForgetGameStateOrder() {
    for (EntryOrder& o : game_state_order) o = {};
}

void ClientSendState() {
    // A server that kept sending actions this copy could not acknowledge for
    // so long that they filled its channel: the link is gone.
    if (ActionChannelOverflowed(-1)) {
        f_log_msg("ClientSendState: the server acknowledged none of %i actions", ACTION_CHANNEL_RECORDS);
        ClientDisconnect();
        net_failure_reason = kDropTimeOut;
        return;
    }
    const uint32_t now = f_ms_since_start();
    // A level's first pass sends the acknowledgement alone, of the new level:
    // the server takes the state datagrams numbered after it as this level's
    // (the network may still bring some of the level that ended). The states
    // and actions follow the request for the object states, which starts the
    // level on the server, by one interval, so the server (reading datagrams
    // before streams) has read the request before them.
    if (local_client.last_action_flush == 0) {
        local_client.last_action_flush = local_client.last_state_sent = now;
        SendLevelOpeningToServer();
        return;
    }
    const bool flush = MsSince(now, local_client.last_action_flush) > state_send_interval;
    // Actions go out right after a state of the same moment: the server judges
    // their reach from the position it took last, and a player who just
    // respawned or started the level, standing, would not be sent for a while.
    const bool actions_waiting = ActionChannelHasRecords(client_action_channel);
    const int32_t factor = AnyOwnPlayerMoving() ? 1 : kStandingFactor;
    if (MsSince(now, local_client.last_state_sent) > factor * state_send_interval || (flush && actions_waiting)) {
        local_client.last_state_sent = now;
        SendOwnPlayersState();
    }
    if (flush) {
        local_client.last_action_flush = now;
        FlushActionsToServer();
    }
}

void ClientReadGameState(const NetDatagram* record) {
    if (!record) return;
    Datagram d;
    if (DecodeDatagram(record->data, record->length, &d) != nullptr || d.type != dg_SC_GAMESTATE) return;
    const GameStateDatagram& g = d.game_state;
    if (g.away) ApplyAwaySign();
    for (int32_t i = 0; i < g.count; ++i) {
        const GameStateEntry& e = g.entries[i];
        // The server leaves our own players out; one naming them is not taken.
        if (players[e.player].local != 0) continue;
        if (!TakeGameStateEntryInOrder(e.player, d.sequence, record->time)) continue;
        ApplyClientPlayerEntry(e.player, e.energy, reinterpret_cast<const uint8_t*>(&e.entry));
    }
}

void RecordRemotePlayerPositions() {
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (p.active != kPlayerJoined || p.local != 0) continue;
        // A player whose entry arrived in this tick is not predicted in it.
        if (p.net_update_tick != game_ticks) {
            p.net_update_tick = game_ticks;
            PredictRemotePlayer(n);
        }
        // No entry carries the blinking: it runs out here, or the player would blink for ever.
        if (p.blink > 0) --p.blink;
        else if (p.blink < 0) ++p.blink;
        RecordPositionHistory(n);
    }
}
