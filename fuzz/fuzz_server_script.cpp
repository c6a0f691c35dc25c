// The server as hostile peers walk it, across many datagrams and stream
// packets of several clients. The input is a script: each step is an op byte
// and the bytes it takes (a step cut short ends the script). Four clients,
// each with a stream and a datagram port on the loopback network and an
// action channel of its own, so that its records carry the channel's
// numbers and acknowledgements as a client's do:
//   0 c          client c logs in, joins and starts the level (asks for the object states)
//   1 c          client c logs in and does not join
//   2 c n b..    client c's stream: n bytes as they come
//   3 c n r..    client c's action records (n bytes of records, cut at the
//                first one the table has no size for) through its channel
//   4 c n b..    a raw action datagram from client c: n bytes after the datagram header
//   5 c n b..    a player state from client c: mask, tick and n bytes of entries
//   6 c          client c reads what the server sent its datagram port (its channel acknowledges)
//   7 t          t * 8 ms pass, then a server frame
//   8            the level changes: the server tells the clients, which move their channels on
//                and start the new level
//   9 c          client c's stream closes
//   10 c n b..   client c sends chat: n bytes of text
//   11 c n b..   client c asks for a file: n bytes of name
//   12 c t n b.. a datagram of type t from client c's port: n bytes after the header
// The socket thread is stopped and the clock moves only as the script says,
// so an input runs the same way every time. Each input ends with the peers
// gone and the server's records free.
//
// With PELL2_FUZZ_REACH set, the run prints on exit how often the paths the
// target is for were reached: records held for the first states, records
// relayed, records sent again, level changes held for the last level's
// records (run over the seed corpus with -runs=0 to see that each seed
// reaches its path).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/stream_fuzz.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "host/host.h"
#include "net/action_channel.h"
#include "net/datagram_protocol.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "net/record_slots.h"

namespace {

constexpr int kClients = 4;
constexpr int32_t kObjectSlots = 256;
constexpr int kMostFrames = 64;
constexpr int kMostSteps = 256;

bool started = false;
uint32_t clock_ms = 100000;
GameObject object_slots[kObjectSlots];
uint16_t object_ids[kObjectSlots];

struct Reach {
    uint64_t held, relayed, sent_again, level_changes_held, refused_slots;
} reach;

void PrintReach() {
    std::fprintf(stderr, "server script reach: held %llu, relayed %llu, sent again %llu, level changes held %llu, "
                         "slot refusals %llu\n",
                 static_cast<unsigned long long>(reach.held), static_cast<unsigned long long>(reach.relayed),
                 static_cast<unsigned long long>(reach.sent_again),
                 static_cast<unsigned long long>(reach.level_changes_held),
                 static_cast<unsigned long long>(reach.refused_slots));
}

// A relay is a client's record queued for the others: the sender skipped.
void Watch(bool to_server, int32_t skipped_client, const uint8_t*, uint32_t) {
    if (!to_server && skipped_client > 0) ++reach.relayed;
}

struct Client {
    int stream = -1;
    int datagrams = -1;
    uint16_t port = 0;
    uint8_t sequence = 0;
    int32_t record = -1;  // the server's client number, once logged in
    uint8_t players[MAX_LOCAL_PLAYERS] = {};
    std::unique_ptr<ActionChannel> channel = std::make_unique<ActionChannel>();
};
Client clients[kClients];

void Frame() {
    NetRunSocketEventsNow();
    f_msg_cb_handler1();
    Server_Do();
    NetRunSocketEventsNow();
}

void StartServer() {
    stream_fuzz::StartLoopbackServer();
    HostNetStopEvents();
    HostSetTimeSource([] { return clock_ms; });
    objects = object_slots;
    object_net_ids = object_ids;
    object_capacity = kObjectSlots;
    net_action_sink = Watch;
    if (std::getenv("PELL2_FUZZ_REACH")) std::atexit(PrintReach);
    started = true;
}

// The script's bytes, taken one step at a time.
struct Script {
    const uint8_t* data;
    size_t size, at;
    bool Take(uint8_t* out) {
        if (at >= size) return false;
        *out = data[at++];
        return true;
    }
    bool Bytes(uint8_t n, const uint8_t** out) {
        if (size - at < n) return false;
        *out = data + at;
        at += n;
        return true;
    }
};

void SendDatagram(Client& c, uint8_t* d, int32_t length) {
    d[3] = c.sequence++;
    StampDatagramChecksum(d, length);
    int error = 0;
    HostNet().send_to(c.datagrams, d, static_cast<uint32_t>(length), {0x7F000001, kGameDatagramPort}, &error);
}

template <class Condition>
void FramesUntil(Client& c, Condition condition, std::string* received) {
    for (int i = 0; i < kMostFrames && !condition(); ++i) {
        Frame();
        stream_fuzz::Drain(c.stream, received);
    }
}

// Connects, logs in with one player and, with join, joins and starts the level.
void LogIn(Client& c, bool join) {
    if (c.stream >= 0) return;
    c.stream = stream_fuzz::Connect(kGameStreamPort);
    if (c.stream < 0) abort();
    ResetActionChannel(*c.channel);
    c.sequence = 0;
    const uint8_t login[9] = {9, st_CS_LOGIN, static_cast<uint8_t>(c.port), static_cast<uint8_t>(c.port >> 8),
                              '2', '1', ' ', ' ', 1};
    stream_fuzz::Send(c.stream, login, sizeof login);
    std::string reply;
    FramesUntil(c, [&] { return reply.size() >= 2; }, &reply);
    if (reply.size() < 4 || reply[1] != st_SC_LOGINREPLY) return;
    c.record = static_cast<uint8_t>(reply[2]);
    c.players[0] = static_cast<uint8_t>(reply[3]);
    if (!join) return;
    const uint8_t joining[13] = {13, st_CS_JOINPLAYERS, 1, c.players[0], 1, 1, 2, 3, 4, 'F', 'u', 'z', 0};
    stream_fuzz::Send(c.stream, joining, sizeof joining);
    const int32_t record = c.record;
    FramesUntil(c, [&] { return !net_clients[record].stream || net_clients[record].state == kClientJoined; }, nullptr);
    const uint8_t request[2] = {2, st_CS_STATEREQUEST};
    stream_fuzz::Send(c.stream, request, sizeof request);
    Frame();
}

void SendRecords(Client& c, const uint8_t* records, uint8_t n) {
    for (uint8_t at = 0; at < n;) {
        const uint32_t size = net_action_size[records[at] & NET_ACTION_ID_MASK];
        if (size == 0 || at + size > n) break;
        QueueActionRecord(*c.channel, records + at, size);
        at = static_cast<uint8_t>(at + size);
    }
    c.channel->ack_due = true;
    uint8_t d[ACTION_DATAGRAM_MAX];
    for (int32_t length, sent = 0; sent < 8 && (length = WriteActionDatagram(*c.channel, dg_CS_ACTIONS, clock_ms, d)) > 0;
         ++sent)
        SendDatagram(c, d, length);
}

// What the server sent the client's datagram port: action records taken into its channel.
void ReadDatagrams(Client& c) {
    for (int i = 0; i < 64; ++i) {
        uint8_t buffer[DATAGRAM_MAX_SIZE + 16];
        HostNetEndpoint from{};
        int error = 0;
        const int n = HostNet().receive_from(c.datagrams, buffer, sizeof buffer, &from, nullptr, &error);
        if (n < 0) break;
        if (n >= ACTION_HEADER_SIZE && buffer[2] == dg_SC_ACTIONS)
            ReceiveActionDatagram(*c.channel, buffer, n, ActionReader::client, clock_ms, [](const uint8_t*) {});
    }
}

void SendPacket(Client& c, uint8_t type, const uint8_t* bytes, uint8_t n) {
    if (c.stream < 0) return;
    uint8_t packet[STREAM_PACKET_MAX];
    const uint8_t length = static_cast<uint8_t>(n > STREAM_PACKET_MAX - 2 ? STREAM_PACKET_MAX - 2 : n);
    packet[0] = static_cast<uint8_t>(length + 2);
    packet[1] = type;
    std::memcpy(packet + 2, bytes, length);
    stream_fuzz::Send(c.stream, packet, static_cast<size_t>(length + 2));
}

bool AnyConnection() {
    if (netCountHandles(kNetKindAccepted) > 0) return true;
    for (const NetClientRecord& r : net_clients)
        if (r.stream) return true;
    for (const PendingConnection& p : pending_connections)
        if (p.stream) return true;
    return false;
}

void Step(Script& s, bool* more) {
    uint8_t op = 0, who = 0;
    *more = s.Take(&op);
    if (!*more) return;
    op %= 13;
    if (op != 7 && op != 8 && !(*more = s.Take(&who))) return;
    Client& c = clients[who % kClients];
    const uint8_t* bytes = nullptr;
    uint8_t n = 0, t = 0;
    switch (op) {
    case 0: LogIn(c, true); break;
    case 1: LogIn(c, false); break;
    case 2:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        if (c.stream >= 0) stream_fuzz::Send(c.stream, bytes, n);
        break;
    case 3:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        SendRecords(c, bytes, n);
        break;
    case 4: {
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, dg_CS_ACTIONS};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        SendDatagram(c, d, length);
        break;
    }
    case 5: {
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, dg_CS_PLAYERSTATE};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        SendDatagram(c, d, length);
        break;
    }
    case 6: ReadDatagrams(c); break;
    case 7:
        if (!(*more = s.Take(&t))) return;
        clock_ms += t * 8u;
        Frame();
        break;
    case 8: {
        ServerSendLevelChange();
        for (int32_t k = 1; k < NET_CLIENT_RECORDS; ++k) reach.level_changes_held += LevelChangeHeld(k);
        for (Client& each : clients) {
            if (each.stream < 0) continue;
            NextLevelActionChannel(*each.channel);
            uint8_t d[ACTION_DATAGRAM_MAX];
            const int32_t length = WriteActionAckDatagram(*each.channel, dg_CS_ACTIONS, d);
            SendDatagram(each, d, length);
            const uint8_t request[2] = {2, st_CS_STATEREQUEST};
            stream_fuzz::Send(each.stream, request, sizeof request);
        }
        Frame();
        break;
    }
    case 9:
        if (c.stream >= 0) HostNet().close(c.stream);
        c.stream = -1;
        c.record = -1;
        Frame();
        break;
    case 10:
    case 11:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        SendPacket(c, op == 10 ? st_CHAT : st_CS_FILEREQUEST, bytes, n);
        break;
    case 12: {
        if (!(*more = s.Take(&t) && s.Take(&n) && s.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, t};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        SendDatagram(c, d, length);
        break;
    }
    default: break;
    }
    // Each step ends with a frame.
    if (op != 7 && op != 8) Frame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) StartServer();
    net_timeout = kNetTimeoutInGame;
    net_join_deadline = kJoinDeadlineMs;
    net_login_deadline = kLoginDeadlineMs;
    for (Client& c : clients) {
        if (c.datagrams < 0) {
            int error = 0;
            c.datagrams = HostNet().open(kHostNetIp, kHostNetDatagram, &error);
            HostNetEndpoint bound{};
            if (c.datagrams < 0 || !HostNet().bind(c.datagrams, {0x7F000001, 0}, false, &error) ||
                !HostNet().local_endpoint(c.datagrams, &bound, &error))
                abort();
            c.port = bound.port;
        }
        ReadDatagrams(c);
    }
    const HeldActionFigures held_before = HeldClientActionFigures();
    const ActionChannelFigures figures_before = NetActionFigures();
    const uint32_t refusals_before = net_slot_refusals;
    Script script = {data, size, 0};
    bool more = true;
    for (int step = 0; step < kMostSteps && more; ++step) Step(script, &more);
    reach.held += HeldClientActionFigures().records - held_before.records;
    reach.sent_again += NetActionFigures().record_bytes_again - figures_before.record_bytes_again;
    reach.refused_slots += net_slot_refusals - refusals_before;
    // Every held row and channel slot holds what fits it: no refusal, ever.
    if (net_slot_refusals != refusals_before) abort();

    for (Client& c : clients) {
        if (c.stream >= 0) HostNet().close(c.stream);
        c.stream = -1;
        c.record = -1;
    }
    for (int i = 0; i < kMostFrames && AnyConnection(); ++i) {
        clock_ms += 100;
        Frame();
    }
    if (AnyConnection()) abort();
    for (const Player& p : players)
        if (p.active != kPlayerFree || p.name[0] != 0) abort();
    return 0;
}
