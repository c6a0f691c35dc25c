// Services of the network game that the platform layer and the renderer call.
#pragma once
#include <cstdint>

#include "net/net_socket.h"

// --- What the host settings keep (frontend/host_settings.cpp) -------------------------------

// 1 IP (connections 1 and 2), 0 IPX (connection 3): the provider of the
// network game being set up, the socket layer's provider index.
extern int32_t net_provider;
// 1 when the hosted game wants a password.
extern uint8_t net_private_game;
// The hosted game's name as the list servers and the browser show it.
constexpr uint32_t kServerNameSize = 64;
extern char net_server_name[kServerNameSize];

// Counts the network ids of objects made by other objects (MakeNetObjectId).
extern int32_t net_object_id_counter;
// The network id of a new object.
uint16_t MakeNetObjectId(int32_t creator, int32_t type, int32_t x, int32_t y);

// net_game_running, the network game's mark the renderer reads, is in platform/platform.h.

// --- What the command line sets up for a network game --------------------------------------
struct ServerListEntry;
// The player limit of a hosted game (2..32; read as a signed byte).
extern int8_t max_players;
// The server a client logs in to (-W7I, -CONNECT or the join screen): the
// address of the browser's kept entry, so a server chosen on the join screen
// is the one the client connects to.
extern NetAddress& server_address;
// The server browser's choice: the kept entry and the highlighted index (-1 none).
extern ServerListEntry chosen_server;
extern int32_t server_selected;
// The game port servers listen on for streams; a server address without a port gets it.
constexpr uint16_t kGameStreamPort = 10052;


// --- What the play sequence needs of the network game -------------------------------------------

// 1 when the server is up or the client plays; 0 the provider is missing or
// the user gave up; -2 the server was full; -1 any other refusal. Every
// result but 1 has shut the network down.
int32_t NetStart();
void NetDeInitialize();
// The server tells its clients that it closes.
void ServerBroadcastClosing();
// Reads the server's stream and hands out its packets.
int32_t ClientReadStream();
// Requests a file from the server and waits until it is in the download
// cache; false when aborted or failed (the connection is then closed and
// what arrived of the file removed).
bool ClientDownloadFile(const char* name);
// The level name the server announced; the first byte is non-zero once it arrived.
extern char level_info_received[32];
// Why the connection ended or what the server answered (6 a file transfer
// failed, 9 a time-out, 13 a damaged file from the server).
extern uint8_t& net_failure_reason;
// This machine's client number; 255 while it has none.
extern uint8_t& own_client;
// The client's stream to the server; null while there is none.
extern NET_HANDLE*& client_stream;
constexpr uint8_t kFailTimeOut = 9;
constexpr uint8_t kFailServerFileDamaged = 13;
// The file from the server that failed to load, for the error screen's
// message (empty when none).
extern char net_damaged_file[32];

// How long each wait of a client goes on without progress before it ends,
// back at the menu with the time-out message (Esc leaves any of them at
// once): the join, from the first connect attempt until the client plays
// (each step of the login is progress); the wait for the server's level
// information (which is the only progress); a download (each block of the
// file is progress). Tests shorten them.
struct ClientWaitLimits {
    int32_t join_ms;
    int32_t level_info_ms;
    int32_t download_ms;
};
constexpr ClientWaitLimits kClientWaitLimits = {30000, 30000, 30000};
extern ClientWaitLimits client_wait_limits;

// A file name that came from a server, before it is looked up, requested or
// written: 1 to 31 characters of letters, digits, "_-~. ", not starting with
// ".", no "..", and an extension, if any, of ".w7l" or ".w7t" in any case.
// Such a name holds no separator and cannot leave the folder it is used in.
bool CheckServerFileName(const char* name);
