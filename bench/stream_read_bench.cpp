// The server's stream reading per frame with 15 playing clients, each
// sending one full 255-byte packet a frame, on the loopback network. Only
// Server_GetStream is timed; the clients' sending runs untimed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/stream_fuzz.h"
#include "game/game.h"
#include "net/net_game.h"

namespace {

constexpr int kClients = 15;

void BM_ServerStreamRead(benchmark::State& state) {
    stream_fuzz::StartLoopback();
    SetSpyLineSink([](const char*) {});
    std::memset(players, 0, sizeof players);
    MultiplayerConnection = 2;
    is_server = 1;
    is_client = 0;
    max_players = 32;
    std::strcpy(level_state.current_level_file, "NETTEST.W7L");
    if (NetStart() != 1) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<int> clients;
    for (int c = 0; c < kClients; ++c) {
        const int s = stream_fuzz::Connect(kGameStreamPort);
        const uint8_t login[9] = {9, st_CS_LOGIN, 0xA0, 0x0F, '2', '1', ' ', ' ', 1};
        stream_fuzz::Send(s, login, sizeof login);
        clients.push_back(s);
    }
    for (int frame = 0; frame < 2000; ++frame) {
        f_msg_cb_handler1();
        Server_Do();
        for (int s : clients) stream_fuzz::Drain(s);
    }
    // A full packet of a type the server reads and passes over.
    uint8_t packet[255];
    std::memset(packet, 'x', sizeof packet);
    packet[0] = 255;
    packet[1] = st_SC_FILEDATA;
    for (auto _ : state) {
        state.PauseTiming();
        for (int s : clients) {
            stream_fuzz::Send(s, packet, sizeof packet);
            stream_fuzz::Drain(s);
        }
        f_msg_cb_handler1();
        state.ResumeTiming();
        // 128 bytes per client and frame: a packet takes two frames.
        Server_GetStream();
        Server_GetStream();
    }
    for (int s : clients) HostNet().close(s);
    NetDeInitialize();
    netCloseSystem();
    HostNetSelect(nullptr);
    SetSpyLineSink(nullptr);
}
BENCHMARK(BM_ServerStreamRead);

} // namespace
