// The full-house load test: one server with two local players and as many
// clients with two local players each as it accepts (15, so 32 players are
// in the game; a 16th is refused), scripted input on every player for
// LOADTEST_SECONDS (default 120) and a rogue peer sending garbage the whole
// time. It runs only when PELL2_LOADTEST is set (make loadtest, over the
// release build); in make test it is skipped.
//
// It prints one table: each process's exit, peak memory and processor share,
// the datagrams its fault stage dropped, those lost on their way to it (what
// the other side sent less what arrived, counted once the server quit), each client's longest run of missed datagrams and the time from
// the server sending it its level (the login reply, or the last level change
// when a round ended) to its game loop's start, and the server's frame times,
// traffic, what the action channels sent and refused actions. It fails when a
// process crashes or ends by itself, a player is dropped, the dumps disagree
// (at the end, and at the end of every round: kills, treasure, team scores,
// flags), the server refuses anything of the honest copies, or the server's
// 99th-percentile frame passes one tick.
//
// LOADTEST_NET_FAULTS (make loadtest NET_FAULTS=...) puts the datagram fault
// stage into every copy, on what it sends: loss=5,dup=1,reorder=2,delay=80,
// jitter=40,seed=7 loses 5% of the datagrams each way of every link, and so on.
//
// With LOADTEST_SERVER_MINIMISED=1 the server minimises its window once all
// 32 players are in: it then draws nothing and its own two players are away,
// so their places are not compared.
//
// The server takes the fault switches from the environment it inherits:
// with PELL2_TEST_DROP_DATAGRAMS=10 everything must stay in step, and
// PELL2_TEST_IGNORE_CLIENT=n must make the run fail naming client n.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/full_house.h"

namespace {

using namespace full_house;

constexpr long kMemoryGrowthKb = 8 * 1024;
// How far a player's own copy may show him move in the settle and still be
// taken as standing still (his own copy runs the game's physics, exactly).
constexpr int kOwnStillPixels = 2;

// What the action channels of a copy sent per second, the 28 bytes of IP and
// UDP headers a datagram counted with the headers.
struct ActionRates {
    double datagrams = 0, ack_only = 0, headers = 0, records = 0, again = 0;
    ActionRates& operator+=(const ActionRates& o) {
        datagrams += o.datagrams;
        ack_only += o.ack_only;
        headers += o.headers;
        records += o.records;
        again += o.again;
        return *this;
    }
};

ActionRates Rates(const DumpStats& s, uint64_t us) {
    return {PerSecond(s.action_datagrams, us), PerSecond(s.action_ack_only, us),
            PerSecond(s.action_datagrams * 28 + s.action_header_bytes, us), PerSecond(s.action_record_bytes, us),
            PerSecond(s.action_again_bytes, us)};
}

TEST(LoadTestFixedPorts, FullHouse) {
    if (!std::getenv("PELL2_LOADTEST")) GTEST_SKIP() << "make loadtest runs it";
    const char* seconds_text = std::getenv("LOADTEST_SECONDS");
    const int seconds = seconds_text && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : 120;
    const uint32_t play_ms = static_cast<uint32_t>(seconds) * 1000;

    const char* minimised_text = std::getenv("LOADTEST_SERVER_MINIMISED");
    const bool minimised = minimised_text && std::atoi(minimised_text) != 0;
    PlayPlan plan;
    plan.seconds = seconds;
    plan.minimised_server = minimised;
    plan.client_dump_after_quit = true;
    const std::string server_script = PlayScript(plan, 0);
    House house;
    ASSERT_TRUE(house.Start("load", {}, plan));
    std::vector<std::unique_ptr<Peer>>& peers = house.peers;
    Peer& server = house.server();
    const auto started = house.started;

    Dump joined;
    EXPECT_TRUE(server.Dumped(DumpHeadings(server_script).front(), &joined, kStepMs));
    EXPECT_EQ(JoinedCount(joined), kPlayersInGame);
    const long joined_kb = ResidentKb(server.process.pid());
    std::map<Peer*, double> cpu_at_end;

    // Everyone plays and says when done; once all are, the server tells them
    // to stop, and they stand still and dump. A client short of processor
    // time ends late: the wait for the last one has one deadline, and the
    // settling and the dumps another from there, so a run that went wrong
    // still ends in time and a loaded one is not cut short at its end.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(play_ms + LateMs(seconds) + kSettleMs + 50000);
    const auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<uint32_t>(std::max<int64_t>(ms.count(), 1));
    };
    std::vector<Dump> last(peers.size()), settling(peers.size());
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::vector<std::string> headings = DumpHeadings(PlayScript(plan, static_cast<int>(i)));
        EXPECT_TRUE(peers[i]->Dumped(headings[headings.size() - 4], &last[i], left()))
            << peers[i]->role << " did not end its play";
    }
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs + 60000);
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::vector<std::string> headings = DumpHeadings(PlayScript(plan, static_cast<int>(i)));
        EXPECT_TRUE(peers[i]->Dumped(headings[headings.size() - 2], &last[i], left())) << peers[i]->role;
        EXPECT_TRUE(peers[i]->Dumped(headings[headings.size() - 3], &settling[i], 0)) << peers[i]->role;
    }
    const std::vector<std::string> server_dumps = DumpHeadings(server_script);
    EXPECT_TRUE(server.Dumped(server_dumps.back(), &last[0], left() + 5000));
    EXPECT_TRUE(server.Dumped(server_dumps[server_dumps.size() - 2], &settling[0], 0));
    Dump played;
    EXPECT_TRUE(server.Dumped(server_dumps[1], &played, 0));
    const long end_kb = ResidentKb(server.process.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (auto& p : peers) {
        p->NotePeak();
        cpu_at_end[p.get()] = CpuSeconds(p->process.pid());
    }
    house.StopRogue();
    const int server_exit = server.process.WaitExit(kStepMs);
    // Lost, exactly: what the other side sent less what arrived, both counted
    // once the server is gone and nothing moves (the 8-bit sequence numbers
    // misjudge an outage's gap by whole wraps). The server's counts are in
    // its exit dump; each client dumps once more after the server quit.
    Dump server_gone;
    EXPECT_TRUE(server.Dumped("exit", &server_gone, 0)) << "the server wrote no exit dump";
    std::vector<Dump> gone(peers.size());
    std::vector<bool> counted(peers.size(), false);
    int64_t sent_to_server = 0;
    bool all_counted = true;
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::vector<std::string> headings = DumpHeadings(PlayScript(plan, static_cast<int>(i)));
        counted[i] = peers[i]->Dumped(headings.back(), &gone[i], kServerGoneMs + kStepMs) && gone[i].stats.present;
        EXPECT_TRUE(counted[i]) << peers[i]->role << " did not dump after the server quit";
        all_counted = all_counted && counted[i];
        sent_to_server += gone[i].stats.datagrams_out;
    }
    const auto exact_lost = [&](size_t i) -> std::string {
        if (i == 0) return all_counted ? std::to_string(sent_to_server - server_gone.stats.arrived_from_peers) : "-";
        if (!counted[i]) return "-";
        return std::to_string(server_gone.stats.sent_to[i] - gone[i].stats.arrived_from_peers);
    };

    // The table.
    const Dump& end = last[0];
    const std::string faults = RunFaults();
    printf("\nfaults: %s\n", faults.empty() ? "none" : ("each copy's outgoing datagrams: " + faults).c_str());
    printf("%-10s %9s %10s %7s %8s %7s %7s %9s\n", "process", "exit", "peak kB", "CPU %", "dropped", "lost", "missed",
           "level ms");
    ActionRates clients_rates;
    for (size_t i = 0; i < peers.size(); ++i) {
        Peer& p = *peers[i];
        // Clients stay in their menus after the game; the driver ends them.
        // One that is gone by then ended by itself: a crash or a fault.
        const bool running = i > 0 && p.process.Running();
        const std::string shown = i == 0 && server_exit == -1 && p.process.Running() ? "hung"
                                                                                    : Ending(p.process, running);
        if (i > 0) {
            EXPECT_TRUE(running) << p.role << " ended by itself: " << shown;
        }
        p.process.Stop();
        const double cpu = cpu_at_end[&p];
        std::string missed = "-", level = "-";
        const DumpStats& own = last[i].stats;
        const std::string dropped = own.present ? std::to_string(own.faults_dropped) : "-";
        const std::string lost = exact_lost(i);
        if (i > 0 && last[i].stats.present) {
            const DumpStats& s = last[i].stats;
            // A client's figures run from its start to its last dump; the server's dump after the joins is near its start.
            clients_rates += Rates(s, s.clock_us > joined.stats.clock_us ? s.clock_us - joined.stats.clock_us : 0);
            missed = std::to_string(s.longest_missed_run);
            // Client n holds the server's record n; the level it was sent
            // last reaches it when its game loop starts.
            const uint64_t sent = end.stats.level_sent_us[i];
            if (sent && s.loop_started_us >= sent) {
                char ms[32];
                snprintf(ms, sizeof ms, "%.1f", (s.loop_started_us - sent) / 1000.0);
                level = ms;
            } else {
                ADD_FAILURE() << p.role << " never started the level the server sent it last";
            }
        }
        printf("%-10s %9s %10ld %6.1f%% %8s %7s %7s %9s\n", p.role.c_str(), shown.c_str(), p.peak_kb,
               cpu < 0 ? 0.0 : 100.0 * cpu / wall, dropped.c_str(), lost.c_str(), missed.c_str(), level.c_str());
    }
    // The frame times are the whole run's; the traffic is taken over the server's play alone.
    const DumpStats& a = joined.stats;
    const DumpStats& b = end.stats;
    const DumpStats& play = played.stats;
    const uint64_t span = play.clock_us > a.clock_us ? play.clock_us - a.clock_us : 0;
    printf("server frame: mean %.2f ms, 99th percentile %.2f ms, max %.2f ms (%llu passes with a tick)\n",
           b.pass_mean_us / 1000.0, b.pass_p99_us / 1000.0, b.pass_max_us / 1000.0,
           static_cast<unsigned long long>(b.passes));
    printf("server traffic over %.1f s of play: in %.0f B/s, out %.0f B/s; datagrams in %.0f/s, out %.0f/s\n",
           span / 1e6, PerSecond(play.bytes_in - a.bytes_in, span), PerSecond(play.bytes_out - a.bytes_out, span),
           PerSecond(play.datagrams_in - a.datagrams_in, span),
           PerSecond(play.datagrams_out - a.datagrams_out, span));
    // What the action channels put on the wire, 28 bytes of IP and UDP headers a datagram included.
    const auto actions = [](const char* who, const ActionRates& r) {
        printf("actions sent by %s: %.0f B/s in %.0f datagrams/s (%.0f/s acknowledgement alone): headers %.0f B/s, "
               "records %.0f B/s, records again %.0f B/s\n",
               who, r.headers + r.records + r.again, r.datagrams, r.ack_only, r.headers, r.records, r.again);
    };
    DumpStats server_play = play;
    server_play.action_datagrams -= a.action_datagrams;
    server_play.action_ack_only -= a.action_ack_only;
    server_play.action_header_bytes -= a.action_header_bytes;
    server_play.action_record_bytes -= a.action_record_bytes;
    server_play.action_again_bytes -= a.action_again_bytes;
    actions("the server", Rates(server_play, span));
    actions("the clients together", clients_rates);
    printf("server memory: %ld kB after the joins, %ld kB at the end; level changes: %llu\n", joined_kb, end_kb,
           static_cast<unsigned long long>(b.loops > 0 ? b.loops - 1 : 0));
    // Written with the packet statistics as the server ends.
    const std::string log = server.process.Log();
    const auto logged = [&log](const std::string& what) {
        const size_t at = log.rfind(what + " ");
        return at == std::string::npos ? -1L : std::atol(log.c_str() + at + what.size() + 1);
    };
    const long refused = logged("Refused Actions"), refused_requests = logged("Refused Requests");
    printf("server refused actions: %ld, requests: %ld\n", refused, refused_requests);
    // Which of the server's rules refused them.
    if (const size_t at = log.rfind("Refused by rule:"); at != std::string::npos)
        printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());
    // The actions that waited for a client's first states of a level.
    if (const size_t at = log.rfind("Held Actions "); at != std::string::npos)
        printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());

    EXPECT_EQ(server_exit, 0);
    // Every copy plays honestly: the server's plausibility rules refuse nothing of it.
    EXPECT_EQ(refused, 0) << "the server refused honest actions or player states";
    EXPECT_EQ(refused_requests, 0) << "the server refused honest requests or chat";
    EXPECT_GT(end_kb, 0) << "the server was gone before its last dump was read";
    EXPECT_LT(end_kb - joined_kb, kMemoryGrowthKb);
    EXPECT_TRUE(b.present) << "the server's dump has no figures";
    EXPECT_LE(b.pass_p99_us, kTickUs) << "the server's 99th-percentile frame passes one tick";

    ExpectNobodyDropped(last);
    const int rounds = ExpectRoundEndsAgree(peers, b.loops);
    printf("round ends compared on every copy: %d\n", rounds);

    // A player left standing on a spring bounces for good: each copy dumps him
    // at another height of his bounce. One that any copy shows rising or
    // falling is held to his place across only.
    std::vector<bool> in_the_air(kPlayersInGame, false);
    for (const Dump& d : last)
        for (const DumpPlayer& p : d.players)
            if (p.number >= 0 && p.number < kPlayersInGame && p.speed_y != 0) in_the_air[p.number] = true;
    printf("players in the air at the end: %d\n", static_cast<int>(std::count(in_the_air.begin(), in_the_air.end(), true)));
    // A player his own copy moved across in the second half of the settle is
    // no still player either: one standing against another player's copy is
    // pushed off it, and that player's own copy, which sees them the other
    // way round, pushes back, so both creep on (or the level carries him).
    // The server dumps seconds after the clients, each copy shows him
    // somewhere else on his way, across and up or down (copies trailing two
    // of them were seen 110-140 px below the server's place of them): he is
    // left out of the place check. His counts too: he picks up gems on his
    // way (three pushed across the row of gems took 17 each), and a copy
    // that dumped before the relay of his last pickup reached it is one gem
    // behind; a round's end after the play compares them (all agreed there).
    std::vector<bool> moving(kPlayersInGame, false);
    for (const DumpPlayer& sp : end.players) {
        if (sp.number < 0 || sp.number >= kPlayersInGame || sp.client < 0 || sp.client > kClients) continue;
        const DumpPlayer* a = settling[static_cast<size_t>(sp.client)].Player(sp.number);
        const DumpPlayer* b = last[static_cast<size_t>(sp.client)].Player(sp.number);
        if (a && b && std::abs(a->x - b->x) > kOwnStillPixels) moving[sp.number] = true;
    }
    printf("players moving across in the settle: %d\n", static_cast<int>(std::count(moving.begin(), moving.end(), true)));

    // Every player everywhere, still players where the server has them,
    // scores and treasure equal.
    for (size_t i = 1; i < peers.size(); ++i) {
        const Dump& d = last[i];
        EXPECT_EQ(JoinedCount(d), kPlayersInGame) << peers[i]->role;
        for (const DumpPlayer& sp : end.players) {
            if (minimised && sp.client == 0) continue;
            const DumpPlayer* cp = d.Player(sp.number);
            if (!cp) {
                ADD_FAILURE() << peers[i]->role << " lacks player " << sp.number;
                continue;
            }
            const bool same_height =
                in_the_air[sp.number] || moving[sp.number] || std::abs(cp->y - sp.y) <= kStillTolerance;
            const bool same_place = moving[sp.number] || std::abs(cp->x - sp.x) <= kStillTolerance;
            EXPECT_TRUE(same_place && same_height)
                << peers[i]->role << " has player " << sp.number << " at " << cp->x << "," << cp->y
                << ", the server at " << sp.x << "," << sp.y;
            if (moving[sp.number]) continue;
            EXPECT_EQ(cp->score, sp.score) << peers[i]->role << " player " << sp.number;
            EXPECT_EQ(cp->treasure, sp.treasure) << peers[i]->role << " player " << sp.number;
        }
    }
    for (auto& p : peers) {
        const std::string err = p->process.Stderr();
        EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << p->role;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << p->role;
    }
}

} // namespace
