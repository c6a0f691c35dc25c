// The full-house load test: one server with two local players and as many
// clients with two local players each as it accepts (15, so 32 players are
// in the game; a 16th is refused), scripted input on every player for
// LOADTEST_SECONDS (default 120), and a rogue peer sending garbage the whole
// time. It runs only when PELL2_LOADTEST is set (make loadtest, over the
// release build); in make test it is skipped.
#include <signal.h>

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

// A client's input: both its players run, jump, fire, change weapon, and
// now and then it chats; then everyone stands still and dumps.
std::string ClientScript(int seconds, int n) {
    std::string s = "screen PLAY\nplayers 32\n";
    const int rounds = seconds * 1000 / 2000;
    for (int r = 0; r < rounds; ++r) {
        s += "key Right down\njoy 0 x 32767 y 0 buttons 1\nkey Ctrl down\nsleep 400\nkey Ctrl up\nkey Up\n";
        s += "sleep 300\nkey Right up\nkey Left down\njoy 0 x -32767 y 0 buttons 2\nsleep 400\nkey Left up\n";
        s += "key " + std::to_string(1 + (r + n) % 3) + "\njoy 0 x 0 y 0 buttons 0\nsleep 400\n";
        if (r % 10 == n % 10) s += "key T\nticks 2\ntext \"hi from " + std::to_string(n) + "\"\nkey Enter\n";
        s += "sleep 500\n";
    }
    s += "sleep 1500\ndump\n";
    return s;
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
    ASSERT_TRUE(server.Start("load_server", {"-SERVER", "-PLAYER", "2", "-BATTLE", "-MAXPLAYERS", "32", "NETTEST"},
                             "screen PLAY\nplayers 32\ndump\nsleep " + std::to_string(play_ms + 4000) +
                                 "\ndump\nsleep 1000\nquit\n"));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    rogue = std::thread(RoguePeer, &stop);
    const auto started = std::chrono::steady_clock::now();
    for (int n = 1; n <= kClients; ++n) {
        peers.push_back(std::make_unique<Peer>("client " + std::to_string(n)));
        Peer& c = *peers.back();
        EXPECT_TRUE(c.Start("load_client" + std::to_string(n), {"-CONNECT", "127.0.0.1", "-PLAYER", "2"},
                            ClientScript(seconds, n)));
        EXPECT_TRUE(c.Logs("***gameloop started***", kStartMs));
    }
    // The sixteenth is refused.
    Peer extra("client 16");
    ASSERT_TRUE(extra.Start("load_client16", {"-CONNECT", "127.0.0.1", "-PLAYER", "2"}, ""));
    EXPECT_TRUE(extra.Logs("Killed by Server. Server version ", kStepMs));
    EXPECT_FALSE(extra.process.LogHas("***gameloop started***"));
    extra.process.Stop();

    Dump joined;
    EXPECT_TRUE(server.Dumped("script line 3", &joined, kStepMs));
    EXPECT_EQ(JoinedCount(joined), kPlayersInGame);
    const long joined_kb = ResidentKb(server.process.pid());
    std::map<Peer*, double> cpu_at_end;

    // Everyone plays, then stands still and dumps.
    // One deadline for all of them, so a run that went wrong still ends in time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(play_ms + 30000);
    const auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<uint32_t>(std::max<int64_t>(ms.count(), 1));
    };
    std::vector<Dump> last(peers.size());
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_TRUE(peers[i]->Dumped("script line", &last[i], left())) << peers[i]->role;
    EXPECT_TRUE(server.Dumped("script line 5", &last[0], left() + 5000));
    const long end_kb = ResidentKb(server.process.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (auto& p : peers) {
        p->NotePeak();
        cpu_at_end[p.get()] = CpuSeconds(p->process.pid());
    }
    end_all();
    const int server_exit = server.process.WaitExit(kStepMs);

    // The table.
    printf("\n%-10s %8s %10s %8s\n", "process", "exit", "peak kB", "CPU %");
    for (auto& p : peers) {
        // Clients stay in their menus after the game; the driver ends them.
        const int code = p.get() == &server ? server_exit : p->process.WaitExit(0);
        const std::string shown = code >= 0 ? std::to_string(code) : "ended";
        p->process.Stop();
        const double cpu = cpu_at_end[p.get()];
        printf("%-10s %8s %10ld %7.1f%%\n", p->role.c_str(), shown.c_str(), p->peak_kb,
               cpu < 0 ? 0.0 : 100.0 * cpu / wall);
    }
    printf("server memory: %ld kB after the joins, %ld kB at the end\n", joined_kb, end_kb);
    const std::string log = server.process.Log();
    const size_t stats = log.find("PACKETSTATS");
    if (stats != std::string::npos) printf("%s\n", log.substr(stats, 2000).c_str());

    // Every player everywhere, still players where the server has them,
    // scores and treasure equal.
    EXPECT_EQ(server_exit, 0);
    EXPECT_LT(end_kb - joined_kb, kMemoryGrowthKb);
    for (size_t i = 1; i < peers.size(); ++i) {
        const Dump& d = last[i];
        EXPECT_EQ(JoinedCount(d), kPlayersInGame) << peers[i]->role;
        for (const DumpPlayer& sp : last[0].players) {
            const DumpPlayer* cp = d.Player(sp.number);
            if (!cp) {
                ADD_FAILURE() << peers[i]->role << " lacks player " << sp.number;
                continue;
            }
            EXPECT_LE(std::abs(cp->x - sp.x), kStillTolerance) << peers[i]->role << " player " << sp.number;
            EXPECT_LE(std::abs(cp->y - sp.y), kStillTolerance) << peers[i]->role << " player " << sp.number;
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
