// The full-house load test: one server with two local players and as many
// clients with two local players each as it accepts (15, so 32 players are
// in the game; a 16th is refused), scripted input on every player for
// LOADTEST_SECONDS (default 120) and a rogue peer sending garbage the whole
// time. It runs only when PELL2_LOADTEST is set (make loadtest, over the
// release build); in make test it is skipped.
//
// It prints one table: each process's exit, peak memory and processor share,
// each client's longest run of missed datagrams and the time from the server
// sending it its level (the login reply, or the last level change when a
// round ended) to its game loop's start, and the server's frame times and
// traffic. It fails when a process crashes or ends by itself, a player is
// dropped, the dumps disagree, or the server's 99th-percentile frame passes
// one tick.
//
// With LOADTEST_SERVER_MINIMISED=1 the server minimises its window once all
// 32 players are in: it then draws nothing and its own two players are away,
// so their places are not compared.
//
// The server takes the fault switches from the environment it inherits:
// with PELL2_TEST_DROP_DATAGRAMS=10 positions must stay in step (a lost
// action datagram can still part a score or treasure count: actions are
// never sent again), and PELL2_TEST_IGNORE_CLIENT=n must make the run fail
// naming client n.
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

#include "tests/support/loopback_driver.h"

namespace {

using namespace loopback;

constexpr int kClients = 15;           // the most a server accepts
constexpr int kPlayersInGame = 32;     // 2 + 15 x 2
constexpr int kStillTolerance = 64;    // pixels, as the loopback runs take for a still player
constexpr long kMemoryGrowthKb = 8 * 1024;
constexpr uint64_t kTickUs = 14286;    // one tick of the 70 Hz game clock
constexpr int kLoginPlaying = 5;
// From the last input to the dump. A far player is updated twice a second
// and each update moves him an eighth of the way at once, the rest by
// prediction, which stops at solid ground: a far remote player predicted
// into the ground closes only an eighth of his gap per update.
// Twelve seconds take a gap of 300 px below 15 px.
constexpr int kSettleMs = 12000;
constexpr int kClientNice = 10;

// How late a client's script may end after the server's: a tenth of the
// play and five seconds.
int LateMs(int seconds) { return seconds * 100 + 5000; }

// CPU seconds a process used so far (user and system), from /proc; -1 when gone.
double CpuSeconds(pid_t pid) {
    if (pid <= 0) return -1;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // Fields 3.. after the name: state is the first; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The input of a copy's two players (the first on the arrows, Space to fire,
// Ctrl to jump, Enter to change weapon; the second on W A S D, H, G and F):
// for the given seconds they run both ways, jump, fire and change weapon,
// and now and then the copy chats. Every copy starts once all 32 players are
// in. A round's keys take frames on top of its sleeps, and a level change
// holds the script up, so each round ends on the script's own clock (until,
// from the mark): a long run does not fall behind it. A client short of
// processor time still runs late: the server, done first, waits for the
// late ones, then tells everyone to stop by chat, and all copies dump the
// same still game.
constexpr int kRoundMs = 2000;

std::string PlayScript(int seconds, int n, bool minimised_server = false) {
    std::string s = "screen PLAY\nplayers 32\n";
    if (n == 0) s += "dump\n";  // the server's, once everyone joined
    if (n == 0 && minimised_server) s += "minimise\n";
    s += "mark\n";
    const int rounds = seconds * 1000 / kRoundMs;
    for (int r = 0; r < rounds; ++r) {
        s += "key Right down\nkey D down\nkey Space down\nkey Ctrl down\nsleep 400\nkey Ctrl up\nkey G\nkey Up\n";
        s += "sleep 300\nkey Right up\nkey D up\nkey Left down\nkey A down\nkey H down\nsleep 400\n";
        s += "key Left up\nkey A up\nkey Space up\nkey H up\n";
        s += std::string(r % 3 == n % 3 ? "key Enter\n" : "") + (r % 3 == (n + 1) % 3 ? "key F\n" : "");
        if (r % 10 == n % 10) s += "key T\nticks 2\ntext \"hi from " + std::to_string(n) + "\"\nkey Enter\n";
        s += "until " + std::to_string((r + 1) * kRoundMs) + "\n";
    }
    // The server's traffic is taken between its dump after the joins and this one.
    if (n == 0) s += "dump\nsleep " + std::to_string(LateMs(seconds)) + "\nkey T\nticks 2\ntext \"all stop\"\nkey Enter\n";
    else s += "console \"all stop\"\n";
    s += "sleep " + std::to_string(kSettleMs) + "\ndump\n";
    if (n == 0) s += "sleep 3000\nquit\n";
    return s;
}

// The headings of the script's dumps, in order: "script line <n>".
std::vector<std::string> DumpHeadings(const std::string& script) {
    std::vector<std::string> headings;
    std::istringstream lines(script);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
        if (line == "dump") headings.push_back("script line " + std::to_string(n));
    return headings;
}

// Run E's rogue peer, the whole time: garbage on the stream and as datagrams.
void RoguePeer(const std::atomic<bool>* stop) {
    uint32_t seed = 4242;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    while (!stop->load()) {
        std::vector<uint8_t> bytes(1 + next() % 4096);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
        const int s = ConnectToServer();
        if (s >= 0) {
            send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            close(s);
        }
        for (int i = 0; i < 20 && udp >= 0; ++i) {
            bytes.resize(1 + next() % 550);
            SendDatagram(udp, bytes);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (udp >= 0) close(udp);
}

// How a process ended, as the table shows it: its exit code, "signal n", or
// "ended" for one the driver had to end.
std::string Ending(Pell2Process& process, bool ended_by_driver) {
    if (ended_by_driver) return "ended";
    const int status = process.ExitStatus();
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return std::to_string(WEXITSTATUS(status));
}

double PerSecond(int64_t count, uint64_t us) { return us ? static_cast<double>(count) * 1e6 / us : 0.0; }

TEST(LoadTestFixedPorts, FullHouse) {
    if (!std::getenv("PELL2_LOADTEST")) GTEST_SKIP() << "make loadtest runs it";
    const char* seconds_text = std::getenv("LOADTEST_SECONDS");
    const int seconds = seconds_text && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : 120;
    const uint32_t play_ms = static_cast<uint32_t>(seconds) * 1000;

    std::atomic<bool> stop{false};
    std::thread rogue;
    std::vector<std::unique_ptr<Peer>> peers;
    peers.push_back(std::make_unique<Peer>("server"));
    Peer& server = *peers[0];
    const auto end_all = [&] {
        stop = true;
        if (rogue.joinable()) rogue.join();
    };
    const char* minimised_text = std::getenv("LOADTEST_SERVER_MINIMISED");
    const bool minimised = minimised_text && std::atoi(minimised_text) != 0;
    const std::string server_script = PlayScript(seconds, 0, minimised);
    ASSERT_TRUE(server.Start("load_server", {"-SERVER", "-PLAYER", "2", "-BATTLE", "-MAXPLAYERS", "32", "NETTEST"},
                             server_script));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    rogue = std::thread(RoguePeer, &stop);
    const auto started = std::chrono::steady_clock::now();
    // Each client waits for the one before it, so client n holds the server's client record n.
    for (int n = 1; n <= kClients; ++n) {
        peers.push_back(std::make_unique<Peer>("client " + std::to_string(n)));
        Peer& c = *peers.back();
        // The clients stand in for other machines: the server is not made to
        // wait for a processor behind them.
        c.process.SetNice(kClientNice);
        EXPECT_TRUE(c.Start("load_client" + std::to_string(n), {"-CONNECT", "127.0.0.1", "-PLAYER", "2"},
                            PlayScript(seconds, n)));
        EXPECT_TRUE(c.Logs("***gameloop started***", kStartMs));
    }
    // The sixteenth is refused.
    Peer extra("client 16");
    ASSERT_TRUE(extra.Start("load_client16", {"-CONNECT", "127.0.0.1", "-PLAYER", "2"}, ""));
    EXPECT_TRUE(extra.Logs("Killed by Server. Server version ", kStepMs));
    EXPECT_FALSE(extra.process.LogHas("***gameloop started***"));
    extra.process.Stop();

    Dump joined;
    EXPECT_TRUE(server.Dumped(DumpHeadings(server_script).front(), &joined, kStepMs));
    EXPECT_EQ(JoinedCount(joined), kPlayersInGame);
    const long joined_kb = ResidentKb(server.process.pid());
    std::map<Peer*, double> cpu_at_end;

    // Everyone plays, then stands still and dumps.
    // One deadline for all of them, so a run that went wrong still ends in time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(play_ms + LateMs(seconds) + kSettleMs + 50000);
    const auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<uint32_t>(std::max<int64_t>(ms.count(), 1));
    };
    std::vector<Dump> last(peers.size());
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::string heading = DumpHeadings(PlayScript(seconds, static_cast<int>(i))).back();
        EXPECT_TRUE(peers[i]->Dumped(heading, &last[i], left())) << peers[i]->role;
    }
    const std::vector<std::string> server_dumps = DumpHeadings(server_script);
    EXPECT_TRUE(server.Dumped(server_dumps.back(), &last[0], left() + 5000));
    Dump played;
    EXPECT_TRUE(server.Dumped(server_dumps[1], &played, 0));
    const long end_kb = ResidentKb(server.process.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (auto& p : peers) {
        p->NotePeak();
        cpu_at_end[p.get()] = CpuSeconds(p->process.pid());
    }
    end_all();
    const int server_exit = server.process.WaitExit(kStepMs);

    // The table.
    const Dump& end = last[0];
    printf("\n%-10s %9s %10s %7s %7s %9s\n", "process", "exit", "peak kB", "CPU %", "missed", "level ms");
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
        if (i > 0 && last[i].stats.present) {
            const DumpStats& s = last[i].stats;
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
        printf("%-10s %9s %10ld %6.1f%% %7s %9s\n", p.role.c_str(), shown.c_str(), p.peak_kb,
               cpu < 0 ? 0.0 : 100.0 * cpu / wall, missed.c_str(), level.c_str());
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
    printf("server memory: %ld kB after the joins, %ld kB at the end; level changes: %llu\n", joined_kb, end_kb,
           static_cast<unsigned long long>(b.loops > 0 ? b.loops - 1 : 0));

    EXPECT_EQ(server_exit, 0);
    EXPECT_GT(end_kb, 0) << "the server was gone before its last dump was read";
    EXPECT_LT(end_kb - joined_kb, kMemoryGrowthKb);
    EXPECT_TRUE(b.present) << "the server's dump has no figures";
    EXPECT_LE(b.pass_p99_us, kTickUs) << "the server's 99th-percentile frame passes one tick";

    // Nobody dropped: every client still plays, and the server still holds
    // both players of each client record.
    EXPECT_EQ(JoinedCount(end), kPlayersInGame);
    for (int c = 1; c <= kClients; ++c) {
        int held = 0;
        for (const DumpPlayer& p : end.players) held += p.client == c && p.active == 2;
        EXPECT_EQ(held, 2) << "the server dropped client " << c;
        const Dump& d = last[static_cast<size_t>(c)];
        EXPECT_EQ(d.login_state, kLoginPlaying) << "client " << c << " no longer plays";
        EXPECT_EQ(d.net_failure_reason, 0) << "client " << c << " was dropped";
    }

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
            EXPECT_TRUE(std::abs(cp->x - sp.x) <= kStillTolerance && std::abs(cp->y - sp.y) <= kStillTolerance)
                << peers[i]->role << " has player " << sp.number << " at " << cp->x << "," << cp->y
                << ", the server at " << sp.x << "," << sp.y;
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
