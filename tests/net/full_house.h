// What the full-house load test and the soak share: a server with two local
// players and fifteen clients with two each (32 players, the most a server
// takes), each copy headless in a folder of its own, the scripted play of
// every copy, and a rogue peer sending garbage to the server the whole time.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_driver.h"

namespace full_house {

using namespace loopback;

inline constexpr int kClients = 15;           // the most a server accepts
inline constexpr int kPlayersInGame = 32;     // 2 + 15 x 2
inline constexpr int kStillTolerance = 64;    // pixels, as the loopback runs take for a still player
inline constexpr uint64_t kTickUs = 14286;    // one tick of the 70 Hz game clock
inline constexpr int kLoginPlaying = 5;
// From the last input to the dump. A far player is updated twice a second;
// one standing still is put where he stands by the second update that finds
// him there (the prediction alone stops at solid ground, and a copy left
// behind a floor he passed closed only an eighth of its gap per update).
// Twelve seconds leave the resends of the last actions time to arrive too.
inline constexpr int kSettleMs = 12000;
inline constexpr int kClientNice = 10;

// How late a client's script may end after the server's before the load
// test gives up on it: a tenth of the play and five seconds.
inline int LateMs(int seconds) { return seconds * 100 + 5000; }

// CPU seconds a process used so far (user and system), from /proc; -1 when gone.
inline double CpuSeconds(pid_t pid) {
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
// processor time still runs late: each client says by chat when its play
// is done, the server, done first, waits for all of them, then tells
// everyone to stop by chat, and all copies dump the same still game.
inline constexpr int kRoundMs = 2000;

// What client n says when its play is done ("client 1 done" is no part of
// "client 11 done"); it dumps then too, the dump before its last.
inline std::string DoneText(int n) { return "client " + std::to_string(n) + " done"; }
// How often a copy says that, and the time between: longer than a level's loading.
inline constexpr int kSayings = 3;
inline constexpr int kSayingMs = 2000;

// What a copy's script plays: the seconds of play, whether the server
// minimises its window once all are in, and a dump every so many rounds
// (0: none).
struct PlayPlan {
    int seconds = 120;
    bool minimised_server = false;
    int dump_every_rounds = 0;
    // Clients dump once more after the server quit, when nothing reaches them any more.
    bool client_dump_after_quit = false;
};

// From a client's last dump of the settle to past the server's quit: the
// server says "all stop" three times 2 s apart (6 s), dumps 6 s after the
// clients, quits 3 s later; 6 s to spare.
inline constexpr int kServerGoneMs = kSayings * kSayingMs + 3000 + 6000;

inline std::string PlayScript(const PlayPlan& plan, int n) {
    std::string s = "screen PLAY\nplayers 32\n";
    if (n == 0) s += "dump\n";  // the server's, once everyone joined
    if (n == 0 && plan.minimised_server) s += "minimise\n";
    s += "mark\n";
    const int rounds = plan.seconds * 1000 / kRoundMs;
    for (int r = 0; r < rounds; ++r) {
        s += "key Right down\nkey D down\nkey Space down\nkey Ctrl down\nsleep 400\nkey Ctrl up\nkey G\nkey Up\n";
        s += "sleep 300\nkey Right up\nkey D up\nkey Left down\nkey A down\nkey H down\nsleep 400\n";
        s += "key Left up\nkey A up\nkey Space up\nkey H up\n";
        s += std::string(r % 3 == n % 3 ? "key Enter\n" : "") + (r % 3 == (n + 1) % 3 ? "key F\n" : "");
        if (r % 10 == n % 10) s += "key T\nticks 2\ntext \"hi from " + std::to_string(n) + "\"\nkey Enter\n";
        s += "until " + std::to_string((r + 1) * kRoundMs) + "\n";
        if (plan.dump_every_rounds > 0 && (r + 1) % plan.dump_every_rounds == 0 && r + 1 < rounds) s += "dump\n";
    }
    // The server's traffic is taken between its dump after the joins and this one.
    // A chat line typed while a level loads is lost: each goes a few times.
    const auto say = [](const std::string& text) {
        std::string said;
        for (int i = 0; i < kSayings; ++i)
            said += "key T\nticks 2\ntext \"" + text + "\"\nkey Enter\nsleep " + std::to_string(kSayingMs) + "\n";
        return said;
    };
    if (n == 0) {
        s += "dump\n";
        for (int c = 1; c <= kClients; ++c) s += "console \"" + DoneText(c) + "\"\n";
        s += say("all stop");
    } else {
        s += say(DoneText(n)) + "dump\nconsole \"all stop\"\n";
    }
    // Halfway through the settle a dump too: a player his own copy shows
    // moving between it and the last is not standing still.
    const std::string half = "sleep " + std::to_string(kSettleMs / 2) + "\n";
    s += half + "dump\n" + half + "dump\n";
    if (n == 0) s += "sleep 3000\nquit\n";
    if (n != 0 && plan.client_dump_after_quit) s += "sleep " + std::to_string(kServerGoneMs) + "\ndump\n";
    return s;
}

// The headings of the script's dumps, in order: "script line <n>".
inline std::vector<std::string> DumpHeadings(const std::string& script) {
    std::vector<std::string> headings;
    std::istringstream lines(script);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
        if (line == "dump") headings.push_back("script line " + std::to_string(n));
    return headings;
}

// Run E's rogue peer, the whole time: garbage on the stream and as datagrams.
inline void RoguePeer(const std::atomic<bool>* stop) {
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

// The datagram faults of a run (LOADTEST_NET_FAULTS, make loadtest's
// NET_FAULTS: the text of PELL2_NET_FAULTS) as each copy takes them: on what
// it sends, so every datagram of every link meets them once, each copy with
// a seed of its own drawn from the run's. Items that name a side stay as given.
inline std::string CopyFaults(const std::string& run_faults, int copy) {
    if (run_faults.empty()) return "";
    std::string out;
    unsigned long seed = 0;
    std::istringstream items(run_faults);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.rfind("seed=", 0) == 0) {
            seed = std::strtoul(item.c_str() + 5, nullptr, 10);
            continue;
        }
        if (item.rfind("in.", 0) != 0 && item.rfind("out.", 0) != 0) item = "out." + item;
        out += item + ",";
    }
    return out + "seed=" + std::to_string((seed * 1000 + static_cast<unsigned long>(copy)) & 0xFFFFFFFFul);
}

inline std::string RunFaults() {
    const char* text = std::getenv("LOADTEST_NET_FAULTS");
    return text ? text : "";
}

// The environment entry that gives a copy its faults (none without).
inline std::vector<std::string> FaultsEnvironment(const std::string& run_faults, int copy) {
    if (run_faults.empty()) return {};
    return {"PELL2_NET_FAULTS=" + CopyFaults(run_faults, copy)};
}

// How a process ended, as the table shows it: its exit code, "signal n", or
// "ended" for one the driver had to end.
inline std::string Ending(Pell2Process& process, bool ended_by_driver) {
    if (ended_by_driver) return "ended";
    const int status = process.ExitStatus();
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return std::to_string(WEXITSTATUS(status));
}

inline double PerSecond(int64_t count, uint64_t us) { return us ? static_cast<double>(count) * 1e6 / us : 0.0; }

// Nobody dropped: every client still plays, and the server still holds both
// players of each client record. `last` holds each copy's last dump, the
// server's first.
inline void ExpectNobodyDropped(const std::vector<Dump>& last) {
    const Dump& end = last[0];
    EXPECT_EQ(JoinedCount(end), kPlayersInGame);
    for (int c = 1; c <= kClients; ++c) {
        int held = 0;
        for (const DumpPlayer& p : end.players) held += p.client == c && p.active == 2;
        EXPECT_EQ(held, 2) << "the server dropped client " << c;
        const Dump& d = last[static_cast<size_t>(c)];
        EXPECT_EQ(d.login_state, kLoginPlaying) << "client " << c << " no longer plays";
        EXPECT_EQ(d.net_failure_reason, 0) << "client " << c << " was dropped";
    }
}

// The dumps a copy wrote as its levels ended, in order.
inline std::vector<Dump> LevelEnds(const Peer& peer) {
    std::vector<Dump> ends;
    for (const Dump& d : ReadDumps(peer.dump))
        if (d.when == "level end") ends.push_back(d);
    return ends;
}

// Every round that ended with a level change, as each client saw it end
// against the server: each player's kills (score), treasure, the team scores
// and the flags' carriers. Returns the rounds compared; each difference fails.
inline int ExpectRoundEndsAgree(const std::vector<std::unique_ptr<Peer>>& peers, uint64_t server_loops) {
    const std::vector<Dump> server_ends = LevelEnds(*peers[0]);
    const size_t rounds = server_loops > 0 ? static_cast<size_t>(server_loops - 1) : 0;
    EXPECT_GE(server_ends.size(), rounds) << "the server dumped fewer level ends than it changed levels";
    for (size_t i = 1; i < peers.size(); ++i) {
        const std::vector<Dump> ends = LevelEnds(*peers[i]);
        EXPECT_GE(ends.size(), std::min(rounds, server_ends.size())) << peers[i]->role << " missed a round's end";
        for (size_t k = 0; k < rounds && k < ends.size() && k < server_ends.size(); ++k) {
            const Dump& s = server_ends[k];
            const Dump& c = ends[k];
            const std::string where = peers[i]->role + " at the end of round " + std::to_string(k + 1);
            for (int t = 0; t < 2; ++t) {
                EXPECT_EQ(c.team_scores[t], s.team_scores[t]) << where << ", team " << t;
                EXPECT_EQ(c.flag_carriers[t], s.flag_carriers[t]) << where << ", flag " << t + 1;
            }
            for (const DumpPlayer& sp : s.players) {
                const DumpPlayer* cp = c.Player(sp.number);
                if (!cp) {
                    ADD_FAILURE() << where << " lacks player " << sp.number;
                    continue;
                }
                EXPECT_EQ(cp->score, sp.score) << where << ", player " << sp.number << "'s kills";
                EXPECT_EQ(cp->treasure, sp.treasure) << where << ", player " << sp.number << "'s treasure";
            }
        }
    }
    return static_cast<int>(std::min(rounds, server_ends.size()));
}

// The copies of a full house and the rogue peer. The rogue stops, and every
// copy still running is ended by its id, when it goes.
struct House {
    std::vector<std::unique_ptr<Peer>> peers;
    std::atomic<bool> stop{false};
    std::thread rogue;
    std::chrono::steady_clock::time_point started; // once the server plays and the rogue sends

    House() { peers.push_back(std::make_unique<Peer>("server")); }
    ~House() {
        StopRogue();
        for (auto& p : peers) p->process.Stop();
    }
    House(const House&) = delete;
    House& operator=(const House&) = delete;

    Peer& server() { return *peers[0]; }
    void StopRogue() {
        stop = true;
        if (rogue.joinable()) rogue.join();
    }

    // The server on NETTEST in battle with its two players (and the arguments
    // given), the rogue peer, the fifteen clients one after the other, so
    // that client n holds the server's client record n, and a sixteenth that
    // is refused. The folders are <name>_server, <name>_client<n>. False when
    // the server does not start.
    bool Start(const std::string& name, const std::vector<std::string>& server_arguments, const PlayPlan& plan) {
        std::vector<std::string> args = {"-SERVER", "-PLAYER", "2", "-BATTLE", "-MAXPLAYERS", "32"};
        args.insert(args.end(), server_arguments.begin(), server_arguments.end());
        args.push_back("NETTEST");
        const std::string faults = RunFaults();
        if (!server().Start(name + "_server", args, PlayScript(plan, 0), {}, FaultsEnvironment(faults, 0))) {
            ADD_FAILURE() << "the server does not start";
            return false;
        }
        const ::testing::AssertionResult playing = server().Logs("***gameloop started***", kStartMs);
        if (!playing) {
            ADD_FAILURE() << playing.message();
            return false;
        }
        rogue = std::thread(RoguePeer, &stop);
        started = std::chrono::steady_clock::now();
        // With LOADTEST_DOWNLOAD=1 the clients lack the level and its tileset
        // and download them as they join (their logs tell the longest wait for a block).
        const bool download = std::getenv("LOADTEST_DOWNLOAD") != nullptr;
        for (int n = 1; n <= kClients; ++n) {
            peers.push_back(std::make_unique<Peer>("client " + std::to_string(n)));
            Peer& c = *peers.back();
            // The clients stand in for other machines: the server is not made to
            // wait for a processor behind them.
            c.process.SetNice(kClientNice);
            const std::string folder = name + "_client" + std::to_string(n);
            std::filesystem::path dir;
            if (download) {
                dir = PrepareProcessFolder(folder);
                for (const char* file : {"NETTEST.W7L", "Demo.w7t"}) std::filesystem::remove(dir / file);
            }
            EXPECT_TRUE(c.Start(folder, {"-CONNECT", "127.0.0.1", "-PLAYER", "2"}, PlayScript(plan, n), dir,
                                FaultsEnvironment(faults, n)));
            EXPECT_TRUE(c.Logs("***gameloop started***", kStartMs));
        }
        Peer extra("client 16");
        EXPECT_TRUE(extra.Start(name + "_client16", {"-CONNECT", "127.0.0.1", "-PLAYER", "2"}, "", {},
                                FaultsEnvironment(faults, kClients + 1)));
        EXPECT_TRUE(extra.Logs("Killed by Server. Server version ", kStepMs));
        EXPECT_FALSE(extra.process.LogHas("***gameloop started***"));
        extra.process.Stop();
        return true;
    }
};

} // namespace full_house
