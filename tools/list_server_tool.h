// A list server for tests and local trials (pell2-listserver): it takes
// registrations on the registration port, keeps each record and each
// player-count update with the sender's address, and serves what it holds on
// the browse port in the reply format. It runs on the socket layer, so tests
// run it in-process on the loopback network.
#pragma once
#include <cstdint>

#include "net/net_records.h"
#include "net/net_socket.h"

struct ListServerRegistration {
    NET_HANDLE* stream;          // null when the slot is free
    NetAddress peer;
    uint8_t received[sizeof(ListServerRecord)];
    int32_t fill;                // bytes of the record received so far
    bool registered;             // the whole record arrived
    ListServerRecord record;
    uint8_t pending_update;      // 1 after a leading 0 of an update
};
constexpr int32_t kListServerToolSlots = 64;

// Printed lines ("registered ...", "players ...", "served ..."), one per call.
using ListServerToolPrint = void (*)(const char* line);

// Listens on both ports (0 for either takes the game's port); false when one
// cannot be opened.
bool ListServerToolStart(ListServerToolPrint print, uint16_t register_port = 0, uint16_t browse_port = 0);
// Reads every registration stream and serves every waiting browser once.
void ListServerToolPoll();
void ListServerToolStop();
// The registrations held now, for tests.
const ListServerRegistration* ListServerToolRegistrations();
// The reply stream the tool sends to a browser: a "LIST" record, then one
// record per registration. Returns the byte count written to out.
int32_t ListServerToolReply(uint8_t* out, int32_t size);
