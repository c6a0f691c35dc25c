/*
 * Turns hexadecimal arguments into bytes, has the wire decoders unpack them and prints the decoded
 * fields as text. RunNetDump gathers the bytes of all arguments into one buffer before it decodes
 * anything, so options and bytes may come in any order. A datagram is decoded once as a whole,
 * while a stream is walked packet by packet until it ends or a packet fails. The print functions
 * read only structures that a decoder has accepted, and they trust the counts found there. Text
 * fields pass through one sanitizing helper before they are printed.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_wire.h"
#include "tools/netdump.h"

namespace {

const char kUsage[] =
    "usage: pell2-netdump --stream|--datagram [--players N] HEX...\n"
    "  --stream    the bytes are stream packets, one after another\n"
    "  --datagram  the bytes are one datagram, checksum included\n"
    "  --players N a login reply names N players (default: the first count that fits)\n"
    "  HEX         byte values in hexadecimal, in as many arguments as wanted (\"02 19\", \"0219\")\n";

// Appends to bytes, so successive arguments build one sequence. The pending digit lives only
// within a call: "0 2" in one argument gives 02, but "0" and "2" as two arguments both fail. An
// empty argument succeeds and adds nothing. On failure, the bytes completed so far stay in the
// vector.
bool ParseHex(const char* text, std::vector<uint8_t>* bytes) {
    int high = -1;
    for (const char* p = text; *p; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ',' || *p == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
        // Either case of letter works: 'F' becomes 'f' - 'a' + 10 = 15.
        int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::tolower(*p) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            // For "19", high is 1 and v is 9, so 1 << 4 | 9 gives 0x19.
            bytes->push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // A digit still waiting for its partner means an odd count, which is refused rather than
    // padded.
    return high < 0;
}

// Takes a pointer and a length, so the field needs no terminating zero. The buffer has the
// combined size of the largest packet and the largest datagram, so one helper serves fields of
// both.
std::string Text(NetBytes b) {
    char buffer[STREAM_PACKET_MAX + DATAGRAM_MAX_SIZE];
    SanitizePeerText(b, buffer, sizeof buffer);
    return std::string("\"") + buffer + "\"";
}

// Tags are four bytes unless the caller passes a length, as the ping case does.
std::string Tag(const uint8_t* tag, uint32_t length = 4) { return Text({tag, length}); }

// The four chars of part hold a space, two digits and the terminator. Empty input gives an empty
// string.
std::string HexBytes(NetBytes b) {
    std::string s;
    char part[4];
    for (uint32_t i = 0; i < b.length; ++i) {
        snprintf(part, sizeof part, i ? " %02x" : "%02x", b.data[i]);
        s += part;
    }
    return s;
}

// A negative client means the packet carries none, and the field is left out.
void PrintDescriptor(FILE* out, const PlayerDescriptor& d, int client) {
    fprintf(out, "  player=%u", d.player);
    if (client >= 0) fprintf(out, " client=%d", client);
    fprintf(out, " character=%u team=%u fur=%02x%02x%02x%02x name=%s\n", d.character, d.team, d.fur_colours[0],
            d.fur_colours[1], d.fur_colours[2], d.fur_colours[3], Text(d.name).c_str());
}

// The name goes out without a newline, so each case must finish the line, including the default
// for types with no fields to show.
void PrintStreamPacket(FILE* out, const StreamPacket& p) {
    fputs(StreamPacketName(p.type), out);
    switch (p.type) {
    case st_SC_DISCONNECT:
        fprintf(out, " reason=%u client=%u tag=%s\n", p.disconnect.reason, p.disconnect.client,
                Tag(p.disconnect.tag).c_str());
        return;
    case st_CS_JOINPLAYERS:
    case st_SC_JOINPLAYERS:
    case st_SC_PLAYERINFO:
        if (p.type == st_SC_JOINPLAYERS) fprintf(out, " client=%u", p.players.client);
        fprintf(out, " count=%u\n", p.players.count);
        // The clients array is read for st_SC_PLAYERINFO alone; the two join packets pass -1
        // instead.
        for (int i = 0; i < p.players.count; ++i)
            PrintDescriptor(out, p.players.players[i], p.type == st_SC_PLAYERINFO ? p.players.clients[i] : -1);
        return;
    case st_CS_LOGIN:
        fprintf(out, " datagram_port=%u tag=%s local_players=%u\n", p.login.datagram_port, Tag(p.login.tag).c_str(),
                p.login.local_players);
        return;
    case st_SC_LOGINREPLY: {
        const LoginReplyPacket& r = p.login_reply;
        fprintf(out, " client=%u players=", r.client);
        for (int i = 0; i < r.player_count; ++i) fprintf(out, i ? ",%u" : "%u", r.players[i]);
        fprintf(out, " level=%s level_crc=%08x tileset_crc=%08x game_mode=%u score_limit=%u\n",
                Text(r.level_file).c_str(), r.level_crc, r.tileset_crc, r.game_mode, r.score_limit);
        return;
    }
    // Chunk 0 announces the file with its chunk count and name; later chunks carry data, of which
    // only the size is printed.
    case st_SC_FILEDATA:
        if (p.file_data.chunk == 0)
            fprintf(out, " chunk=0 chunks=%u name=%s\n", p.file_data.chunk_count, Text(p.file_data.name).c_str());
        else
            fprintf(out, " chunk=%u bytes=%u\n", p.file_data.chunk, p.file_data.data.length);
        return;
    case st_CS_FILEREQUEST:
        fprintf(out, " name=%s\n", Text(p.file_request).c_str());
        return;
    case st_SC_LEVELCHANGE:
        fprintf(out, " level_crc=%08x tileset_crc=%08x level=%s\n", p.level_change.level_crc,
                p.level_change.tileset_crc, Text(p.level_change.level_file).c_str());
        return;
    case st_SC_SCORE:
        fprintf(out, " player=%u game_ticks=%u kills=%u treasure=%u team0=%u team1=%u\n", p.score.player,
                p.score.game_ticks, p.score.kills, p.score.treasure, p.score.team_scores[0], p.score.team_scores[1]);
        return;
    case st_SC_GAMESYNC:
        fprintf(out, " n=%u first_slot=%u bitmap=%s\n", p.game_sync.n, p.game_sync.first_slot,
                HexBytes(p.game_sync.bitmap).c_str());
        return;
    // The sender byte packs the client in its low six bits and the mode in the top two: 0x45
    // prints client=5 mode=1.
    case st_CHAT:
        fprintf(out, " client=%u mode=%u text=%s\n", p.chat.sender & 63, p.chat.sender >> 6, Text(p.chat.text).c_str());
        return;
    default:
        fputc('\n', out);
    }
}

// Splits the flags packed into the top bits. An x of 0x8064 prints x=100 right=1, an anim of 0x85
// prints anim=5 frozen=1, and a frame of 0x43 prints frame=3 shield=1.
void PrintEntry(FILE* out, const NetPlayerEntry& e) {
    fprintf(out, " input=%04x x=%u right=%u y=%u flag=%u anim=%u frozen=%u frame=%u shield=%u speed_x=%d speed_y=%d\n",
            e.input, e.x & 0x7FFF, e.x >> 15, e.y & 0x7FFF, e.y >> 15, e.anim & 0x7F, e.anim >> 7, e.frame & 0x3F,
            e.frame >> 6, e.speed_x, e.speed_y);
}

// Fields with these names are printed as four hex digits, the rest as signed decimals. A new
// layout field that holds an id must be added here to get the hex form.
bool IsIdField(const char* name) {
    static const char* const kIds[] = {"object", "shot", "attacker", "target", "crate", "gem", "generator"};
    for (const char* id : kIds)
        if (std::strcmp(name, id) == 0) return true;
    return false;
}

// The first byte, masked to its id, selects the record size for the decoder. The decoded id then
// selects the name and the field layout, whose order matches v.values.
void PrintAction(FILE* out, const uint8_t* record) {
    NetActionValues v;
    DecodeNetAction(record, net_action_size[record[0] & NET_ACTION_ID_MASK], &v);
    fprintf(out, "  %s", net_action_name[v.id]);
    const NetActionLayout& layout = net_action_layouts[v.id];
    for (int i = 0; i < layout.count; ++i) {
        const char* name = layout.fields[i].name;
        fprintf(out, IsIdField(name) ? " %s=%04x" : " %s=%d", name, v.values[i]);
    }
    fputc('\n', out);
}

// The datagram's number, all 16 bits where it carries the high byte.
unsigned Number(const Datagram& d) { return d.has_sequence_high ? d.sequence_high << 8 | d.sequence : d.sequence; }

void PrintDatagram(FILE* out, const Datagram& d) {
    fputs(DatagramName(d.type), out);
    switch (d.type) {
    case dg_CS_PLAYERSTATE:
        fprintf(out, " seq=%u mask=%x tick=%u\n", Number(d), d.player_state.mask, d.player_state.tick);
        // Entries are packed without gaps, so k advances only for set mask bits: mask 5 prints
        // entries[0] as index 0 and entries[1] as index 2.
        for (int i = 0, k = 0; i < 4; ++i)
            if (d.player_state.mask >> i & 1) {
                fprintf(out, "  index=%d", i);
                PrintEntry(out, d.player_state.entries[k++]);
            }
        return;
    case dg_SC_GAMESTATE:
        fprintf(out, " seq=%u tick=%u away=%u count=%u\n", Number(d), d.game_state.tick, d.game_state.away,
                d.game_state.count);
        for (int i = 0; i < d.game_state.count; ++i) {
            fprintf(out, "  player=%u energy=%u", d.game_state.entries[i].player, d.game_state.entries[i].energy);
            PrintEntry(out, d.game_state.entries[i].entry);
        }
        return;
    // Pings, password datagrams and their replies use the sequence field for a value of their own,
    // so it is printed as index, length or result.
    case dg_PING:
        fprintf(out, " index=%u send_time=%u tag=%s\n", d.sequence, d.ping.send_time,
                Tag(d.ping.tag, d.ping.tag_length).c_str());
        return;
    case dg_PINGREPLY:
        fprintf(out, " index=%u time=%u flags=%02x\n", d.sequence, d.ping_reply.time, d.ping_reply.flags);
        return;
    case dg_STATUSREPLY: {
        const StatusReplyDatagram& s = d.status_reply;
        fprintf(out, " uptime=%u tag=%s clients=%u players=%u game_mode=%u max_players=%u name=%s\n", s.uptime,
                Tag(s.tag).c_str(), s.clients, s.players, s.game_mode, s.max_players, Text(s.name).c_str());
        return;
    }
    case dg_SC_ACTIONS:
    case dg_CS_ACTIONS:
        fprintf(out, " seq=%u ack=%u held=%u+%u first=%u level=%u actions=%d\n", Number(d), d.actions.ack,
                d.actions.held_gap, d.actions.held_count, d.actions.first, d.actions.level, d.actions.count);
        for (int i = 0; i < d.actions.count; ++i) PrintAction(out, d.bytes + d.actions.offsets[i]);
        // Follows the actions that were decoded before the stop, so the readable part of the
        // datagram is still shown.
        if (d.actions.stop_reason) fprintf(out, "  stops at offset %d: %s\n", d.actions.stop_offset, d.actions.stop_reason);
        return;
    case dg_PASSWORD:
        fprintf(out, " length=%u password=%s\n", d.sequence, Text(d.password).c_str());
        return;
    case dg_PASSWORDREPLY:
        fprintf(out, " result=%u\n", d.sequence);
        return;
    default:
        fprintf(out, " seq=%u\n", d.sequence);
    }
}

// Compares pointers, not text: the decoder must return kBadChecksum itself, as a copy with the
// same wording would print as malformed.
void PrintProblem(FILE* out, const char* reason) {
    if (reason == kBadChecksum)
        fprintf(out, "bad checksum\n");
    else
        fprintf(out, "malformed: %s\n", reason);
}

} // namespace

// Arguments are handled in order, so a later mode option replaces an earlier one, and --help ends
// the run unless a bad argument came first.
int RunNetDump(int argc, const char* const* argv, FILE* out, FILE* err) {
    enum { none, stream, datagram } mode = none;
    int players = 0;
    std::vector<uint8_t> bytes;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--stream") == 0) {
            mode = stream;
        } else if (std::strcmp(a, "--datagram") == 0) {
            // Without a value after it, --players falls through to ParseHex, which refuses the
            // dashes, and the run ends as a usage error.
            mode = datagram;
        } else if (std::strcmp(a, "--players") == 0 && i + 1 < argc) {
            // atoi yields 0 for text that is no number, which the range check then refuses.
            players = std::atoi(argv[++i]);
            if (players < 1 || players > MAX_LOCAL_PLAYERS) {
                fprintf(err, "pell2-netdump: --players takes 1 to 4\n");
                return 2;
            }
        } else if (std::strcmp(a, "--help") == 0) {
            fputs(kUsage, out);
            return 0;
        } else if (!ParseHex(a, &bytes)) {
            fprintf(err, "pell2-netdump: not hexadecimal bytes: %s\n%s", a, kUsage);
            return 2;
        }
    }
    if (mode == none) {
        fputs(kUsage, err);
        return 2;
    }

    const int32_t size = static_cast<int32_t>(bytes.size());
    if (mode == datagram) {
        Datagram d;
        const char* reason = DecodeDatagram(bytes.data(), size, &d);
        if (reason) {
            PrintProblem(out, reason);
            return 1;
        }
        PrintDatagram(out, d);
        return 0;
    }
    // Without this check the loop below would run zero times and report success for no input.
    if (size == 0) {
        PrintProblem(out, kCutShort);
        return 1;
    }
    // Each packet's first byte is its full length: "02 19" moves on by 2. The loop advances by
    // nothing else, so it depends on the decoder refusing a length of 0. Packets ahead of a bad
    // one have already been printed when it returns 1.
    for (int32_t at = 0; at < size; at += bytes[at]) {
        StreamPacket p;
        const char* reason = DecodeStreamPacket(bytes.data() + at, size - at, &p, players);
        if (reason) {
            PrintProblem(out, reason);
            return 1;
        }
        PrintStreamPacket(out, p);
    }
    return 0;
}
