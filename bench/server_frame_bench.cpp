// The server's per-frame datagram work in a full battle: 15 clients with two
// players each and the host's two, every frame's game states and every
// tick's game-mode rules. The clock moves 14 ms a frame; the datagrams that
// would leave are counted instead of sent.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_game.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "platform/platform.h"

namespace {

uint32_t bench_clock = 0;
int64_t datagrams = 0;

void SetUpBattle() {
    std::memset(players, 0, sizeof players);
    for (NetClientRecord& r : net_clients) {
        std::memset(&r, 0, sizeof r);
        std::memset(r.players, NO_PLAYER, sizeof r.players);
    }
    for (int n = 0; n < kMaxPlayers; ++n) {
        const int client = n / 2;
        Player& p = players[n];
        p.active = kPlayerJoined;
        p.client = client;
        p.client_slot = n % 2;
        p.energy = 5;
        p.direction = 1;
        // Two groups far apart, so some players are near and some far.
        p.x = ((n % 16) * 60 + (n < 16 ? 0 : 4000)) << 16;
        p.y = (100 + (n % 4) * 20) << 16;
        net_clients[client].players[n % 2] = static_cast<uint8_t>(n);
        net_clients[client].state = kClientJoined;
    }
    game_mode = kBattleMode;
    MultiplayerConnection = 1;
    is_server = 1;
    level_state.score_limit = 1000;
    state_send_interval = 42;
    full_refresh_interval = 500;
    InitNetActions();
}

void BM_ServerFrameBattle(benchmark::State& state) {
    BenchGame game;
    HostSetTimeSource([] { return bench_clock; });
    bench_clock = 0;
    StartMillisecondClock();
    SetUpBattle();
    const StateDatagramCalls saved = state_datagram_calls;
    state_datagram_calls = {[](int32_t, uint8_t*, int32_t) {
                                ++datagrams;
                                return true;
                            },
                            nullptr, [] { return false; }};
    datagrams = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        bench_clock += 14;
        ++game_ticks;
        // The clients' states arrive every tick; the rules and the sends run.
        for (int c = 1; c < NET_CLIENT_RECORDS; ++c) {
            net_clients[c].player_state_tick = static_cast<uint32_t>(game_ticks);
            net_clients[c].last_heard = bench_clock;
        }
        ServerGameModeTick();
        Server_Do();
        ++frames;
    }
    state.counters["datagrams_per_s"] =
        benchmark::Counter(static_cast<double>(datagrams) * 1000.0 / (static_cast<double>(frames) * 14.0));
    state_datagram_calls = saved;
    std::memset(players, 0, sizeof players);
    std::memset(net_clients, 0, sizeof net_clients);
    is_server = 0;
    MultiplayerConnection = 0;
    game_mode = kSinglePlayerMode;
    HostSetTimeSource(nullptr);
    StartMillisecondClock();
}
BENCHMARK(BM_ServerFrameBattle);

} // namespace
