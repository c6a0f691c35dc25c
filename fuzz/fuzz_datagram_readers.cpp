// Both datagram readers take records from anyone who can reach the game's
// port. Input: byte 0 picks the reader (bit 0: the client's), the sender
// (bits 1-2: client 1, client 2, a stranger, the server's game address),
// whether the browser runs (bit 3), whether the checksum is made right so that
// the checks behind it are reached (bit 4) and whether the client plays
// (bit 5); the rest is the datagram. The game is small and live: a server on
// the loopback network with two playing clients of two players each.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/stream_fuzz.h"
#include "game/game_state.h"
#include "net/datagram_io.h"
#include "net/datagram_protocol.h"
#include "net/net_game.h"

namespace {

bool started = false;
ServerListEntry list[kServerListEntries];
NET_HANDLE* client_handle = nullptr;

NetAddress ClientAddress(int32_t client) { return NetIpAddress(0x7F000001, static_cast<uint16_t>(4000 + client)); }

void Start() {
    stream_fuzz::StartLoopbackServer();
    client_handle = netGetProviderHandle(kNetFamilyIp);
    if (!client_handle) abort();
    server_address = NetIpAddress(0x7F000001, kGameStreamPort);
    started = true;
}

// Two clients of two players each, as a login, join and their first level's
// state request leave them.
void SetUpGame() {
    for (int32_t client = 1; client <= 2; ++client) {
        NetClientRecord& r = net_clients[client];
        r.address = ClientAddress(client);
        r.state = kClientJoined;
        r.level_started = 1;
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t p = client * 2 + i - 2;
            r.players[i] = static_cast<uint8_t>(p);
            players[p].active = kPlayerJoined;
            players[p].client = client;
            players[p].client_slot = i;
        }
    }
    local_client.PacketHandle = client_handle;
    local_client.client_number = 1;
    local_client.net_failure_reason = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) Start();
    if (size < 1 || size > DATAGRAM_MAX_SIZE + 1) return 0;
    SetUpGame();
    ResetDatagramGuards();
    const uint8_t how = data[0];
    NetDatagram record{};
    switch ((how >> 1) & 3) {
    case 0: record.sender = ClientAddress(1); break;
    case 1: record.sender = ClientAddress(2); break;
    case 2: record.sender = NetIpAddress(0x0A000001, 3333); break;
    default: record.sender = NetIpAddress(0x7F000001, kGameDatagramPort); break;
    }
    record.time = f_ms_since_start();
    record.length = static_cast<int32_t>(size - 1);
    std::memcpy(record.data, data + 1, size - 1);
    if ((how & 0x10) && record.length >= DATAGRAM_HEADER_SIZE) StampDatagramChecksum(record.data, record.length);

    if (how & 0x08) {
        std::memset(list, 0, sizeof list);
        list[0].address = NetIpAddress(0x7F000001, kGameDatagramPort);
        list[0].state = 2;
        server_list = list;
        server_count = 1;
        server_selected = 0;
    }
    if (how & 1) {
        local_client.login_state = (how & 0x20) ? LOGIN_PLAYING : LOGIN_CLIENT_CONNECTED;
        ClientReadDatagram(&record);
    } else {
        ServerReadDatagram(&record);
    }

    if (server_list) {
        if (server_count < 0 || server_count > kServerListEntries) abort();
        for (const ServerListEntry& e : list)
            if (!std::memchr(e.name, 0, sizeof e.name)) abort();
        server_list = nullptr;
        server_count = 0;
        server_selected = -1;
    }
    for (int32_t client = 1; client <= 2; ++client)
        if (!NetAddressEqual(net_clients[client].address, ClientAddress(client))) abort();
    if (local_client.login_state > LOGIN_PLAYING) abort();
    return 0;
}
