// The game as a process of its own joins a hostile server written here: the
// server lets it in and sends a level whose CRC is right but whose body is
// damaged. The client goes back to the menu with the damaged-file message
// and keeps running, and the file is gone from its cache.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "net/net_wire.h"
#include "tests/support/level_files.h"
#include "tests/support/pell2_processes.h"

namespace {

// Plays the server in the test's own thread against a client in a separate process, over one TCP
// connection on the loopback interface. The exchange has a fixed order: login, reply, joining
// players, start, file request, file data. Packet and the U16 and U32 helpers build what is sent,
// while Stream sends it and cuts the received bytes back into packets. The outcome is then read
// from the client's log, its process state and its cache folder.
constexpr uint32_t kStartMs = 20000;

const char kLevelText[] = R"(title Hostile
tileset Demo
layer 3 8 4 speed 1 1
row 1 2 3 4 5 6 7 1
row 6 5 4 3 2 1 7 2
row 1 3 5 7 2 4 6 3
row 7 7 7 1 1 1 2 2
event 2 1 0x1234
)";

// Low byte first: 300 (0x012C) becomes 2C 01.
std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// The length byte counts itself and the type, so a payload can have at most 253 bytes.
std::string Packet(uint8_t type, const std::string& payload) {
    return std::string{static_cast<char>(payload.size() + 2), static_cast<char>(type)} + payload;
}

// A stream of the system's sockets, blocking, with a time limit on each wait.
struct Stream {
    int s = -1;
    // Closes the connection on an early return from a failed ASSERT too; -1 means none was
    // accepted.
    ~Stream() {
        if (s >= 0) close(s);
    }
    bool Wait(short events, int ms) const {
        pollfd p = {s, events, 0};
        // A closed or broken connection also counts as ready; the send or recv that follows
        // reports it.
        return poll(&p, 1, ms) == 1;
    }
    bool Send(const std::string& bytes) const {
        for (size_t at = 0; at < bytes.size();) {
            if (!Wait(POLLOUT, 10000)) return false;
            // send may take only part of the bytes, so the loop goes on from there. Without
            // MSG_NOSIGNAL, a connection closed by the client would end the test process with
            // SIGPIPE.
            const ssize_t n = send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    // The next whole packet of the client's stream, or "" after ms.
    std::string Next(int ms) {
        // One deadline covers the whole packet, so bytes trickling in do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // With a length byte of 9, 5 bytes keep the loop reading; 12 bytes give one packet and
        // leave 3 for the next call.
        while (pending.empty() || static_cast<uint8_t>(pending[0]) > pending.size()) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0 || !Wait(POLLIN, left)) return "";
            char buffer[512];
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) return "";
            pending.append(buffer, static_cast<size_t>(n));
        }
        const size_t length = static_cast<uint8_t>(pending[0]);
        if (length == 0) return "";
        std::string packet = pending.substr(0, length);
        pending.erase(0, length);
        return packet;
    }
    // Received bytes not yet returned; the first is always a packet's length byte.
    std::string pending;
};

TEST(HostileServerProcesses, ADamagedLevelWithARightCrcSendsTheClientBackToTheMenu) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose a free port, which getsockname reads back. Listening starts
    // before the client does, so its connection can queue until accept.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    // Bytes 300 to 339 changed and the CRC over bytes 262 to the end made again.
    Bytes level = BuildLevel(ParsedLevel(kLevelText));
    ASSERT_GT(level.size(), 340u);
    for (size_t i = 300; i < 340; ++i) level[i] ^= 0x5A;
    FixSizeAndCrc(&level);
    // Read after FixSizeAndCrc, so the login reply announces the CRC of the damaged bytes.
    const uint32_t crc = reinterpret_cast<const LevelFileHeader*>(level.data())->crc;

    Pell2Process client;
    const std::filesystem::path dir = PrepareProcessFolder("hostile_server_client");
    ASSERT_TRUE(client.Start(dir, {"-windowed", "-CONNECT", "127.0.0.1:" + port},
                             "screen NET_ERROR\nsleep 300\nkey Enter\nscreen TITLE\nsleep 300\nkey Enter\nscreen MAIN_MENU\n"));
    Stream server;
    {
        pollfd p = {listener, POLLIN, 0};
        // accept alone would block forever if the client never connected.
        ASSERT_EQ(poll(&p, 1, static_cast<int>(kStartMs)), 1) << client.Log();
        server.s = accept(listener, nullptr, nullptr);
        close(listener);
        ASSERT_GE(server.s, 0);
    }
    const std::string login = server.Next(kStartMs);
    ASSERT_EQ(login.size(), 9u);
    ASSERT_EQ(login[1], st_CS_LOGIN);
    const uint8_t players = static_cast<uint8_t>(login[8]);
    ASSERT_GE(players, 1);
    // Client 1, players 0.., the damaged level under its right CRC, battle to 10.
    std::string reply = {1};
    for (uint8_t i = 0; i < players; ++i) reply.push_back(static_cast<char>(i));
    // The name's length byte is a literal of its own because "\x08E" would read the E as a hex
    // digit. With one player the payload is 21 bytes and the packet 23.
    reply += std::string("\x08") + "EVIL.W7L" + U32(crc) + U32(0) + "\x02\x0a";
    ASSERT_TRUE(server.Send(Packet(st_SC_LOGINREPLY, reply)));
    ASSERT_EQ(server.Next(kStartMs)[1], st_CS_JOINPLAYERS);
    ASSERT_TRUE(server.Send(Packet(st_SC_STARTPLAYING, "")));
    std::string request;
    // Packets of other types that come before the request are dropped.
    while (!(request = server.Next(kStartMs)).empty() && request[1] != st_CS_FILEREQUEST) {
    }
    ASSERT_EQ(request.substr(2), std::string("\x08") + "EVIL.W7L") << client.Log();
    // Rounds up: 400 bytes make 4 chunks, three of 124 and one of 28.
    const uint32_t chunks = static_cast<uint32_t>((level.size() + 123) / 124);
    // Number 0 is the header with the chunk count and name; data chunks count from 1, hence c - 1
    // in the offset.
    std::string file = Packet(st_SC_FILEDATA, U16(0) + U16(chunks) + "\x08" + "EVIL.W7L");
    for (uint32_t c = 1; c <= chunks; ++c) {
        const size_t at = (c - 1) * 124, n = std::min<size_t>(124, level.size() - at);
        file += Packet(st_SC_FILEDATA, U16(c) + std::string(reinterpret_cast<const char*>(level.data() + at), n));
    }
    ASSERT_TRUE(server.Send(file));

    EXPECT_TRUE(client.WaitForLog("TEST: screen NET_ERROR", kStartMs)) << client.Log();
    // Not waited for: the message must already be logged when the error screen shows.
    EXPECT_TRUE(client.LogHas("The server's level file \"EVIL.W7L\" is damaged")) << client.Log();
    EXPECT_TRUE(client.WaitForLog("TEST: screen MAIN_MENU", kStartMs)) << client.Log();
    EXPECT_TRUE(client.Running()) << client.Stderr();
    EXPECT_FALSE(client.LogHas("please reinstall")) << client.Log();
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "EVIL.W7L"));
    client.Stop();
}

} // namespace
