// The client's stream reader takes what a server sends. Input: byte 0 picks
// the number of local players (bits 0-1, plus 1); the rest is the server's
// stream after the login. No packet may crash the client or write outside
// its records, and a disconnect leaves the client's records clear.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/stream_fuzz.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net_game.h"
#include "render/render.h"

namespace {

bool started = false;
int listener = -1;

void StartClient() {
    stream_fuzz::StartLoopback();
    SetSpyLineSink([](const char*) {});
    MultiplayerConnection = 2;
    is_client = 1;
    uint16_t port = 0;
    listener = stream_fuzz::Listen(&port);
    if (listener < 0) abort();
    server_address = NetIpAddress(0x7F000001, port);
    started = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) StartClient();
    if (size == 0) return 0;
    std::memset(players, 0, sizeof players);
    local_player_count = (data[0] & 3) + 1;
    for (int i = 0; i < local_player_count; ++i) {
        players[i].local = i + 1;
        std::strcpy(players[i].name, "Local");
    }
    level_exit_code = 0;
    if (NetProviderInit() != 0 || Client_ConnectToServer() != 0) abort();
    const int s = stream_fuzz::Accept(listener);
    if (s < 0) abort();
    stream_fuzz::Send(s, data + 1, size - 1);
    for (int i = 0; i < static_cast<int>(size / 64) + 8 && local_client.stream; ++i) {
        f_msg_cb_handler1();
        level_exit_code = 0;
        ClientReadStream();
        stream_fuzz::Drain(s);
    }
    if (local_client.stream_fill < 0 || local_client.stream_fill > STREAM_BUFFER_SIZE) abort();
    if (level_state.current_level_file[sizeof level_state.current_level_file - 1] != 0) abort();
    if (local_client.stream && !CheckServerFileName(level_state.current_level_file) &&
        level_state.current_level_file[0] != 0)
        abort();
    ClientDisconnect();
    HostNet().close(s);
    std::memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    return 0;
}
