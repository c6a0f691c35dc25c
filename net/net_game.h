// The network game's start and stop and its stream protocol: the values the
// running game keeps, the login and join of both sides, dropping clients and
// the packets of level changes, scores, closing and the object-state sync.
#pragma once
#include <cstdint>

#include "net/net.h"
#include "net/net_records.h"
#include "net/net_wire.h"

// --- Values of the running network game -----------------------------------------------------

// ms from then to now on the game's clock (f_ms_since_start), whose stamps
// wrap at 32 bits: the difference is taken signed.
inline int32_t MsSince(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

// The loading screen NetStart shows while a client connects; tests without
// the menu's data replace it.
struct NetStartScreens {
    void (*show)(int32_t kind);
    void (*end)();
};
extern NetStartScreens net_start_screens;

// ms of silence after which a client, a pending login or the client's link times out.
extern int32_t net_timeout;
// ms from an accepted login to its join; a client that has not joined by
// then is dropped. The client sends its join as soon as the login reply
// arrives, so this is one round trip and whatever stalls the two machines.
extern int32_t net_join_deadline;
// ms from an accepted connection to its complete login; one that has not
// sent it by then is closed. An honest client sends its login as soon as it
// is connected, so this is half a round trip and a stalled machine's grace.
extern int32_t net_login_deadline;
// Server: the player places one address outside the local network may hold;
// 0 for the share the server picks (a quarter of the game's places, at least
// four). Read from the store's "Game" key, value "PlacesPerAddress", at each
// network start.
extern int32_t net_places_per_address;
// Minimum ms between two state datagrams to one peer, and between full refreshes.
extern int32_t state_send_interval;
extern int32_t full_refresh_interval;
// The server's datagram handle and stream listener, both on the game port.
extern NET_HANDLE* server_datagram_handle;
extern NET_HANDLE* server_listen_handle;
// "21  ": sent in logins, pings and disconnect packets, compared at login.
extern const uint8_t net_version_tag[4];

constexpr uint16_t kGameDatagramPort = 10052;
constexpr uint16_t kIpxDatagramSocket = 0x8666;
constexpr uint16_t kSpxListenSocket = 0x8667;
constexpr int32_t kNetTimeoutAtLoad = 10000;
constexpr int32_t kNetTimeoutInGame = 30000;
constexpr int32_t kJoinDeadlineMs = 10000;
constexpr int32_t kLoginDeadlineMs = 3000;
// NetClientRecord::state: a record is not joined while free and from its
// accepted login until its players join (the Playing state of a client).
enum ClientState : uint8_t {
    kClientNotJoined = 0,
    kClientJoined = 5,
};
// Player::active: the player's network state.
constexpr int32_t kPlayerFree = 0;
constexpr int32_t kPlayerReserved = 1;
constexpr int32_t kPlayerJoined = 2;

// Disconnect reasons carried by packet 13.
enum DisconnectReason : uint8_t {
    kDropServerFull = 1,
    kDropWrongVersion = 2,
    kDropNoRoom = 3,
    kDropBadLogin = 4,
    kDropTransfer = 6,
    kDropStreamClosed = 7,
    kDropReadFailed = 8,
    kDropTimeOut = 9,
    kDropServerStops = 10,
    kDropKicked = 11,
    kDropBanned = 12,
    // Asked for object states or files, or chatted, far more often than
    // anybody playing does (net/request_rates.h).
    kDropFlooding = 13,
};

// --- Figures of test runs ----------------------------------------------------------------------

// What the load test reads beside the packet statistics; reset with them at each network start.
struct NetRunFigures {
    uint32_t datagrams_sent;     // every datagram that left, answers included (wraps at 32 bits)
    int32_t longest_missed_run;  // the most datagrams one gap in a peer's sequence numbers skipped (ForgetArrivals)
    // Server: f_monotonic_us when each client was last sent its level (the
    // login reply or a level change), 0 for none.
    uint64_t level_sent_us[NET_CLIENT_RECORDS];
    uint32_t datagrams_missing;  // from the peers, never arrived (ForgetArrivals, net/datagram_io.h)
    // Counted where the sequence numbers cannot wrap: what the peers sent
    // less what arrived is exactly what was lost. The server: each client
    // record's datagrams sent to its address (answers too), and those that
    // arrived from known clients; a client: those that arrived from its server.
    uint32_t datagrams_sent_to[NET_CLIENT_RECORDS];
    uint32_t datagrams_from_peers;
};
extern NetRunFigures net_run_figures;

// This copy's traffic so far, datagrams and stream together, with the packet statistics' overheads.
struct NetTraffic {
    uint32_t bytes_received, bytes_sent, datagrams_received, datagrams_sent;
    uint32_t datagrams_lost;  // missing from what arrived, by the sequence numbers
};
NetTraffic OwnNetTraffic();

// Server: the fault switch PELL2_TEST_IGNORE_CLIENT names this client and it plays.
bool ServerIgnoresClient(int32_t client);

// Server: the client's players have joined (record 0, the host's own
// players, from ServerAddOwnPlayers on). Only a joined client is sent the
// game, asks for object states and chats; before that it may log in, join and
// fetch the level's files.
inline bool ClientHasJoined(int32_t client) {
    return client >= 0 && client < NET_CLIENT_RECORDS && net_clients[client].state == kClientJoined;
}
// Server: the client plays the level this server plays. A client asks for
// the object states as its game loop starts a level (at its first level
// after the join and after each level change); until then its player states
// and actions belong to the level it leaves (or to none) and are not read.
inline bool ClientPlaysServerLevel(int32_t client) {
    return ClientHasJoined(client) && net_clients[client].level_started != 0;
}

// --- Start and stop ----------------------------------------------------------------------------

// Opens the provider's handles (server) or takes its datagram handle
// (client) and resets every network record: 0, or -1 after its log line.
int32_t NetProviderInit();
// The host's local players become client 0 of its own server.
void ServerAddOwnPlayers();

// --- Stream protocol: both sides ---------------------------------------------------------------

// Sends one packet (its first byte set to length), waiting until it is out;
// counts it, or logs the failure.
bool NetSendPrivateSecurePacket(void* stream, uint8_t* packet, uint32_t length);
// The same without a log line, sending the whole packet or, when the stream
// cannot take it now, nothing (uploads).
bool NetTrySendSecurePacket(NET_HANDLE* handle, uint8_t* packet, uint32_t length);

// Writes the player's descriptor at out (room for 31 bytes) and returns its length.
int32_t WritePlayerDescriptor(uint8_t* out, int32_t player);
// Sets the player (d.player, already checked to be 0..31) from a descriptor:
// the server applies the name rule, a client takes the name as sent.
void ReadPlayerDescriptor(const PlayerDescriptor& d, bool server);
// The server's name rule: name, or name with the first free suffix 2, 3, ...
void MakeNameUnique(int32_t player, const char* name);

// --- Server ------------------------------------------------------------------------------------

void ServerAcceptConnection(NET_HANDLE* handle);
// The client records held by the machine of the address (all, or only those
// whose players have not joined yet), and its logins in progress.
int32_t ClientRecordsOfHost(const NetAddress& address, bool not_joined_only = false);
int32_t PendingLoginsOfHost(const NetAddress& address);
// Forgets which addresses' logins ended lately without a join (such an
// address pushes out no other login for a while): a new network game.
void ForgetUnjoinedEnds();
void Server_CheckConnection(int32_t slot);
void RejectPendingConnection(int32_t slot, uint8_t reason);
// Reads every client's stream once and hands out its packets.
void Server_GetStream();
void ServerHandleStreamPacket(int32_t client);
void ServerSendPlayerInfo(int32_t client);
void ServerSendLevelChange();
// Sends each held level change whose client has the last level's actions now
// (or whose hold ran out); Server_Do calls it every pass.
void ServerReleaseHeldLevelChanges();
// Player 32 stands for no player (a capture-the-flag round end).
void ServerSendScore(int player);
void ServerSendGameSync(int32_t client);
// Server_Do's pending-login pass.
void ServerServePendingConnections();
// Drops every client silent for longer than net_timeout.
void ServerDropSilentClients();

// --- Client ------------------------------------------------------------------------------------

// 0 when connected and the login was sent (or a stream exists), -1 on failure.
int32_t Client_ConnectToServer();
void ClientHandleStreamPacket();
void ClientHandleLoginReply(const uint8_t* packet);
void ClientApplyGameSync(const uint8_t* packet);
void ClientDisconnect();

// --- Uploads and the list server, as the protocol calls them -----------------------------------

// Sends the next chunks of the client's active upload (net/file_transfer.cpp).
void Server_Upload(int32_t client);
// Registers with every list server at the start of hosting, before play
// begins: waits (pumping messages) at most the provider's connect time for
// all of them together; the frames retry any not reached.
void RegisterWithListServer();
void UpdateListServerPlayers();
void CloseListServer();

// --- The network game's steps the game loop and the in-game commands call ---------------------

void Server_Do();
void Client_Do();
void ServerGameModeTick();
// Server: its game saw the player die (net/reported_positions.cpp learns
// it). A remote player's copy here keeps no energy, and nothing hurts it,
// until the server takes his state's jump to a start, or 4 s on, when it has
// its energy back.
void ServerSawDeath(int32_t player);
void RecordRemotePlayerPositions();
void DrawNetStatistics();
// Server: disconnects the client with the reason (11 kicked, 12 banned).
void DropClient(int32_t client, int32_t reason);
void LogPacketStats();
// A remote player counts as fresh while its updates keep coming (the view
// draws a stale one blinking).
struct Player;
bool RemotePlayerFresh(const Player& p);
// Queues actADDBULLET for a local player's shot, so that the other machines
// fire it too (FireWeapon, game/weapons.h).
void QueueAddBulletAction(int32_t player, int32_t weapon, int32_t x, int32_t y);
// Tells the peers which target a seeking shot follows (a network id, or
// 0x8000 + player): the server of every shot, a client of its own players' shots.
void QueueChangeTargetAction(int slot, int32_t target);
