// Datagrams: the 4-byte header (checksum, type, sequence or the type's own
// value) and each type's fields.
#include <bit>
#include <cstring>

#include "net/net_wire.h"
#include "net/wire_cursor.h"

namespace {

// Turns raw datagram bytes into a Datagram and back, and compares two decoded ones. DecodeDatagram
// checks length and checksum before it reads any field, then fills the part of the Datagram that
// belongs to the type; EncodeDatagram writes the same layout and stamps the checksum last. Action
// records are kept as offsets into the received bytes, so encoding or comparing them needs that
// buffer still alive and unchanged. Sequenced types may carry one more byte at the end, found by
// measuring where the fields stop.
const char* const kDatagramNames[] = {
    "dg_CS_PLAYERSTATE", "dg_SC_GAMESTATE", "dg_PING",       "dg_PINGREPLY",
    "dg_STATUSREQUEST",  "dg_STATUSREPLY",  "dg_SC_ACTIONS", "dg_CS_ACTIONS",
    "dg_SC_IGNORED",     "dg_PASSWORD",     "dg_PASSWORDREPLY",
};
// Types count from 1, so the table is indexed by type - 1. A type added at the end without its
// name stops the build here.
static_assert(sizeof kDatagramNames / sizeof *kDatagramNames == dg_PASSWORDREPLY);

// Readers take the players of mask bits 0..3 only.
int32_t MaskPlayers(uint8_t mask) { return std::popcount(static_cast<unsigned>(mask & 15)); }

void ReadEntry(WireReader& r, NetPlayerEntry* e) {
    // The zeroed buffer gives the entry defined bytes even where the copy fills nothing; the
    // callers look at the reader's ok or check the length beforehand.
    uint8_t raw[sizeof(NetPlayerEntry)] = {};
    r.Copy(raw, sizeof raw);
    std::memcpy(e, raw, sizeof raw);
}

void WriteEntry(WireWriter& w, const NetPlayerEntry& e) { w.Bytes(&e, sizeof e); }

// The reader is the side that receives: a client's actions are read by the server, the server's by
// a client.
ActionReader ReaderOf(uint8_t type) { return type == dg_CS_ACTIONS ? ActionReader::server : ActionReader::client; }

// Compares raw bytes, so it holds only while NetPlayerEntry has no padding; the entry also goes on
// the wire as those bytes.
bool SameEntry(const NetPlayerEntry& a, const NetPlayerEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fewest bytes of a record of the table (an id of size 0 is never
// read): the offsets of an action datagram hold as many records as its bytes
// after the action header hold of these.
constexpr int32_t kSmallestRecord = [] {
    // Starts at the largest datagram, so that the first nonzero size in the table replaces it.
    int32_t fewest = DATAGRAM_MAX_SIZE;
    for (const uint8_t size : net_action_size)
        if (size > 0 && size < fewest) fewest = size;
    return fewest;
}();
// With 512 bytes, 500 are left after the 4-byte header and the 8-byte action header; if the
// smallest record took 2 bytes, 250 offsets would be needed.
static_assert(MAX_DATAGRAM_ACTIONS >= (DATAGRAM_MAX_SIZE - DATAGRAM_HEADER_SIZE - 8) / kSmallestRecord,
              "an action datagram's offsets hold its every record");

// Where a sequenced datagram's fields end as its readers take them (the
// high byte of its number may follow), or -1 when they do not fit.
int32_t SequencedFieldsEnd(const uint8_t* bytes, int32_t length) {
    constexpr int32_t kEntry = sizeof(NetPlayerEntry);
    if (length < 6) return -1;
    switch (bytes[2]) {
    case dg_CS_PLAYERSTATE:
        // One entry follows for each of the mask's low four bits that is set: mask 5 gives two
        // entries after byte 6. This end is not held against length here; the caller's comparison
        // does that.
        return 6 + MaskPlayers(bytes[4]) * kEntry;
    case dg_SC_GAMESTATE: {
        int32_t count = bytes[4], at = 6;
        // The sign takes bytes 6 and 7 and one of the announced count: a count byte of 3 with the
        // sign means two entries from offset 8. DecodeDatagram must apply the same rule, or the
        // two disagree on where the entries end.
        if (length >= 8 && bytes[6] == 0 && bytes[7] == AWAY_SIGN) {
            at = 8;
            count = count > 0 ? count - 1 : 0;
        }
        return at + count * (1 + kEntry);
    }
    case dg_SC_ACTIONS:
    case dg_CS_ACTIONS: {
        constexpr int32_t kActionHeader = DATAGRAM_HEADER_SIZE + 8;
        if (length < kActionHeader) return -1;
        int32_t at = kActionHeader;
        for (int32_t i = 0; i < bytes[kActionHeader - 1]; ++i) {
            // The record has to pass this test before its id is used to look up the size and step
            // on. One unreadable record makes the end unknown, so no high byte is reported.
            if (!ActionReadable(bytes, length, at, ReaderOf(bytes[2]), nullptr)) return -1;
            at += net_action_size[bytes[at] & NET_ACTION_ID_MASK];
        }
        return at;
    }
    default:
        return -1;
    }
}

} // namespace

bool SequencedDatagram(uint8_t type) {
    return type == dg_CS_PLAYERSTATE || type == dg_SC_GAMESTATE || type == dg_SC_ACTIONS || type == dg_CS_ACTIONS;
}

bool DatagramSequenceHigh(const uint8_t* bytes, int32_t length, uint8_t* high) {
    if (!bytes || length < DATAGRAM_HEADER_SIZE || length > DATAGRAM_MAX_SIZE || !SequencedDatagram(bytes[2]))
        return false;
    // Exactly one byte may be left over. A player state with mask 0 ends at 6, so with 7 bytes
    // byte 6 is the high byte; with 6 or 8 bytes there is none, and high is left untouched.
    if (SequencedFieldsEnd(bytes, length) != length - 1) return false;
    *high = bytes[length - 1];
    return true;
}

const char* DatagramName(int type) {
    if (type < dg_CS_PLAYERSTATE || type > dg_PASSWORDREPLY) return nullptr;
    return kDatagramNames[type - 1];
}

// Returns null on success, else a fixed text with the reason. A bad length or checksum leaves out
// untouched; a later failure leaves it partly filled. out->bytes points into the caller's buffer.
const char* DecodeDatagram(const uint8_t* bytes, int32_t length, Datagram* out) {
    if (length < DATAGRAM_HEADER_SIZE) return "shorter than the 4-byte header";
    if (length > DATAGRAM_MAX_SIZE) return "longer than 512 bytes";
    if (!VerifyDatagramChecksum(bytes, length)) return kBadChecksum;
    // Clears the counts and stop reason that the cases below build on, such as the action count
    // that is raised record by record.
    std::memset(out, 0, sizeof *out);
    out->checksum = GetU16(bytes);
    out->type = bytes[2];
    out->sequence = bytes[3];
    out->bytes = bytes;
    WireReader r{bytes, length, DATAGRAM_HEADER_SIZE};

    switch (out->type) {
    case dg_CS_PLAYERSTATE: {
        PlayerStateDatagram& d = out->player_state;
        d.mask = r.U8();
        d.tick = r.U8();
        // Entries are packed without gaps: mask 10 (bits 1 and 3) fills entries[0] and entries[1],
        // so the index is not the player's number.
        for (int32_t i = 0; r.ok && i < MaskPlayers(d.mask); ++i) ReadEntry(r, &d.entries[i]);
        if (!r.ok) return "fewer player entries than its mask names";
        break;
    }
    case dg_SC_GAMESTATE: {
        GameStateDatagram& d = out->game_state;
        int32_t count = r.U8();
        d.tick = r.U8();
        if (!r.ok) return "shorter than its fields";
        // The away sign counts as one entry.
        d.away = length >= 8 && bytes[6] == 0 && bytes[7] == AWAY_SIGN;
        if (d.away) {
            r.at = 8;
            count = count > 0 ? count - 1 : 0;
        }
        // Checked before the loop, which does not test the reader itself. A full 512-byte datagram
        // gives at most (512 - 6) / 11 = 46 entries. The 11 must agree with the 1 +
        // sizeof(NetPlayerEntry) used in SequencedFieldsEnd.
        if (count > (length - r.at) / 11) return "more entries than the datagram holds";
        d.count = static_cast<uint8_t>(count);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t who = r.U8();
            // The low five bits are the player, the top three the energy: 0x65 gives player 5 and
            // energy 3.
            d.entries[i].player = who & 31;
            d.entries[i].energy = who >> 5;
            ReadEntry(r, &d.entries[i].entry);
        }
        break;
    }
    case dg_PING:
        out->ping.send_time = r.U32();
        if (!r.ok) return "ping without its send time";
        // The tag is whatever follows the time, up to 4 bytes: a 10-byte ping has 2, and bytes
        // past the fourth are ignored.
        out->ping.tag_length = static_cast<uint8_t>(length - r.at < 4 ? length - r.at : 4);
        r.Copy(out->ping.tag, out->ping.tag_length);
        break;
    case dg_PINGREPLY:
        out->ping_reply.time = r.U32();
        out->ping_reply.flags = r.U8();
        if (!r.ok) return "shorter than its fields";
        break;
    case dg_STATUSREPLY: {
        StatusReplyDatagram& d = out->status_reply;
        d.uptime = r.U32();
        r.Copy(d.tag, 4);
        d.clients = r.U8();
        d.players = r.U8();
        d.game_mode = r.U8();
        d.max_players = r.U8();
        d.name = r.Bytes(r.U8());
        if (!r.ok) return "server name beyond the datagram";
        break;
    }
    case dg_SC_ACTIONS:
    case dg_CS_ACTIONS: {
        ActionDatagram& d = out->actions;
        d.ack = r.U16();
        d.held_gap = r.U8();
        d.held_count = r.U8();
        d.first = r.U16();
        d.level = r.U8();
        d.declared = r.U8();
        if (!r.ok) return "shorter than the action header";
        int32_t at = r.at;
        // An unreadable record does not fail the datagram: the records before it stay usable, and
        // stop_reason and stop_offset tell where and why reading ended. Callers who need all of
        // them must look at stop_reason, not only at the null result.
        while (d.count < d.declared && d.count < MAX_DATAGRAM_ACTIONS &&
               ActionReadable(bytes, length, at, ReaderOf(out->type), &d.stop_reason)) {
            d.offsets[d.count++] = static_cast<uint16_t>(at);
            at += net_action_size[bytes[at] & NET_ACTION_ID_MASK];
        }
        if (!d.stop_reason && d.count < d.declared) d.stop_reason = "fewer records than the header announces";
        // One byte after them is the high byte of the datagram's number.
        if (!d.stop_reason && at < length - 1) d.stop_reason = "bytes after the records the header announces";
        d.stop_offset = at;
        break;
    }
    case dg_PASSWORD:
        // Byte 3 is the password's length; the text's end byte is never read.
        if (out->sequence < 1 || out->sequence > PASSWORD_MAX) return "password length outside 1..14";
        // Byte 3 was already taken as the sequence, so for this type that field holds a length and
        // no datagram number.
        out->password = r.Bytes(out->sequence);
        if (!r.ok) return "password beyond the datagram";
        break;
    case dg_STATUSREQUEST:
    case dg_SC_IGNORED:
    case dg_PASSWORDREPLY:
        break;
    default:
        return "unknown datagram type";
    }
    // Works from the raw bytes again, and stays false for types without a sequence.
    out->has_sequence_high = DatagramSequenceHigh(bytes, length, &out->sequence_high);
    return nullptr;
}

// Returns the length written, or 0 when the fields cannot be sent. On 0 the buffer may already
// hold part of the datagram.
int32_t EncodeDatagram(const Datagram& d, uint8_t out[DATAGRAM_MAX_SIZE]) {
    WireWriter w{out, DATAGRAM_MAX_SIZE, 0};
    // Holds the checksum's place until every other byte is written.
    w.U16(0);
    w.U8(d.type);
    w.U8(d.sequence);
    switch (d.type) {
    case dg_CS_PLAYERSTATE:
        w.U8(d.player_state.mask);
        w.U8(d.player_state.tick);
        for (int32_t i = 0; i < MaskPlayers(d.player_state.mask); ++i) WriteEntry(w, d.player_state.entries[i]);
        break;
    case dg_SC_GAMESTATE: {
        const GameStateDatagram& g = d.game_state;
        if (g.count > MAX_GAME_STATE_ENTRIES) return 0;
        // The away sign is counted as an entry, as the decoder expects: two entries with the sign
        // are sent as 3.
        w.U8(g.count + (g.away ? 1 : 0));
        w.U8(g.tick);
        if (g.away) {
            w.U8(0);
            w.U8(AWAY_SIGN);
        }
        for (int32_t i = 0; i < g.count; ++i) {
            // The masks keep a player above 31 or an energy above 7 from spilling into the other's
            // bits.
            w.U8((g.entries[i].player & 31) | (g.entries[i].energy & 7) << 5);
            WriteEntry(w, g.entries[i].entry);
        }
        break;
    }
    case dg_PING:
        if (d.ping.tag_length > 4) return 0;
        w.U32(d.ping.send_time);
        w.Bytes(d.ping.tag, d.ping.tag_length);
        break;
    case dg_PINGREPLY:
        w.U32(d.ping_reply.time);
        w.U8(d.ping_reply.flags);
        break;
    case dg_STATUSREPLY:
        w.U32(d.status_reply.uptime);
        w.Bytes(d.status_reply.tag, 4);
        w.U8(d.status_reply.clients);
        w.U8(d.status_reply.players);
        w.U8(d.status_reply.game_mode);
        w.U8(d.status_reply.max_players);
        w.Text8(d.status_reply.name);
        // The end byte after the name; the decoder goes by the length byte and does not read it.
        w.U8(0);
        break;
    case dg_SC_ACTIONS:
    case dg_CS_ACTIONS:
        if (d.actions.count < 0 || d.actions.count > MAX_DATAGRAM_ACTIONS || d.actions.count > 255) return 0;
        w.U16(d.actions.ack);
        w.U8(d.actions.held_gap);
        w.U8(d.actions.held_count);
        w.U16(d.actions.first);
        w.U8(d.actions.level);
        // Sends the number of records held, not the declared one, so a datagram whose reading
        // stopped early is encoded with only its readable records and a matching count.
        w.U8(static_cast<uint8_t>(d.actions.count));
        for (int32_t i = 0; i < d.actions.count; ++i) {
            // Records are copied as they were received, so d.bytes must be the buffer the offsets
            // were taken from.
            const uint8_t* record = d.bytes + d.actions.offsets[i];
            w.Bytes(record, net_action_size[record[0] & NET_ACTION_ID_MASK]);
        }
        break;
    case dg_PASSWORD:
        // Byte 3 has already been written from d.sequence, so it must equal the password's length
        // or the decoder would cut the text wrongly.
        if (d.sequence < 1 || d.sequence > PASSWORD_MAX || d.password.length != d.sequence) return 0;
        w.Bytes(d.password);
        break;
    case dg_STATUSREQUEST:
    case dg_SC_IGNORED:
    case dg_PASSWORDREPLY:
        break;
    default:
        return 0;
    }
    // Must stay the last byte written, because DatagramSequenceHigh looks for it right after the
    // fields.
    if (d.has_sequence_high) {
        if (!SequencedDatagram(d.type)) return 0;
        w.U8(d.sequence_high);
    }
    // One check covers every write above, including a datagram that outgrew 512 bytes.
    if (!w.ok) return 0;
    StampDatagramChecksum(out, w.at);
    return w.at;
}

// Compares what the datagrams say, not their bytes: checksums are left out, and so are the
// declared count and stop reason of actions.
bool SameDatagram(const Datagram& a, const Datagram& b) {
    if (a.type != b.type || a.sequence != b.sequence || a.has_sequence_high != b.has_sequence_high ||
        (a.has_sequence_high && a.sequence_high != b.sequence_high))
        return false;
    switch (a.type) {
    case dg_CS_PLAYERSTATE:
        // Mask bits above the fourth name no entry and are ignored, as in the readers.
        if ((a.player_state.mask & 15) != (b.player_state.mask & 15) || a.player_state.tick != b.player_state.tick)
            return false;
        for (int32_t i = 0; i < MaskPlayers(a.player_state.mask); ++i)
            if (!SameEntry(a.player_state.entries[i], b.player_state.entries[i])) return false;
        return true;
    case dg_SC_GAMESTATE: {
        const GameStateDatagram& x = a.game_state;
        const GameStateDatagram& y = b.game_state;
        if (x.tick != y.tick || x.away != y.away || x.count != y.count) return false;
        for (int32_t i = 0; i < x.count; ++i)
            if (x.entries[i].player != y.entries[i].player || x.entries[i].energy != y.entries[i].energy ||
                !SameEntry(x.entries[i].entry, y.entries[i].entry))
                return false;
        return true;
    }
    case dg_PING:
        return a.ping.send_time == b.ping.send_time && a.ping.tag_length == b.ping.tag_length &&
               std::memcmp(a.ping.tag, b.ping.tag, a.ping.tag_length) == 0;
    case dg_PINGREPLY:
        return a.ping_reply.time == b.ping_reply.time && a.ping_reply.flags == b.ping_reply.flags;
    case dg_STATUSREPLY: {
        const StatusReplyDatagram& x = a.status_reply;
        const StatusReplyDatagram& y = b.status_reply;
        return x.uptime == y.uptime && std::memcmp(x.tag, y.tag, 4) == 0 && x.clients == y.clients &&
               x.players == y.players && x.game_mode == y.game_mode && x.max_players == y.max_players &&
               SameBytes(x.name, y.name);
    }
    case dg_SC_ACTIONS:
    case dg_CS_ACTIONS:
        if (a.actions.count != b.actions.count || a.actions.ack != b.actions.ack ||
            a.actions.held_gap != b.actions.held_gap || a.actions.held_count != b.actions.held_count ||
            a.actions.first != b.actions.first || a.actions.level != b.actions.level)
            return false;
        for (int32_t i = 0; i < a.actions.count; ++i) {
            // Both were read by the same rules, so each record is whole.
            const uint8_t* p = a.bytes + a.actions.offsets[i];
            // Each record is compared by its decoded values, so differences in the raw bytes that
            // decoding drops do not count.
            const uint8_t* q = b.bytes + b.actions.offsets[i];
            NetActionValues x, y;
            DecodeNetAction(p, net_action_size[p[0] & NET_ACTION_ID_MASK], &x);
            DecodeNetAction(q, net_action_size[q[0] & NET_ACTION_ID_MASK], &y);
            if (!SameNetAction(x, y)) return false;
        }
        return true;
    case dg_PASSWORD:
        return SameBytes(a.password, b.password);
    // The remaining types have no fields past the header, and its type and byte 3 were compared at
    // the top.
    default:
        return true;
    }
}
