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

// A hosted game registers with every list server that answers, so a
// community can run several for redundancy. Each registration is kept up
// while the game runs: the player count is repeated every
// kListServerRefreshMs as a sign of life, and a registration the list server
// closed or refused (a restart, a refusal with its reason) is logged, shown
// on the console and tried again after kListServerRetryFirstMs, doubling up
// to kListServerRetryMostMs (each wait spread over its upper half); the
// waits start short again once a registration has lasted a refresh.
constexpr uint32_t kListServerRefreshMs = 15000;
constexpr uint32_t kListServerRetryFirstMs = 1000;
constexpr uint32_t kListServerRetryMostMs = 20000;
// A try to register again gives up on a connection not made in this time.
// The game never waits for it: the connection is begun in one frame and
// looked at in the frames that follow, so a list server's vanished machine
// holds no frame up.
constexpr uint32_t kListServerRetryConnectMs = 1000;
constexpr int32_t kListServerReasonSize = 96;

struct ListServerLink {
    char host[kListServerHostSize];
    NetAddress address;  // resolved once, at the first registration
    NET_HANDLE* stream;  // null while not registered
    NET_HANDLE* connecting; // a connection under way (a try to register), else null
    uint32_t connect_started; // ms when it began
    uint32_t last_sent;  // ms of the last bytes sent on the stream
    uint32_t registered_at;
    uint32_t next_try;   // ms of the next try while not registered
    uint32_t retry_ms;   // the wait after the next failed try
    char reason[kListServerReasonSize]; // what the list server said before it closed
    int32_t reason_fill;
};
// The list servers a hosted game registered with (or will register with again).
extern ListServerLink list_server_links[kMaxListServers];
extern int32_t list_server_link_count;
// Registrations open now.
int32_t RegisteredListServers();
// Once per server frame: reads what the list servers said, notices a closed
// registration, sends the sign of life and registers again when due.
void KeepListServerRegistrations();
// The printable text of a list server's reason line (up to its end of line),
// taken from bytes the list server sent; at most size - 1 characters.
void ListServerReasonText(const char* bytes, int32_t length, char* out, int32_t size);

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
