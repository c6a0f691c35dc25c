/*
 * Checks the encoder and decoder of the stream packets against fixed bytes. A table pairs the
 * bytes of sample packets with the values they stand for, and two tests run through it: one
 * converts in both directions, the other takes a byte away. The remaining tests cover malformed
 * input, the limits of the encoder and the two fields that need interpretation, the login reply's
 * player list and the descriptor's character byte. The decoder returns null for success or a text
 * with the reason, and the encoder returns the packet's size, or 0 when it refuses.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "net/net_wire.h"
#include "tests/net/net_test_bytes.h"

namespace {

const uint8_t kTag[4] = {'2', '1', ' ', ' '};

// The name is a view of the caller's characters, so they must outlive the descriptor; the rows
// pass literals. The fur colours are written low byte first, so 0x40302010 becomes 10 20 30 40.
PlayerDescriptor Descriptor(uint8_t player, uint8_t character, uint8_t team, uint32_t fur, const char* name) {
    PlayerDescriptor d{};
    d.player = player;
    d.character = character;
    d.team = team;
    PutU32(d.fur_colours, fur);
    d.name = View(name);
    return d;
}

StreamPacket Packet(uint8_t type) {
    StreamPacket p;
    // Gives the fields that a row leaves out a known value. The file header row relies on this:
    // its chunk number is never set and must encode as 00 00.
    std::memset(&p, 0, sizeof p);
    p.type = type;
    return p;
}

struct Row {
    const char* what;
    std::string bytes;
    std::function<StreamPacket()> value;
    // Handed to the decoder, because a login reply lists its players without a count. The other
    // rows pass 0.
    int32_t login_players;
    bool runs_to_end;  // one byte less still makes a packet
};

// Rows hold views of these arrays, so they live at file scope; a local of the lambda would be gone
// before the packet is encoded.
const uint8_t kSyncBits[] = {0xFF, 0x01};
const uint8_t kChunk[] = {1, 2, 3};

// The first byte of a packet is its whole length, itself included, and the second its type. The
// disconnect row starts with 08 and is eight bytes long.
std::vector<Row> Rows() {
    return {
        {"disconnect", "08 0d 07 ff 32 31 20 20",
         [] {
             StreamPacket p = Packet(st_SC_DISCONNECT);
             p.disconnect = {7, 255, {'2', '1', ' ', ' '}};
             return p;
         }, 0, false},
        {"client join", "0d 0e 01 03 11 10 20 30 40 42 6f 62 00",
         [] {
             // The byte 11 holds two fields, the character in the low bits and the team in the
             // upper four. A client's join does not name the client; the server's version below
             // does.
             StreamPacket p = Packet(st_CS_JOINPLAYERS);
             p.players.count = 1;
             p.players.players[0] = Descriptor(3, 1, 1, 0x40302010, "Bob");
             return p;
         }, 0, false},
        {"login", "09 0f 44 27 32 31 20 20 02",
         [] {
             StreamPacket p = Packet(st_CS_LOGIN);
             // 10052 is 0x2744, sent as 44 27.
             p.login.datagram_port = 10052;
             std::memcpy(p.login.tag, kTag, 4);
             p.login.local_players = 2;
             return p;
         }, 0, false},
        {"login reply", "15 10 02 04 05 05 61 2e 77 37 6c 44 33 22 11 88 77 66 55 02 0a",
         [] {
             StreamPacket p = Packet(st_SC_LOGINREPLY);
             // The length confirms the split: 14 fixed bytes, 2 players and 5 for the name make
             // 21, or 0x15.
             LoginReplyPacket& r = p.login_reply;
             r.client = 2;
             r.player_count = 2;
             r.players[0] = 4;
             r.players[1] = 5;
             r.level_file = View("a.w7l");
             r.level_crc = 0x11223344;
             r.tileset_crc = 0x55667788;
             r.game_mode = kBattleMode;
             r.score_limit = 10;
             return p;
         }, 2, false},
        {"server join", "0b 11 02 01 04 00 01 02 03 04 00",
         [] {
             StreamPacket p = Packet(st_SC_JOINPLAYERS);
             p.players.client = 2;
             p.players.count = 1;
             // An empty name still takes one byte, its ending zero.
             p.players.players[0] = Descriptor(4, 0, 0, 0x04030201, "");
             return p;
         }, 0, false},
        {"player info", "16 12 02 00 00 02 aa bb cc dd 41 00 01 01 f3 aa bb cc dd 42 6f 00",
         [] {
             StreamPacket p = Packet(st_SC_PLAYERINFO);
             p.players.count = 2;
             p.players.clients[0] = 0;
             p.players.players[0] = Descriptor(0, 2, 0, 0xddccbbaa, "A");
             p.players.clients[1] = 1;
             // Team 15 and character 3 fill their bits completely and give f3.
             p.players.players[1] = Descriptor(1, 3, 15, 0xddccbbaa, "Bo");
             return p;
         }, 0, false},
        {"start playing", "02 13", [] { return Packet(st_SC_STARTPLAYING); }, 0, false},
        {"file header", "0c 14 00 00 02 00 05 61 2e 77 37 6c",
         [] {
             // Chunk 0 is the header, with the number of chunks and the file's name; the chunk in
             // the next row carries plain data.
             StreamPacket p = Packet(st_SC_FILEDATA);
             p.file_data.chunk_count = 2;
             p.file_data.name = View("a.w7l");
             return p;
         }, 0, false},
        {"file data", "07 14 01 00 01 02 03",
         [] {
             StreamPacket p = Packet(st_SC_FILEDATA);
             p.file_data.chunk = 1;
             // The data has no length of its own and runs to the end of the packet, which is why a
             // shorter packet is still valid.
             p.file_data.data = {kChunk, 3};
             return p;
         }, 0, true},
        {"file request", "08 15 05 61 2e 77 37 6c",
         [] {
             StreamPacket p = Packet(st_CS_FILEREQUEST);
             p.file_request = View("a.w7l");
             return p;
         }, 0, false},
        {"level change", "10 16 44 33 22 11 88 77 66 55 05 61 2e 77 37 6c",
         [] {
             StreamPacket p = Packet(st_SC_LEVELCHANGE);
             p.level_change = {0x11223344, 0x55667788, View("a.w7l")};
             return p;
         }, 0, false},
        {"score", "17 17 03 e8 03 00 00 02 00 00 00 05 00 00 00 01 00 00 00 02 00 00 00",
         [] {
             StreamPacket p = Packet(st_SC_SCORE);
             p.score = {3, 1000, 2, 5, {1, 2}};
             return p;
         }, 0, false},
        {"game sync", "07 18 09 00 01 ff 01",
         [] {
             StreamPacket p = Packet(st_SC_GAMESYNC);
             // A count of 9 needs two bytes of bits.
             p.game_sync = {9, 0x100, {kSyncBits, 2}};
             return p;
         }, 0, false},
        {"server closing", "02 19", [] { return Packet(st_SC_SERVERCLOSING); }, 0, false},
        {"state request", "02 1a", [] { return Packet(st_CS_STATEREQUEST); }, 0, false},
        {"chat", "06 1b 41 20 68 69",
         [] {
             StreamPacket p = Packet(st_CHAT);
             p.chat = {0x41, View(" hi")};
             return p;
         }, 0, true},
        {"empty chat", "03 1b 00",
         [] {
             // The leading byte stays even without text, so three bytes are the least a chat can
             // have. Taking one away breaks the packet, unlike in the row above.
             StreamPacket p = Packet(st_CHAT);
             p.chat = {0, {nullptr, 0}};
             return p;
         }, 0, false},
    };
}

// Comparing the bytes again after decoding catches a field that the decoder loses, even if
// SameStreamPacket does not look at it.
TEST(StreamPackets, EncodeDecodeAndEncodeAgain) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes = Hex(row.bytes);
        StreamPacket value = row.value();

        uint8_t out[STREAM_PACKET_MAX];
        int32_t n = EncodeStreamPacket(value, out);
        EXPECT_EQ(ToHex(out, n), ToHex(bytes));

        StreamPacket decoded;
        ASSERT_EQ(DecodeStreamPacket(bytes.data(), static_cast<int32_t>(bytes.size()), &decoded, row.login_players),
                  nullptr);
        EXPECT_TRUE(SameStreamPacket(decoded, value));
        n = EncodeStreamPacket(decoded, out);
        EXPECT_EQ(ToHex(out, n), ToHex(bytes));
        EXPECT_STREQ(StreamPacketName(decoded.type), StreamPacketName(bytes[1]));
    }
}

// The two cases need different answers. When fewer bytes are there than the length byte says, the
// reader has to wait for more; when the length byte agrees with the bytes but the fields do not
// fit, waiting would not help.
TEST(StreamPackets, OneByteShortIsMalformedOrWaitedFor) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes = Hex(row.bytes);
        StreamPacket decoded;
        // Not all of the packet has arrived.
        EXPECT_EQ(DecodeStreamPacket(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, &decoded,
                                     row.login_players),
                  kCutShort);
        // A whole packet that is one byte shorter.
        bytes.pop_back();
        // The length byte must shrink along with the packet, or this would be the first case
        // again.
        bytes[0] = static_cast<uint8_t>(bytes.size());
        const char* reason =
            DecodeStreamPacket(bytes.data(), static_cast<int32_t>(bytes.size()), &decoded, row.login_players);
        if (row.runs_to_end) {
            EXPECT_EQ(reason, nullptr);
        } else {
            ASSERT_NE(reason, nullptr);
            // Compares pointers, not text, so the decoder has to return the kCutShort constant
            // itself for a packet that is still arriving.
            EXPECT_NE(reason, kCutShort);
        }
    }
}

// The reasons are compared as text, so a changed wording in the decoder has to be changed here
// too. In the game sync case, a count of 16 does not fit in two bytes of bits although 9 does, so
// the size is not the count divided by 8 and rounded up.
TEST(StreamPackets, BadFramingAndFields) {
    struct Case {
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"", "cut short"},
        {"00 19", "length byte below 2"},
        {"01 0d", "length byte below 2"},
        {"02 0c", "unknown packet type"},
        {"02 1c", "unknown packet type"},
        {"09 0d 07 ff 32 31 20 20 00", "longer than its fields"},
        // A descriptor whose name runs past the packet without its end.
        {"0c 0e 01 03 11 10 20 30 40 42 6f 62", "player name without its end"},
        // Two descriptors announced, one there.
        {"0d 0e 02 03 11 10 20 30 40 42 6f 62 00", "player descriptor cut short"},
        // A count no packet can hold.
        {"03 0e ff", "more players than the packet can hold"},
        {"08 15 06 61 2e 77 37 6c", "shorter than its fields"},
        {"07 18 10 00 01 ff 01", "shorter than its fields"},
        {"0f 10 02 04 05 05 61 2e 77 37 6c 44 33 22 11", "login reply length does not match its players and name"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Hex(c.bytes);
        StreamPacket p;
        const char* reason = DecodeStreamPacket(bytes.data(), static_cast<int32_t>(bytes.size()), &p);
        ASSERT_NE(reason, nullptr) << c.bytes;
        EXPECT_STREQ(reason, c.reason) << c.bytes;
    }
}

TEST(StreamPackets, LoginReplyPlayersComeFromTheLoginOrTheFirstFit) {
    // Three players, level "x": 14 + 3 + 1 bytes.
    std::vector<uint8_t> bytes = Hex("12 10 01 00 01 09 01 78 00 00 00 00 00 00 00 00 03 05");
    StreamPacket p;
    // Without a count from the login, the decoder looks for one that fits the 18 bytes. One player
    // would make 01 the name's length, 14 + 1 + 1 = 16; two would make it 09, 14 + 2 + 9 = 25;
    // three make it 01, 14 + 3 + 1 = 18.
    ASSERT_EQ(DecodeStreamPacket(bytes.data(), 18, &p), nullptr);
    EXPECT_EQ(p.login_reply.player_count, 3);
    ASSERT_EQ(DecodeStreamPacket(bytes.data(), 18, &p, 3), nullptr);
    // With two players given the total would have to be 25, and the decoder must not fall back to
    // the three that fit.
    EXPECT_NE(DecodeStreamPacket(bytes.data(), 18, &p, 2), nullptr);
}

TEST(StreamPackets, EncoderRefusesWhatNoPacketHolds) {
    uint8_t out[STREAM_PACKET_MAX];
    std::string long_text(254, 'x');
    StreamPacket chat = Packet(st_CHAT);
    // Length, type and the leading byte take 3, so 253 characters would make 256, more than the
    // length byte can hold. With 252 the packet is exactly 255.
    chat.chat.text = {reinterpret_cast<const uint8_t*>(long_text.data()), 253};
    EXPECT_EQ(EncodeStreamPacket(chat, out), 0);
    chat.chat.text.length = 252;
    EXPECT_EQ(EncodeStreamPacket(chat, out), 255);

    StreamPacket join = Packet(st_CS_JOINPLAYERS);
    join.players.count = 1;
    join.players.players[0] = Descriptor(0, 0, 0, 0, "a");
    // On the wire a name ends at its first zero, so this one would be read back as "a" with stray
    // bytes behind it.
    const uint8_t with_nul[] = {'a', 0, 'b'};
    join.players.players[0].name = {with_nul, 3};
    EXPECT_EQ(EncodeStreamPacket(join, out), 0);

    StreamPacket sync = Packet(st_SC_GAMESYNC);
    // One byte of bits where a count of 9 needs two.
    sync.game_sync = {9, 0, {kSyncBits, 1}};
    EXPECT_EQ(EncodeStreamPacket(sync, out), 0);
    // Type 12, or 0x0c, lies just below the first packet type, 0x0d.
    EXPECT_EQ(EncodeStreamPacket(Packet(12), out), 0);
}

// The character byte 5e is 0101 1110: team 5 in the upper four bits, character 2 in the lowest
// two, and both unused bits set. Encoding writes those as 0, which leaves 52, so this packet does
// not come back byte for byte.
TEST(StreamPackets, DescriptorBitsThatReadersIgnoreDropOut) {
    // Bits 2-3 of the character byte carry nothing.
    std::vector<uint8_t> bytes = Hex("0b 0e 01 1f 5e 00 00 00 00 5a 00");
    StreamPacket p;
    ASSERT_EQ(DecodeStreamPacket(bytes.data(), 11, &p), nullptr);
    EXPECT_EQ(p.players.players[0].player, 31);
    EXPECT_EQ(p.players.players[0].character, 2);
    EXPECT_EQ(p.players.players[0].team, 5);
    uint8_t out[STREAM_PACKET_MAX];
    ASSERT_EQ(EncodeStreamPacket(p, out), 11);
    EXPECT_EQ(out[4], 0x52);
}

} // namespace
