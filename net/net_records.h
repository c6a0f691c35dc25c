// The records of the network game: what peers and list servers carry on the
// wire (fixed layouts, checked below) and the server's and client's
// connection records that hold them.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/game_constants.h"
#include "net/net_socket.h"

struct FileObject;

// Every multi-byte value on the wire is little-endian; the records below are
// read and written in place on this machine.
static_assert(std::endian::native == std::endian::little);
// ServerListEntry keeps the address at offset 40 with two padding bytes after it.
static_assert(alignof(NetAddress) <= 2);

#define PELL2_NET_AT(T, field, offset) static_assert(offsetof(T, field) == (offset), #T "::" #field)

// --- Datagram player entry ---------------------------------------------------------

// One player's state in player-state and game-state datagrams.
struct NetPlayerEntry {
    uint16_t input;    // input word; bit 14 hurt; in game states bit 8 fresh, bit 15 invulnerable
    uint16_t x;        // bits 0-14 whole pixels, bit 15 facing right
    uint16_t y;        // bits 0-14 whole pixels, bit 15 the player's one-bit flag
    uint8_t anim;      // bits 0-6 animation within the player's set, bit 7 frozen
    uint8_t frame;     // bits 0-5 frame index, bits 6-7 shield kind
    int8_t speed_x;    // speed >> 14: quarter pixels per tick
    int8_t speed_y;
};
static_assert(sizeof(NetPlayerEntry) == 10);
PELL2_NET_AT(NetPlayerEntry, input, 0);
PELL2_NET_AT(NetPlayerEntry, x, 2);
PELL2_NET_AT(NetPlayerEntry, y, 4);
PELL2_NET_AT(NetPlayerEntry, anim, 6);
PELL2_NET_AT(NetPlayerEntry, frame, 7);
PELL2_NET_AT(NetPlayerEntry, speed_x, 8);
PELL2_NET_AT(NetPlayerEntry, speed_y, 9);

// --- List-server records ----------------------------------------------------------------

// Sent as is on the registration stream, without a length prefix.
struct ListServerRecord {
    uint16_t game_port;    // 10052
    char name[33];         // padded with zero bytes
    uint8_t players;       // player records in use
    uint8_t max_players;
    uint8_t flags;         // bit 0 password; bits 1-2 1 battle, 2 treasure hunt, 3 capture the flag
    uint8_t tag[4];        // the network version tag
};
static_assert(sizeof(ListServerRecord) == 42);
PELL2_NET_AT(ListServerRecord, game_port, 0);
PELL2_NET_AT(ListServerRecord, name, 2);
PELL2_NET_AT(ListServerRecord, players, 35);
PELL2_NET_AT(ListServerRecord, max_players, 36);
PELL2_NET_AT(ListServerRecord, flags, 37);
PELL2_NET_AT(ListServerRecord, tag, 38);

// One server in the browser's list.
struct ServerListEntry {
    char name[40];            // zero-terminated
    NetAddress address;
    uint8_t reserved_36[2];
    uint32_t ping_time;       // ms: answer receive time minus the time the server echoed
    uint32_t ping_send_time;  // ms since program start
    uint32_t uptime;          // s, from a status answer
    uint32_t last_answer;     // ms, set by a ping answer
    uint8_t tag[4];           // from a status answer
    uint8_t players;
    uint8_t clients;
    uint8_t game_mode;
    uint8_t max_players;
    uint8_t state;            // 0 empty, 1 to ping, 2 ping sent, 3 answered, 4 answered by another version
    uint8_t password;         // 1 when the server wants a password
    uint8_t stored_slot;      // 255 none
    uint8_t top_flag;         // bit 7 of the ping answer's flags
};
static_assert(sizeof(ServerListEntry) == 84);
PELL2_NET_AT(ServerListEntry, name, 0);
PELL2_NET_AT(ServerListEntry, address, 40);
PELL2_NET_AT(ServerListEntry, ping_time, 56);
PELL2_NET_AT(ServerListEntry, ping_send_time, 60);
PELL2_NET_AT(ServerListEntry, uptime, 64);
PELL2_NET_AT(ServerListEntry, last_answer, 68);
PELL2_NET_AT(ServerListEntry, tag, 72);
PELL2_NET_AT(ServerListEntry, players, 76);
PELL2_NET_AT(ServerListEntry, clients, 77);
PELL2_NET_AT(ServerListEntry, game_mode, 78);
PELL2_NET_AT(ServerListEntry, max_players, 79);
PELL2_NET_AT(ServerListEntry, state, 80);
PELL2_NET_AT(ServerListEntry, password, 81);
PELL2_NET_AT(ServerListEntry, stored_slot, 82);
PELL2_NET_AT(ServerListEntry, top_flag, 83);

// --- Packet statistics --------------------------------------------------------------------

// One block on the server and one in the LocalClient. The counters are
// unsigned and wrap at 32 bits, so a long-running server's figures read
// right to 4 GB, and the rates, taken as differences, stay right after.
struct NetStats {
    uint32_t datagram_bytes_sent;      // each datagram adds its length + 28
    uint32_t stream_bytes_sent;        // each stream packet adds its length + 40
    uint32_t datagram_bytes_received;
    uint32_t stream_bytes_received;
    uint32_t datagrams_lost;
    uint32_t datagrams_out_of_order;
    uint32_t datagrams_counted;
    uint32_t rate_time;               // ms of the last rate sample
    uint32_t sent_at_rate_time;
    uint32_t received_at_rate_time;
    int32_t send_rate;                // bytes per second
    int32_t receive_rate;
};
static_assert(sizeof(NetStats) == 48);
PELL2_NET_AT(NetStats, datagram_bytes_sent, 0);
PELL2_NET_AT(NetStats, stream_bytes_sent, 4);
PELL2_NET_AT(NetStats, datagram_bytes_received, 8);
PELL2_NET_AT(NetStats, stream_bytes_received, 12);
PELL2_NET_AT(NetStats, datagrams_lost, 16);
PELL2_NET_AT(NetStats, datagrams_out_of_order, 20);
PELL2_NET_AT(NetStats, datagrams_counted, 24);
PELL2_NET_AT(NetStats, rate_time, 28);
PELL2_NET_AT(NetStats, sent_at_rate_time, 32);
PELL2_NET_AT(NetStats, received_at_rate_time, 36);
PELL2_NET_AT(NetStats, send_rate, 40);
PELL2_NET_AT(NetStats, receive_rate, 44);

// --- Connection records -------------------------------------------------------------------
// These live only in memory; their pointers make the layout the 64-bit one
// checked here.
static_assert(sizeof(void*) == 8);

constexpr uint8_t NO_PLAYER = 0xFF;
constexpr int32_t NET_CLIENT_RECORDS = 16;  // record 0 is the host's own players
constexpr int32_t PENDING_CONNECTIONS = 16;
constexpr int32_t STREAM_BUFFER_SIZE = 256;
constexpr int32_t TRANSFER_NAME_SIZE = 32;  // up to 31 characters and a NUL

// The server's record of one client.
struct NetClientRecord {
    uint8_t players[4];             // the client's players by index within the client, NO_PLAYER for none
    NetAddress address;             // datagram address: stream peer with the announced port
    uint8_t reserved_12[2];
    NET_HANDLE* second_handle;      // closed when the client is dropped
    NET_HANDLE* stream;             // null while the record is free
    uint32_t last_heard;            // ms: every datagram and stream read
    uint32_t last_game_state_sent;  // ms
    uint32_t player_state_tick;     // game_ticks when its last player state arrived
    uint8_t state;                  // ClientState (net/net_game.h)
    uint8_t last_sequence_received;
    uint8_t next_sequence;          // the next sequence number sent to it
    uint8_t stream_buffer[STREAM_BUFFER_SIZE];
    uint8_t level_started;          // 1 once it asked for the object states in the level it was sent last
    int32_t stream_fill;
    char upload_name[TRANSFER_NAME_SIZE];
    uint32_t upload_chunk;          // the next chunk to send
    FileObject* upload_file;
    int32_t upload_size;            // non-zero while an upload is active; 1 until the first chunk
    int32_t upload_sent;
    uint32_t stream_bytes;          // received stream bytes + 40 per read (all counters wrap at 32 bits)
    uint32_t datagram_bytes_received;
    uint32_t datagrams_lost;
    uint32_t datagrams_out_of_order;
    uint32_t datagrams_counted;
    uint32_t login_time;            // ms: when its login was accepted; the join must follow in time
    // ms, by player number: when that player's state last went to this
    // client. One stamp per destination, so a far player reaches every client.
    uint32_t player_state_sent[kMaxPlayers];
};
static_assert(sizeof(NetClientRecord) == 0x208);
PELL2_NET_AT(NetClientRecord, players, 0x00);
PELL2_NET_AT(NetClientRecord, address, 0x04);
PELL2_NET_AT(NetClientRecord, second_handle, 0x18);
PELL2_NET_AT(NetClientRecord, stream, 0x20);
PELL2_NET_AT(NetClientRecord, last_heard, 0x28);
PELL2_NET_AT(NetClientRecord, last_game_state_sent, 0x2C);
PELL2_NET_AT(NetClientRecord, player_state_tick, 0x30);
PELL2_NET_AT(NetClientRecord, state, 0x34);
PELL2_NET_AT(NetClientRecord, last_sequence_received, 0x35);
PELL2_NET_AT(NetClientRecord, next_sequence, 0x36);
PELL2_NET_AT(NetClientRecord, stream_buffer, 0x37);
PELL2_NET_AT(NetClientRecord, stream_fill, 0x138);
PELL2_NET_AT(NetClientRecord, upload_name, 0x13C);
PELL2_NET_AT(NetClientRecord, upload_chunk, 0x15C);
PELL2_NET_AT(NetClientRecord, upload_file, 0x160);
PELL2_NET_AT(NetClientRecord, upload_size, 0x168);
PELL2_NET_AT(NetClientRecord, upload_sent, 0x16C);
PELL2_NET_AT(NetClientRecord, stream_bytes, 0x170);
PELL2_NET_AT(NetClientRecord, datagram_bytes_received, 0x174);
PELL2_NET_AT(NetClientRecord, datagrams_lost, 0x178);
PELL2_NET_AT(NetClientRecord, datagrams_out_of_order, 0x17C);
PELL2_NET_AT(NetClientRecord, datagrams_counted, 0x180);
PELL2_NET_AT(NetClientRecord, login_time, 0x184);
PELL2_NET_AT(NetClientRecord, player_state_sent, 0x188);

// An accepted stream whose login is not complete.
struct PendingConnection {
    NET_HANDLE* stream;   // null = free slot
    NetAddress peer;
    uint8_t reserved_16[2];
    uint32_t accept_time; // ms
    uint8_t buffer[32];
    int32_t received;
};
static_assert(sizeof(PendingConnection) == 0x40);
PELL2_NET_AT(PendingConnection, stream, 0x00);
PELL2_NET_AT(PendingConnection, peer, 0x08);
PELL2_NET_AT(PendingConnection, accept_time, 0x18);
PELL2_NET_AT(PendingConnection, buffer, 0x1C);
PELL2_NET_AT(PendingConnection, received, 0x3C);

// Login states of the client, with their names in LoginStateName.
enum LoginState : uint8_t {
    LOGIN_NOT_CONNECTED = 0,
    LOGIN_PINGING_SERVERS = 1,
    LOGIN_CONNECTING = 2,
    LOGIN_HANDLE_CONNECTED = 3,
    LOGIN_CLIENT_CONNECTED = 4,
    LOGIN_PLAYING = 5,
};

// The client's connection state.
struct LocalClient {
    uint8_t players[4];            // the numbers the server gave the local players, NO_PLAYER for none
    NetAddress own_address;        // local address of the datagram handle
    uint8_t reserved_12[2];
    NET_HANDLE* PacketHandle;      // the provider's datagram handle
    NET_HANDLE* stream;
    uint32_t last_packet_time;     // ms: last good datagram, connect attempt or status broadcast
    uint32_t last_state_sent;      // ms
    uint32_t last_action_flush;    // ms
    uint8_t login_state;           // LoginState
    uint8_t net_failure_reason;    // why the connection ended or what the server answered
    uint8_t client_number;         // 255 before the server gave one
    uint8_t last_sequence_received;
    uint8_t next_sequence;
    uint8_t stream_buffer[STREAM_BUFFER_SIZE];
    uint8_t reserved_139[3];
    int32_t stream_fill;
    char download_name[TRANSFER_NAME_SIZE];
    uint32_t download_chunks;      // number of data chunks announced
    uint8_t reserved_164[4];
    FileObject* download_file;
    int32_t download_active;
    int32_t download_received;
    uint32_t download_start;       // ms; the elapsed time once the download has ended
    uint32_t stream_bytes_sent;    // wrap at 32 bits, as the statistics do
    uint32_t stream_bytes_received;
    NetStats stats;
    uint8_t reserved_1b4[4];
};
static_assert(sizeof(LocalClient) == 0x1B8);
PELL2_NET_AT(LocalClient, players, 0x00);
PELL2_NET_AT(LocalClient, own_address, 0x04);
PELL2_NET_AT(LocalClient, PacketHandle, 0x18);
PELL2_NET_AT(LocalClient, stream, 0x20);
PELL2_NET_AT(LocalClient, last_packet_time, 0x28);
PELL2_NET_AT(LocalClient, last_state_sent, 0x2C);
PELL2_NET_AT(LocalClient, last_action_flush, 0x30);
PELL2_NET_AT(LocalClient, login_state, 0x34);
PELL2_NET_AT(LocalClient, net_failure_reason, 0x35);
PELL2_NET_AT(LocalClient, client_number, 0x36);
PELL2_NET_AT(LocalClient, last_sequence_received, 0x37);
PELL2_NET_AT(LocalClient, next_sequence, 0x38);
PELL2_NET_AT(LocalClient, stream_buffer, 0x39);
PELL2_NET_AT(LocalClient, stream_fill, 0x13C);
PELL2_NET_AT(LocalClient, download_name, 0x140);
PELL2_NET_AT(LocalClient, download_chunks, 0x160);
PELL2_NET_AT(LocalClient, download_file, 0x168);
PELL2_NET_AT(LocalClient, download_active, 0x170);
PELL2_NET_AT(LocalClient, download_received, 0x174);
PELL2_NET_AT(LocalClient, download_start, 0x178);
PELL2_NET_AT(LocalClient, stream_bytes_sent, 0x17C);
PELL2_NET_AT(LocalClient, stream_bytes_received, 0x180);
PELL2_NET_AT(LocalClient, stats, 0x184);

#undef PELL2_NET_AT

// The name of a login state ("Not Connected" .. "Playing"), or "Unknown".
const char* LoginStateName(int state);

// The records of the running network game.
extern NetClientRecord net_clients[NET_CLIENT_RECORDS];
extern PendingConnection pending_connections[PENDING_CONNECTIONS];
extern LocalClient local_client;
extern NetStats server_net_stats;
