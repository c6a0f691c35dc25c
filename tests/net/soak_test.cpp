// The long run: the load test's full house (a server with two players,
// fifteen clients with two each, the rogue peer) playing battle rounds to a
// score of three for SOAK_MINUTES (default 60), so that a level changes
// several times a minute. It runs only when PELL2_SOAK is set (make soak, over
// the release build); in make test it is skipped.
//
// It passes when no copy ends before the driver ends it, what the server
// holds (its pool's bytes in use and the rest of its heap) at the end is
// within a few percent of what it held at its first minute's dump, its
// resident memory settled (the end within a few percent of half-way: the
// pool is taken whole at the start and its pages count only once touched), every copy started every level the server started (each level
// change completed everywhere) and there was at least one a minute, and
// nobody was dropped, and every copy agrees with the server at the end of
// every round (kills, treasure, team scores, flags). Every copy dumps its
// state each minute, which gives the level-change times (from the server
// sending a client its level to that client's game loop starting) of the
// changes the dumps catch. LOADTEST_NET_FAULTS puts the load test's datagram
// faults into every copy.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/full_house.h"

namespace {

using namespace full_house;

constexpr int kScoreLimit = 3;
constexpr double kMemoryPercent = 3.0;
constexpr int kLateMs = 30000;
constexpr int kDumpEveryRounds = 60000 / kRoundMs;
constexpr size_t kMostScriptBytes = 1u << 20; // what the game reads of a script
constexpr uint32_t kSettledAfterChangeMs = 5000;

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The dumps of a copy whose headings are in the list, in its order; missing ones are left out.
std::vector<Dump> DumpsOf(const Peer& peer, const std::vector<std::string>& headings) {
    const std::vector<Dump> all = ReadDumps(peer.dump);
    std::vector<Dump> found;
    for (const std::string& h : headings)
        if (const Dump* d = FindDump(all, h)) found.push_back(*d);
    return found;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

TEST(SoakTestFixedPorts, FullHouse) {
    if (!std::getenv("PELL2_SOAK")) GTEST_SKIP() << "make soak runs it";
    const char* minutes_text = std::getenv("SOAK_MINUTES");
    const int minutes = minutes_text && std::atoi(minutes_text) > 0 ? std::atoi(minutes_text) : 60;
    PlayPlan plan;
    plan.seconds = minutes * 60;
    plan.dump_every_rounds = kDumpEveryRounds;
    for (int n = 0; n <= kClients; ++n)
        ASSERT_LE(PlayScript(plan, n).size(), kMostScriptBytes) << "SOAK_MINUTES=" << minutes
                                                                << " makes a script longer than a copy reads";

    House house;
    ASSERT_TRUE(house.Start("soak", {"-COUNTS", std::to_string(kScoreLimit)}, plan));
    Peer& server = house.server();
    const std::string server_script = PlayScript(plan, 0);
    Dump joined;
    ASSERT_TRUE(server.Dumped(DumpHeadings(server_script).front(), &joined, kStepMs));
    EXPECT_EQ(JoinedCount(joined), kPlayersInGame);

    // The whole run, watched once a second: a copy that ends stops the run,
    // and the server's memory is taken once its first level change settled
    // and every ten minutes.
    const auto play_start = std::chrono::steady_clock::now();
    const auto deadline = play_start + std::chrono::milliseconds(static_cast<int64_t>(plan.seconds) * 1000 + kLateMs +
                                                                 kSettleMs + 120000);
    const std::vector<std::string> server_headings = DumpHeadings(server_script);
    long first_change_kb = 0;
    std::chrono::steady_clock::time_point first_change_seen{};
    std::vector<std::pair<int, long>> memory_by_minute;
    std::string ended;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 1; i < house.peers.size() && ended.empty(); ++i)
            if (!house.peers[i]->process.Running()) ended = house.peers[i]->role;
        if (!ended.empty()) break;
        const std::vector<Dump> server_dumps = ReadDumps(server.dump);
        if (FindDump(server_dumps, server_headings.back())) break;
        if (!server.process.Running()) {
            ended = "server";
            break;
        }
        if (now > deadline) break;
        if (first_change_kb == 0) {
            if (first_change_seen == std::chrono::steady_clock::time_point{}) {
                if (CountOf(server.process.Log(), "***gameloop started***") >= 2) first_change_seen = now;
            } else if (now - first_change_seen >= std::chrono::milliseconds(kSettledAfterChangeMs)) {
                first_change_kb = ResidentKb(server.process.pid());
            }
        }
        const int minute = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(now - play_start).count());
        if ((minute % 10 == 0 || minute == minutes / 2) &&
            (memory_by_minute.empty() || memory_by_minute.back().first != minute))
            memory_by_minute.emplace_back(minute, ResidentKb(server.process.pid()));
        for (auto& p : house.peers) p->NotePeak();
    }
    EXPECT_TRUE(ended.empty()) << ended << " ended by itself";

    // The last dumps, once everyone stands still.
    std::vector<Dump> last(house.peers.size());
    for (size_t i = 1; i < house.peers.size() && ended.empty(); ++i)
        EXPECT_TRUE(house.peers[i]->Dumped(DumpHeadings(PlayScript(plan, static_cast<int>(i))).back(), &last[i],
                                          kStepMs))
            << house.peers[i]->role;
    EXPECT_TRUE(server.Dumped(server_headings.back(), &last[0], ended.empty() ? kStepMs : 0));
    const long end_kb = ResidentKb(server.process.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - house.started).count();
    std::map<Peer*, double> cpu;
    for (auto& p : house.peers) {
        p->NotePeak();
        cpu[p.get()] = CpuSeconds(p->process.pid());
    }
    house.StopRogue();
    const int server_exit = server.process.WaitExit(kStepMs);

    // The minute dumps: the server's come after its dump at the joins; each
    // copy's k-th is taken at the same moment of play.
    const std::vector<std::string> server_minutes(server_headings.begin() + 1, server_headings.end() - 2);
    const std::vector<Dump> server_by_minute = DumpsOf(server, server_minutes);
    std::vector<double> change_ms;
    const Dump& end = last[0];
    const uint64_t server_loops = end.stats.loops;
    printf("\n%-10s %9s %10s %7s %7s %7s %9s\n", "process", "exit", "peak kB", "CPU %", "missed", "levels", "level ms");
    for (size_t i = 0; i < house.peers.size(); ++i) {
        Peer& p = *house.peers[i];
        const bool running = i > 0 && p.process.Running();
        const std::string shown = i == 0 && server_exit == -1 && p.process.Running() ? "hung" : Ending(p.process, running);
        p.process.Stop();
        std::string missed = "-", levels = "-", level = "-";
        if (i > 0 && last[i].stats.present) {
            const DumpStats& s = last[i].stats;
            missed = std::to_string(s.longest_missed_run);
            levels = std::to_string(s.loops);
            // Every level the server started, this client started too.
            EXPECT_EQ(s.loops, server_loops) << p.role << " did not complete every level change";
            const uint64_t sent = end.stats.level_sent_us[i];
            if (sent && s.loop_started_us >= sent) {
                char ms[32];
                snprintf(ms, sizeof ms, "%.1f", (s.loop_started_us - sent) / 1000.0);
                level = ms;
            }
            const std::vector<std::string> headings = DumpHeadings(PlayScript(plan, static_cast<int>(i)));
            const std::vector<Dump> by_minute =
                DumpsOf(p, std::vector<std::string>(headings.begin(), headings.end() - 1));
            // Each change once: the last one before a minute's dumps, when both
            // copies had started the same level by then.
            uint64_t counted = 1;
            for (size_t k = 0; k < by_minute.size() && k < server_by_minute.size(); ++k) {
                const DumpStats& c = by_minute[k].stats;
                const DumpStats& sv = server_by_minute[k].stats;
                const uint64_t at = sv.level_sent_us[i];
                if (c.loops == sv.loops && c.loops > counted && at && c.loop_started_us >= at) {
                    change_ms.push_back((c.loop_started_us - at) / 1000.0);
                    counted = c.loops;
                }
            }
        } else if (i == 0) {
            levels = std::to_string(server_loops);
        }
        printf("%-10s %9s %10ld %6.1f%% %7s %7s %9s\n", p.role.c_str(), shown.c_str(), p.peak_kb,
               cpu[&p] < 0 ? 0.0 : 100.0 * cpu[&p] / wall, missed.c_str(), levels.c_str(), level.c_str());
    }
    std::sort(change_ms.begin(), change_ms.end());
    const uint64_t changes = server_loops > 0 ? server_loops - 1 : 0;
    printf("level changes: %llu in %d minutes; %zu caught by the minute dumps: median %.1f ms, 90th percentile "
           "%.1f ms, max %.1f ms\n",
           static_cast<unsigned long long>(changes), minutes, change_ms.size(), Percentile(change_ms, 0.5),
           Percentile(change_ms, 0.9), change_ms.empty() ? 0.0 : change_ms.back());
    printf("server frame: mean %.2f ms, 99th percentile %.2f ms, max %.2f ms (%llu passes with a tick)\n",
           end.stats.pass_mean_us / 1000.0, end.stats.pass_p99_us / 1000.0, end.stats.pass_max_us / 1000.0,
           static_cast<unsigned long long>(end.stats.passes));
    std::string trend;
    long half_kb = 0;
    for (const auto& [minute, kb] : memory_by_minute) {
        trend += " " + std::to_string(minute) + " min " + std::to_string(kb);
        if (minute == minutes / 2) half_kb = kb;
    }
    const double growth = half_kb > 0 ? 100.0 * static_cast<double>(end_kb - half_kb) / half_kb : 0;
    printf("server resident memory (kB): %ld after the first level change, %ld half-way, %ld at the end (%+.1f%% "
           "from half-way); by minute:%s\n",
           first_change_kb, half_kb, end_kb, growth, trend.c_str());
    // What the server holds: its pool's bytes in use, and what it allocated
    // besides the pool's block.
    const auto held = [](const DumpStats& s) { return s.pool_used + s.heap_used - s.pool_size; };
    const DumpStats& first_minute = server_by_minute.empty() ? end.stats : server_by_minute.front().stats;
    const double held_growth = first_minute.pool_size > 0 && held(first_minute) > 0
                                   ? 100.0 * static_cast<double>(held(end.stats) - held(first_minute)) /
                                         static_cast<double>(held(first_minute))
                                   : 0;
    printf("server memory held (kB): %lld at the first minute's dump (pool %lld of %lld in use), %lld at the end "
           "(pool %lld in use) (%+.1f%%)\n",
           static_cast<long long>(held(first_minute) / 1024), static_cast<long long>(first_minute.pool_used / 1024),
           static_cast<long long>(first_minute.pool_size / 1024), static_cast<long long>(held(end.stats) / 1024),
           static_cast<long long>(end.stats.pool_used / 1024), held_growth);

    EXPECT_EQ(server_exit, 0);
    EXPECT_GT(first_change_kb, 0) << "no level change was seen";
    EXPECT_GT(end_kb, 0) << "the server was gone before its last dump was read";
    EXPECT_GT(half_kb, 0) << "no memory taken half-way";
    EXPECT_LE(std::abs(growth), kMemoryPercent) << "the server's resident memory had not settled half-way";
    EXPECT_GT(first_minute.pool_size, 0) << "the server's dumps say nothing of its memory";
    EXPECT_GT(end.stats.pool_size, 0) << "the server's last dump says nothing of its memory";
    EXPECT_LE(std::abs(held_growth), kMemoryPercent) << "what the server holds moved by more than a few percent";
    EXPECT_GE(changes, static_cast<uint64_t>(minutes)) << "fewer than one level change a minute";
    EXPECT_EQ(CountOf(server.process.Log(), "***gameloop started***"), static_cast<int>(server_loops));

    ExpectNobodyDropped(last);
    printf("round ends compared on every copy: %d\n", ExpectRoundEndsAgree(house.peers, server_loops));
    for (int c = 1; c <= kClients; ++c)
        EXPECT_EQ(JoinedCount(last[static_cast<size_t>(c)]), kPlayersInGame) << "client " << c;
}

} // namespace
