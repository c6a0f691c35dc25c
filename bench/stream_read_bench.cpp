// The server's stream reading per frame with 15 logged-in clients, each
// sending one full 255-byte packet a frame, on the loopback network. Only
// Server_GetStream is timed; the clients' sending runs untimed. The clients
// never join, and the server drops a login that has not joined within 10 s,
// so the run has a fixed count of frames, well inside that. An address holds
// only one client record that has not joined, so each client connects from
// an address of its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "fuzz/stream_fuzz.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/net_game.h"
#include "net/net_records.h"

namespace {

constexpr int kClients = 15;
constexpr int kFrames = 4000;

int ClientsHeld() {
    int held = 0;
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) held += net_clients[c].stream != nullptr;
    return held;
}

void BM_ServerStreamRead(benchmark::State& state) {
    BenchGame game;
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
    // One login at a time, each taken before the next: the server keeps at
    // most four connections of one address waiting for their logins, and the
    // socket thread accepts them in its own time.
    std::vector<int> clients;
    auto frame = [&clients] {
        f_msg_cb_handler1();
        Server_Do();
        for (int s : clients) stream_fuzz::Drain(s);
    };
    for (int c = 0; c < kClients; ++c) {
        const int s = stream_fuzz::Connect(kGameStreamPort, 0x7F000002u + static_cast<uint32_t>(c));
        const uint8_t login[9] = {9, st_CS_LOGIN, 0xA0, 0x0F, '2', '1', ' ', ' ', 1};
        if (s >= 0) {
            stream_fuzz::Send(s, login, sizeof login);
            clients.push_back(s);
        }
        for (int ms = 0; ms < 5000 && ClientsHeld() <= c; ++ms) {
            frame();
            HostSleep(1);
        }
        if (ClientsHeld() <= c) break;
    }
    for (int n = 0; n < 100; ++n) frame();
    // A full packet of a type the server reads and passes over.
    uint8_t packet[255];
    std::memset(packet, 'x', sizeof packet);
    packet[0] = 255;
    packet[1] = st_SC_FILEDATA;
    state.counters["clients"] = ClientsHeld();
    for (auto _ : state) {
        state.PauseTiming();
        if (ClientsHeld() < kClients) {
            // A dropped client's stream is never read again: its sends would wait for ever.
            state.SkipWithError("the server does not hold every client");
            break;
        }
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
BENCHMARK(BM_ServerStreamRead)->Iterations(kFrames);

} // namespace
