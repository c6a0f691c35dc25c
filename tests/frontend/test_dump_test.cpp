// The state dump of network test runs: what each block holds, that names
// and texts from peers cannot forge a line of it, and the load test's figures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/test_dump.h"
#include "game/contacts.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/records.h"
#include "host/host.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "tests/support/kept_value.h"

namespace {

uint32_t clock_ms = 0;

class TestDump : public ::testing::Test {
protected:
    void SetUp() override {
        memset(players, 0, sizeof(Player) * 32);
        ConsoleClear();
        memset(slots_, 0, sizeof slots_);
        objects = slots_;
        object_net_ids = ids_;
        object_capacity = 8;
        object_high_water = 8;
        net_failure_reason = 0;
        std::memset(&local_client.stats, 0, sizeof local_client.stats);
        local_client.stream_bytes_sent = local_client.stream_bytes_received = 0;
        net_run_figures = {};
        is_server = 0;
        clock_ms = 5000;
        HostSetTimeSource([] { return clock_ms; });
        // The action channels' figures are dumped too: none from an earlier game.
        InitNetActions();
        StartRunFigures();
    }
    void TearDown() override {
        InitNetActions();
        game_loop_observer = {};
        game_ticks = 0;
        HostSetTimeSource(nullptr);
        memset(players, 0, sizeof(Player) * 32);
        ConsoleClear();
    }
    GameObject slots_[8];
    uint16_t ids_[8] = {};
    KeptValue<GameObject*> kept_objects_{objects};
    KeptValue<uint16_t*> kept_ids_{object_net_ids};
    KeptValue<int32_t> kept_capacity_{object_capacity}, kept_high_{object_high_water};
    KeptValue<NetStats> kept_stats_{local_client.stats};
    KeptValue<uint32_t> kept_stream_sent_{local_client.stream_bytes_sent};
    KeptValue<uint32_t> kept_stream_received_{local_client.stream_bytes_received};
    KeptValue<NetRunFigures> kept_figures_{net_run_figures};
    KeptValue<int32_t> kept_is_server_{is_server};
};

TEST_F(TestDump, ListsPlayersConsoleGemsAndTheNetworksEnd) {
    Player& p = players[2];
    p.active = 2;
    p.client = 1;
    p.x = 100 << 16;
    p.y = 40 << 16;
    p.energy = 5;
    p.mode_score = 3;
    p.pickup_counts[1] = 7;
    p.speed_y = -0x20000;
    strcpy(p.name, "Ann\nplayer 9 active 2");
    players[3].active = 1;
    strcpy(players[3].name, "Bo");
    ConsoleAddLine("Ann joined the game");
    // A gem with its network id, and an object that is no gem.
    slots_[3].proc = Behaviour::EjectedPickupBehaviour;
    slots_[3].type = 63;
    slots_[3].x = 12 << 16;
    slots_[3].y = 34 << 16;
    ids_[3] = 0x8801;
    slots_[4].proc = Behaviour::PickupBehaviour;
    slots_[4].type = 33;
    net_failure_reason = 11;
    const uint8_t login_state = local_client.login_state;
    local_client.login_state = LOGIN_PLAYING;

    const std::string text = TestDumpText("script line 4");
    EXPECT_EQ(text,
              "dump script line 4\n"
              "player 2 active 2 client 1 x 100 y 40 energy 5 score 3 treasure 7 speed_y -131072 name Ann?player 9 active 2\n"
              "player 3 active 1 client 0 x 0 y 0 energy 0 score 0 treasure 0 speed_y 0 name Bo\n"
              "console 255 Ann joined the game\n"
              "gem 3 id 0x8801 proc 0xFFF4C810 type 63 x 12 y 34\n"
              "teams 0 0 carriers -1 -1\n"
              "net_failure_reason 11\n"
              "login_state 5\n"
              "stats clock_us 5000000 passes 0 pass_mean_us 0 pass_p99_us 0 pass_max_us 0 loops 0 "
              "loop_started_us 0 bytes_in 0 bytes_out 0 datagrams_in 0 datagrams_out 0 longest_missed_run 0\n"
              "loss missing 0 faults_dropped 0\n"
              "actions datagrams 0 ack_only 0 header_bytes 0 record_bytes 0 again_bytes 0 applied 0 duplicates 0\n"
              "arrived_from_peers 0\n"
              "end\n")
        << text;
    local_client.login_state = login_state;
    EXPECT_EQ(PlayersInGame(), 1u) << "only joined players count";
}

// The figures of a client: a pass is timed from its start to its end and
// only when it ran a tick (the wait before a pass is no work of it), a pass
// at tick 0 opens a loop, and the traffic is its own statistics'.
TEST_F(TestDump, FiguresTimeThePassesThatRanATick) {
    const auto pass = [](uint32_t start_ms, uint32_t end_ms, int32_t ticks, bool ticked) {
        clock_ms = start_ms;
        game_ticks = ticks;
        game_loop_observer.pass_start();
        if (ticked) game_loop_observer.tick_done();
        clock_ms = end_ms;
        game_loop_observer.pass_end();
    };
    pass(6000, 6002, 0, true);
    // 99 passes of 2 ms with a tick and, between them, passes of 1 ms without one.
    for (int i = 1; i <= 99; ++i) {
        pass(6000 + 5 * i, 6001 + 5 * i, i, false);
        pass(6002 + 5 * i, 6004 + 5 * i, i, true);
    }
    pass(6600, 6640, 100, true);  // one pass of 40 ms
    pass(6700, 6790, 101, false); // a long pass without a tick is not timed
    pass(9000, 9001, 0, true);    // the next level
    local_client.stats.datagram_bytes_received = 700;
    local_client.stats.datagram_bytes_sent = 300;
    local_client.stats.datagrams_counted = 9;
    local_client.stream_bytes_received = 50;
    net_run_figures = {};
    net_run_figures.datagrams_sent = 4;
    net_run_figures.longest_missed_run = 2;
    net_run_figures.datagrams_missing = 5;
    net_run_figures.level_sent_us[3] = 8500000;
    net_run_figures.datagrams_from_peers = 7;
    net_run_figures.datagrams_sent_to[2] = 11;
    net_run_figures.datagrams_sent_to[15] = 4294967295u;  // the last record, and a count at its widest
    const std::string text = TestDumpText("figures");
    const size_t stats = text.find("stats ");
    ASSERT_NE(stats, std::string::npos) << text;
    EXPECT_EQ(text.substr(stats),
              "stats clock_us 9001000 passes 102 pass_mean_us 2362 pass_p99_us 2010 pass_max_us 40000 loops 2 "
              "loop_started_us 9000000 bytes_in 750 bytes_out 300 datagrams_in 9 datagrams_out 4 "
              "longest_missed_run 2\n"
              "loss missing 5 faults_dropped 0\n"
              "actions datagrams 0 ack_only 0 header_bytes 0 record_bytes 0 again_bytes 0 applied 0 duplicates 0\n"
              "level_sent 3 8500000\n"
              "arrived_from_peers 7\n"
              "sent_to 2 11\n"
              "sent_to 15 4294967295\n"
              "end\n");
}

} // namespace
