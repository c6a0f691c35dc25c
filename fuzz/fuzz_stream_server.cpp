// The server's stream reader takes bytes from any peer. Input: byte 0 says
// how the peer comes in, the rest is the stream.
//   bit 0: it logs in and joins properly (its bytes reach a playing client's reader);
//   bit 1 (without bit 0): it logs in and does not join (they reach a client
//          that waits for its join); with neither, they reach the pending
//          login's reader;
//   bit 2: the join deadline is 1 ms, and the peer waits 2 ms after its login
//          reply, so a login is dropped at the deadline unless the join came first;
//   bit 3: its login asks for two players;
//   bit 4: it comes from a machine that already holds as many client records
//          as one address may, so its login finds no record.
// Each input ends with the peer gone and the server's records free again.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fuzz/stream_fuzz.h"
#include "game/game.h"
#include "net/net_game.h"

namespace {

bool started = false;
constexpr uint32_t kFullHouseAddress = 0x0A000005;  // 10.0.0.5, another machine
constexpr int kRecordsPerAddress = 4;

void StartServer() {
    stream_fuzz::StartLoopbackServer();
    started = true;
}

bool AnyConnection() {
    if (netCountHandles(kNetKindAccepted) > 0) return true;
    for (const NetClientRecord& r : net_clients)
        if (r.stream) return true;
    for (const PendingConnection& p : pending_connections)
        if (p.stream) return true;
    return false;
}

// Frames until the condition holds, for at most ms of the real clock (the
// socket thread delivers in its own time).
template <class Condition>
void FramesUntil(int s, Condition condition, std::string* received = nullptr, int ms = 2000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition() && std::chrono::steady_clock::now() < end) {
        f_msg_cb_handler1();
        Server_Do();
        if (s >= 0) stream_fuzz::Drain(s, received);
        std::this_thread::yield();
    }
}

void Frames(int s, int count, std::string* received = nullptr) {
    for (int i = 0; i < count; ++i) {
        f_msg_cb_handler1();
        Server_Do();
        if (s >= 0) stream_fuzz::Drain(s, received);
    }
}

// A connection the server took into a pending slot that has received nothing yet.
bool FreshConnection() {
    for (const PendingConnection& p : pending_connections)
        if (p.stream && p.received == 0) return true;
    return false;
}

// Connects and waits until the server took the connection in; -1 when it cannot.
int ConnectToServer() {
    const int s = stream_fuzz::Connect(kGameStreamPort);
    if (s >= 0) FramesUntil(s, FreshConnection);
    return s;
}

// The fresh connection's pending slot takes the address.
void ComeFrom(uint32_t address) {
    for (PendingConnection& p : pending_connections)
        if (p.stream && p.received == 0) p.peer.ip.address = address;
}

// Logs in from s; true when the server gave a client record (the reply holds it).
bool LogIn(int s, uint8_t players, std::string* reply) {
    const uint8_t login[9] = {9, st_CS_LOGIN, 0xA0, 0x0F, '2', '1', ' ', ' ', players};
    stream_fuzz::Send(s, login, sizeof login);
    FramesUntil(s, [&] { return reply->size() >= 2; }, reply);
    return reply->size() >= 4 && (*reply)[1] == st_SC_LOGINREPLY;
}

// Joins the players the login reply gave, each under the name Fuz; the
// client's record number.
int Join(int s, const std::string& reply, uint8_t players) {
    uint8_t join[3 + 2 * 10] = {0, st_CS_JOINPLAYERS, players};
    int length = 3;
    for (int i = 0; i < players; ++i) {
        const uint8_t d[10] = {static_cast<uint8_t>(reply[3 + i]), 1, 1, 2, 3, 4, 'F', 'u', 'z', 0};
        std::memcpy(join + length, d, sizeof d);
        length += static_cast<int>(sizeof d);
    }
    join[0] = static_cast<uint8_t>(length);
    stream_fuzz::Send(s, join, static_cast<size_t>(length));
    const int client = static_cast<uint8_t>(reply[2]) % NET_CLIENT_RECORDS;
    FramesUntil(s, [&] { return net_clients[client].state == kClientPlaying || !net_clients[client].stream; });
    return client;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) StartServer();
    if (size == 0) return 0;
    net_timeout = kNetTimeoutInGame;
    net_join_deadline = kJoinDeadlineMs;
    // The other machine's playing clients, joined from here and then given its address.
    int household[kRecordsPerAddress];
    const int neighbours = (data[0] & 16) ? kRecordsPerAddress : 0;
    for (int i = 0; i < neighbours; ++i) {
        std::string reply;
        household[i] = ConnectToServer();
        if (household[i] < 0 || !LogIn(household[i], 1, &reply)) abort();
        const int client = Join(household[i], reply, 1);
        if (net_clients[client].state != kClientPlaying) abort();
        net_clients[client].address.ip.address = kFullHouseAddress;
    }
    net_join_deadline = (data[0] & 4) ? 1 : kJoinDeadlineMs;
    const int s = ConnectToServer();
    if (s < 0) abort();
    if (neighbours) ComeFrom(kFullHouseAddress);
    if (data[0] & 3) {
        std::string reply;
        const uint8_t wanted = (data[0] & 8) ? 2 : 1;
        const bool in = LogIn(s, wanted, &reply);
        if (neighbours && in) abort();
        // Past the short deadline before anything more is sent.
        if (data[0] & 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (in && (data[0] & 1)) Join(s, reply, wanted);
    }
    stream_fuzz::Send(s, data + 1, size - 1);
    // Long enough for every byte to be read at 128 bytes a frame.
    Frames(s, static_cast<int>(size / 64) + 8);
    HostNet().close(s);
    for (int i = 0; i < neighbours; ++i) HostNet().close(household[i]);
    FramesUntil(-1, [] { return !AnyConnection(); }, nullptr, 4000);
    if (AnyConnection()) abort();
    // Every freed slot has forgotten its name.
    for (const Player& p : players)
        if (p.active != kPlayerFree || p.name[0] != 0) abort();
    return 0;
}
