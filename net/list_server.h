// List servers: a hosted game registers with one of them, and the server
// browser reads the games they list. The pieces below are shared by the
// registration, the browser, the test list server and their tests.
#pragma once
#include <cstdint>

#include "net/net_records.h"
#include "net/net_socket.h"

constexpr uint16_t kListServerGamePort = 10052;     // the game port a registration announces
constexpr uint16_t kListServerBrowsePort = 10053;   // the browser reads the list here
constexpr uint16_t kListServerRegisterPort = 10054; // servers register here

// The machine key whose values "000" to "007" name list servers.
extern const char kListServersKey[];
// The two list servers a fresh installation knows. They are ours and lie in
// the reserved ".invalid" domain, so nothing registers anywhere until the
// store names a real list server.
constexpr int32_t kBuiltInListServers = 2;
extern const char* const built_in_list_servers[kBuiltInListServers];

constexpr int32_t kMaxListServers = 8;
constexpr int32_t kListServerHostSize = 256; // a store text holds at most 254 characters

// --- Registration ------------------------------------------------------------------------------

// The server's registration stream, null when the game is not listed.
extern NET_HANDLE* list_server_handle;

// The hosts registration may try: the built-in ones, then the store's values
// (not in safe mode), each once whatever its capitals; at most eight.
int32_t ListServerCandidates(char hosts[kMaxListServers][kListServerHostSize]);
// Draws the next candidate to try from the game's generator: one not tried
// yet, or -1 when every one was. A draw v names candidate
// ((v / 256) mod 128) mod count and one already tried is drawn again; a
// generator that keeps naming tried ones gets the next untried one after a
// bounded number of draws, so the search always ends.
int32_t DrawListServerCandidate(const bool tried[], int32_t count);
// Player records 0 to max_players - 1 that are in use.
uint8_t CountPlayersInUse();
// The 42-byte record that registers the hosted game.
void BuildListServerRecord(ListServerRecord* out);

// --- Server browser ----------------------------------------------------------------------------

constexpr int32_t kListServerSlots = 8;
constexpr int32_t kListServerBuffer = 256;
constexpr int32_t kListServerReadChunk = 128;
// The most servers taken from one list server; its stream is closed then.
constexpr int32_t kListServerMostEntries = 128;
// A list server's stream is closed once it sent nothing for this long (from
// the connect or its last bytes): its list has ended.
constexpr uint32_t kListServerQuietMs = 3000;
// The most pings the browser sends in any second, all entries together; an
// entry is pinged again only after kPingRetryMs without an answer.
constexpr int32_t kBrowserPingsPerSecond = 32;
constexpr uint32_t kPingRetryMs = 4000;

// What one list server's stream gave so far.
struct ListServerProgress {
    int32_t entries; // records naming a server
    int32_t markers; // "LIST" records
};

// One list-server stream of the browser.
struct ListServerSlot {
    uint8_t in_use;
    NetAddress address;
    NET_HANDLE* stream;
    uint32_t last_received;  // ms of the last data (of the connect before any)
    uint8_t buffer[kListServerBuffer];
    int32_t fill;
    ListServerProgress progress;
};
// Eight slots while the browser runs (memory pool 12), else null.
extern ListServerSlot* list_server_slots;

enum class ListServerRead {
    kGoOn,      // every whole record taken; more may follow
    kListEnded, // the list is complete: the stream is to be closed
    kMalformed, // a record shorter than 7 bytes: the stream is to be closed
};
// Takes every complete reply record from the front of buffer into the list
// (fill is the buffered count; what stays is moved to the front), counting
// them in progress. The list ends with its kListServerMostEntries-th server,
// or at a "LIST" record after any other record (the list begins again). A
// server listed already keeps its entry as it is, but for a new name: it is
// not pinged again before its time. When the list ends or a record is
// malformed the rest is dropped (fill 0).
ListServerRead ReadListServerRecords(uint8_t* buffer, int32_t* fill, ServerListEntry* list, int32_t* count,
                                     ListServerProgress* progress);
