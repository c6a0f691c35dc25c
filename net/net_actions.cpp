#include "net/net_actions.h"

#include <algorithm>
#include <cstring>

#include "game/game_state.h"
#include "net/action_effects.h"
#include "net/datagram_io.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_game.h"
#include "net/record_slots.h"
#include "platform/platform.h"

ActionChannel server_action_channels[NET_CLIENT_RECORDS];
ActionChannel server_next_channels[NET_CLIENT_RECORDS];
ActionChannel client_action_channel;
NetActionSends net_action_sends = {Server_SendPrivatePacket, Client_SendPrivatePacket, f_ms_since_start};
// The handler tables are filled where the handlers are (net/action_effects.cpp).
NetActionSink net_action_sink = nullptr;

namespace {

// A flush sends at most this many datagrams; what is left goes at the next.
constexpr int32_t kMostDatagramsPerFlush = 8;
constexpr int32_t kLevelOpenings = 2;

// The record a caller is filling after ReserveActionForClient; reported to
// the sink once its payload is there, at the next call in here.
struct Reserved {
    const uint8_t* record;
    int32_t client;
    uint32_t size;
};
Reserved reserved = {};
// Where the payload of a reservation that goes nowhere is written.
uint8_t scratch_record[ACTION_RECORD_MAX];
// The figures of channels reset since the network started.
ActionChannelFigures retired = {};

// The clients whose level change waits for the last level's records, and since when.
struct HeldChange {
    bool held;
    uint32_t since;
};
HeldChange held_changes[NET_CLIENT_RECORDS];

// A client's records that arrived in its level before a state of each of its
// players was taken there, in arrival order (HoldUntilFirstStates).
constexpr int32_t kMostHeldRecords = 128;
struct HeldRecords {
    int32_t count;
    uint32_t since;  // when the first of them arrived
    uint8_t bytes[kMostHeldRecords][ACTION_RECORD_MAX];
};
static_assert(sizeof(HeldRecords{}.bytes[0]) >= NET_ACTION_RECORD_MAX, "a held row holds every record of the table");
HeldRecords held_records[NET_CLIENT_RECORDS];
HeldActionFigures held_figures = {};

// Where the records for a client go: the next level's channel while its level change is held.
ActionChannel& QueueChannelOf(int32_t client) {
    return held_changes[client].held ? server_next_channels[client] : server_action_channels[client];
}

// The one clock of the channels, the waits and the judging of records.
uint32_t Now() { return net_action_sends.now_ms ? net_action_sends.now_ms() : f_ms_since_start(); }

void Add(ActionChannelFigures& to, const ActionChannelFigures& f) {
    to.datagrams += f.datagrams;
    to.ack_only += f.ack_only;
    to.header_bytes += f.header_bytes;
    to.record_bytes += f.record_bytes;
    to.record_bytes_again += f.record_bytes_again;
    to.records_applied += f.records_applied;
    to.duplicates += f.duplicates;
}

void Retire(ActionChannel& c) {
    Add(retired, c.figures);
    ResetActionChannel(c);
}

void SettleReserved() {
    if (!reserved.record) return;
    Reserved r = reserved;
    reserved = {};
    if (net_action_sink) net_action_sink(false, -r.client, r.record, r.size);
}

// The record's size, or 0 for a number without a record.
uint32_t SizeOf(const uint8_t* action) {
    uint8_t id = action[0] & NET_ACTION_ID_MASK;
    uint32_t size = net_action_size[id];
    if (size + ACTION_HEADER_SIZE > ACTION_DATAGRAM_MAX)
        f_log_msg_and_exit("Illegal Net Action. Action %i too large %u", id, size);
    return size;
}

// Sends the channel's datagrams through send (a null one drops them).
template <class Send>
void Flush(ActionChannel& c, uint8_t type, Send send) {
    SettleReserved();
    const uint32_t now = Now();
    uint8_t datagram[ACTION_DATAGRAM_MAX];
    for (int32_t n = 0; n < kMostDatagramsPerFlush; ++n) {
        const int32_t length = WriteActionDatagram(c, type, now, datagram);
        if (length == 0) break;
        send(datagram, length);
    }
}

// The moment the client's records since its last actMOMENT were made
// (ActionMoment), in the level the channel plays; not known before the first.
ActionMoment client_moments[NET_CLIENT_RECORDS];
// Client: the sequence number of its last player state sent, and the moment
// last queued for the server in this level.
struct OwnMoment {
    bool state_sent;
    uint8_t state_sequence;
    bool queued;
    uint8_t queued_sequence;
};
OwnMoment own_moment = {};

// Applies one of the client's records: an actMOMENT sets the moment the
// records after it are judged at; any other goes to its handler, relayed as
// the server left it after applying, a refusal counted and noted.
void ApplyClientRecord(uint8_t* record, int32_t client) {
    const uint8_t id = record[0] & NET_ACTION_ID_MASK;
    if (id == actMOMENT) {
        client_moments[client] = MomentAfter(client_moments[client], ClientSequenceCount(client, record[1]));
        return;
    }
    ServerActionHandler apply = server_action_handlers[id];
    if (!apply) return;
    const ActionOutcome outcome = apply(record, ActionFrom{client, Now(), client_moments[client]});
    if (outcome.verdict == ActionVerdict::relayed) QueueActionForClients(record, client);
    if (outcome.verdict != ActionVerdict::refused) return;
    CountRefusal(outcome.rule);
    NoteRefusal(net_action_name[id], client);
    TakeBackRefused(record, client);
}

// The reach of a client's action is measured from where the server took its
// player to be, and until it took a state of his in the level that is where
// the server's own level start put him: often another start than the one
// his copy chose, and the network may bring an action before the first
// state (a state lost, or left unread as one of the level that ended). In
// the first kFirstStatesWaitMs of the client's level, its records wait until
// a state of each of its players was taken, and those behind them wait too,
// so they are judged in order; then, or when the time is up, they are judged
// as any other (ReleaseHeldClientActions). Only the client's own actions
// wait: nothing of the game thread does.
bool AwaitsFirstStates(int32_t client, uint32_t now) {
    if (MsSinceClientStartedLevel(client, now) >= kFirstStatesWaitMs) return false;
    for (const uint8_t p : net_clients[client].players)
        if (p < kMaxPlayers && !ReportedPositionTaken(p)) return true;
    return false;
}

// Judges what the client's records waited for now: its first states taken,
// the time up, or no room for the next.
void ApplyHeld(int32_t client, uint32_t now, bool full) {
    HeldRecords& h = held_records[client];
    if (h.count == 0) return;
    if (full) ++held_figures.released_full;
    else if (MsSinceClientStartedLevel(client, now) >= kFirstStatesWaitMs) ++held_figures.released_late;
    else ++held_figures.released_by_states;
    held_figures.longest_ms = std::max(held_figures.longest_ms, now - h.since);
    const int32_t count = h.count;
    h.count = 0;
    for (int32_t i = 0; i < count; ++i) ApplyClientRecord(h.bytes[i], client);
}

// Applies the record, or keeps it while the client awaits its first states
// (a full hold is judged first, as it stands).
void HoldUntilFirstStates(uint8_t* record, int32_t client) {
    HeldRecords& h = held_records[client];
    const uint32_t now = Now();
    const bool awaits = AwaitsFirstStates(client, now);
    if (!awaits || h.count == kMostHeldRecords) ApplyHeld(client, now, awaits);
    if (!awaits) {
        ApplyClientRecord(record, client);
        return;
    }
    if (!CopyIntoSlot(h.bytes[h.count], record, net_action_size[record[0] & NET_ACTION_ID_MASK], "a held record"))
        return;
    if (h.count++ == 0) h.since = now;
    ++held_figures.records;
}

void DropHeld(int32_t client) { held_records[client].count = 0; }

// A new level of the client's channel: its moments start again.
void ForgetMoment(int32_t client) { client_moments[client] = kNoMoment; }

} // namespace

void ReleaseHeldClientActions(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS || held_records[client].count == 0) return;
    SettleReserved();
    // Of a client gone, or of a level that ended here: nothing to judge.
    if (!ClientPlaysServerLevel(client) || LevelChangeHeld(client)) {
        DropHeld(client);
        return;
    }
    const uint32_t now = Now();
    if (!AwaitsFirstStates(client, now)) ApplyHeld(client, now, false);
}

void ReleaseHeldClientActions() {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) ReleaseHeldClientActions(c);
}

HeldActionFigures HeldClientActionFigures() { return held_figures; }

void InitNetActions() {
    SettleReserved();
    for (int32_t c = 0; c < NET_CLIENT_RECORDS; ++c) {
        DropHeld(c);
        ForgetMoment(c);
    }
    own_moment = {};
    held_figures = {};
    for (ActionChannel& c : server_action_channels) ResetActionChannel(c);
    ResetActionChannel(client_action_channel);
    for (HeldChange& h : held_changes) h = {};
    retired = {};
    ResetClientActionBudgets();
    ForgetTakenGems();
    ForgetStandings();
    // What the clients' actions are held to starts afresh with them, in the
    // level loaded (each level start lists its own).
    ForgetReportedPositions(Now(), event_map);
}

void QueueActionForClients(const uint8_t* action, int32_t skipped_client) {
    SettleReserved();
    uint32_t size = SizeOf(action);
    if (size == 0) return;
    if ((action[0] & NET_ACTION_ID_MASK) == actOBJECTPICKUPGEM) NoteGemPickupSent(action, skipped_client, Now());
    if (net_action_sink) net_action_sink(false, skipped_client, action, size);
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c) && c != skipped_client) QueueActionRecord(QueueChannelOf(c), action, size);
}

void QueueActionForServer(const uint8_t* action) {
    SettleReserved();
    uint32_t size = SizeOf(action);
    if (size == 0) return;
    if (net_action_sink) net_action_sink(true, 0, action, size);
    // The moment goes before the first record made since another state was sent.
    if (own_moment.state_sent && (!own_moment.queued || own_moment.queued_sequence != own_moment.state_sequence)) {
        const uint8_t moment[2] = {actMOMENT, own_moment.state_sequence};
        if (QueueActionRecord(client_action_channel, moment, sizeof moment)) {
            own_moment.queued = true;
            own_moment.queued_sequence = own_moment.state_sequence;
        }
    }
    QueueActionRecord(client_action_channel, action, size);
}

void NoteStateSentToServer(uint8_t sequence) {
    own_moment.state_sent = true;
    own_moment.state_sequence = sequence;
}

uint8_t* ReserveActionForClient(int32_t id, int32_t client) {
    SettleReserved();
    uint8_t record_id = static_cast<uint8_t>(id & NET_ACTION_ID_MASK);
    uint32_t size = SizeOf(&record_id);
    uint8_t* at = nullptr;
    if (size > 0 && client >= 1 && client < NET_CLIENT_RECORDS) {
        const uint8_t blank[ACTION_RECORD_MAX] = {record_id};
        at = QueueActionRecord(QueueChannelOf(client), blank, size);
        if (at) reserved = {at, client, size};
    }
    if (!at) {
        at = scratch_record;
        std::memset(at, 0, size ? size : 1);
        at[0] = record_id;
    }
    return at;
}

void FlushActionsToClient(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    Flush(server_action_channels[client], dg_SC_ACTIONS, [client](uint8_t* d, int32_t n) {
        if (net_action_sends.to_client) net_action_sends.to_client(client, d, n);
    });
}

void FlushActionsToServer() {
    Flush(client_action_channel, dg_CS_ACTIONS, [](uint8_t* d, int32_t n) {
        if (net_action_sends.to_server) net_action_sends.to_server(d, n);
    });
}

void SendLevelOpeningToServer() {
    SettleReserved();
    // Twice: should the first be lost, the states after the second are still the level's.
    for (int32_t n = 0; n < kLevelOpenings; ++n) {
        uint8_t datagram[ACTION_DATAGRAM_MAX];
        const int32_t length = WriteActionAckDatagram(client_action_channel, dg_CS_ACTIONS, datagram);
        if (net_action_sends.to_server) net_action_sends.to_server(datagram, length);
    }
}

bool HoldLevelChange(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return false;
    SettleReserved();
    // A change still held goes first: the client hears of both in order.
    if (held_changes[client].held) ReleaseLevelChange(client);
    // What waited for the first states came in the level that ended.
    DropHeld(client);
    ForgetMoment(client);
    ActionChannel& c = server_action_channels[client];
    if (c.oldest == c.next) {
        NextLevelActionChannel(c);
        return false;
    }
    ActionChannel& next = server_next_channels[client];
    next = {};
    ResetActionChannel(next);
    next.level = static_cast<uint8_t>(c.level + 1);
    next.smoothed_ms = c.smoothed_ms;
    next.spread_ms = c.spread_ms;
    next.resend_ms = c.resend_ms;
    held_changes[client] = {true, Now()};
    return true;
}

bool LevelChangeHeld(int32_t client) {
    return client >= 1 && client < NET_CLIENT_RECORDS && held_changes[client].held;
}

bool LevelChangeDue(int32_t client) {
    if (!LevelChangeHeld(client)) return false;
    const ActionChannel& c = server_action_channels[client];
    return c.oldest == c.next || Now() - held_changes[client].since >= kLevelChangeHoldMs;
}

void ReleaseLevelChange(int32_t client) {
    if (!LevelChangeHeld(client)) return;
    SettleReserved();
    ActionChannel& c = server_action_channels[client];
    Add(retired, c.figures);
    c = server_next_channels[client];
    held_changes[client] = {};
}

void DropQueuedActionsForServer() {
    SettleReserved();
    NextLevelActionChannel(client_action_channel);
    own_moment.queued = false;
}

void ResetActionChannelOf(int32_t client) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    SettleReserved();
    held_changes[client] = {};
    DropHeld(client);
    ForgetMoment(client);
    Retire(server_action_channels[client]);
}

void ResetClientActionChannel() {
    SettleReserved();
    Retire(client_action_channel);
    own_moment = {};
}

bool ActionChannelOverflowed(int32_t client) {
    if (client < 0) return client_action_channel.overflowed;
    return client < NET_CLIENT_RECORDS && server_action_channels[client].overflowed;
}

ActionChannelFigures NetActionFigures() {
    ActionChannelFigures all = retired;
    for (const ActionChannel& c : server_action_channels) Add(all, c.figures);
    for (int32_t c = 0; c < NET_CLIENT_RECORDS; ++c)
        if (held_changes[c].held) Add(all, server_next_channels[c].figures);
    Add(all, client_action_channel.figures);
    return all;
}

void ClearClientActionFlushTime() { local_client.last_action_flush = 0; }

void ApplyClientActions(uint8_t* datagram, int32_t length, int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    SettleReserved();
    // A client still in the level that ended here: its acknowledgements count,
    // its records came too late for that level and are taken unread.
    if (held_changes[client].held) {
        ReceiveActionDatagram(server_action_channels[client], datagram, length, ActionReader::server, Now(),
                              [](uint8_t*) {});
        return;
    }
    BeginClientActionDatagram(client);
    const uint16_t acknowledged = server_action_channels[client].oldest;
    ReceiveActionDatagram(server_action_channels[client], datagram, length, ActionReader::server, Now(),
                          [client](uint8_t* record) { HoldUntilFirstStates(record, client); });
    if (server_action_channels[client].oldest != acknowledged) NoteClientAcknowledged(client, Now());
}

void ApplyServerActions(const uint8_t* datagram, int32_t length) {
    SettleReserved();
    ReceiveActionDatagram(client_action_channel, datagram, length, ActionReader::client, Now(),
                          [](const uint8_t* record) {
                              if (ClientActionHandler apply = client_action_handlers[record[0] & NET_ACTION_ID_MASK])
                                  apply(record);
                          });
}
