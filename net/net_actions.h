// Net actions between the machines: the records queued for each client
// (server) or for the server (client), carried by the action channels
// (net/action_channel.h) until acknowledged, and the reading of received
// action datagrams. The payloads are in net/net_wire.h.
#pragma once
#include <cstdint>

#include "net/action_channel.h"
#include "net/net_wire.h"
#include "net/reported_positions.h"

// One per client record (record 0 is the host itself and is never sent to),
// and the client's to its server. While a client's level change is held, its
// channel carries the level that ended and the next level's records wait in
// server_next_channels.
extern ActionChannel server_action_channels[NET_CLIENT_RECORDS];
extern ActionChannel server_next_channels[NET_CLIENT_RECORDS];
extern ActionChannel client_action_channel;

// Empties all 17 channels (a new network game).
void InitNetActions();
// Server: queues the record for every joined client (ClientHasJoined) but
// skipped_client (0 skips none).
void QueueActionForClients(const uint8_t* action, int32_t skipped_client);
// Client: queues the record for the server; the first made since another
// player state was sent goes after an actMOMENT record of that state's
// sequence number (NoteStateSentToServer): the moment the server judges it at.
void QueueActionForServer(const uint8_t* action);
// Client: its player state went to the server in the datagram numbered sequence.
void NoteStateSentToServer(uint8_t sequence);
// Server: queues one record of id for client alone, writes the id and
// returns where the caller writes the payload (before the next flush). A
// client outside 1..15 or an id without a record gets a scratch record that
// is never sent.
uint8_t* ReserveActionForClient(int32_t id, int32_t client);
// Send what the channel has to send: the records not yet sent, those due
// again, an acknowledgement owed. Called with every game state to the client
// (server) and once per state interval (client).
void FlushActionsToClient(int32_t client);
void FlushActionsToServer();
// Client: the acknowledgement alone, of the level just started, as the first
// datagram of each level (twice over). Its sequence number tells the server which state
// datagrams were sent in this level: those after it (see
// NoteClientActionDatagram).
void SendLevelOpeningToServer();
// The actions of a level that ended mean nothing in the next one (a kill
// there would count in the new round), but every copy must end the round as
// the server did. At its level change the server moves each joined client's
// channel on to the next level, and tells the client, once the records of
// the level that ended are all acknowledged: until then (at most
// kLevelChangeHoldMs) the channel keeps sending them and the client's new
// records wait in a second channel, and HoldLevelChange returns true (the
// client's level change packet then waits too). A client moves its own
// channel on when told; what it had not sent is dropped, and what still
// comes of the last level either way is left unread.
// Five seconds: a record lost twice on a slow link (a resend time of up to
// 1 s, doubled) still arrives; 1.5 s let a loaded three-core run end rounds
// with records of the last second missing on a client.
constexpr uint32_t kLevelChangeHoldMs = 5000;
bool HoldLevelChange(int32_t client);
bool LevelChangeHeld(int32_t client);
// The held level change may go: the old records are acknowledged, or the hold ran out.
bool LevelChangeDue(int32_t client);
// The next level's channel becomes the client's (its level change packet goes now).
void ReleaseLevelChange(int32_t client);
void DropQueuedActionsForServer();
// A client record taken by a new login, and the client's channel when its
// login is accepted: both ends start at level 0.
void ResetActionChannelOf(int32_t client);
void ResetClientActionChannel();
// A channel whose peer left more than ACTION_CHANNEL_RECORDS records
// unacknowledged: that peer has gone (the server drops it, a client ends).
bool ActionChannelOverflowed(int32_t client);  // server, by client record; client: -1
// Forgets when the client last flushed its channel, which marks the next
// level's first pass (ClientSendState then starts the level's intervals).
// ResetGameResources calls it between levels and games; the channels
// themselves stay as they are.
void ClearClientActionFlushTime();
// Everything the channels of this copy sent and took since the network
// started (for the figures of test runs).
ActionChannelFigures NetActionFigures();

// Read an action datagram and apply each record not yet applied through the
// handlers below (ReceiveActionDatagram): the server a client's (the records
// it applies with success are relayed to the other joined clients), a client
// the server's.
void ApplyClientActions(uint8_t* datagram, int32_t length, int32_t client);
void ApplyServerActions(const uint8_t* datagram, int32_t length);

// Server: in the first kFirstStatesWaitMs after a client started the level
// (MsSinceClientStartedLevel), its records wait, in order, until a state of
// each of its players was taken there (ReportedPositionTaken): until then
// the reach of an action would be measured from where the server's own level
// start put the player, not from the start his copy chose. They are judged
// at the first state taken that completes them (ServerReadPlayerState calls
// ReleaseHeldClientActions(client)), or once the time is up (Server_Do calls
// ReleaseHeldClientActions() every pass), as any other (a player still not
// heard from as far from a start as his first state could be, MayBeWithin); 128 waiting are
// judged at once to make room. A level change or a new login on
// the record drops them. Waiting is the client's alone: the game thread never waits.
constexpr uint32_t kFirstStatesWaitMs = 2000;
void ReleaseHeldClientActions(int32_t client);
void ReleaseHeldClientActions();
// How often records waited, and what ended the wait, since the network started.
struct HeldActionFigures {
    uint32_t records;             // records that waited
    uint32_t released_by_states;  // waits ended by the first states taken
    uint32_t released_late;       // waits ended by the time
    uint32_t released_full;       // waits ended as no more records had room
    uint32_t longest_ms;          // the longest wait
};
HeldActionFigures HeldClientActionFigures();

// --- Seams to the neighbouring parts of the network game -----------------------------------

// The datagram layer's sends (they stamp the sequence and checksum), and the
// clock of the channels, of the waits of a client's first records and of the
// judging of its records (a null one: f_ms_since_start). A null send drops
// the datagram.
struct NetActionSends {
    bool (*to_client)(int32_t client, uint8_t* datagram, int32_t length);  // Server_SendPrivatePacket
    bool (*to_server)(uint8_t* datagram, int32_t length);                  // Client_SendPrivatePacket
    uint32_t (*now_ms)();                                                   // f_ms_since_start
};
extern NetActionSends net_action_sends;

// What a server handler did with a client's record: applied here alone
// (or nothing to do), applied and to be relayed to the other joined clients
// (it may have rewritten the record first), or refused as something the
// client cannot have done, under the rule it broke. The caller relays, and
// counts and logs each refusal (CountRefusal, NoteRefusal).
enum class ActionVerdict : uint8_t { applied, relayed, refused };
struct ActionOutcome {
    ActionVerdict verdict;
    RefusalRule rule;  // of a refusal
};
// A client's record as the server judges it: whose it is, the server's
// clock, and the moment it was made in its client's terms.
struct ActionFrom {
    int32_t client;
    uint32_t now_ms;
    ActionMoment moment;
};
// What each action does on receipt. A null entry does nothing (and relays nothing).
using ServerActionHandler = ActionOutcome (*)(uint8_t* record, const ActionFrom& from);
using ClientActionHandler = void (*)(const uint8_t* record);
extern ServerActionHandler server_action_handlers[actLAST];
extern ClientActionHandler client_action_handlers[actLAST];

// Sees every record queued, once per queueing call, whether or not a client
// is there to take it (the simulator and tests print and check them):
// to_server for the client's buffer, else skipped_client as given to
// QueueActionForClients; a record reserved for client c alone comes with -c,
// once its payload is written (at the next call into the buffers).
using NetActionSink = void (*)(bool to_server, int32_t skipped_client, const uint8_t* action, uint32_t size);
extern NetActionSink net_action_sink;
