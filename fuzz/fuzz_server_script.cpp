// The server as hostile peers walk it, across many datagrams and stream
// packets of several clients. The input is a script: each step is an op byte
// and the bytes it takes (a step cut short ends the script). Four clients,
// each with a stream and a datagram port on the loopback network and an
// action channel of its own, so that its records carry the channel's
// numbers and acknowledgements as a client's do:
//   0 c          client c logs in, joins and starts the level (asks for the object
//                states and opens its channel, as the game does)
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
// Each input has a server and a loopback network of its own, started afresh
// and stopped at its end, with the clock at the same reading: the socket
// thread is stopped and the clock moves only as the script says, so an input
// runs the same way every time and alone or after any other. Each input ends
// with the peers gone and the server's records free.
//
// With PELL2_FUZZ_REACH set, each input prints how often it reached the paths
// the target is for: records held for the first states, records relayed,
// record bytes sent again, level changes and those held for the last level's
// records; the run prints the totals on exit. Run the target on the seed
// files to see that each seed reaches its path:
//   PELL2_FUZZ_REACH=1 build/fuzz/fuzz_server_script -detect_leaks=0 fuzz/corpus/server_script/*
// With PELL2_FUZZ_WRITE_SEEDS=<folder> the target writes its seeds there and
// ends (the seeds of fuzz/corpus/server_script are written so).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "fuzz/stream_fuzz.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "host/host.h"
#include "net/action_channel.h"
#include "net/console.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "net/net_socket.h"
#include "net/record_slots.h"

namespace {

constexpr int kClients = 4;
constexpr int32_t kObjectSlots = 256;
constexpr int kMostFrames = 64;
constexpr int kMostSteps = 256;

// The script's steps (the op byte, modulo kSteps).
enum Op : uint8_t {
    kJoin,
    kLogIn,
    kStream,
    kRecords,
    kRawActions,
    kState,
    kRead,
    kTime,
    kLevelChange,
    kClose,
    kChat,
    kFileRequest,
    kDatagram,
    kSteps
};

constexpr uint32_t kStartClockMs = 100000;
uint32_t clock_ms = kStartClockMs;
bool print_reach = false;
GameObject object_slots[kObjectSlots];
uint16_t object_ids[kObjectSlots];

struct Reach {
    uint64_t held, relayed, sent_again, level_changes, level_changes_held, refused_slots;
};
Reach reach;        // this input's
Reach reach_total;  // the run's

void PrintReach(const char* what, const Reach& r) {
    std::fprintf(stderr,
                 "server script reach%s: held %llu, relayed %llu, bytes sent again %llu, level changes %llu "
                 "(held %llu), slot refusals %llu\n",
                 what, static_cast<unsigned long long>(r.held), static_cast<unsigned long long>(r.relayed),
                 static_cast<unsigned long long>(r.sent_again), static_cast<unsigned long long>(r.level_changes),
                 static_cast<unsigned long long>(r.level_changes_held), static_cast<unsigned long long>(r.refused_slots));
}
void PrintTotalReach() { PrintReach(" (all inputs)", reach_total); }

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

// A new loopback network and server, the game's records as a fresh start
// leaves them, the clock at its first reading and the clients' ports opened.
void StartServer() {
    std::memset(players, 0, sizeof players);
    std::memset(net_clients, 0, sizeof net_clients);
    std::memset(pending_connections, 0, sizeof pending_connections);
    std::memset(object_slots, 0, sizeof object_slots);
    std::memset(object_ids, 0, sizeof object_ids);
    team_score[0] = team_score[1] = 0;
    level_exit_code = 0;
    ClearBanList();
    clock_ms = kStartClockMs;
    HostSetTimeSource([] { return clock_ms; });
    stream_fuzz::StartLoopbackServer();
    HostNetStopEvents();
    objects = object_slots;
    object_net_ids = object_ids;
    object_capacity = kObjectSlots;
    net_action_sink = Watch;
    for (Client& c : clients) {
        c.stream = -1;
        c.sequence = 0;
        c.record = -1;
        std::memset(c.players, 0, sizeof c.players);
        ResetActionChannel(*c.channel);
        int error = 0;
        c.datagrams = HostNet().open(kHostNetIp, kHostNetDatagram, &error);
        HostNetEndpoint bound{};
        if (c.datagrams < 0 || !HostNet().bind(c.datagrams, {0x7F000001, 0}, false, &error) ||
            !HostNet().local_endpoint(c.datagrams, &bound, &error))
            abort();
        c.port = bound.port;
    }
}

// The server stopped and the network closed with everything on it.
void StopServer() {
    NetDeInitialize();
    for (Client& c : clients) {
        if (c.datagrams >= 0) HostNet().close(c.datagrams);
        c.datagrams = -1;
    }
    netCloseSystem();
    net_action_sink = nullptr;
    HostNetSelect(nullptr);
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
    // As the game opens its level: the channel's first datagram, which tells
    // the server which of the client's states are of this level.
    uint8_t opening[ACTION_DATAGRAM_MAX];
    SendDatagram(c, opening, WriteActionAckDatagram(*c.channel, dg_CS_ACTIONS, opening));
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
    op %= kSteps;
    if (op != kTime && op != kLevelChange && !(*more = s.Take(&who))) return;
    Client& c = clients[who % kClients];
    const uint8_t* bytes = nullptr;
    uint8_t n = 0, t = 0;
    switch (op) {
    case kJoin: LogIn(c, true); break;
    case kLogIn: LogIn(c, false); break;
    case kStream:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        if (c.stream >= 0) stream_fuzz::Send(c.stream, bytes, n);
        break;
    case kRecords:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        SendRecords(c, bytes, n);
        break;
    case kRawActions: {
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, dg_CS_ACTIONS};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        SendDatagram(c, d, length);
        break;
    }
    case kState: {
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, dg_CS_PLAYERSTATE};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        SendDatagram(c, d, length);
        break;
    }
    case kRead: ReadDatagrams(c); break;
    case kTime:
        if (!(*more = s.Take(&t))) return;
        clock_ms += t * 8u;
        Frame();
        break;
    case kLevelChange: {
        for (int32_t k = 1; k < NET_CLIENT_RECORDS; ++k)
            if (net_clients[k].stream && net_clients[k].state == kClientJoined) {
                ++reach.level_changes;
                break;
            }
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
    case kClose:
        if (c.stream >= 0) HostNet().close(c.stream);
        c.stream = -1;
        c.record = -1;
        Frame();
        break;
    case kChat:
    case kFileRequest:
        if (!(*more = s.Take(&n) && s.Bytes(n, &bytes))) return;
        SendPacket(c, op == kChat ? st_CHAT : st_CS_FILEREQUEST, bytes, n);
        break;
    case kDatagram: {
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
    if (op != kTime && op != kLevelChange) Frame();
}

// --- The seeds ------------------------------------------------------------------------------

// A script written step by step, as the seeds are.
class ScriptWriter {
public:
    ScriptWriter& Join(uint8_t c) { return Put({kJoin, c}); }
    ScriptWriter& LogIn(uint8_t c) { return Put({kLogIn, c}); }
    ScriptWriter& Stream(uint8_t c, const std::string& b) { return Put({kStream, c}).Sized(b); }
    ScriptWriter& Records(uint8_t c, const std::string& r) { return Put({kRecords, c}).Sized(r); }
    ScriptWriter& RawActions(uint8_t c, const std::string& b) { return Put({kRawActions, c}).Sized(b); }
    // A state of the client's first player: mask 1, the tick, a player entry of zeros.
    ScriptWriter& State(uint8_t c, uint8_t tick) {
        return Put({kState, c}).Sized(std::string{1, static_cast<char>(tick)} + std::string(10, '\0'));
    }
    ScriptWriter& Read(uint8_t c) { return Put({kRead, c}); }
    // t * 8 ms and a server frame.
    ScriptWriter& Time(uint8_t t) { return Put({kTime, t}); }
    ScriptWriter& LevelChange() { return Put({kLevelChange}); }
    ScriptWriter& Close(uint8_t c) { return Put({kClose, c}); }
    ScriptWriter& Chat(uint8_t c, const std::string& text) { return Put({kChat, c}).Sized(text); }
    ScriptWriter& FileRequest(uint8_t c, const std::string& name) { return Put({kFileRequest, c}).Sized(name); }
    ScriptWriter& Datagram(uint8_t c, uint8_t type, const std::string& b) { return Put({kDatagram, c, type}).Sized(b); }
    const std::string& bytes() const { return bytes_; }

private:
    ScriptWriter& Put(std::initializer_list<uint8_t> b) {
        for (const uint8_t x : b) bytes_ += static_cast<char>(x);
        return *this;
    }
    ScriptWriter& Sized(const std::string& b) {
        if (b.size() > UINT8_MAX) abort();
        bytes_ += static_cast<char>(b.size());
        bytes_ += b;
        return *this;
    }
    std::string bytes_;
};

// Records as a client's game writes them.
std::string Record(std::initializer_list<uint8_t> b) {
    std::string r;
    for (const uint8_t x : b) r += static_cast<char>(x);
    if (r.empty() || r.size() != net_action_size[b.begin()[0] & NET_ACTION_ID_MASK]) abort();
    return r;
}
// A shot of player p from 0x2000,0.
std::string Shot(uint8_t p) { return Record({actADDBULLET, 1, static_cast<uint8_t>(p << 2), 0x20, 0, 0, 0, 0}); }
// The longest record of the table, as a client may send it (the server reads it).
std::string Energy() {
    std::string r(1, static_cast<char>(actUPDATEENERGY));
    r.append(static_cast<size_t>(net_action_size[actUPDATEENERGY] - 1), 'A');
    return r;
}
std::string CharacterChange(uint8_t p) { return Record({actCHANGECHARACTER, static_cast<uint8_t>(p | 1 << 5)}); }
std::string Repeat(const std::string& r, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += r;
    return out;
}

void WriteSeeds(const char* folder) {
    struct Seed {
        const char* name;
        ScriptWriter script;
    };
    // The chain of the report: four clients, each holding 128 and more of the
    // longest record in the rows kept until their first states.
    ScriptWriter chain;
    chain.Join(0).Join(1).Join(2).Join(3);
    for (uint8_t c = 0; c < kClients; ++c)
        for (int part = 0; part < 8; ++part) chain.Records(c, Repeat(Energy(), 17));
    chain.Time(30).Read(0).Read(1).Read(2).Read(3).Join(3).Records(3, Repeat(Energy(), 2)).Time(255);
    const Seed seeds[] = {
        // Records before the first state wait; the state releases them.
        {"held_then_released",
         ScriptWriter().Join(0).Records(0, Shot(0) + Energy() + CharacterChange(0)).Time(2).State(0, 1).Time(40).Read(0)},
        // Records before the first state that no state releases: the wait ends at 2 s.
        {"held_released_late", ScriptWriter().Join(0).Records(0, Shot(0) + Energy()).Time(255).Time(40).Read(0)},
        // Client 0's records relayed to client 1, which acknowledges nothing:
        // they go again, and the level change waits for them.
        {"relay_resend_level_change",
         ScriptWriter()
             .Join(0)
             .Join(1)
             .Time(2)
             .State(0, 1)
             .State(1, 1)
             .Time(2)
             .Records(0, Shot(0) + Energy())
             .Time(60)
             .Time(60)
             .Time(60)
             .LevelChange()
             .Time(100)
             .Read(0)
             .Read(1)
             .Records(0, Energy())
             .Time(200)},
        {"four_client_chain", chain},
        // Action datagrams cut short, counting more records than they hold,
        // and a state of players the client has not.
        {"raw_datagrams",
         ScriptWriter()
             .Join(0)
             .RawActions(0, std::string{0, 0, 0, 0, 5, 0, 0, 3} + Shot(0).substr(0, 6))
             .RawActions(0, std::string{0, 0, 0, 0, 0, 0, 0, 9} + Shot(0))
             .Datagram(0, dg_CS_PLAYERSTATE, std::string{15, 1} + std::string(40, '\0'))
             .Datagram(1, 0x3F, "??")
             .Time(10)},
        // Chat, a file request, a state request and a ping, then a stream closed.
        {"stream_packets",
         ScriptWriter()
             .Join(0)
             .LogIn(1)
             .Chat(0, " hello")
             .FileRequest(0, "NETTEST.W7L")
             .Stream(0, std::string{2, st_CS_STATEREQUEST})
             .Datagram(2, dg_PING, std::string{0x10, 0x27, 0, 0, '2', '1', ' ', ' '})
             .Close(0)
             .Time(200)},
    };
    for (const Seed& seed : seeds) {
        std::ofstream out(std::string(folder) + "/" + seed.name, std::ios::binary | std::ios::trunc);
        out.write(seed.script.bytes().data(), static_cast<std::streamsize>(seed.script.bytes().size()));
        if (!out) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("PELL2_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    print_reach = std::getenv("PELL2_FUZZ_REACH") != nullptr;
    if (print_reach) std::atexit(PrintTotalReach);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartServer();
    const HeldActionFigures held_before = HeldClientActionFigures();
    const ActionChannelFigures figures_before = NetActionFigures();
    reach = {};
    Script script = {data, size, 0};
    bool more = true;
    for (int step = 0; step < kMostSteps && more; ++step) Step(script, &more);
    const HeldActionFigures held = HeldClientActionFigures();
    reach.held = held.records - held_before.records;
    reach.sent_again = NetActionFigures().record_bytes_again - figures_before.record_bytes_again;
    reach.refused_slots = net_slot_refusals;
    // Every held row and channel slot holds what fits it: no refusal, ever.
    if (net_slot_refusals != 0) abort();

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
    StopServer();
    if (print_reach) {
        char what[96];
        std::snprintf(what, sizeof what, " (held records released by states %u, by time %u, when full %u)",
                      held.released_by_states, held.released_late, held.released_full);
        PrintReach(what, reach);
    }
    reach_total.held += reach.held;
    reach_total.relayed += reach.relayed;
    reach_total.sent_again += reach.sent_again;
    reach_total.level_changes += reach.level_changes;
    reach_total.level_changes_held += reach.level_changes_held;
    reach_total.refused_slots += reach.refused_slots;
    return 0;
}
