// The datagram side of the network game: the three senders, the two readers,
// the player entries of the state datagrams, ping, status and join password,
// the packet statistics, the server's and the client's per-frame datagram
// work, and the server browser that reads ping and status answers.
#pragma once
#include <cstdint>

#include "net/net_records.h"
#include "net/net_socket.h"

// --- Senders (each stamps the checksum; the private ones also the sequence) ----------------------

bool Server_SendPrivatePacket(int32_t client, uint8_t* datagram, int32_t length);
bool Client_SendPrivatePacket(uint8_t* datagram, int32_t length);
// Byte 3 stays as the caller set it. Through the server's datagram handle when
// through_server_handle is set, else through the provider's handle.
bool NetSendPacket(const NetAddress* address, uint8_t* datagram, int32_t length, bool through_server_handle);
// A failed send logs "<sender> Error: <text>" the first time for each sender
// and text, and only counts the repeats; this logs the counts of the causes
// that came more than once ("...: <n> times in all") and starts afresh. Run
// when the network game or the browser stops.
void LogSendFailureCounts();

// --- Readers ------------------------------------------------------------------------------------

// Server: every queued datagram, once per frame from Server_Do.
void ServerReadDatagrams();
// Client and server browser: every queued datagram, then the link time-out.
void ClientReadDatagrams();

// --- Ping, status, password ---------------------------------------------------------------------

// Browser: a status request to every server of the local network, at most once a second.
void BroadcastStatusRequest();
void ServerSendStatus(const NetDatagram* request);
void ClientReadServerStatus(const NetDatagram* datagram);
// The join password the hosted game asks for (host settings, "NetPassword").
constexpr uint32_t kNetPasswordSize = 16;
extern char net_password[kNetPasswordSize];

// --- State datagrams and the per-frame work ---------------------------------------------------------

// Applies a type-1 datagram from a known client / a type-2 datagram from the server.
void ServerReadPlayerState(const NetDatagram* record, int32_t client);
// Server: an action datagram from a known client, read or not, as it
// arrives: the least sequence number of those of the level the client
// plays next marks the start of that level's datagrams (the client's first
// of each level is its acknowledgement alone). Its state datagrams numbered
// before it were sent in the level that ended.
void NoteClientActionDatagram(int32_t client, const uint8_t* datagram, int32_t length);
void ClientReadGameState(const NetDatagram* record);
void ServerSendGameState();
bool ShouldSendPlayerState(int32_t source_client, int32_t index, int32_t destination_client, int32_t now);
void ClientSendState();

// --- Server browser ------------------------------------------------------------------------------

constexpr int32_t kServerListEntries = 255;
// Null while no browser runs.
extern ServerListEntry* server_list;
extern int32_t server_count;
bool BrowserStart();
void BrowserReadListServers();
void PingServerList();
void BrowserStop();
