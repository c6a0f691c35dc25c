// Stream packets: a length byte that counts the whole packet, a type byte
// and the type's fields. Each type has an exact length, or a least one where
// its last field runs to the end (file data, chat).
#include <cstring>

#include "net/net_wire.h"
#include "net/wire_cursor.h"

namespace {

// Translates stream packets between their bytes and StreamPacket, in both directions, and compares
// two of them field by field. DecodeStreamPacket and EncodeStreamPacket each switch on the type
// and go through the fields in the same order, so a change to one needs the same change in the
// other and in SameStreamPacket. Player lists go through ReadDescriptors and WriteDescriptors,
// which use the descriptor functions for each entry. A reader or writer notes a failure in its ok
// flag, so most fields are handled without a test and the flag is looked at near the end. Decoding
// answers with nullptr or a reason text, encoding with the length or 0.
const char* const kStreamPacketNames[] = {
    "st_SC_DISCONNECT",   "st_CS_JOINPLAYERS", "st_CS_LOGIN",         "st_SC_LOGINREPLY",
    "st_SC_JOINPLAYERS",  "st_SC_PLAYERINFO",  "st_SC_STARTPLAYING",  "st_SC_FILEDATA",
    "st_CS_FILEREQUEST",  "st_SC_LEVELCHANGE", "st_SC_SCORE",         "st_SC_GAMESYNC",
    "st_SC_SERVERCLOSING", "st_CS_STATEREQUEST", "st_CHAT",
};
// Compares only the number of names with the range of types. The order is not checked: a name's
// place in the table has to equal its type minus st_SC_DISCONNECT.
static_assert(sizeof kStreamPacketNames / sizeof *kStreamPacketNames == st_CHAT - st_SC_DISCONNECT + 1);

// Login replies carry one player number per requested local player, but not
// their count: find the first count whose name length byte fits the packet.
int32_t LoginReplyPlayers(const uint8_t* packet, int32_t length, int32_t asked) {
    // Besides the players and the name, a reply has 14 bytes: length, type, client, name length,
    // two checksums of 4 bytes, game mode and score limit. With 2 players and a name of 8 bytes
    // the length is 24, and the byte at 3 + 2 = 5 must be 24 - 14 - 2 = 8.
    for (int32_t n = 1; n <= MAX_LOCAL_PLAYERS; ++n) {
        // With asked at 0 each count is tried and the lowest that fits wins. A player number could
        // happen to look like a fitting name length, so a caller that knows the count should pass
        // it.
        if (asked && n != asked) continue;
        // The first test keeps index 3 + n inside the packet and the expected name length from
        // going below 0.
        if (length >= 14 + n && packet[3 + n] == length - 14 - n) return n;
    }
    return 0;
}

// Returns false only when it has set a reason. If the packet ends before a client byte it returns
// true with r.ok false, and DecodeStreamPacket reports the short packet.
bool ReadDescriptors(WireReader& r, PlayerListPacket& list, bool with_clients, const char** reason) {
    // Tested before the loop, as the count comes from the packet and the arrays in the list are of
    // fixed size.
    if (list.count > MAX_DESCRIPTORS) {
        *reason = "more players than the packet can hold";
        return false;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        // Only the player info packet has a client byte before each descriptor; for the others the
        // entry is set to 0.
        list.clients[i] = with_clients ? r.U8() : 0;
        if (!r.ok) break;
        int32_t used = 0;
        const char* why = DecodePlayerDescriptor(r.p + r.at, r.end - r.at, &list.players[i], &used);
        if (why) {
            *reason = why;
            return false;
        }
        // The descriptor was read by a reader of its own, so this one is moved past it by hand.
        r.at += used;
    }
    return true;
}

// Reports failure through w.ok alone, which EncodeStreamPacket tests once at its end.
void WriteDescriptors(WireWriter& w, const PlayerListPacket& list, bool with_clients) {
    if (list.count > MAX_DESCRIPTORS) w.ok = false;
    for (int32_t i = 0; w.ok && i < list.count; ++i) {
        if (with_clients) w.U8(list.clients[i]);
        int32_t used = EncodePlayerDescriptor(list.players[i], w.p + w.at, w.end - w.at);
        // A length of 0 means that the descriptor did not fit or its name holds a zero byte;
        // either way the whole packet is given up.
        if (used == 0) w.ok = false;
        w.at += used;
    }
}

bool SameDescriptor(const PlayerDescriptor& a, const PlayerDescriptor& b) {
    return a.player == b.player && a.character == b.character && a.team == b.team &&
           std::memcmp(a.fur_colours, b.fur_colours, 4) == 0 && SameBytes(a.name, b.name);
}

// The flag client compares the one client number of a join list, the flag clients the number kept
// with each entry. The caller sets whichever its packet type carries.
bool SameList(const PlayerListPacket& a, const PlayerListPacket& b, bool client, bool clients) {
    if (a.count != b.count || (client && a.client != b.client)) return false;
    // The counts are equal by now; entries past them are not looked at.
    for (int32_t i = 0; i < a.count; ++i) {
        if (clients && a.clients[i] != b.clients[i]) return false;
        if (!SameDescriptor(a.players[i], b.players[i])) return false;
    }
    return true;
}

} // namespace

// Returns nullptr for a number outside the stream types, so a caller has to be ready for that.
const char* StreamPacketName(int type) {
    if (type < st_SC_DISCONNECT || type > st_CHAT) return nullptr;
    return kStreamPacketNames[type - st_SC_DISCONNECT];
}

// Returns the bytes written: 7 and the name, so "Bob" takes 10. Returns 0 when the room is too
// small or the name cannot be sent.
int32_t EncodePlayerDescriptor(const PlayerDescriptor& d, uint8_t* out, int32_t room) {
    // The reader ends the name at the first zero byte, so one inside it would turn the rest into
    // the start of the next descriptor. The length test keeps memchr away from an empty name's
    // pointer.
    if (d.name.length && std::memchr(d.name.data, 0, d.name.length)) return 0;
    WireWriter w{out, room, 0};
    w.U8(d.player);
    // Character in the low bits, team in the upper four: character 2 with team 1 gives 0x12. Team
    // 15 stands for no team and gives 0xF2.
    w.U8((d.character & 3) | (d.team & 15) << 4);
    w.Bytes(d.fur_colours, 4);
    w.Bytes(d.name);
    w.U8(0);
    return w.ok ? w.at : 0;
}

// Returns nullptr on success. The length it reports includes the name's closing zero, while the
// name itself leaves it out.
const char* DecodePlayerDescriptor(const uint8_t* bytes, int32_t available, PlayerDescriptor* out, int32_t* length) {
    WireReader r{bytes, available, 0};
    out->player = r.U8();
    uint8_t kind = r.U8();
    out->character = kind & 3;
    out->team = kind >> 4;
    r.Copy(out->fur_colours, 4);
    // Has to come before the search below, which starts at r.at and counts on the six fixed bytes
    // being there.
    if (!r.ok) return "player descriptor cut short";
    // The search stops at the end of the available bytes, so a name without a zero is refused, not
    // read past the packet.
    const void* end = std::memchr(bytes + r.at, 0, available - r.at);
    if (!end) return "player name without its end";
    out->name = r.Bytes(static_cast<int32_t>(static_cast<const uint8_t*>(end) - (bytes + r.at)));
    *length = r.at + 1;
    return nullptr;
}

// The bytes may hold more than one packet; only the first is decoded. Pass login_players as 0 when
// the number of players asked for is not known.
const char* DecodeStreamPacket(const uint8_t* bytes, int32_t available, StreamPacket* out, int32_t login_players) {
    if (available < 1) return kCutShort;
    int32_t length = bytes[0];
    if (length < 2) return "length byte below 2";
    // The packet has not arrived whole yet, or was cut; the answer is the same as for no bytes at
    // all.
    if (available < length) return kCutShort;
    // Fields that the type does not carry stay zero, so two packets decoded from equal bytes also
    // compare equal.
    std::memset(out, 0, sizeof *out);
    out->type = bytes[1];
    // Bounded by the packet's own length, not by available, so a field cannot run on into the next
    // packet.
    WireReader r{bytes, length, 2};
    bool runs_to_end = false;  // the last field takes what is left
    const char* reason = nullptr;

    switch (out->type) {
    case st_SC_DISCONNECT:
        out->disconnect.reason = r.U8();
        out->disconnect.client = r.U8();
        r.Copy(out->disconnect.tag, 4);
        break;
    case st_CS_JOINPLAYERS:
        out->players.count = r.U8();
        if (!ReadDescriptors(r, out->players, false, &reason)) return reason;
        break;
    case st_SC_JOINPLAYERS:
        out->players.client = r.U8();
        out->players.count = r.U8();
        if (!ReadDescriptors(r, out->players, false, &reason)) return reason;
        break;
    case st_SC_PLAYERINFO:
        out->players.count = r.U8();
        if (!ReadDescriptors(r, out->players, true, &reason)) return reason;
        break;
    case st_CS_LOGIN:
        out->login.datagram_port = r.U16();
        r.Copy(out->login.tag, 4);
        out->login.local_players = r.U8();
        break;
    case st_SC_LOGINREPLY: {
        LoginReplyPacket& p = out->login_reply;
        // The count is worked out from the length before the fields are read, since the position
        // of all that follows the player numbers depends on it.
        p.player_count = static_cast<uint8_t>(LoginReplyPlayers(bytes, length, login_players));
        if (p.player_count == 0) return "login reply length does not match its players and name";
        p.client = r.U8();
        r.Copy(p.players, p.player_count);
        // The inner call reads the length byte, the outer one takes that many bytes after it.
        p.level_file = r.Bytes(r.U8());
        p.level_crc = r.U32();
        p.tileset_crc = r.U32();
        p.game_mode = r.U8();
        p.score_limit = r.U8();
        break;
    }
    // These have no fields, so any length other than 2 is refused below.
    case st_SC_STARTPLAYING:
    case st_SC_SERVERCLOSING:
    case st_CS_STATEREQUEST:
        break;
    case st_SC_FILEDATA:
        out->file_data.chunk = r.U16();
        // Chunk 0 announces the file with its chunk count and name; later chunks are data up to
        // the packet's end. The ok test keeps a chunk number that could not be read from passing
        // for 0.
        if (r.ok && out->file_data.chunk == 0) {
            out->file_data.chunk_count = r.U16();
            out->file_data.name = r.Bytes(r.U8());
        } else {
            out->file_data.data = r.Rest();
            runs_to_end = true;
        }
        break;
    case st_CS_FILEREQUEST:
        out->file_request = r.Bytes(r.U8());
        break;
    case st_SC_LEVELCHANGE:
        out->level_change.level_crc = r.U32();
        out->level_change.tileset_crc = r.U32();
        out->level_change.level_file = r.Bytes(r.U8());
        break;
    case st_SC_SCORE:
        out->score.player = r.U8();
        out->score.game_ticks = r.U32();
        out->score.kills = r.U32();
        out->score.treasure = r.U32();
        out->score.team_scores[0] = r.U32();
        out->score.team_scores[1] = r.U32();
        break;
    case st_SC_GAMESYNC:
        out->game_sync.n = r.U8();
        out->game_sync.first_slot = r.U16();
        // One byte more than n / 8: n = 7 gives 1 byte, n = 8 gives 2.
        out->game_sync.bitmap = r.Bytes(out->game_sync.n / 8 + 1);
        break;
    case st_CHAT:
        out->chat.sender = r.U8();
        out->chat.text = r.Rest();
        runs_to_end = true;
        break;
    default:
        return "unknown packet type";
    }
    if (!r.ok) return "shorter than its fields";
    // Bytes left over are an error too, except where the last field takes the rest.
    if (!runs_to_end && r.at != length) return "longer than its fields";
    return nullptr;
}

int32_t EncodeStreamPacket(const StreamPacket& packet, uint8_t out[STREAM_PACKET_MAX]) {
    WireWriter w{out, STREAM_PACKET_MAX, 0};
    // Holds the place of the length byte, which is written at the end when the size is known.
    w.U8(0);
    w.U8(packet.type);
    switch (packet.type) {
    case st_SC_DISCONNECT:
        w.U8(packet.disconnect.reason);
        w.U8(packet.disconnect.client);
        w.Bytes(packet.disconnect.tag, 4);
        break;
    case st_CS_JOINPLAYERS:
        w.U8(packet.players.count);
        WriteDescriptors(w, packet.players, false);
        break;
    case st_SC_JOINPLAYERS:
        w.U8(packet.players.client);
        w.U8(packet.players.count);
        WriteDescriptors(w, packet.players, false);
        break;
    case st_SC_PLAYERINFO:
        w.U8(packet.players.count);
        WriteDescriptors(w, packet.players, true);
        break;
    case st_CS_LOGIN:
        w.U16(packet.login.datagram_port);
        w.Bytes(packet.login.tag, 4);
        w.U8(packet.login.local_players);
        break;
    case st_SC_LOGINREPLY: {
        const LoginReplyPacket& p = packet.login_reply;
        // The count is not sent: the receiver finds it from the packet's length, and can do so
        // only for 1 to MAX_LOCAL_PLAYERS.
        if (p.player_count < 1 || p.player_count > MAX_LOCAL_PLAYERS) return 0;
        w.U8(p.client);
        w.Bytes(p.players, p.player_count);
        w.Text8(p.level_file);
        w.U32(p.level_crc);
        w.U32(p.tileset_crc);
        w.U8(p.game_mode);
        w.U8(p.score_limit);
        break;
    }
    case st_SC_STARTPLAYING:
    case st_SC_SERVERCLOSING:
    case st_CS_STATEREQUEST:
        break;
    case st_SC_FILEDATA:
        w.U16(packet.file_data.chunk);
        if (packet.file_data.chunk == 0) {
            w.U16(packet.file_data.chunk_count);
            // Writes a length byte before the name, which the decoder reads back first.
            w.Text8(packet.file_data.name);
        } else {
            w.Bytes(packet.file_data.data);
        }
        break;
    case st_CS_FILEREQUEST:
        w.Text8(packet.file_request);
        break;
    case st_SC_LEVELCHANGE:
        w.U32(packet.level_change.level_crc);
        w.U32(packet.level_change.tileset_crc);
        w.Text8(packet.level_change.level_file);
        break;
    case st_SC_SCORE:
        w.U8(packet.score.player);
        w.U32(packet.score.game_ticks);
        w.U32(packet.score.kills);
        w.U32(packet.score.treasure);
        w.U32(packet.score.team_scores[0]);
        w.U32(packet.score.team_scores[1]);
        break;
    case st_SC_GAMESYNC:
        // The receiver works out the bitmap's size from n, so any other size would be refused
        // there as too short or too long.
        if (packet.game_sync.bitmap.length != packet.game_sync.n / 8u + 1) return 0;
        w.U8(packet.game_sync.n);
        w.U16(packet.game_sync.first_slot);
        w.Bytes(packet.game_sync.bitmap);
        break;
    case st_CHAT:
        w.U8(packet.chat.sender);
        w.Bytes(packet.chat.text);
        break;
    default:
        return 0;
    }
    if (!w.ok) return 0;
    out[0] = static_cast<uint8_t>(w.at);
    return w.at;
}

// Compares only what the type carries. Texts and data are compared through SameBytes, while a
// login reply's player numbers are compared only after their counts have matched.
bool SameStreamPacket(const StreamPacket& a, const StreamPacket& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case st_SC_DISCONNECT:
        return a.disconnect.reason == b.disconnect.reason && a.disconnect.client == b.disconnect.client &&
               std::memcmp(a.disconnect.tag, b.disconnect.tag, 4) == 0;
    case st_CS_JOINPLAYERS:
        return SameList(a.players, b.players, false, false);
    case st_SC_JOINPLAYERS:
        return SameList(a.players, b.players, true, false);
    case st_SC_PLAYERINFO:
        return SameList(a.players, b.players, false, true);
    case st_CS_LOGIN:
        return a.login.datagram_port == b.login.datagram_port && std::memcmp(a.login.tag, b.login.tag, 4) == 0 &&
               a.login.local_players == b.login.local_players;
    case st_SC_LOGINREPLY: {
        const LoginReplyPacket& x = a.login_reply;
        const LoginReplyPacket& y = b.login_reply;
        return x.client == y.client && x.player_count == y.player_count &&
               std::memcmp(x.players, y.players, x.player_count) == 0 && SameBytes(x.level_file, y.level_file) &&
               x.level_crc == y.level_crc && x.tileset_crc == y.tileset_crc && x.game_mode == y.game_mode &&
               x.score_limit == y.score_limit;
    }
    case st_SC_FILEDATA:
        // A packet carries either the count and name or the data, yet all are compared. Whoever
        // fills a packet by hand has to leave the unused ones empty, as the decoder does.
        return a.file_data.chunk == b.file_data.chunk && a.file_data.chunk_count == b.file_data.chunk_count &&
               SameBytes(a.file_data.name, b.file_data.name) && SameBytes(a.file_data.data, b.file_data.data);
    case st_CS_FILEREQUEST:
        return SameBytes(a.file_request, b.file_request);
    case st_SC_LEVELCHANGE:
        return a.level_change.level_crc == b.level_change.level_crc &&
               a.level_change.tileset_crc == b.level_change.tileset_crc &&
               SameBytes(a.level_change.level_file, b.level_change.level_file);
    case st_SC_SCORE:
        return a.score.player == b.score.player && a.score.game_ticks == b.score.game_ticks &&
               a.score.kills == b.score.kills && a.score.treasure == b.score.treasure &&
               a.score.team_scores[0] == b.score.team_scores[0] && a.score.team_scores[1] == b.score.team_scores[1];
    case st_SC_GAMESYNC:
        return a.game_sync.n == b.game_sync.n && a.game_sync.first_slot == b.game_sync.first_slot &&
               SameBytes(a.game_sync.bitmap, b.game_sync.bitmap);
    case st_CHAT:
        return a.chat.sender == b.chat.sender && SameBytes(a.chat.text, b.chat.text);
    // Reached by the types without fields, where an equal type is all there is to compare, and
    // also by unknown types.
    default:
        return true;
    }
}
