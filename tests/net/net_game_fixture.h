// A network game run in-process on the loopback network: the server side
// (NetStart as a dedicated server) with raw test clients that speak the
// stream protocol byte by byte, or the client side against a raw server.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host_net.h"
#include "net/console.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/net_fixture.h"

namespace net_game_test {

inline const uint8_t kTag[4] = {'2', '1', ' ', ' '};

inline std::string Login(uint16_t port, uint8_t count, const uint8_t* tag = kTag) {
    std::string s = {9, st_CS_LOGIN, static_cast<char>(port & 0xFF), static_cast<char>(port >> 8)};
    s.append(reinterpret_cast<const char*>(tag), 4);
    s.push_back(static_cast<char>(count));
    return s;
}

// A datagram port for a raw client's login: each client announces its own,
// as copies on one machine do (the server refuses a second login asking for
// a live client's datagram address).
inline uint16_t NextTestPort() {
    static uint16_t next = 4000;
    if (next >= 4999) next = 4000;
    return next++;
}

inline std::string Descriptor(uint8_t player, const char* name, uint8_t kind = 0x01) {
    std::string s = {static_cast<char>(player), static_cast<char>(kind), 1, 2, 3, 4};
    s += name;
    s.push_back(0);
    return s;
}

// Packet 14 with the descriptors.
inline std::string Join(const std::vector<std::string>& descriptors) {
    std::string s = {0, st_CS_JOINPLAYERS, static_cast<char>(descriptors.size())};
    for (const std::string& d : descriptors) s += d;
    s[0] = static_cast<char>(s.size());
    return s;
}

inline std::string Packet(uint8_t type, const std::string& payload = "") {
    std::string s = {static_cast<char>(payload.size() + 2), static_cast<char>(type)};
    return s + payload;
}

// A stream peer outside the socket layer, collecting what it receives as packets.
struct RawPeer {
    RawSocket socket;
    std::string received;
    bool closed = false;

    RawPeer() = default;
    RawPeer(RawPeer&& other) noexcept { *this = std::move(other); }
    RawPeer& operator=(RawPeer&& other) noexcept {
        if (this == &other) return *this;
        socket.Close();
        socket.s = other.socket.s;
        other.socket.s = -1;
        received = std::move(other.received);
        closed = other.closed;
        return *this;
    }

    bool Send(const std::string& bytes) { return RawSendAll(socket.s, bytes.data(), bytes.size()); }
    // Takes what arrived; notes an ended stream.
    void Poll() {
        if (socket.s < 0 || closed) return;
        char buffer[4096];
        int error = 0;
        const int n = HostNet().receive(socket.s, buffer, sizeof buffer, &error);
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (error != kHostNetWouldBlock)) closed = true;
    }
    // The complete packets received so far.
    std::vector<std::string> Packets() const {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < received.size()) {
            const size_t length = static_cast<uint8_t>(received[at]);
            if (length < 2 || at + length > received.size()) break;
            out.push_back(received.substr(at, length));
            at += length;
        }
        return out;
    }
    bool HasType(uint8_t type) const {
        for (const std::string& p : Packets())
            if (static_cast<uint8_t>(p[1]) == type) return true;
        return false;
    }
    int CountOf(uint8_t type) const {
        int n = 0;
        for (const std::string& p : Packets()) n += static_cast<uint8_t>(p[1]) == type;
        return n;
    }
    std::string First(uint8_t type) const {
        for (const std::string& p : Packets())
            if (static_cast<uint8_t>(p[1]) == type) return p;
        return "";
    }
};

inline std::string Disconnect(uint8_t reason, uint8_t client) {
    std::string s = {8, st_SC_DISCONNECT, static_cast<char>(reason), static_cast<char>(client)};
    return s + "21  ";
}

// The globals a network game leaves behind, put back between tests.
inline void ResetNetGameGlobals() {
    std::memset(players, 0, sizeof players);
    std::memset(net_clients, 0, sizeof net_clients);
    std::memset(pending_connections, 0, sizeof pending_connections);
    std::memset(&local_client, 0, sizeof local_client);
    local_client.client_number = 255;
    std::memset(level_info_received, 0, sizeof level_info_received);
    std::memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    team_score[0] = team_score[1] = 0;
    is_server = is_client = 0;
    MultiplayerConnection = 0;
    // A start on another provider (a test of the missing one) leaves its family behind.
    net_provider = kNetFamilyIp;
    net_game_running = 0;
    net_timeout = kNetTimeoutAtLoad;
    max_players = 16;
    game_mode = kSinglePlayerMode;
    level_exit_code = 0;
    quit_requested = 0;
    local_player_count = 1;
    server_address = {};
    ConsoleClear();
    ClearBanList();
}

// The socket layer on the loopback network with its log lines captured and a
// network game's globals cleared: a network game of neither side yet.
inline void StartLoopbackNetGame() {
    HostLoopbackReset();
    HostNetSelect(&HostNetLoopback());
    NetLogLines().clear();
    SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
    network_enabled = 1;
    f_init_winsock();
    ResetNetGameGlobals();
    MultiplayerConnection = 2;
}

inline void StopLoopbackNetGame() {
    netCloseSystem();
    HostNetSelect(nullptr);
    SetSpyLineSink(nullptr);
    ResetNetGameGlobals();
}

// The server in this process (a dedicated server on the loopback network,
// serving NETTEST.W7L in battle) and raw clients that connect to it; on top
// of another fixture (a loaded level, say) when Base is one.
template <class Base = ::testing::Test>
class NetServerFixtureOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        StartLoopbackNetGame();
        is_server = 1;
        max_players = 8;
        game_mode = kBattleMode;
        level_state.score_limit = 10;
        level_state.level_crc = 0x11223344;
        level_state.tileset_crc = 0x55667788;
        std::strcpy(level_state.current_level_file, "NETTEST.W7L");
        ASSERT_EQ(NetStart(), 1);
    }
    void TearDown() override {
        NetDeInitialize();
        StopLoopbackNetGame();
        Base::TearDown();
    }

    // One server frame.
    void Frame() {
        f_msg_cb_handler1();
        Server_Do();
    }
    // Frames until the condition holds (peers polled before each check).
    template <class Condition>
    bool Serve(std::vector<RawPeer*> peers, Condition condition, uint32_t ms = 5000) {
        return WaitUntil(
            [&] {
                Frame();
                for (RawPeer* p : peers) p->Poll();
                return condition();
            },
            ms);
    }
    // A raw client, from another loopback address when one is given.
    RawPeer Connect(uint32_t from = 0) {
        RawPeer peer;
        peer.socket.s = RawConnect(kGameStreamPort, 5000, from);
        EXPECT_GE(peer.socket.s, 0);
        return peer;
    }
    // A client that logged in, announcing the datagram port, and joined with
    // the names; true when it plays.
    bool JoinWith(RawPeer* peer, const std::vector<const char*>& names, uint16_t port = NextTestPort()) {
        if (!peer->Send(Login(port, static_cast<uint8_t>(names.size())))) return false;
        if (!Serve({peer}, [&] { return peer->HasType(st_SC_LOGINREPLY) || peer->closed; })) return false;
        const std::string reply = peer->First(st_SC_LOGINREPLY);
        if (reply.empty()) return false;
        std::vector<std::string> descriptors;
        for (size_t i = 0; i < names.size(); ++i)
            descriptors.push_back(Descriptor(static_cast<uint8_t>(reply[3 + i]), names[i]));
        if (!peer->Send(Join(descriptors))) return false;
        if (!Serve({peer}, [&] { return peer->HasType(st_SC_STARTPLAYING) || peer->closed; }) ||
            !peer->HasType(st_SC_STARTPLAYING))
            return false;
        // As the game does when its level starts: it asks for the object states.
        const int32_t client = ClientOf(*peer);
        return peer->Send(std::string("\x02\x1a", 2)) &&
               Serve({peer}, [&] { return ClientPlaysServerLevel(client) || peer->closed; });
    }
    int32_t ClientOf(const RawPeer& peer) {
        const std::string reply = peer.First(st_SC_LOGINREPLY);
        return reply.empty() ? -1 : static_cast<uint8_t>(reply[2]);
    }
};
using NetServerFixture = NetServerFixtureOn<>;

// The client in this process and a raw server that it is sent to: a listener
// outside the socket layer whose port server_address names.
class RawServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoopbackNetGame();
        is_client = 1;
        uint16_t port = 0;
        listener_.s = RawListen(4, &port);
        ASSERT_GE(listener_.s, 0);
        server_address = NetIpAddress(kNetTestHost, port);
    }
    void TearDown() override {
        NetDeInitialize();
        server_.socket.Close();
        listener_.Close();
        StopLoopbackNetGame();
    }

    // NetProviderInit, the connect and the raw server's accept of it; the
    // login the client sent first is in server_.received.
    void AcceptClient() {
        ASSERT_EQ(NetProviderInit(), 0);
        ASSERT_EQ(Client_ConnectToServer(), 0);
        ASSERT_TRUE(WaitUntil([&] {
            HostNetEndpoint peer{};
            int error = 0;
            server_.socket.s = HostNet().accept(listener_.s, &peer, &error);
            return server_.socket.s >= 0;
        }));
        ASSERT_TRUE(WaitUntil([&] {
            server_.Poll();
            return server_.received.size() >= 9;
        }));
    }

    RawSocket listener_;
    RawPeer server_;
};

} // namespace net_game_test
