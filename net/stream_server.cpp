// The server's side of the stream protocol: accepting and checking logins,
// reading every client's stream, the join, dropping clients and the packets
// the server sends to all of them.
#include <algorithm>
#include <cstring>

#include "game/contacts.h"
#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "game/player.h"
#include "net/action_effects.h"
#include "net/console.h"
#include "net/datagram_io.h"
#include "net/file_transfer.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "net/password_admission.h"
#include "net/request_rates.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr int32_t kLoginSize = 9;
constexpr int32_t kServerReadMax = 128;
constexpr int32_t kReadOverhead = 40;
constexpr int32_t kPlayerInfoCut = 192;
// One address may hold this many connections at once, logins in progress and
// client records together: the machines of a household behind one router
// all get in, while one machine alone takes at most four of the fifteen
// records. Copies on the server's own machine and machines of its local
// network count only their logins.
constexpr int32_t kConnectionsPerAddress = 4;
// The player places one address outside the local network may hold: a
// quarter of the game's, so that two or three addresses cannot fill a
// server, and at least four, so that a machine of four players always fits
// (the host may choose more: net_places_per_address).
constexpr int32_t kPlacesShareDivisor = 4;
constexpr int32_t kFewestPlacesPerAddress = 4;
// When every client record or place is taken, a newcomer takes the place of
// the client that has waited longest without joining, at once. An address
// whose login ended without a join in the last kPushOutPauseMs (pushed out,
// past the join deadline, or closed) may still take a free record but push
// out nobody: logins that never join, pushed out, cannot push out the
// newcomer that took their place in a chain, while it joins.
constexpr uint32_t kPushOutPauseMs = 10000;
constexpr int32_t kUnjoinedEndsKept = 32;
constexpr uint8_t kNoClient = 255;

// 127.x.x.x: a copy of the game on the server's own machine (a host running
// several, the tests); and the private ranges, machines of the server's own
// network, which no router of somebody else's shares: the per-address limits
// on client records and places spare them.
bool LocalNetwork(const NetAddress& a) {
    if (a.family != kNetFamilyIp) return true;  // IPX reaches no farther than its own network
    const uint32_t ip = a.ip.address;
    return (ip >> 24) == 127 || (ip >> 24) == 10 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8 ||
           (ip >> 16) == 0xA9FE;
}

// Client records of the host of the address that count against its limit:
// none on the local network.
int32_t RecordsOf(const NetAddress& host, bool not_joined_only = false) {
    return LocalNetwork(host) ? 0 : ClientRecordsOfHost(host, not_joined_only);
}

// Player places (reserved or joined) held by the client records of the host of the address.
int32_t PlacesOf(const NetAddress& host) {
    int32_t held = 0;
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (!net_clients[c].stream || !NetSameHost(net_clients[c].address, host)) continue;
        for (uint8_t p : net_clients[c].players) held += p < kMaxPlayers;
    }
    return held;
}

int32_t PlacesPerAddress() {
    if (net_places_per_address > 0) return net_places_per_address;
    return std::max<int32_t>(kFewestPlacesPerAddress, max_players / kPlacesShareDivisor);
}

// When every pending slot is taken, a newcomer takes the slot of the oldest
// connection of the address that holds the most slots, the newcomer's own
// address counted with it. A few addresses then only ever push out each
// other, never a lone honest login, and to keep slots at all they must send
// complete logins within the login deadline.
int32_t PendingSlotToFree(const NetAddress& newcomer) {
    int32_t victim = -1, victim_held = 0;
    for (int32_t slot = 0; slot < PENDING_CONNECTIONS; ++slot) {
        const PendingConnection& pending = pending_connections[slot];
        const int32_t held = PendingLoginsOfHost(pending.peer) + (NetSameHost(pending.peer, newcomer) ? 1 : 0);
        if (victim < 0 || held > victim_held ||
            (held == victim_held &&
             static_cast<int32_t>(pending.accept_time - pending_connections[victim].accept_time) < 0)) {
            victim = slot;
            victim_held = held;
        }
    }
    return victim;
}

// The addresses whose logins ended lately without a join, oldest overwritten first.
struct UnjoinedEnd {
    NetAddress host;
    uint32_t when;
};
UnjoinedEnd unjoined_ends[kUnjoinedEndsKept];
int32_t unjoined_end_next = 0;

void NoteUnjoinedEnd(const NetAddress& host, uint32_t now) {
    if (LocalNetwork(host)) return;
    unjoined_ends[unjoined_end_next] = {host, now ? now : 1};
    unjoined_end_next = (unjoined_end_next + 1) % kUnjoinedEndsKept;
}

// An address outside the local network whose login ended without a join in the last kPushOutPauseMs.
bool EndedUnjoinedLately(const NetAddress& host, uint32_t now) {
    for (const UnjoinedEnd& e : unjoined_ends)
        if (e.when && NetSameHost(e.host, host) && MsSince(now, e.when) < static_cast<int32_t>(kPushOutPauseMs))
            return true;
    return false;
}

// Marks in out the clients that have waited longest without joining, oldest
// first, until they hold at least records records and places player places;
// adds the places of those it marked to *got. False, marking nothing, when
// too few have not joined.
bool PushOutNotJoined(int32_t records, int32_t places, uint8_t out[NET_CLIENT_RECORDS], int32_t* got) {
    uint8_t marked[NET_CLIENT_RECORDS];
    std::memcpy(marked, out, sizeof marked);
    int32_t got_records = 0, got_places = 0;
    while (got_records < records || got_places < places) {
        int32_t oldest = 0;
        for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
            const NetClientRecord& r = net_clients[c];
            if (!r.stream || ClientHasJoined(c) || marked[c]) continue;
            if (!oldest || MsSince(r.login_time, net_clients[oldest].login_time) < 0) oldest = c;
        }
        if (!oldest) return false;
        marked[oldest] = 1;
        ++got_records;
        for (uint8_t p : net_clients[oldest].players) got_places += p < kMaxPlayers;
    }
    std::memcpy(out, marked, sizeof marked);
    *got += got_places;
    return true;
}

// A client still there: its stream has not ended and it was heard within the time-out.
bool ClientIsLive(int32_t client, uint32_t now) {
    const NetClientRecord& record = net_clients[client];
    return record.stream && !netIsClosed(record.stream) && MsSince(now, record.last_heard) <= net_timeout;
}

// A freed slot forgets its holder's name, so nothing of it passes to the next.
void FreePlayer(int32_t player) {
    Player& p = players[player];
    p.client = kNoClient;
    p.active = kPlayerFree;
    p.client_slot = 0;
    std::memset(p.name, 0, sizeof p.name);
    p.name_suffix = 0;
}

void ClearRecord(NetClientRecord& record) {
    std::memset(&record, 0, sizeof record);
    std::memset(record.players, NO_PLAYER, sizeof record.players);
}

void ClearPending(int32_t slot) { std::memset(&pending_connections[slot], 0, sizeof pending_connections[slot]); }

bool RecordHolds(const NetClientRecord& record, int32_t player) {
    for (uint8_t p : record.players)
        if (p == player) return true;
    return false;
}

void SendToClient(int32_t client, uint8_t* packet, int32_t length) {
    if (ServerIgnoresClient(client)) return;
    NetSendPrivateSecurePacket(net_clients[client].stream, packet, static_cast<uint32_t>(length));
}

// Every client whose players have joined.
void SendToJoined(uint8_t* packet, int32_t length) {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c) && net_clients[c].stream) SendToClient(c, packet, length);
}

int32_t FreePlayerSlots() {
    int32_t free = 0;
    for (int32_t p = 0; p < max_players && p < kMaxPlayers; ++p)
        if (players[p].active == kPlayerFree) ++free;
    return free;
}

// A join names exactly the players the login reserved for the client, each once.
bool NamesReservedPlayers(const NetClientRecord& record, const PlayerListPacket& join) {
    int32_t reserved = 0;
    for (uint8_t p : record.players)
        if (p < kMaxPlayers) ++reserved;
    if (join.count != reserved) return false;
    uint32_t named = 0;
    for (int32_t i = 0; i < join.count; ++i) {
        const uint8_t p = join.players[i].player;
        if (p >= kMaxPlayers || !RecordHolds(record, p) || players[p].active != kPlayerReserved || (named >> p & 1)) return false;
        named |= 1u << p;
    }
    return true;
}

void HandleJoin(int32_t client, const uint8_t* bytes) {
    NetClientRecord& record = net_clients[client];
    StreamPacket packet;
    // Only once, from a client that logged in and has not joined yet.
    if (ClientHasJoined(client) || DecodeStreamPacket(bytes, bytes[0], &packet) ||
        !NamesReservedPlayers(record, packet.players)) {
        DropClient(client, kDropNoRoom);
        return;
    }
    for (int32_t i = 0; i < packet.players.count; ++i) {
        const PlayerDescriptor& d = packet.players.players[i];
        ReadPlayerDescriptor(d, true);
        if (IsPlayerBanned(client, d.player)) {
            DropClient(client, kDropBanned);
            return;
        }
    }
    for (int32_t i = 0; i < packet.players.count; ++i) {
        BuildPlayerColourRemap(packet.players.players[i].player);
        ConsoleAddPlayerLine(PlayerLine::joined, packet.players.players[i].player);
        ForgetReportedPosition(packet.players.players[i].player, f_ms_since_start());
    }

    uint8_t join[STREAM_PACKET_MAX];
    join[1] = st_SC_JOINPLAYERS;
    join[2] = static_cast<uint8_t>(client);
    join[3] = 0;
    int32_t length = 4;
    for (int32_t i = 0; i < MAX_LOCAL_PLAYERS; ++i) {
        const uint8_t p = record.players[i];
        if (p >= kMaxPlayers) continue;
        players[p].client_slot = i;
        players[p].active = kPlayerJoined;
        players[p].client = client;
        length += WritePlayerDescriptor(join + length, p);
        ++join[3];
    }
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (c != client && net_clients[c].stream) SendToClient(c, join, length);
    ServerSendPlayerInfo(client);
    UpdateListServerPlayers();
    record.state = kClientJoined;
    record.level_started = 0;
}

} // namespace

// --- Logins ------------------------------------------------------------------------------------

int32_t ClientRecordsOfHost(const NetAddress& address, bool not_joined_only) {
    int32_t held = 0;
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (net_clients[c].stream && NetSameHost(net_clients[c].address, address) &&
            !(not_joined_only && ClientHasJoined(c)))
            ++held;
    return held;
}

void ForgetUnjoinedEnds() {
    for (UnjoinedEnd& e : unjoined_ends) e = {};
    unjoined_end_next = 0;
}

int32_t PendingLoginsOfHost(const NetAddress& address) {
    int32_t held = 0;
    for (const PendingConnection& pending : pending_connections)
        if (pending.stream && NetSameHost(pending.peer, address)) ++held;
    return held;
}

void ServerAcceptConnection(NET_HANDLE* handle) {
    const NetAddress* peer_address = netGetPeerAddress(handle);
    const NetAddress peer = peer_address ? *peer_address : NetAddress{};
    if (PendingLoginsOfHost(peer) + RecordsOf(peer) >= kConnectionsPerAddress) {
        netClose(handle);
        return;
    }
    int32_t free_slot = -1;
    for (int32_t slot = 0; slot < PENDING_CONNECTIONS && free_slot < 0; ++slot)
        if (!pending_connections[slot].stream) free_slot = slot;
    if (free_slot < 0) {
        free_slot = PendingSlotToFree(peer);
        RejectPendingConnection(free_slot, kDropServerFull);
    }
    PendingConnection& pending = pending_connections[free_slot];
    pending.stream = handle;
    pending.peer = peer;
    pending.accept_time = f_ms_since_start();
    pending.received = 0;
}

void RejectPendingConnection(int32_t slot, uint8_t reason) {
    if (slot < 0 || slot >= PENDING_CONNECTIONS) return;
    PendingConnection& pending = pending_connections[slot];
    if (pending.stream) {
        // A stream that has ended hears nothing more.
        if (!netIsClosed(pending.stream)) {
            uint8_t packet[8] = {8, st_SC_DISCONNECT, reason, kNoClient};
            std::memcpy(packet + 4, net_version_tag, 4);
            netWrite(pending.stream, packet, sizeof packet, true);
        }
        netGetLastError();
        netClose(pending.stream);
    }
    ClearPending(slot);
}

namespace {

// A complete login as its checks read it, and what admitting it takes.
struct LoginPlan {
    NetAddress datagram_address;  // the stream's peer with the port the login announces
    uint16_t port;
    int32_t wanted;  // players asked for
    int32_t client;  // a free client record; 0 when one given up below is taken
    uint8_t pushed_out[NET_CLIENT_RECORDS];  // clients that waited too long without joining give way
    uint32_t now;
};

// A login asking for the datagram address of a known client replaces that
// client only once it has gone: its stream ended or it fell silent past the
// time-out; false when a live one keeps its place, so no newcomer can end
// another's game. The new stream's own address is no sign of a known client:
// stream and datagram ports are numbered apart, so on one machine a
// newcomer's stream port may well be another copy's datagram port.
bool ReplaceGoneClient(const NetAddress& datagram_address, uint32_t now) {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        const NetClientRecord& known = net_clients[c];
        if (!known.stream || !NetAddressEqual(known.address, datagram_address)) continue;
        f_log_msg("Server_CheckConnection: Client already active! DUH!");
        if (ClientIsLive(c, now)) return false;
        DropClient(c, netIsClosed(known.stream) ? kDropStreamClosed : kDropTimeOut);
    }
    return true;
}

// No record either for an address that holds its share of records or
// places, or already holds one whose players have not joined: a few
// addresses cannot hold the records and places others need.
bool HoldsItsShare(const NetAddress& peer, int32_t wanted) {
    return RecordsOf(peer) >= kConnectionsPerAddress || RecordsOf(peer, true) > 0 ||
           (!LocalNetwork(peer) && PlacesOf(peer) + wanted > PlacesPerAddress());
}

// The checks of a complete login, in the order their refusals are given: 0
// when it may have a client record, else the reason it is refused. With
// every record or the places taken, the clients that waited longest without
// joining are marked to give theirs up.
uint8_t CheckLogin(const PendingConnection& pending, LoginPlan* plan) {
    const uint8_t* login = pending.buffer;
    if (login[0] != kLoginSize || login[1] != st_CS_LOGIN) return kDropBadLogin;
    plan->port = GetU16(login + 2);
    plan->datagram_address = pending.peer;
    if (plan->datagram_address.family == kNetFamilyIp) plan->datagram_address.ip.port = plan->port;
    else plan->datagram_address.ipx.socket = plan->port;
    plan->now = f_ms_since_start();
    if (!ReplaceGoneClient(plan->datagram_address, plan->now)) return kDropServerFull;
    for (int32_t c = 1; c < NET_CLIENT_RECORDS && !plan->client; ++c)
        if (!net_clients[c].stream) plan->client = c;
    plan->wanted = login[8];
    if (HoldsItsShare(pending.peer, plan->wanted)) return kDropServerFull;
    int32_t room = FreePlayerSlots();
    const bool may_push = !EndedUnjoinedLately(pending.peer, plan->now);
    if (!plan->client && (!may_push || !PushOutNotJoined(1, 0, plan->pushed_out, &room))) return kDropServerFull;
    if (std::memcmp(login + 4, net_version_tag, 4) != 0) return kDropWrongVersion;
    if (plan->wanted < 1 || plan->wanted > MAX_LOCAL_PLAYERS || plan->port == 0 ||
        (room < plan->wanted && (!may_push || !PushOutNotJoined(0, plan->wanted - room, plan->pushed_out, &room))))
        return kDropNoRoom;
    // A game with a password admits only a machine that passed the password
    // query; each pass is good for one login.
    if (NetGameHasPassword() && !TakePasswordAdmission(pending.peer, f_ms_since_start())) return kDropBadLogin;
    return 0;
}

// Drops the clients that give way and hands a record the login's stream and
// the bytes that came after the login; returns the record's client number.
int32_t AdmitLogin(const PendingConnection& pending, const LoginPlan& plan) {
    int32_t client = plan.client;
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (!plan.pushed_out[c]) continue;
        f_log_msg("Server_CheckConnection: client %i has not joined %ums after its login; a newcomer takes its place",
                  c, static_cast<unsigned>(plan.now - net_clients[c].login_time));
        DropClient(c, kDropServerFull);
        if (!client) client = c;
    }
    NetClientRecord& record = net_clients[client];
    ResetRequestRates(client);

    record.stream = pending.stream;
    record.address = plan.datagram_address;
    // Nothing of the record's last holder is sent to or taken from the newcomer.
    ResetActionChannelOf(client);
    ForgetPlayerStateOrder(client);
    ForgetArrivals(client);
    static_assert(sizeof(PendingConnection{}.buffer) - kLoginSize <= STREAM_BUFFER_SIZE,
                  "what came after a login fits the client's stream buffer");
    const int32_t extra = pending.received - kLoginSize;
    std::memcpy(record.stream_buffer, pending.buffer + kLoginSize, static_cast<size_t>(extra));
    record.stream_fill = extra;
    return client;
}

// Reserves the free player places the client asked for and sends it the
// login reply: its number, its players, the level with its checksums, the
// game mode and the score limit.
void ReplyToLogin(int32_t client, int32_t wanted) {
    NetClientRecord& record = net_clients[client];
    uint8_t reply[STREAM_PACKET_MAX];
    reply[1] = st_SC_LOGINREPLY;
    reply[2] = static_cast<uint8_t>(client);
    int32_t length = 3;
    int32_t taken = 0;
    for (int32_t p = 0; p < max_players && p < kMaxPlayers && taken < wanted; ++p) {
        if (players[p].active != kPlayerFree) continue;
        PreparePlayerForLevel(p);
        players[p].team = client & 1;
        players[p].client = client;
        players[p].active = kPlayerReserved;
        record.players[taken++] = static_cast<uint8_t>(p);
        reply[length++] = static_cast<uint8_t>(p);
    }
    const char* level = level_state.current_level_file;
    const size_t name_length = strnlen(level, sizeof level_state.current_level_file - 1);
    static_assert(3 + MAX_LOCAL_PLAYERS + 1 + sizeof level_state.current_level_file + 10 <= STREAM_PACKET_MAX,
                  "a login reply holds the longest level name");
    reply[length++] = static_cast<uint8_t>(name_length);
    std::memcpy(reply + length, level, name_length);
    length += static_cast<int32_t>(name_length);
    PutU32(reply + length, level_state.level_crc);
    PutU32(reply + length + 4, level_state.tileset_crc);
    reply[length + 8] = static_cast<uint8_t>(game_mode);
    reply[length + 9] = static_cast<uint8_t>(level_state.score_limit);
    length += 10;
    SendToClient(client, reply, length);
    net_run_figures.level_sent_us[client] = f_monotonic_us();
}

} // namespace

void Server_CheckConnection(int32_t slot) {
    PendingConnection& pending = pending_connections[slot];
    if (pending.received < kLoginSize) {
        // The rest may come yet, unless the length byte already says this is no login.
        if (pending.received > 0 && pending.buffer[0] > kLoginSize) RejectPendingConnection(slot, kDropBadLogin);
        return;
    }
    LoginPlan plan = {};
    if (const uint8_t refusal = CheckLogin(pending, &plan)) {
        RejectPendingConnection(slot, refusal);
        return;
    }
    const int32_t client = AdmitLogin(pending, plan);
    ReplyToLogin(client, plan.wanted);
    net_clients[client].last_heard = net_clients[client].login_time = f_ms_since_start();
    ClearPending(slot);
}

void ServerServePendingConnections() {
    const uint32_t now = f_ms_since_start();
    for (int32_t slot = 0; slot < PENDING_CONNECTIONS; ++slot) {
        PendingConnection& pending = pending_connections[slot];
        if (!pending.stream) continue;
        if (netIsClosed(pending.stream)) {
            RejectPendingConnection(slot, kDropStreamClosed);
            continue;
        }
        const int32_t room = static_cast<int32_t>(sizeof pending.buffer) - pending.received;
        const int32_t n = netRead(pending.stream, pending.buffer + pending.received, room < kLoginSize ? room : kLoginSize);
        if (n > 0) pending.received += n;
        // An honest client logs in at once; a connection that has not by the
        // login deadline gives its slot back.
        const int32_t deadline = net_login_deadline < net_timeout ? net_login_deadline : net_timeout;
        if (MsSince(now, pending.accept_time) <= deadline) Server_CheckConnection(slot);
        else RejectPendingConnection(slot, kDropTimeOut);
    }
}

// --- Connected clients -------------------------------------------------------------------------

void Server_GetStream() {
    for (int32_t client = 1; client < NET_CLIENT_RECORDS; ++client) {
        NetClientRecord& record = net_clients[client];
        if (!record.stream || ServerIgnoresClient(client)) continue;
        if (netIsClosed(record.stream)) {
            if (netGetSendInfo(record.stream).overflowed)
                f_log_msg("Server_GetStream: client %i reads nothing: more than %u bytes waited to be sent to it",
                          client, net_send_queue_limit);
            DropClient(client, kDropStreamClosed);
            continue;
        }
        const int32_t room = STREAM_BUFFER_SIZE - record.stream_fill;
        const int32_t n =
            netRead(record.stream, record.stream_buffer + record.stream_fill, room < kServerReadMax ? room : kServerReadMax);
        if (n < 0) {
            const char* error = netGetLastError();
            f_log_msg("Server_GetStream: netRead error: %s", error ? error : "");
            DropClient(client, kDropReadFailed);
            continue;
        }
        if (n > 0) {
            server_net_stats.stream_bytes_received += static_cast<uint32_t>(n + kReadOverhead);
            record.stream_bytes += static_cast<uint32_t>(n + kReadOverhead);
            record.stream_fill += n;
            record.last_heard = f_ms_since_start();
        }
        // Bytes of a login read together with it arrive here without a read.
        while (record.stream && record.stream_fill > 0 && record.stream_fill >= record.stream_buffer[0]) {
            const int32_t length = record.stream_buffer[0];
            // A length below 2 is no packet and would stall the stream for good.
            if (length < 2) {
                DropClient(client, kDropReadFailed);
                break;
            }
            ServerHandleStreamPacket(client);
            if (!record.stream) break;
            record.stream_fill -= length;
            std::memmove(record.stream_buffer, record.stream_buffer + length, static_cast<size_t>(record.stream_fill));
        }
    }
}

void ServerHandleStreamPacket(int32_t client) {
    const uint8_t* bytes = net_clients[client].stream_buffer;
    switch (bytes[1]) {
    case st_CS_JOINPLAYERS: HandleJoin(client, bytes); break;
    // Object states and chat only from a joined client whose address is not
    // banned; before the join a client may only join and fetch the level's files.
    case st_CS_STATEREQUEST: {
        if (!ClientHasJoined(client) || IsClientAddressBanned(client)) break;
        NetClientRecord& record = net_clients[client];
        const uint32_t now = f_ms_since_start();
        // The request a level start brings: its players are at their starts now.
        if (!record.level_started) {
            record.level_started = 1;
            NoteClientStartedLevel(client, now);
            SendTreasureCountsTo(client);
            SendKillCountsTo(client);
            for (uint8_t p : record.players)
                if (p < kMaxPlayers) ForgetReportedPosition(p, now);
        } else if (!AllowRequest(client, Request::state, now)) {
            break;
        }
        ServerSendGameSync(client);
        break;
    }
    case st_CHAT:
        if (bytes[0] >= 3 && ClientHasJoined(client) && !IsClientAddressBanned(client) &&
            AllowRequest(client, Request::chat, f_ms_since_start()))
            ReceiveChatPacket(bytes, client);
        break;
    case st_CS_FILEREQUEST: ServerHandleFileRequest(client); break;
    default: break;  // the other types are not the server's
    }
}

void ServerSendPlayerInfo(int32_t client) {
    uint8_t packet[STREAM_PACKET_MAX];
    packet[1] = st_SC_PLAYERINFO;
    packet[2] = 0;
    int32_t length = 3;
    for (int32_t p = 0; p < kMaxPlayers; ++p) {
        if (players[p].active != kPlayerJoined) continue;
        packet[length++] = static_cast<uint8_t>(players[p].client);
        length += WritePlayerDescriptor(packet + length, p);
        ++packet[2];
        if (length > kPlayerInfoCut) {
            SendToClient(client, packet, length);
            packet[2] = 0;
            length = 3;
        }
    }
    if (packet[2] > 0) SendToClient(client, packet, length);
    uint8_t start[2] = {2, st_SC_STARTPLAYING};
    SendToClient(client, start, sizeof start);
}

void DropClient(int32_t client, int32_t reason) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    NetClientRecord& record = net_clients[client];
    // Nothing to tell and nothing to close: the host's own record and free ones.
    if (!record.stream) return;
    if (!ClientHasJoined(client)) NoteUnjoinedEnd(record.address, f_ms_since_start());
    for (uint8_t p : record.players) {
        if (p >= kMaxPlayers) continue;
        if (ClientHasJoined(client)) ConsoleAddPlayerLine(PlayerLine::left, p);
        FreePlayer(p);
    }
    uint8_t packet[8] = {8, st_SC_DISCONNECT, static_cast<uint8_t>(reason), static_cast<uint8_t>(client)};
    std::memcpy(packet + 4, net_version_tag, 4);
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (net_clients[c].stream && !netIsClosed(net_clients[c].stream)) SendToClient(c, packet, sizeof packet);
    if (record.second_handle) netClose(record.second_handle);
    netClose(record.stream);
    if (record.upload_file) f_fobj_destroy(record.upload_file);
    ClearRecord(record);
    UpdateListServerPlayers();
}

void ServerDropSilentClients() {
    const uint32_t now = f_ms_since_start();
    for (int32_t client = 1; client < NET_CLIENT_RECORDS; ++client) {
        NetClientRecord& record = net_clients[client];
        // Nothing heard from it for the time-out, joined or not: it has gone,
        // though its stream may still look open.
        if (record.stream && MsSince(now, record.last_heard) > net_timeout) {
            f_log_msg("Server_Do: Disconnecting Client %i after %is non-activity (t %i - t %i)", client,
                      net_timeout / 1000, static_cast<int32_t>(now), static_cast<int32_t>(record.last_heard));
            DropClient(client, kDropTimeOut);
        }
        // A client that acknowledged none of the actions sent it for so long
        // that they filled its channel has gone, whatever else it sends.
        if (record.stream && ActionChannelOverflowed(client)) {
            f_log_msg("Server_Do: Disconnecting Client %i, it acknowledged none of %i actions", client,
                      ACTION_CHANNEL_RECORDS);
            DropClient(client, kDropTimeOut);
        }
        // Datagrams keep a record heard; only the join makes it a player.
        if (record.stream && !ClientHasJoined(client) && MsSince(now, record.login_time) > net_join_deadline) {
            f_log_msg("Server_Do: Disconnecting Client %i, no join %ims after its login", client, net_join_deadline);
            DropClient(client, kDropTimeOut);
        }
        if (record.upload_size != 0) Server_Upload(client);
    }
}

// --- Packets to every client -------------------------------------------------------------------

namespace {

// The last level change, as it goes to each client (at once or once held actions arrived).
uint8_t held_level_change[STREAM_PACKET_MAX];
int32_t held_level_change_length = 0;

void SendLevelChangeTo(int32_t client) {
    SendToClient(client, held_level_change, held_level_change_length);
    net_run_figures.level_sent_us[client] = f_monotonic_us();
}

} // namespace

void ServerSendLevelChange() {
    // Every player shows up afresh at the new level's places, and nothing of
    // the level that ended reaches the new one: neither the actions queued
    // here for it nor what the clients send before they start it. Each
    // client ends it with the server's counts.
    SendFinalStandings();
    ForgetReportedPositions(f_ms_since_start(), event_map);
    ForgetTakenGems();
    ForgetStandings();
    ForgetFilesSent();
    for (NetClientRecord& record : net_clients) record.level_started = 0;
    held_level_change[1] = st_SC_LEVELCHANGE;
    PutU32(held_level_change + 2, level_state.level_crc);
    PutU32(held_level_change + 6, level_state.tileset_crc);
    const char* level = level_state.current_level_file;
    const size_t name_length = strnlen(level, sizeof level_state.current_level_file - 1);
    static_assert(11 + sizeof level_state.current_level_file <= sizeof held_level_change,
                  "a level change holds the longest level name");
    held_level_change[10] = static_cast<uint8_t>(name_length);
    std::memcpy(held_level_change + 11, level, name_length);
    held_level_change_length = 11 + static_cast<int32_t>(name_length);
    // A client still owed actions of the level that ended hears of the
    // change once it has them (ServerReleaseHeldLevelChanges).
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c) && !HoldLevelChange(c) && net_clients[c].stream) SendLevelChangeTo(c);
}

void ServerReleaseHeldLevelChanges() {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (!LevelChangeHeld(c) || (ClientHasJoined(c) && !LevelChangeDue(c))) continue;
        ReleaseLevelChange(c);
        if (ClientHasJoined(c) && net_clients[c].stream) SendLevelChangeTo(c);
    }
}

void ServerSendScore(int player) {
    uint8_t packet[23];
    packet[1] = st_SC_SCORE;
    packet[2] = static_cast<uint8_t>(player);
    PutU32(packet + 3, static_cast<uint32_t>(game_ticks));
    // Player 32 is no player: its fields go out as 0.
    const bool real = player >= 0 && player < kMaxPlayers;
    PutU32(packet + 7, real ? static_cast<uint32_t>(players[player].mode_score) : 0);
    PutU32(packet + 11, real ? static_cast<uint32_t>(players[player].pickup_counts[1]) : 0);
    PutU32(packet + 15, static_cast<uint32_t>(team_score[0]));
    PutU32(packet + 19, static_cast<uint32_t>(team_score[1]));
    SendToJoined(packet, sizeof packet);
}

void ServerBroadcastClosing() {
    uint8_t packet[2] = {2, st_SC_SERVERCLOSING};
    SendToJoined(packet, sizeof packet);
}
