// The client's side of the stream protocol: connecting and logging in,
// reading the server's stream and what each of its packets does here.
#include <cstdio>
#include <cstring>

#include "game/contacts.h"
#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "net/console.h"
#include "net/file_transfer.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Logs this client in to a server and turns the bytes of one stream into changes of the game's
// state. Client_ConnectToServer opens the stream and sends the login; ClientReadStream then
// gathers bytes in local_client.stream_buffer and hands whole packets, one at a time, to
// ClientHandleStreamPacket, which decodes them and picks a handler. The login reply must come
// before the start packet: it gives this client its number and moves its players to the numbers
// the server chose. Handlers report back through level_exit_code, which stops the reading when it
// is not 0, and net_failure_reason. ClientDisconnect undoes the connection and may close the
// stream in the middle of a read.
constexpr int32_t kClientReadMax = 128;
// Added to the received-bytes counter once for each read that brought data, not once for each
// packet.
constexpr int32_t kReadOverhead = 40;
// Marks a player record that no client owns, and also a local client that has no number yet.
constexpr uint8_t kNoClient = 255;
constexpr int32_t kExitLoadLevel = 6;
constexpr int32_t kExitNetworkEnded = 8;
constexpr int32_t kNoFinish = 65535;

// Ends the connection over a packet this client cannot take.
void Refuse(uint8_t reason) {
    // This also sets level_exit_code, so refusing a packet makes ClientReadStream return at once.
    ClientDisconnect();
    net_failure_reason = reason;
}

// A level name from the server, ended and checked before anything uses it.
bool TakeLevelName(NetBytes name, uint32_t level_crc, uint32_t tileset_crc) {
    // Zero-filled, so a name shorter than the array is ended without further work.
    char file[sizeof level_state.current_level_file] = {};
    static_assert(sizeof level_info_received == sizeof file, "the announced name is kept whole in both places");
    if (name.length >= sizeof file) return false;
    std::memcpy(file, name.data, name.length);
    // A zero byte inside the name would let the check see only its first part. Nothing global has
    // changed up to here, so a refused name leaves the current level as it was.
    if (std::memchr(file, 0, name.length) || !CheckServerFileName(file)) return false;
    // The whole array is copied, zeros included, so no tail of a longer earlier name stays behind.
    std::memcpy(level_state.current_level_file, file, sizeof file);
    std::memcpy(level_info_received, file, sizeof level_info_received);
    level_state.level_crc = level_crc;
    level_state.tileset_crc = tileset_crc;
    return true;
}

// Serves two cases: the server drops this client, or it tells that another client has left and its
// players are to be freed.
void HandleDisconnect(const DisconnectPacket& packet) {
    const uint8_t own = local_client.client_number;
    // Before the login reply this client's number is still 255, so a packet for 255 means this
    // client. Once it is, say, 3, only a packet for 3 ends the connection.
    if (packet.client == own || (packet.client == kNoClient && own == kNoClient)) {
        // Reason 0 is stored as kDropBadLogin, while the log line below still prints the 0 as it
        // came.
        net_failure_reason = packet.reason ? packet.reason : uint8_t{kDropBadLogin};
        ClientDisconnect();
        f_log_msg("Killed by Server. Server version %u reason %i", GetU32(packet.tag), packet.reason);
        return;
    }
    // One client may own several players, so the search goes on after a match. A packet for 255
    // matches nothing here; otherwise it would hit the records nobody owns.
    for (int32_t p = 0; p < kMaxPlayers; ++p) {
        if (players[p].client != packet.client || packet.client == kNoClient) continue;
        players[p].client = kNoClient;
        players[p].active = kPlayerFree;
        // The record is freed but its name is left in place, which is why the message can still
        // show it.
        if (packet.reason == kDropBanned || packet.reason == kDropKicked) {
            char line[CONSOLE_LINE_SIZE];
            std::snprintf(line, sizeof line, packet.reason == kDropBanned ? "%s was BANNED" : "%s was kicked off",
                          players[p].name);
            ConsoleAddLine(line);
        } else {
            ConsoleAddPlayerLine(PlayerLine::left, p);
        }
    }
}

// Adds the players of another client. The local players get their records from the login reply
// instead, so a list under this client's own number ends the connection.
void HandleJoiningPlayers(const PlayerListPacket& list) {
    if (list.client == local_client.client_number) {
        f_log_msg("st_SC_JOINPLAYERS should not be sent to the joining client!");
        Refuse(kDropBadLogin);
        return;
    }
    if (list.client < 1 || list.client >= NET_CLIENT_RECORDS) return;
    for (int32_t i = 0; i < list.count; ++i) {
        const PlayerDescriptor& d = list.players[i];
        // ReadPlayerDescriptor indexes players without a check of its own, so the number is tested
        // first. Players taken earlier from the same list stay joined.
        if (d.player >= kMaxPlayers) return;
        ReadPlayerDescriptor(d, false);
        Player& p = players[d.player];
        p.active = kPlayerJoined;
        p.client = list.client;
        // The position in the list is the player's slot within its client, as in the login reply.
        p.client_slot = i;
        p.local = 0;
        // Has to follow ReadPlayerDescriptor, which has just replaced the fur colours.
        BuildPlayerColourRemap(d.player);
        ConsoleAddPlayerLine(PlayerLine::joined, d.player);
    }
}

// Unlike a join list, each entry names its own client, so one packet can describe players of many
// clients. ReadPlayerDescriptor marks the player joined; the slot and the local flag are left
// alone.
void HandlePlayerInfo(const PlayerListPacket& list) {
    for (int32_t i = 0; i < list.count; ++i) {
        const PlayerDescriptor& d = list.players[i];
        if (list.clients[i] >= NET_CLIENT_RECORDS || d.player >= kMaxPlayers) return;
        ReadPlayerDescriptor(d, false);
        players[d.player].client = list.clients[i];
        BuildPlayerColourRemap(d.player);
    }
}

void HandleScore(const ScorePacket& score) {
    const int32_t winner = score.player;
    // Player 32 (no player) ends a capture-the-flag round: only the team scores count.
    if (winner < kMaxPlayers) {
        Player& p = players[winner];
        // A winner whose energy had run out here is brought back to 1.
        if (p.energy <= 0) p.energy = 1;
        p.mode_score = static_cast<int32_t>(score.kills);
        // The server's count, not the score limit: the copies must agree on
        // what the round ended with (in battle the limit counts kills, not gems).
        p.pickup_counts[1] = static_cast<int32_t>(score.treasure);
        p.finish_tick = 0;
    }
    team_score[0] = static_cast<int32_t>(score.team_scores[0]);
    team_score[1] = static_cast<int32_t>(score.team_scores[1]);
    // Only the winner keeps finish tick 0; with winner 32 no record is skipped and everyone gets
    // 65535. finished_ticks is raised to at least 1, and larger values are kept.
    for (int32_t p = 0; p < kMaxPlayers; ++p) {
        if (p != winner) players[p].finish_tick = kNoFinish;
        if (players[p].finished_ticks < 1) players[p].finished_ticks = 1;
    }
    // Empties the announced level name until TakeLevelName stores the next one.
    level_info_received[0] = 0;
}

} // namespace

// Returns 0 when a stream exists, when a closed one was just dropped or when the login was sent,
// and -1 on failure. A closed stream is only dropped here; it takes another call to connect again.
int32_t Client_ConnectToServer() {
    // A copy, so the ports filled in below do not get into server_address.
    NetAddress address = server_address;
    if (local_client.stream) {
        if (netIsClosed(local_client.stream)) {
            netClose(local_client.stream);
            local_client.stream = nullptr;
        }
        return 0;
    }
    // An address given with its own port (-CONNECT a.b.c.d:port) keeps it.
    if (address.family == kNetFamilyIp && address.ip.port == 0) address.ip.port = kGameStreamPort;
    if (address.family == kNetFamilyIpx) address.ipx.socket = kSpxListenSocket;
    local_client.login_state = LOGIN_CONNECTING;
    local_client.stream = netConnect(&address);
    local_client.last_packet_time = f_ms_since_start();
    if (!local_client.stream) {
        f_log_msg("Client_ConnectToServer: Couldn't connect to server %s", netAddressToText(&address, true));
        return -1;
    }
    local_client.login_state = LOGIN_HANDLE_CONNECTED;
    // Byte 0 is the length and is filled in by the send function. Then come the type, the port in
    // bytes 2 and 3, the version tag in 4 to 7 and the number of local players in 8.
    uint8_t login[9];
    login[1] = st_CS_LOGIN;
    const NetAddress& own = local_client.own_address;
    PutU16(login + 2, own.family == kNetFamilyIp ? own.ip.port : own.ipx.socket);
    std::memcpy(login + 4, net_version_tag, 4);
    login[8] = static_cast<uint8_t>(local_player_count);
    if (NetSendPrivateSecurePacket(local_client.stream, login, sizeof login)) {
        // Starts with an empty buffer, so bytes of an earlier connection are not read as the start
        // of a packet.
        std::memset(local_client.stream_buffer, 0, sizeof local_client.stream_buffer);
        local_client.stream_fill = 0;
        return 0;
    }
    ClientDisconnect();
    // Has to come after ClientDisconnect, which sets LOGIN_NOT_CONNECTED.
    local_client.login_state = LOGIN_CONNECTING;
    return -1;
}

void ClientHandleLoginReply(const uint8_t* packet) {
    if (!local_client.stream) {
        local_client.login_state = LOGIN_CONNECTING;
        return;
    }
    StreamPacket decoded;
    const int32_t count = local_player_count;
    // The reply does not carry its player count, so the decoder is told it. The range is tested
    // first because a count of 0 would make the decoder accept any number of players.
    if (count < 1 || count > MAX_LOCAL_PLAYERS || DecodeStreamPacket(packet, packet[0], &decoded, count)) {
        Refuse(kDropBadLogin);
        return;
    }
    const LoginReplyPacket& reply = decoded.login_reply;
    bool good = reply.client >= 1 && reply.client < NET_CLIENT_RECORDS && reply.game_mode < kGameModeCount;
    for (int32_t i = 0; i < count && good; ++i) {
        good = reply.players[i] < kMaxPlayers;
        // Two local players with the same number would end up sharing one record.
        for (int32_t k = 0; k < i; ++k)
            if (reply.players[k] == reply.players[i]) good = false;
    }
    if (!good) {
        Refuse(kDropBadLogin);
        return;
    }
    if (!TakeLevelName(reply.level_file, reply.level_crc, reply.tileset_crc)) {
        Refuse(kDropTransfer);
        return;
    }
    local_client.client_number = reply.client;
    local_client.login_state = LOGIN_CLIENT_CONNECTED;
    // The server starts this client's channel afresh as it accepts the login.
    ResetClientActionChannel();
    ForgetGameStateOrder();
    // From the last to the first, so a record moves up before it is overwritten.
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t number = reply.players[i];
        Player& p = players[number];
        // A player whose number equals its index stays where it is. Otherwise the copy takes the
        // local flag along, and the old record has to lose it.
        if (number != i) {
            p = players[i];
            players[i].local = 0;
        }
        p.client = reply.client;
        p.client_slot = i;
        p.active = kPlayerJoined;
        // A player without a team gets one from the client number: client 3 gives team 1, client 4
        // gives team 0.
        if (p.team == -1) p.team = reply.client & 1;
        BuildPlayerColourRemap(number);
        local_client.players[i] = static_cast<uint8_t>(number);
    }
    game_mode = reply.game_mode;
    level_state.score_limit = reply.score_limit;

    uint8_t join[STREAM_PACKET_MAX];
    join[1] = st_CS_JOINPLAYERS;
    join[2] = static_cast<uint8_t>(count);
    int32_t length = 3;
    // Written after the records have moved and teams are set, so the server receives the final
    // numbers and teams. Byte 0 is again left to the send function.
    for (int32_t i = 0; i < count; ++i) length += WritePlayerDescriptor(join + length, local_client.players[i]);
    if (!NetSendPrivateSecurePacket(local_client.stream, join, static_cast<uint32_t>(length)))
        Refuse(kDropReadFailed);
}

// Expects a whole packet at the front of stream_buffer; the caller removes it after this returns.
void ClientHandleStreamPacket() {
    const uint8_t* bytes = local_client.stream_buffer;
    local_client.last_packet_time = f_ms_since_start();
    // Goes undecoded to its own handler, which knows how many players were asked for.
    if (bytes[1] == st_SC_LOGINREPLY) {
        ClientHandleLoginReply(bytes);
        return;
    }
    StreamPacket packet;
    // A packet that does not decode is skipped and the connection goes on.
    if (DecodeStreamPacket(bytes, bytes[0], &packet)) return;
    switch (packet.type) {
    case st_SC_DISCONNECT: HandleDisconnect(packet.disconnect); break;
    case st_SC_JOINPLAYERS: HandleJoiningPlayers(packet.players); break;
    case st_SC_PLAYERINFO: HandlePlayerInfo(packet.players); break;
    case st_SC_STARTPLAYING:
        if (local_client.login_state == LOGIN_CLIENT_CONNECTED) local_client.login_state = LOGIN_PLAYING;
        break;
    case st_SC_LEVELCHANGE: {
        const LevelChangePacket& change = packet.level_change;
        if (!TakeLevelName(change.level_file, change.level_crc, change.tileset_crc)) {
            Refuse(kDropTransfer);
            break;
        }
        level_exit_code = kExitLoadLevel;
        // What this copy did in the level that ends stays there.
        DropQueuedActionsForServer();
        ForgetGameStateOrder();
        break;
    }
    case st_SC_SCORE: HandleScore(packet.score); break;
    case st_SC_GAMESYNC:
        // A game sync that arrives before the start packet is ignored.
        if (local_client.login_state == LOGIN_PLAYING) ClientApplyGameSync(bytes);
        break;
    case st_SC_SERVERCLOSING:
        ClientDisconnect();
        net_failure_reason = kDropServerStops;
        level_exit_code = kExitNetworkEnded;
        break;
    case st_CHAT: ReceiveChatPacket(bytes, 0); break;
    case st_SC_FILEDATA: ClientReceiveFileChunk(); break;
    default: break;  // the rest is not the client's
    }
}

int32_t ClientReadStream() {
    LocalClient& c = local_client;
    if (!c.stream) return 0;
    // The server's last packets (a disconnect with its reason, the closing
    // notice) may still be queued behind the close: they are read first, so
    // the close counts only when they did not end the connection.
    const bool closed = netIsClosed(c.stream);
    // Enough reads for what is queued now: 300 bytes give 300 / 128 + 1 = 3 reads. The loop makes
    // one more pass that only handles packets, so those completed by the last read do not wait for
    // the next call.
    const int32_t reads = netGetQueueInfo(c.stream).bytes / kClientReadMax + 1;
    for (int32_t r = 0; r <= reads; ++r) {
        // Packets left from the last call come first, so a full buffer never stalls.
        while (c.stream_fill > 0 && c.stream_fill >= c.stream_buffer[0]) {
            const int32_t length = c.stream_buffer[0];
            // A length of 0 would never advance the buffer and this loop would not end.
            if (length < 2) {
                Refuse(kDropReadFailed);
                return level_exit_code;
            }
            ClientHandleStreamPacket();
            // The handler may have disconnected, which already set stream_fill to 0; subtracting
            // the length would make it negative.
            if (!c.stream) return level_exit_code;
            c.stream_fill -= length;
            std::memmove(c.stream_buffer, c.stream_buffer + length, static_cast<size_t>(c.stream_fill));
            // Packets behind a level change stay in the buffer and are handled by a later call.
            if (level_exit_code != 0) return level_exit_code;
        }
        if (r == reads) break;
        const int32_t room = STREAM_BUFFER_SIZE - c.stream_fill;
        const int32_t n = netRead(c.stream, c.stream_buffer + c.stream_fill, room < kClientReadMax ? room : kClientReadMax);
        if (n <= 0) continue;
        c.stream_bytes_received += static_cast<uint32_t>(n + kReadOverhead);
        c.stream_fill += n;
    }
    if (closed && c.stream) {
        // Asked before ClientDisconnect, which closes the stream and clears the pointer.
        if (netGetSendInfo(c.stream).overflowed)
            f_log_msg("ClientReadStream: the server reads nothing: more than %u bytes waited to be sent to it",
                      net_send_queue_limit);
        ClientDisconnect();
        net_failure_reason = kDropStreamClosed;
        return level_exit_code;
    }
    return 0;
}

// Works without an open stream too. It sets level_exit_code to kExitNetworkEnded, so a caller that
// wants another value has to set it afterwards.
void ClientDisconnect() {
    LocalClient& c = local_client;
    if (c.stream) netClose(c.stream);
    c.stream = nullptr;
    std::memset(&c.own_address, 0, sizeof c.own_address);
    c.PacketHandle = nullptr;
    for (int32_t p = 0; p < kMaxPlayers; ++p) {
        // Needs the client number, so it runs before that is reset below. Without the kNoClient
        // test, a client that never got a number would match the records nobody owns.
        if (c.client_number == kNoClient || players[p].client != c.client_number) continue;
        players[p].client = kNoClient;
        players[p].active = kPlayerFree;
    }
    std::memset(c.players, NO_PLAYER, sizeof c.players);
    ClientAbandonDownload();
    c.stream_fill = 0;
    c.login_state = LOGIN_NOT_CONNECTED;
    c.last_packet_time = 0;
    c.client_number = kNoClient;
    c.stream_buffer[0] = 0;
    level_exit_code = kExitNetworkEnded;
}
