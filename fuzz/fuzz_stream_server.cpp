// The server's stream reader takes bytes from any peer. Input: byte 0 says
// how the peer comes in, the rest is the stream.
//   bit 0: it logs in and joins properly (its bytes reach a playing client's reader);
//   bit 1 (without bit 0): it logs in and does not join (they reach a client
//          that waits for its join); with neither, they reach the pending
//          login's reader;
//   bit 2: the join deadline is 1 ms, and the clock moves on 2 ms after the
//          login reply, so a login is dropped at the deadline unless the join came first;
//   bit 3: its login asks for two players;
//   bit 4: it comes from a machine that already holds as many client records
//          as one address may, so its login finds no record;
//   bit 5: it never reads, and the send queue's limit is 1 KB: a few dozen
//          object-state requests end its stream (streams buffer 2 KB here);
//   bit 6: four other addresses hold all sixteen login slots first, so its
//          connection takes the slot of one of theirs;
//   bit 7: the login deadline is 1 ms and every frame moves the clock on 2 ms,
//          so logins in progress are refused unless complete at once.
// The socket thread is stopped: the target moves the network one step at a
// time on its own thread, on a clock it moves itself, so each input runs the
// same way every time. Each input ends with the peers gone and the server's
// records free again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/stream_fuzz.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "host/host.h"
#include "net/net_game.h"

namespace {

bool started = false;
// Outside the local network, where the per-address limits apply.
constexpr uint32_t kFullHouseAddress = 0xC6336405;  // 198.51.100.5, another machine
constexpr int kRecordsPerAddress = 4;
constexpr int32_t kObjectSlots = 256;  // one sync packet a state request
constexpr size_t kStreamBuffer = 2048;
constexpr uint32_t kSmallSendQueue = 1024;
constexpr int kMostFrames = 64;

uint32_t clock_ms = 100000;
uint32_t frame_step_ms = 0;
GameObject object_slots[kObjectSlots];
uint16_t object_ids[kObjectSlots];

void StartServer() {
    stream_fuzz::StartLoopbackServer();
    HostNetStopEvents();
    HostLoopbackSetStreamBuffer(kStreamBuffer);
    HostSetTimeSource([] { return clock_ms; });
    // Empty object slots, so state requests are answered in full.
    objects = object_slots;
    object_net_ids = object_ids;
    object_capacity = kObjectSlots;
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

// One server frame, with what the network carries before and after it.
void Frame() {
    clock_ms += frame_step_ms;
    NetRunSocketEventsNow();
    f_msg_cb_handler1();
    Server_Do();
    NetRunSocketEventsNow();
}

// Frames until the condition holds, at most kMostFrames; the peer (when s is
// not -1) reads what it was sent unless it never reads.
template <class Condition>
void FramesUntil(int s, Condition condition, std::string* received = nullptr, bool reads = true) {
    for (int i = 0; i < kMostFrames && !condition(); ++i) {
        Frame();
        if (s >= 0 && reads) stream_fuzz::Drain(s, received);
    }
}

int PendingCount() {
    int n = 0;
    for (const PendingConnection& p : pending_connections) n += p.stream != nullptr;
    return n;
}

// A connection the server took into a pending slot that has received nothing yet.
bool FreshConnection() {
    for (const PendingConnection& p : pending_connections)
        if (p.stream && p.received == 0 && !netIsClosed(p.stream)) return true;
    return false;
}

// Connects from the loopback address (0: 127.0.0.1) and runs the frame in
// which the server takes the connection in (or refuses it); -1 when it cannot connect.
int ConnectToServer(uint32_t from = 0) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    if (s < 0) return -1;
    if ((from && !net.bind(s, {from, 0}, false, &error)) ||
        (!net.connect(s, {0x7F000001, kGameStreamPort}, &error) && error != kHostNetWouldBlock)) {
        net.close(s);
        return -1;
    }
    Frame();
    return s;
}

// The fresh connection's pending slot takes the address.
void ComeFrom(uint32_t address) {
    for (PendingConnection& p : pending_connections)
        if (p.stream && p.received == 0) p.peer.ip.address = address;
}

uint16_t next_port = 4000;

// Logs in from s; true when the server gave a client record (the reply holds it).
bool LogIn(int s, uint8_t players, std::string* reply) {
    const uint16_t port = next_port;
    next_port = next_port >= 4999 ? 4000 : static_cast<uint16_t>(next_port + 1);
    const uint8_t login[9] = {9, st_CS_LOGIN, static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8),
                              '2', '1', ' ', ' ', players};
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
    FramesUntil(s, [&] { return net_clients[client].state == kClientJoined || !net_clients[client].stream; });
    return client;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) StartServer();
    if (size == 0) return 0;
    const uint8_t how = data[0];
    net_timeout = kNetTimeoutInGame;
    net_join_deadline = kJoinDeadlineMs;
    net_login_deadline = kLoginDeadlineMs;
    net_send_queue_limit = kNetSendQueueLimit;
    frame_step_ms = 0;
    std::vector<int> others;

    // The other machine's playing clients, joined from here and then given its address.
    const int neighbours = (how & 16) ? kRecordsPerAddress : 0;
    for (int i = 0; i < neighbours; ++i) {
        std::string reply;
        const int s = ConnectToServer();
        if (s < 0 || !LogIn(s, 1, &reply)) abort();
        others.push_back(s);
        const int client = Join(s, reply, 1);
        if (net_clients[client].state != kClientJoined) abort();
        net_clients[client].address.ip.address = kFullHouseAddress;
    }
    // Four addresses holding every login slot.
    if (how & 64) {
        for (uint32_t a = 2; a <= 5; ++a)
            for (int i = 0; i < 4; ++i) {
                const int s = ConnectToServer(0x7F000000u | a);
                if (s < 0) abort();
                others.push_back(s);
            }
        if (PendingCount() != PENDING_CONNECTIONS) abort();
    }

    net_join_deadline = (how & 4) ? 1 : kJoinDeadlineMs;
    if (how & 128) {
        net_login_deadline = 1;
        frame_step_ms = 2;
    }
    const bool reads = !(how & 32);
    if (!reads) net_send_queue_limit = kSmallSendQueue;
    const int s = ConnectToServer();
    if (s < 0) abort();
    // The newcomer always finds a slot, a holder's when all were taken.
    if ((how & 64) && !(how & 128) && !FreshConnection()) abort();
    if (neighbours) ComeFrom(kFullHouseAddress);
    if (how & 3) {
        std::string reply;
        const uint8_t wanted = (how & 8) ? 2 : 1;
        const bool in = LogIn(s, wanted, &reply);
        if (neighbours && in) abort();
        // Past the short deadline before anything more is sent.
        if (how & 4) clock_ms += 2;
        if (in && (how & 1)) Join(s, reply, wanted);
    }
    stream_fuzz::Send(s, data + 1, size - 1);
    // Long enough for every byte to be read at 128 bytes a frame.
    const int frames = static_cast<int>(size / 64) + 8;
    for (int i = 0; i < frames; ++i) {
        Frame();
        if (reads) stream_fuzz::Drain(s);
    }
    HostNet().close(s);
    for (int o : others) HostNet().close(o);
    FramesUntil(-1, [] { return !AnyConnection(); });
    if (AnyConnection()) abort();
    // Every freed slot has forgotten its name.
    for (const Player& p : players)
        if (p.active != kPlayerFree || p.name[0] != 0) abort();
    return 0;
}
