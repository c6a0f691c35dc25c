// Net action buffers: the actions queued for each client (server) or for the
// server (client), packed into action datagrams, and the reading of received
// action datagrams. The payloads are in net/net_wire.h.
#pragma once
#include <cstdint>

#include "net/net_wire.h"

constexpr int32_t NET_ACTION_BUFFER_SIZE = 256;

// A type-7 (server) or type-8 (client) datagram under construction: header,
// then the queued records. A fill of 4 means header only.
struct NetActionBuffer {
    uint8_t bytes[NET_ACTION_BUFFER_SIZE];
    int32_t fill;
};
// One per client record; record 0 is the host itself and is never sent to.
extern NetActionBuffer server_action_buffers[NET_CLIENT_RECORDS];
extern NetActionBuffer client_action_buffer;

// Empties all 17 buffers (every byte cleared, the header's type set, fill 4).
void InitNetActions();
// Server: appends the record to the buffer of every joined client
// (ClientHasJoined) but skipped_client (0 skips none).
void QueueActionForClients(const uint8_t* action, int32_t skipped_client);
// Client: appends the record to the buffer for the server.
void QueueActionForServer(const uint8_t* action);
// Server: makes room for one record of id in client's buffer, writes the id
// and returns where the caller writes the payload. A client outside 1..15 or
// an id without a record gets a scratch record that is never sent.
uint8_t* ReserveActionForClient(int32_t id, int32_t client);
// Send the buffer when it holds actions, then empty it.
void FlushActionsToClient(int32_t client);
void FlushActionsToServer();
// Empties the buffers unsent: the actions of a level that ended mean nothing
// in the next one (a kill there would count in the new round). The server
// drops every client's at its level change, a client its own when told of it.
void DropQueuedActionsForClients();
void DropQueuedActionsForServer();
// Forgets when the client last flushed its buffer, which marks the next
// level's first pass (ClientSendState then starts the level's intervals).
// ResetGameResources calls it between levels and games; the buffers
// themselves stay as they are.
void ClearClientActionFlushTime();

// Read an action datagram and apply each record through the handlers below:
// the server a client's (the records it applies with success are relayed to
// the other joined clients), a client the server's. A record must start at 4
// or later and end inside the datagram; reading stops at the first that does
// not, or whose action the reader does not take.
void ApplyClientActions(uint8_t* datagram, int32_t length, int32_t client);
void ApplyServerActions(const uint8_t* datagram, int32_t length);

// --- Seams to the neighbouring parts of the network game -----------------------------------

// The datagram layer's sends (they stamp the sequence and checksum). A null
// entry drops the datagram.
struct NetActionSends {
    bool (*to_client)(int32_t client, uint8_t* datagram, int32_t length);  // Server_SendPrivatePacket
    bool (*to_server)(uint8_t* datagram, int32_t length);                  // Client_SendPrivatePacket
};
extern NetActionSends net_action_sends;

// What each action does on receipt. A server handler returns true when it
// applied the action with success, so that it is relayed; it may rewrite the
// record first. A null entry does nothing (and relays nothing).
using ServerActionHandler = bool (*)(uint8_t* record, int32_t client);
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
