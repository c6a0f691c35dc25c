// Request floods against a real server: a dedicated server on NETTEST and
// fourteen raw clients that log in, join and then, one phase after another,
// ask for the object states as fast as they can send, fetch the tileset in
// a loop, chat without pause, and (from six more addresses) flood pings
// while an honest browser pings ten times a second. A client the server
// drops logs in again and goes on. It prints, for each phase, the server's
// processor share, what the flooding clients received per second, the
// clients it dropped for flooding and the logins that took, and how many of
// the browser's pings were answered. It runs only when PELL2_FLOODTEST is
// set (FLOODTEST_SECONDS a phase, default 10; FLOODTEST_PINGS pings each
// flooding address sends a millisecond, default 2), over the release build, as
//   PELL2_FLOODTEST=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
//   ./pell2_tests --gtest_filter='FloodTestFixedPorts.*'
// in build/default (inside a network namespace of its own on a shared machine).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_wire.h"
#include "tests/net/full_house.h"

namespace {

using namespace full_house;
using Clock = std::chrono::steady_clock;

constexpr int kFlooders = 14;
constexpr uint16_t kGamePort = 10052;

sockaddr_in Endpoint(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// A raw client of the server: logs in and joins from its own loopback
// address, then sends whatever the phase floods with and reads everything.
struct Flooder {
    uint32_t address = 0;
    int stream = -1, datagram = -1;
    std::string in;     // unread stream bytes
    uint64_t received = 0;
    bool playing = false;
    int logins = 0;

    void Close() {
        if (stream >= 0) close(stream);
        stream = -1;
        in.clear();
        playing = false;
    }
    // Reads what arrived; false once the stream has ended.
    bool Read() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(stream, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                in.append(buffer, static_cast<size_t>(n));
                received += static_cast<uint64_t>(n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // The first whole packet of the type among the unread bytes, dropping the packets before it.
    std::string Take(uint8_t type) {
        while (in.size() >= 2 && static_cast<uint8_t>(in[0]) >= 2 && in.size() >= static_cast<uint8_t>(in[0])) {
            const size_t length = static_cast<uint8_t>(in[0]);
            std::string packet = in.substr(0, length);
            in.erase(0, length);
            if (static_cast<uint8_t>(packet[1]) == type) return packet;
        }
        return "";
    }
    std::string WaitFor(uint8_t type, uint32_t ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (!Read()) return "";
            if (std::string p = Take(type); !p.empty()) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "";
    }
    // Login, join and the level's state request, as the game sends them.
    bool Join(int n) {
        Close();
        ++logins;
        if (datagram < 0) {
            datagram = socket(AF_INET, SOCK_DGRAM, 0);
            const sockaddr_in own = Endpoint(address, 0);
            bind(datagram, reinterpret_cast<const sockaddr*>(&own), sizeof own);
        }
        sockaddr_in own{};
        socklen_t size = sizeof own;
        getsockname(datagram, reinterpret_cast<sockaddr*>(&own), &size);
        stream = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in from = Endpoint(address, 0), server = Endpoint(INADDR_LOOPBACK, kGamePort);
        if (bind(stream, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
            connect(stream, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0)
            return false;
        const uint16_t port = ntohs(own.sin_port);
        const std::string login = {9, 15, static_cast<char>(port & 0xFF), static_cast<char>(port >> 8), '2', '1', ' ', ' ', 1};
        if (!Send(login)) return false;
        const std::string reply = WaitFor(16, 3000);
        if (reply.size() < 4) return false;
        const std::string name = "Flood" + std::to_string(n);
        std::string join = {0, 14, 1, reply[3], 1, 1, 2, 3, 4};
        join += name;
        join.push_back(0);
        join[0] = static_cast<char>(join.size());
        if (!Send(join) || WaitFor(19, 3000).empty()) return false;
        playing = Send(std::string("\x02\x1a", 2));
        return playing;
    }
    bool Send(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(stream, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // As much of the bytes as the stream takes now, without waiting.
    bool Push(const std::string& bytes) {
        const ssize_t n = send(stream, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
};

std::string Repeated(const std::string& packet, size_t bytes) {
    std::string s;
    while (s.size() + packet.size() <= bytes) s += packet;
    return s;
}

// A ping from a datagram socket, as the browser sends it.
void Ping(int s, uint8_t index) {
    std::vector<uint8_t> d = {0, 0, 3, index, 0, 0, 0, 0, '2', '1', ' ', ' '};
    StampDatagramChecksum(d.data(), static_cast<int32_t>(d.size()));
    const sockaddr_in server = Endpoint(INADDR_LOOPBACK, kGamePort);
    sendto(s, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof server);
}

int DatagramFrom(uint32_t address) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in own = Endpoint(address, 0);
    bind(s, reinterpret_cast<const sockaddr*>(&own), sizeof own);
    fcntl(s, F_SETFL, O_NONBLOCK);
    return s;
}

int Drain(int s) {
    int n = 0;
    char buffer[600];
    while (recv(s, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++n;
    return n;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FloodTestFixedPorts, RequestFloods) {
    if (!std::getenv("PELL2_FLOODTEST")) GTEST_SKIP() << "run by hand with PELL2_FLOODTEST=1";
    const char* seconds_text = std::getenv("FLOODTEST_SECONDS");
    const int seconds = seconds_text && std::atoi(seconds_text) > 0 ? std::atoi(seconds_text) : 10;
    // Pings each flooding address sends every millisecond or so (FLOODTEST_PINGS, default 2).
    const char* pings_text = std::getenv("FLOODTEST_PINGS");
    const int pings_per_turn = pings_text && std::atoi(pings_text) > 0 ? std::atoi(pings_text) : 2;

    Peer server("server");
    ASSERT_TRUE(server.Start("flood_server", {"-SERVER", "-BATTLE", "-MAXPLAYERS", "32", "NETTEST"}, ""));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));

    std::vector<Flooder> flooders(kFlooders);
    for (int n = 0; n < kFlooders; ++n) {
        flooders[n].address = 0x7F000100u + static_cast<uint32_t>(n) + 1;  // 127.0.1.n
        ASSERT_TRUE(flooders[n].Join(n)) << "client " << n;
    }

    struct Phase {
        const char* what;
        std::string bytes;  // what each client streams, again and again
        bool pings;
    };
    const std::string tileset_request = std::string{11, 21, 8} + "Demo.w7t";
    const Phase phases[] = {
        {"idle, 14 joined", "", false},
        {"object-state requests", Repeated(std::string("\x02\x1a", 2), 4096), false},
        {"tileset requests", Repeated(tileset_request, 4096), false},
        {"chat lines", Repeated(std::string("\x0b\x1b\x00 flood!!", 11), 4096), false},
        {"pings from 6 addresses", "", true},
    };
    std::vector<int> ping_flood;
    for (uint32_t a = 1; a <= 6; ++a) ping_flood.push_back(DatagramFrom(0x7F000200u + a));
    const int browser = DatagramFrom(0x7F000300u + 1);

    printf("%-24s %8s %14s %7s %7s %s\n", "phase", "CPU %", "clients in B/s", "drops", "logins", "browser");
    for (const Phase& phase : phases) {
        const size_t drops_before = Count(server.process.Log(), "too often; dropped");
        uint64_t received_before = 0;
        int logins_before = 0;
        for (Flooder& f : flooders) {
            received_before += f.received;
            logins_before += f.logins;
        }
        int pings = 0, answers = 0;
        const double cpu_before = CpuSeconds(server.process.pid());
        const auto started = Clock::now(), end = started + std::chrono::seconds(seconds);
        auto next_browser_ping = started;
        while (Clock::now() < end) {
            for (int n = 0; n < kFlooders; ++n) {
                Flooder& f = flooders[n];
                if (!f.playing || !f.Read()) {
                    f.Join(n);
                    continue;
                }
                f.in.clear();
                if (!phase.bytes.empty()) f.Push(phase.bytes);
            }
            if (phase.pings) {
                for (int s : ping_flood)
                    for (int i = 0; i < pings_per_turn; ++i) Ping(s, 1);
                for (int s : ping_flood) Drain(s);
                if (Clock::now() >= next_browser_ping) {
                    Ping(browser, 2);
                    ++pings;
                    next_browser_ping += std::chrono::milliseconds(100);
                }
                answers += Drain(browser);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answers += Drain(browser);
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double cpu = CpuSeconds(server.process.pid()) - cpu_before;
        uint64_t received = 0;
        int logins = 0;
        for (Flooder& f : flooders) {
            received += f.received;
            logins += f.logins;
        }
        std::string browser_text = phase.pings ? std::to_string(answers) + " of " + std::to_string(pings) : "-";
        printf("%-24s %7.1f%% %14.0f %7zu %7d %s\n", phase.what, 100.0 * cpu / wall,
               static_cast<double>(received - received_before) / wall,
               Count(server.process.Log(), "too often; dropped") - drops_before, logins - logins_before,
               browser_text.c_str());
        fflush(stdout);
        EXPECT_TRUE(server.process.Running()) << phase.what;
    }
    for (int s : ping_flood) close(s);
    close(browser);
    for (Flooder& f : flooders) {
        f.Close();
        if (f.datagram >= 0) close(f.datagram);
    }
    server.process.Stop();
}

} // namespace
