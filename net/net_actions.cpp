#include "net/net_actions.h"

#include <cstring>

#include "net/action_effects.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_game.h"
#include "platform/platform.h"

NetActionBuffer server_action_buffers[NET_CLIENT_RECORDS];
NetActionBuffer client_action_buffer;
NetActionSends net_action_sends = {Server_SendPrivatePacket, Client_SendPrivatePacket};
// The handler tables are filled where the handlers are (net/action_effects.cpp).
NetActionSink net_action_sink = nullptr;

namespace {

// The record a caller is filling after ReserveActionForClient; reported to
// the sink once its payload is there, at the next call in here.
struct Reserved {
    const uint8_t* record;
    int32_t client;
    uint32_t size;
};
Reserved reserved = {};
// Where the payload of a reservation that goes nowhere is written.
uint8_t scratch_record[16];

void Reset(NetActionBuffer& b, uint8_t type) {
    b.bytes[2] = type;
    b.bytes[3] = 0;
    b.fill = DATAGRAM_HEADER_SIZE;
}

uint8_t TypeOf(const NetActionBuffer& b) { return &b == &client_action_buffer ? dg_CS_ACTIONS : dg_SC_ACTIONS; }

void Send(NetActionBuffer& b) {
    if (&b == &client_action_buffer) {
        if (net_action_sends.to_server) net_action_sends.to_server(b.bytes, b.fill);
    } else if (net_action_sends.to_client) {
        net_action_sends.to_client(static_cast<int32_t>(&b - server_action_buffers), b.bytes, b.fill);
    }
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
    if (size + DATAGRAM_HEADER_SIZE > 249) f_log_msg_and_exit("Illegal Net Action. Action %i too large %u", id, size);
    return size;
}

// Makes room for size bytes, sending what the buffer holds when they would
// not fit, and returns where they go. A buffer never passes 250 bytes.
uint8_t* Room(NetActionBuffer& b, uint32_t size) {
    if (b.fill + size > ACTION_DATAGRAM_MAX) {
        if (b.fill > DATAGRAM_HEADER_SIZE) Send(b);
        Reset(b, TypeOf(b));
    }
    uint8_t* at = b.bytes + b.fill;
    b.fill += size;
    return at;
}

void Append(NetActionBuffer& b, const uint8_t* action, uint32_t size) { std::memcpy(Room(b, size), action, size); }

void Flush(NetActionBuffer& b) {
    SettleReserved();
    if (b.fill > DATAGRAM_HEADER_SIZE) Send(b);
    Reset(b, TypeOf(b));
}

} // namespace

void InitNetActions() {
    SettleReserved();
    std::memset(server_action_buffers, 0, sizeof server_action_buffers);
    std::memset(&client_action_buffer, 0, sizeof client_action_buffer);
    for (NetActionBuffer& b : server_action_buffers) Reset(b, dg_SC_ACTIONS);
    Reset(client_action_buffer, dg_CS_ACTIONS);
    ResetClientActionBudgets();
    ForgetTakenGems();
    // What the clients' actions are held to starts afresh with them.
    ForgetReportedPositions(f_ms_since_start());
}

void QueueActionForClients(const uint8_t* action, int32_t skipped_client) {
    SettleReserved();
    uint32_t size = SizeOf(action);
    if (size == 0) return;
    if ((action[0] & NET_ACTION_ID_MASK) == actOBJECTPICKUPGEM) NoteGemPickupSent(action);
    if (net_action_sink) net_action_sink(false, skipped_client, action, size);
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c) && c != skipped_client) Append(server_action_buffers[c], action, size);
}

void QueueActionForServer(const uint8_t* action) {
    SettleReserved();
    uint32_t size = SizeOf(action);
    if (size == 0) return;
    if (net_action_sink) net_action_sink(true, 0, action, size);
    Append(client_action_buffer, action, size);
}

uint8_t* ReserveActionForClient(int32_t id, int32_t client) {
    SettleReserved();
    uint8_t record_id = static_cast<uint8_t>(id & NET_ACTION_ID_MASK);
    uint32_t size = SizeOf(&record_id);
    uint8_t* at = scratch_record;
    if (size > 0 && client >= 1 && client < NET_CLIENT_RECORDS) {
        at = Room(server_action_buffers[client], size);
        reserved = {at, client, size};
    }
    std::memset(at, 0, size ? size : 1);
    at[0] = record_id;
    return at;
}

void FlushActionsToClient(int32_t client) {
    if (client >= 1 && client < NET_CLIENT_RECORDS) Flush(server_action_buffers[client]);
}

void FlushActionsToServer() { Flush(client_action_buffer); }

void DropQueuedActionsForClients() {
    SettleReserved();
    for (NetActionBuffer& b : server_action_buffers) Reset(b, dg_SC_ACTIONS);
}

void DropQueuedActionsForServer() {
    SettleReserved();
    Reset(client_action_buffer, dg_CS_ACTIONS);
}

void ClearClientActionFlushTime() { local_client.last_action_flush = 0; }

void ApplyClientActions(uint8_t* datagram, int32_t length, int32_t client) {
    SettleReserved();
    BeginClientActionDatagram(client);
    for (int32_t at = DATAGRAM_HEADER_SIZE; ActionReadable(datagram, length, at, ActionReader::server, nullptr);) {
        uint8_t* record = datagram + at;
        uint8_t id = record[0] & NET_ACTION_ID_MASK;
        at += net_action_size[id];
        ServerActionHandler apply = server_action_handlers[id];
        // Relayed as the server left it after applying.
        if (apply && apply(record, client)) QueueActionForClients(record, client);
    }
}

void ApplyServerActions(const uint8_t* datagram, int32_t length) {
    SettleReserved();
    for (int32_t at = DATAGRAM_HEADER_SIZE; ActionReadable(datagram, length, at, ActionReader::client, nullptr);) {
        const uint8_t* record = datagram + at;
        uint8_t id = record[0] & NET_ACTION_ID_MASK;
        at += net_action_size[id];
        if (client_action_handlers[id]) client_action_handlers[id](record);
    }
}
