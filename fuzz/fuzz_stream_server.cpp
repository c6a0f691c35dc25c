// The server's stream reader takes bytes from any peer. Input: byte 0 bit 0
// says whether the peer first logs in and joins properly (its bytes then
// reach a playing client's reader) or sends them from the start (the pending
// login's reader); the rest is the stream. Each input ends with the peer
// gone and the server's records free again.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) StartServer();
    if (size == 0) return 0;
    net_timeout = kNetTimeoutInGame;
    const int s = stream_fuzz::Connect(kGameStreamPort);
    if (s < 0) abort();
    // The server takes the connection into a pending slot before anything is sent.
    FramesUntil(s, [] { return AnyConnection(); });
    if (data[0] & 1) {
        const uint8_t login[9] = {9, st_CS_LOGIN, 0xA0, 0x0F, '2', '1', ' ', ' ', 1};
        stream_fuzz::Send(s, login, sizeof login);
        std::string reply;
        FramesUntil(s, [&] { return reply.size() >= 2; }, &reply);
        if (reply.size() >= 4 && reply[1] == st_SC_LOGINREPLY) {
            const uint8_t join[13] = {13, st_CS_JOINPLAYERS, 1, static_cast<uint8_t>(reply[3]), 1, 1, 2, 3, 4,
                                      'F', 'u', 'z', 0};
            stream_fuzz::Send(s, join, sizeof join);
        }
        const int client = reply.size() >= 3 ? static_cast<uint8_t>(reply[2]) % NET_CLIENT_RECORDS : 0;
        FramesUntil(s, [&] { return net_clients[client].state == kClientPlaying || !net_clients[client].stream; });
    }
    stream_fuzz::Send(s, data + 1, size - 1);
    // Long enough for every byte to be read at 128 bytes a frame.
    Frames(s, static_cast<int>(size / 64) + 8);
    HostNet().close(s);
    FramesUntil(-1, [] { return !AnyConnection(); }, nullptr, 4000);
    if (AnyConnection()) abort();
    for (const Player& p : players)
        if (p.active != kPlayerFree) abort();
    return 0;
}
