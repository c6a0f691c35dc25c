// The driver of loopback games: game processes on 127.0.0.1, each in a
// folder of its own (tests/support/pell2_processes.h), watched through their
// logs and their state dumps (PELL2_TEST_DUMP), and raw peers that speak to
// a server on the game's fixed ports.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pell2_processes.h"

namespace loopback {
inline constexpr uint32_t kStartMs = 20000;  // a start under the sanitizers on a busy machine
inline constexpr uint32_t kStepMs = 30000;   // one scripted step of a run

// --- The state dump ---------------------------------------------------------------------

struct DumpPlayer {
    int number = -1, active = 0, client = 0, x = 0, y = 0, energy = 0, score = 0, treasure = 0, speed_y = 0;
    std::string name;
};

struct DumpGem {
    int slot = 0;
    unsigned id = 0, proc = 0, type = 0;
    int x = 0, y = 0;
};

// The load test's figures of one copy at the moment of its dump (see frontend/test_dump.cpp).
struct DumpStats {
    bool present = false;
    uint64_t clock_us = 0, passes = 0, pass_mean_us = 0, pass_p99_us = 0, pass_max_us = 0;
    uint64_t loops = 0, loop_started_us = 0;
    int64_t bytes_in = 0, bytes_out = 0, datagrams_in = 0, datagrams_out = 0, longest_missed_run = 0;
    int64_t datagrams_missing = 0, faults_dropped = 0;
    // What the action channels sent: datagrams, those with no record, header bytes, records first and again.
    int64_t action_datagrams = 0, action_ack_only = 0, action_header_bytes = 0, action_record_bytes = 0,
            action_again_bytes = 0;
    uint64_t level_sent_us[16] = {};  // the server's, by client record
    // The server's: its pool's size and bytes in use, and all it allocated (the pool's block included).
    int64_t pool_size = 0, pool_used = 0, heap_used = 0;
    // Datagrams that arrived from the peers (the server: from known clients;
    // a client: from its server), and the server's sent to each client record.
    int64_t arrived_from_peers = 0;
    int64_t sent_to[16] = {};
};

struct Dump {
    std::string when;
    std::vector<DumpPlayer> players;
    std::vector<std::pair<unsigned, std::string>> console; // byte 0 (255 or a chat's sender) and the text
    std::vector<DumpGem> gems;
    int net_failure_reason = -1;
    int login_state = -1;
    int team_scores[2] = {0, 0};
    int flag_carriers[2] = {-1, -1};
    DumpStats stats;

    const DumpPlayer* Player(int number) const {
        for (const DumpPlayer& p : players)
            if (p.number == number) return &p;
        return nullptr;
    }
    bool ConsoleHas(const std::string& text) const {
        for (const auto& line : console)
            if (line.second.find(text) != std::string::npos) return true;
        return false;
    }
    // A chat line as the console shows it: the sender's name, ": " and the
    // text; the line keeps the sender's client number in bits 0-3 of byte 0.
    std::string ChatShown(const std::string& text) const {
        for (const auto& line : console) {
            if (line.first == 255 || line.second.find(text) == std::string::npos) continue;
            for (const DumpPlayer& p : players)
                if (p.client == static_cast<int>(line.first & 0x0F)) return p.name + ": " + line.second;
        }
        return "";
    }
};

inline std::vector<Dump> ReadDumps(const std::filesystem::path& path) {
    std::vector<Dump> dumps;
    std::istringstream in(ReadWholeFile(path));
    std::string line;
    Dump* d = nullptr;
    bool complete = true;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "dump") {
            dumps.emplace_back();
            d = &dumps.back();
            d->when = line.size() > 5 ? line.substr(5) : "";
            complete = false;
        } else if (word == "end") {
            complete = true;
        } else if (!d) {
            continue;
        } else if (word == "player") {
            DumpPlayer p;
            std::string key;
            words >> p.number >> key >> p.active >> key >> p.client >> key >> p.x >> key >> p.y >> key >> p.energy >>
                key >> p.score >> key >> p.treasure >> key >> p.speed_y;
            const size_t name = line.find(" name ");
            if (name != std::string::npos) p.name = line.substr(name + 6);
            d->players.push_back(p);
        } else if (word == "console") {
            unsigned first = 255;
            words >> first;
            const size_t text = line.find(' ', 8);
            d->console.emplace_back(first, text == std::string::npos ? "" : line.substr(text + 1));
        } else if (word == "gem") {
            DumpGem g;
            std::string key;
            words >> g.slot >> key >> std::hex >> g.id >> key >> g.proc >> std::dec >> key >> g.type >> key >> g.x >>
                key >> g.y;
            d->gems.push_back(g);
        } else if (word == "net_failure_reason") {
            words >> d->net_failure_reason;
        } else if (word == "login_state") {
            words >> d->login_state;
        } else if (word == "stats") {
            DumpStats& s = d->stats;
            std::string key;
            words >> key >> s.clock_us >> key >> s.passes >> key >> s.pass_mean_us >> key >> s.pass_p99_us >> key >>
                s.pass_max_us >> key >> s.loops >> key >> s.loop_started_us >> key >> s.bytes_in >> key >>
                s.bytes_out >> key >> s.datagrams_in >> key >> s.datagrams_out >> key >> s.longest_missed_run;
            s.present = !words.fail();
        } else if (word == "loss") {
            std::string key;
            words >> key >> d->stats.datagrams_missing >> key >> d->stats.faults_dropped;
        } else if (word == "actions") {
            DumpStats& s = d->stats;
            std::string key;
            words >> key >> s.action_datagrams >> key >> s.action_ack_only >> key >> s.action_header_bytes >> key >>
                s.action_record_bytes >> key >> s.action_again_bytes;
        } else if (word == "teams") {
            std::string key;
            words >> d->team_scores[0] >> d->team_scores[1] >> key >> d->flag_carriers[0] >> d->flag_carriers[1];
        } else if (word == "level_sent") {
            int client = -1;
            uint64_t us = 0;
            words >> client >> us;
            if (client >= 0 && client < 16) d->stats.level_sent_us[client] = us;
        } else if (word == "memory") {
            DumpStats& s = d->stats;
            std::string key;
            words >> key >> s.pool_size >> key >> s.pool_used >> key >> s.heap_used;
        } else if (word == "arrived_from_peers") {
            words >> d->stats.arrived_from_peers;
        } else if (word == "sent_to") {
            int client = -1;
            int64_t n = 0;
            words >> client >> n;
            if (client >= 0 && client < 16) d->stats.sent_to[client] = n;
        }
    }
    // The copy may still be writing its last block (a block takes several
    // writes): it counts once its "end" line is there.
    if (!complete) dumps.pop_back();
    return dumps;
}

// The first dump whose heading holds the text.
inline const Dump* FindDump(const std::vector<Dump>& dumps, const std::string& when) {
    for (const Dump& d : dumps)
        if (d.when.find(when) != std::string::npos) return &d;
    return nullptr;
}

inline int JoinedCount(const Dump& d) {
    int n = 0;
    for (const DumpPlayer& p : d.players) n += p.active == 2;
    return n;
}

// --- The processes ------------------------------------------------------------------------

// A running process's peak memory in kB, from the system's account; 0 when it is gone.
inline long PeakMemoryKb(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct Peer {
    explicit Peer(std::string name) : role(std::move(name)) {}
    std::string role;
    Pell2Process process;
    std::filesystem::path dump;
    long peak_kb = 0; // the highest peak seen while the driver watched it

    void NotePeak() { peak_kb = std::max(peak_kb, PeakMemoryKb(process.pid())); }

    bool Start(const std::string& folder, const std::vector<std::string>& args, const std::string& script,
               const std::filesystem::path& dir = {}, const std::vector<std::string>& env = {}) {
        const std::filesystem::path where = dir.empty() ? PrepareProcessFolder(folder) : dir;
        dump = where / "dump.txt";
        std::filesystem::remove(dump);
        std::vector<std::string> all = {"-windowed", "-nosound"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> variables = {"PELL2_TEST_DUMP=" + dump.string()};
        variables.insert(variables.end(), env.begin(), env.end());
        return process.Start(where, all, script, variables);
    }
    // Waits for a log line; the failure names the peer and the step.
    ::testing::AssertionResult Logs(const std::string& text, uint32_t ms = kStepMs) {
        NotePeak();
        if (process.WaitForLog(text, ms)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << role << ": no \"" << text << "\" within " << ms / 1000 << " s\n"
                                             << "---- " << role << " log tail:\n"
                                             << Tail(process.Log()) << "---- stderr:\n"
                                             << Tail(process.Stderr());
    }
    // Waits for a dump whose heading holds the text.
    ::testing::AssertionResult Dumped(const std::string& when, Dump* out, uint32_t ms = kStepMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            NotePeak();
            const std::vector<Dump> dumps = ReadDumps(dump);
            if (const Dump* d = FindDump(dumps, when)) {
                *out = *d;
                return ::testing::AssertionSuccess();
            }
            if (std::chrono::steady_clock::now() > end || !process.Running())
                return ::testing::AssertionFailure() << role << ": no dump \"" << when << "\" within " << ms / 1000
                                                     << " s\n---- " << role << " log tail:\n"
                                                     << Tail(process.Log());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    static std::string Tail(const std::string& text) {
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }
};

// The three peers of a run; each one still running at the end is ended by its id.
struct Loopback {
    Peer server{"server"}, client1{"client 1"}, client2{"client 2"};

    ~Loopback() {
        for (Peer* p : {&server, &client1, &client2}) {
            p->NotePeak();
            if (p->peak_kb) printf("[loopback] %s peak memory %ld kB\n", p->role.c_str(), p->peak_kb);
            p->process.Stop();
        }
    }
};

inline const std::vector<std::string> kServerArgs = {"-SERVER", "-BATTLE", "-COUNTS", "3", "-MAXPLAYERS", "4", "NETTEST"};
inline const std::vector<std::string> kClientArgs = {"-CONNECT", "127.0.0.1"};
// --- Raw peers ---------------------------------------------------------------------------

inline int ConnectToServer() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(10052);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

inline void SendAndClose(const std::vector<uint8_t>& bytes) {
    const int s = ConnectToServer();
    ASSERT_GE(s, 0);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    close(s);
}
// The resident memory of a running process, in kB; 0 when it is gone.
inline long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

inline void SendDatagram(int s, const std::vector<uint8_t>& bytes) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(10052);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Run E, the datagram and file-request half: truncated and forged datagrams
// of every type, a flood of status requests and file requests for names
// outside the game's files. The server stays up, its memory bounded, and
// then serves a good client. Waits for the datagram readers (w3-15a) and the
// file transfer's request checks (w3-18); until then it passes without
} // namespace loopback
