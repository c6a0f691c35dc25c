// A joining client as a hostile server walks it: the server's stream packets
// and datagrams, through the login reply, the level's download, play and
// level changes. The input is a script: each step an op byte and the bytes
// it takes (a step cut short ends the script):
//   0 n b..      the server's stream: n bytes as they come
//   1 c p l b..  a login reply: client c, player p, a level name of l bytes
//   2 t n b..    a datagram of type t from the server's game port: n bytes after the header
//   3 n r..      action records (n bytes, cut at the first one the table has
//                no size for) through the server's channel to this client
//   4 t          t * 8 ms pass, then the client's frame (Client_Do)
//   5 k n b..    the level's download: a header of k chunks, n bytes of data
//                in chunks of 124, then the client asks for the file and reads
//   6 l b..      a level change to a name of l bytes: the client starts the new level
//   7            the server's start-playing packet
//   8            the server reads what the client sent its game port (its channel acknowledges)
// The input's first byte gives the local players (1 + its low two bits); the
// script follows. The client must neither crash nor write outside its records,
// keep its level name a checked name, and leave its records clear once it
// disconnects.
//
// With PELL2_FUZZ_REACH set, each input prints how far it took the client:
// whether it played (its login answered and its players joined), the
// downloads it finished, the server's records it applied and the level
// changes it started; the run prints the totals on exit. Run the target on
// the seed files to see that each seed reaches its part:
//   PELL2_FUZZ_REACH=1 build/fuzz/fuzz_client_script -detect_leaks=0 $PWD/fuzz/corpus/client_script/*
// (whole paths: the target works in a scratch folder of its own).
// With PELL2_FUZZ_WRITE_SEEDS=<folder> the target writes its seeds there and
// ends (the seeds of fuzz/corpus/client_script are written so).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "fuzz/scratch_folder.h"
#include "fuzz/stream_fuzz.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "host/host.h"
#include "net/action_channel.h"
#include "net/datagram_protocol.h"
#include "net/download_cache.h"
#include "net/file_transfer.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "render/render.h"

namespace {

constexpr int32_t kObjectSlots = 256;
constexpr int kMostSteps = 128;
constexpr int32_t kExitLoadLevel = 6;  // what the client's reader sets at a level change

// The script's steps (the op byte, modulo kSteps).
enum Op : uint8_t {
    kStream,
    kLoginReply,
    kDatagram,
    kRecords,
    kTime,
    kDownload,
    kLevelChange,
    kStartPlaying,
    kReadClient,
    kSteps
};

struct Reach {
    uint64_t played, downloads, records_applied, level_changes;
};
Reach reach;        // this input's
Reach reach_total;  // the run's
bool print_reach = false;

void PrintReach(const char* what, const Reach& r) {
    std::fprintf(stderr, "client script reach%s: played %llu, downloads %llu, records applied %llu, level changes %llu\n",
                 what, static_cast<unsigned long long>(r.played), static_cast<unsigned long long>(r.downloads),
                 static_cast<unsigned long long>(r.records_applied), static_cast<unsigned long long>(r.level_changes));
}
void PrintTotalReach() { PrintReach(" (all inputs)", reach_total); }

bool started = false;
int listener = -1;
int game_port = -1;  // the server's datagram socket
uint32_t clock_ms = 100000;
bool clock_runs = false;  // while the client waits for its download, each reading moves the clock on
GameObject object_slots[kObjectSlots];
uint16_t object_ids[kObjectSlots];
std::unique_ptr<ActionChannel> channel = std::make_unique<ActionChannel>();
uint8_t sequence = 0;

void Start() {
    stream_fuzz::StartLoopback();
    HostNetStopEvents();
    SetSpyLineSink([](const char*) {});
    HostSetTimeSource([] { return clock_runs ? (clock_ms += 20) : clock_ms; });
    download_cache_bound_override = 16 << 20;
    if (chdir(fuzz_scratch::MakeFolder("pell2_fuzz_client_script").c_str()) != 0) abort();
    MultiplayerConnection = 2;
    is_client = 1;
    uint16_t port = 0;
    listener = stream_fuzz::Listen(&port);
    if (listener < 0) abort();
    server_address = NetIpAddress(0x7F000001, port);
    int error = 0;
    game_port = HostNet().open(kHostNetIp, kHostNetDatagram, &error);
    if (game_port < 0 || !HostNet().bind(game_port, {0x7F000001, kGameDatagramPort}, false, &error)) abort();
    objects = object_slots;
    object_net_ids = object_ids;
    object_capacity = kObjectSlots;
    client_wait_limits = {2000, 2000, 400};
    started = true;
}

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

void ToClient(uint8_t* d, int32_t length) {
    d[3] = sequence++;
    StampDatagramChecksum(d, length);
    int error = 0;
    HostNet().send_to(game_port, d, static_cast<uint32_t>(length),
                      {0x7F000001, local_client.own_address.ip.port}, &error);
}

void ClientFrame() {
    NetRunSocketEventsNow();
    f_msg_cb_handler1();
    level_exit_code = 0;
    Client_Do();
    NetRunSocketEventsNow();
}

// The client's datagrams: its action records taken into the server's channel.
void ReadClientDatagrams() {
    for (int i = 0; i < 64; ++i) {
        uint8_t buffer[DATAGRAM_MAX_SIZE + 16];
        HostNetEndpoint from{};
        int error = 0;
        const int n = HostNet().receive_from(game_port, buffer, sizeof buffer, &from, nullptr, &error);
        if (n < 0) break;
        if (n >= ACTION_HEADER_SIZE && buffer[2] == dg_CS_ACTIONS)
            ReceiveActionDatagram(*channel, buffer, n, ActionReader::server, clock_ms, [](const uint8_t*) {});
    }
}

// A packet of the type around the bytes (cut to fit).
void SendPacket(int s, uint8_t type, const uint8_t* bytes, size_t n) {
    uint8_t packet[STREAM_PACKET_MAX];
    if (n > STREAM_PACKET_MAX - 2) n = STREAM_PACKET_MAX - 2;
    packet[0] = static_cast<uint8_t>(n + 2);
    packet[1] = type;
    if (n > 0) std::memcpy(packet + 2, bytes, n);
    stream_fuzz::Send(s, packet, n + 2);
}

void Step(int s, Script& script, bool* more) {
    uint8_t op = 0, n = 0, t = 0, c = 0, p = 0;
    const uint8_t* bytes = nullptr;
    *more = script.Take(&op);
    if (!*more) return;
    switch (op % kSteps) {
    case kStream:
        if (!(*more = script.Take(&n) && script.Bytes(n, &bytes))) return;
        stream_fuzz::Send(s, bytes, n);
        break;
    case kLoginReply: {
        if (!(*more = script.Take(&c) && script.Take(&p) && script.Take(&n) && script.Bytes(n, &bytes))) return;
        uint8_t reply[STREAM_PACKET_MAX] = {c};
        size_t length = 1;
        for (int i = 0; i < local_player_count; ++i) reply[length++] = static_cast<uint8_t>(p + i);
        const size_t name = n > 200 ? 200 : n;
        reply[length++] = static_cast<uint8_t>(name);
        std::memcpy(reply + length, bytes, name);
        length += name + 8;  // the checksums, 0
        reply[length++] = 0;  // battle
        reply[length++] = 10;
        SendPacket(s, st_SC_LOGINREPLY, reply, length);
        break;
    }
    case kDatagram: {
        if (!(*more = script.Take(&t) && script.Take(&n) && script.Bytes(n, &bytes))) return;
        uint8_t d[DATAGRAM_MAX_SIZE] = {0, 0, t};
        const int32_t length = DATAGRAM_HEADER_SIZE + n > DATAGRAM_MAX_SIZE ? DATAGRAM_MAX_SIZE : DATAGRAM_HEADER_SIZE + n;
        std::memcpy(d + DATAGRAM_HEADER_SIZE, bytes, static_cast<size_t>(length - DATAGRAM_HEADER_SIZE));
        ToClient(d, length);
        break;
    }
    case kRecords: {
        if (!(*more = script.Take(&n) && script.Bytes(n, &bytes))) return;
        for (uint8_t at = 0; at < n;) {
            const uint32_t size = net_action_size[bytes[at] & NET_ACTION_ID_MASK];
            if (size == 0 || at + size > n) break;
            QueueActionRecord(*channel, bytes + at, size);
            at = static_cast<uint8_t>(at + size);
        }
        channel->ack_due = true;
        uint8_t d[ACTION_DATAGRAM_MAX];
        for (int32_t length, sent = 0; sent < 8 && (length = WriteActionDatagram(*channel, dg_SC_ACTIONS, clock_ms, d)) > 0;
             ++sent)
            ToClient(d, length);
        break;
    }
    case kTime:
        if (!(*more = script.Take(&t))) return;
        clock_ms += t * 8u;
        break;
    case kDownload: {
        if (!(*more = script.Take(&c) && script.Take(&n) && script.Bytes(n, &bytes))) return;
        const char name[] = "FUZZ.W7L";
        uint8_t header[5 + sizeof name] = {0, 0, static_cast<uint8_t>(c % 4), 0, sizeof name - 1};
        std::memcpy(header + 5, name, sizeof name - 1);
        SendPacket(s, st_SC_FILEDATA, header, 5 + sizeof name - 1);
        for (uint16_t chunk = 1; n > 0; ++chunk) {
            const uint8_t part = n > FILE_CHUNK_DATA ? FILE_CHUNK_DATA : n;
            uint8_t data[2 + FILE_CHUNK_DATA] = {static_cast<uint8_t>(chunk), static_cast<uint8_t>(chunk >> 8)};
            std::memcpy(data + 2, bytes, part);
            SendPacket(s, st_SC_FILEDATA, data, 2u + part);
            bytes += part;
            n = static_cast<uint8_t>(n - part);
        }
        NetRunSocketEventsNow();
        if (local_client.stream) {
            clock_runs = true;
            reach.downloads += ClientDownloadFile(name);
            clock_runs = false;
        }
        break;
    }
    case kLevelChange: {
        if (!(*more = script.Take(&n) && script.Bytes(n, &bytes))) return;
        uint8_t change[STREAM_PACKET_MAX] = {};
        const size_t name = n > 200 ? 200 : n;
        change[8] = static_cast<uint8_t>(name);
        std::memcpy(change + 9, bytes, name);
        SendPacket(s, st_SC_LEVELCHANGE, change, 9 + name);
        NetRunSocketEventsNow();
        ClientReadStream();
        // As the game loop starts the level it was sent to.
        if (level_exit_code == kExitLoadLevel && local_client.stream) {
            level_exit_code = 0;
            ++reach.level_changes;
            NextLevelActionChannel(*channel);
            ClearClientActionFlushTime();
            SendLevelOpeningToServer();
        }
        break;
    }
    case kStartPlaying: SendPacket(s, st_SC_STARTPLAYING, nullptr, 0); break;
    case kReadClient: ReadClientDatagrams(); break;
    default: break;
    }
    ClientFrame();
}

// --- The seeds ------------------------------------------------------------------------------

// A script written step by step, as the seeds are; its first byte the local players less one.
class ScriptWriter {
public:
    explicit ScriptWriter(uint8_t local_players) { Put({static_cast<uint8_t>(local_players - 1)}); }
    ScriptWriter& Stream(const std::string& b) { return Put({kStream}).Sized(b); }
    ScriptWriter& LoginReply(uint8_t client, uint8_t player, const std::string& level) {
        return Put({kLoginReply, client, player}).Sized(level);
    }
    ScriptWriter& Datagram(uint8_t type, const std::string& b) { return Put({kDatagram, type}).Sized(b); }
    ScriptWriter& Records(const std::string& r) { return Put({kRecords}).Sized(r); }
    // t * 8 ms and a client frame.
    ScriptWriter& Time(uint8_t t) { return Put({kTime, t}); }
    ScriptWriter& Download(uint8_t chunks, const std::string& data) { return Put({kDownload, chunks}).Sized(data); }
    ScriptWriter& LevelChange(const std::string& level) { return Put({kLevelChange}).Sized(level); }
    ScriptWriter& StartPlaying() { return Put({kStartPlaying}); }
    ScriptWriter& ReadClient() { return Put({kReadClient}); }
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

// A record as the server's game writes it.
std::string Record(std::initializer_list<uint8_t> b) {
    std::string r;
    for (const uint8_t x : b) r += static_cast<char>(x);
    if (r.empty() || r.size() != net_action_size[b.begin()[0] & NET_ACTION_ID_MASK]) abort();
    return r;
}
// A shot of player p (another client's) from 0x2000,0.
std::string Shot(uint8_t p) { return Record({actADDBULLET, 1, static_cast<uint8_t>(p << 2), 0x20, 0, 0, 0, 0}); }
std::string CharacterChange(uint8_t p) { return Record({actCHANGECHARACTER, static_cast<uint8_t>(p | 1 << 5)}); }

void WriteSeeds(const char* folder) {
    const std::string level = "NETTEST.W7L";
    struct Seed {
        const char* name;
        ScriptWriter script;
    };
    const Seed seeds[] = {
        // The login answered, a level of two chunks downloaded, play with the server's records.
        {"login_download_play", ScriptWriter(1)
                                    .LoginReply(1, 0, level)
                                    .Download(1, std::string(200, 'A'))
                                    .StartPlaying()
                                    .Time(10)
                                    .Records(Shot(5) + CharacterChange(5))
                                    .Time(20)
                                    .ReadClient()
                                    .Time(60)},
        // Two local players through two level changes, records on both sides of each.
        {"level_change", ScriptWriter(2)
                             .LoginReply(1, 0, level)
                             .StartPlaying()
                             .Time(5)
                             .Records(Shot(7) + CharacterChange(7))
                             .Time(5)
                             .LevelChange(level)
                             .Records(CharacterChange(7))
                             .Time(10)
                             .ReadClient()
                             .LevelChange("OTHER.W7L")
                             .StartPlaying()
                             .Records(Shot(7))
                             .Time(10)
                             .ReadClient()},
        // Packets cut short or of no type, a file header out of turn, state
        // datagrams of too many players.
        {"hostile_stream", ScriptWriter(1)
                               .LoginReply(1, 0, level)
                               .Stream(std::string{10, st_SC_SCORE, 1, 0, 0, 0, 0, 0, 0, 0})
                               .Stream(std::string{2, 0x7F})
                               .Datagram(dg_SC_GAMESTATE, std::string(20, '\0'))
                               .Datagram(dg_SC_GAMESTATE, std::string{1, 0, 40} + std::string(60, '\x7F'))
                               .Stream(std::string{8, st_SC_FILEDATA, 0, 0, 9, 0, 1, 'X'})
                               .StartPlaying()
                               .Records(std::string(1, static_cast<char>(actUPDATEENERGY)) + std::string(12, 'A'))
                               .Time(1)},
        // Level names that leave the cache folder or hide a NUL.
        {"bad_names", ScriptWriter(3)
                          .LoginReply(1, 1, "../../etc/passwd.W7L")
                          .LoginReply(1, 0, level)
                          .LevelChange(std::string("A\0B.W7L", 7))
                          .LevelChange("..\\X.W7L")
                          .LevelChange(std::string(200, 'L'))
                          .Time(2)},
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
    if (!started) Start();
    reach = {};
    std::error_code error;
    std::filesystem::remove_all("cache", error);
    std::memset(players, 0, sizeof players);
    local_player_count = size > 0 ? (data[0] & 3) + 1 : 1;
    for (int i = 0; i < local_player_count; ++i) {
        players[i].local = i + 1;
        std::strcpy(players[i].name, "Local");
    }
    level_exit_code = 0;
    ResetActionChannel(*channel);
    sequence = 0;
    if (NetProviderInit() != 0 || Client_ConnectToServer() != 0) abort();
    const int s = stream_fuzz::Accept(listener);
    if (s < 0) abort();
    const uint32_t applied_before = NetActionFigures().records_applied;
    Script script = {data, size, size > 0 ? 1u : 0u};
    bool more = true;
    for (int step = 0; step < kMostSteps && more && local_client.stream; ++step) {
        Step(s, script, &more);
        if (local_client.login_state == LOGIN_PLAYING) reach.played = 1;
        stream_fuzz::Drain(s);
        if (local_client.stream_fill < 0 || local_client.stream_fill > STREAM_BUFFER_SIZE) abort();
        if (level_state.current_level_file[sizeof level_state.current_level_file - 1] != 0) abort();
        if (level_state.current_level_file[0] && !CheckServerFileName(level_state.current_level_file)) abort();
    }
    reach.records_applied = NetActionFigures().records_applied - applied_before;
    ClientDisconnect();
    HostNet().close(s);
    for (int i = 0; i < 4; ++i) ClientFrame();
    ReadClientDatagrams();
    if (local_client.stream || local_client.client_number != 255 || local_client.download_file) abort();
    for (const uint8_t p : local_client.players)
        if (p != NO_PLAYER) abort();
    std::memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    if (print_reach) PrintReach("", reach);
    reach_total.played += reach.played;
    reach_total.downloads += reach.downloads;
    reach_total.records_applied += reach.records_applied;
    reach_total.level_changes += reach.level_changes;
    return 0;
}
