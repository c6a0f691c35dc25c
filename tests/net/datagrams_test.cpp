/*
 * Checks the datagram codec in both directions against datagrams written as hex text. The text
 * starts at the type, and StampedDatagram puts the two checksum bytes in front, so the type is at
 * index 2 and the sequence byte at index 3. DecodeDatagram returns nullptr for bytes it accepts
 * and otherwise a reason, which the tests of refusals look at too. The table of Rows() feeds both
 * the round trip and the one-byte-short test. Bytes changed after stamping need a new stamp, or
 * the checksum refusal hides the one under test.
 */
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/action_channel.h"
#include "net/net_wire.h"
#include "tests/net/net_test_bytes.h"

namespace {

// input 4123h (hurt), x 100 facing right, y 200, animation 3 frozen, frame 2
// with shield 1, speed -8 and 4 quarter pixels.
const char kEntry[] = "23 41 64 80 c8 00 83 42 f8 04";
// The opposite extremes of kEntry: x has its top bit clear and y has it set, and the speeds are
// the limits of a signed byte, 7f for 127 and 80 for -128.
const char kEntry2[] = "00 01 10 00 20 80 05 c3 7f 80";

// Text joined from its pieces: GCC 12 takes a chain of string + for a
// copy past the end of the first string and fails the build on it.
[[gnu::noinline]] std::string Joined(std::initializer_list<const char*> pieces) {
    std::string text;
    for (const char* piece : pieces) text.append(piece);
    return text;
}

// What becomes of a row when its last byte is dropped. It stays good where that byte is optional
// (the number's high byte), where the tag just gets shorter, or where only an action record is
// broken, which ends the reading of records without refusing the datagram.
enum class Cut { malformed, still_good };

// One datagram that must decode and encode back to the same bytes; cut is used by OneByteShort
// alone.
struct Row {
    const char* what;
    std::string from_type;  // the datagram after its checksum
    Cut cut;
};

// A new row has to hold exactly the bytes the encoder would write, and its cut has to be right for
// the last byte as it stands. Adding the high byte to a player state, for example, turns malformed
// into still_good, because the cut then takes that byte and leaves the entries whole.
std::vector<Row> Rows() {
    return {
        {"player state", Joined({"01 05 05 07 ", kEntry, " ", kEntry2}), Cut::malformed},
        {"game state", Joined({"02 06 01 09 a3 ", kEntry}), Cut::malformed},
        {"game state, away", Joined({"02 06 03 09 00 cc a3 ", kEntry, " 1f ", kEntry2}), Cut::malformed},
        {"ping", "03 04 e8 03 00 00 32 31 20 20", Cut::still_good},
        {"ping reply", "04 04 d0 07 00 00 a2", Cut::malformed},
        {"status request", "05 00", Cut::malformed},
        {"status reply", "06 00 3c 00 00 00 32 31 20 20 02 03 01 08 05 50 65 6c 6c 79 00", Cut::still_good},
        // Ack 5, 2 records held 3 on, first record 3, level 2, two records.
        {"server actions", "07 01 05 00 03 02 03 00 02 02 11 0a 06 16 03 8c 02 09", Cut::still_good},
        {"client actions", "08 02 00 00 00 00 07 00 00 02 07 05 0c 25 64 00 c8 00 1a 0a 06 04", Cut::still_good},
        {"acknowledgement alone", "08 03 09 01 00 00 0c 00 04 00", Cut::malformed},
        // The same with the high byte of their numbers after their fields.
        {"player state, numbered wide", Joined({"01 05 05 07 ", kEntry, " ", kEntry2, " 01"}), Cut::still_good},
        {"game state, numbered wide", Joined({"02 06 01 09 a3 ", kEntry, " ff"}), Cut::still_good},
        {"client actions, numbered wide",
         "08 02 00 00 00 00 07 00 00 02 07 05 0c 25 64 00 c8 00 1a 0a 06 04 12", Cut::still_good},
        {"acknowledgement alone, numbered wide", "08 03 09 01 00 00 0c 00 04 00 00", Cut::still_good},
        {"ignored", "09 00", Cut::malformed},
        {"password", "0a 03 61 62 63", Cut::malformed},
        {"password reply", "0b 01", Cut::malformed},
    };
}

// Comparing the bytes shows that the encoder loses nothing and writes the checksum itself; the
// second decoding shows that its output is accepted and gives equal fields.
TEST(Datagrams, DecodeEncodeAndDecodeAgain) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes = StampedDatagram(row.from_type);
        Datagram d;
        ASSERT_EQ(DecodeDatagram(bytes.data(), static_cast<int32_t>(bytes.size()), &d), nullptr);
        EXPECT_EQ(d.type, bytes[2]);
        EXPECT_STREQ(DatagramName(d.type), DatagramName(bytes[2]));
        uint8_t out[DATAGRAM_MAX_SIZE];
        int32_t n = EncodeDatagram(d, out);
        EXPECT_EQ(ToHex(out, n), ToHex(bytes));
        Datagram again;
        ASSERT_EQ(DecodeDatagram(out, n, &again), nullptr);
        EXPECT_TRUE(SameDatagram(d, again));
    }
}

// The high byte of a sequenced datagram's number is the one byte after its
// fields, and nothing else is.
TEST(Datagrams, TheNumbersHighByteFollowsTheFields) {
    // Mask 01 names one player, so one 10-byte entry ends the fields: 2a after it is the high
    // byte, but 2a 2b is none. With mask 00 the fields end at the tick, and the 09 after it
    // counts. Where announced records are missing, the end of the fields is not known and there is
    // no high byte either.
    const struct {
        const char* what;
        std::string from_type;
        int high;  // -1: none
    } rows[] = {
        {"player state", Joined({"01 05 01 07 ", kEntry}), -1},
        {"player state and one byte", Joined({"01 05 01 07 ", kEntry, " 2a"}), 0x2a},
        {"player state and two bytes", Joined({"01 05 01 07 ", kEntry, " 2a 2b"}), -1},
        {"player state naming no player", "01 05 00 07 09", 9},
        {"game state, away, and one byte", Joined({"02 06 02 09 00 cc a3 ", kEntry, " 03"}), 3},
        {"server actions and one byte", "07 01 05 00 03 02 03 00 02 02 11 0a 06 16 03 8c 02 09 80", 0x80},
        {"actions announcing more records than follow", "08 02 00 00 00 00 07 00 00 02 07 05 0c 25 64 00 c8 00 1a",
         -1},
        {"a ping and one byte", "03 04 e8 03 00 00 32 31 20 20 01", -1},
        {"ignored and one byte", "09 00 01", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<uint8_t> bytes = StampedDatagram(row.from_type);
        const int32_t length = static_cast<int32_t>(bytes.size());
        uint8_t high = 0;
        // The return value tells whether there is a high byte; high itself is compared only when
        // one is expected.
        EXPECT_EQ(DatagramSequenceHigh(bytes.data(), length, &high), row.high >= 0);
        if (row.high >= 0) {
            EXPECT_EQ(high, row.high);
        }
        Datagram d;
        // Some rows may be refused by the decoder, so its own flag is compared only for those it
        // accepts. Both ways of finding the high byte have to agree.
        if (DecodeDatagram(bytes.data(), length, &d) == nullptr) {
            EXPECT_EQ(d.has_sequence_high, row.high >= 0);
        }
    }
}

TEST(Datagrams, OneByteShort) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes = StampedDatagram(row.from_type);
        bytes.pop_back();
        // Without the new stamp the shortened bytes would fail on their checksum, and the fields
        // would never be tested.
        StampDatagramChecksum(bytes.data(), static_cast<int32_t>(bytes.size()));
        Datagram d;
        const char* reason = DecodeDatagram(bytes.data(), static_cast<int32_t>(bytes.size()), &d);
        if (row.cut == Cut::malformed) {
            EXPECT_NE(reason, nullptr);
            // A refusal has to come from the missing byte, not from a stale stamp.
            EXPECT_NE(reason, kBadChecksum);
        } else {
            EXPECT_EQ(reason, nullptr);
        }
    }
}

// The round trip would also pass if decoder and encoder swapped two fields in the same way, so
// here the decoded values are compared with numbers worked out by hand.
TEST(Datagrams, FieldsOfEachType) {
    Datagram d;
    std::vector<uint8_t> b = StampedDatagram(Joined({"01 05 05 07 ", kEntry, " ", kEntry2}));
    ASSERT_EQ(DecodeDatagram(b.data(), static_cast<int32_t>(b.size()), &d), nullptr);
    EXPECT_EQ(d.sequence, 5);
    EXPECT_EQ(d.player_state.tick, 7);
    const NetPlayerEntry& e = d.player_state.entries[0];
    EXPECT_EQ(e.input, 0x4123);
    // The bytes 64 80 are low byte first, 8064h: the top bit is kept in x beside the position 100.
    EXPECT_EQ(e.x, 0x8000 | 100);
    EXPECT_EQ(e.y, 200);
    EXPECT_EQ(e.anim, 0x83);
    EXPECT_EQ(e.frame, 0x42);
    EXPECT_EQ(e.speed_x, -8);
    EXPECT_EQ(e.speed_y, 4);
    EXPECT_EQ(d.player_state.entries[1].speed_y, -128);

    b = StampedDatagram(Joined({"02 06 03 09 00 cc a3 ", kEntry, " 1f ", kEntry2}));
    ASSERT_EQ(DecodeDatagram(b.data(), static_cast<int32_t>(b.size()), &d), nullptr);
    EXPECT_EQ(d.game_state.away, 1);
    // The count byte is 3 because it includes the pair 00 cc of the away mark; two player entries
    // remain.
    ASSERT_EQ(d.game_state.count, 2);
    // The player is in the low five bits and the energy in the upper three: a3h is 101 00011,
    // energy 5 and player 3, while 1fh is energy 0 and player 31.
    EXPECT_EQ(d.game_state.entries[0].player, 3);
    EXPECT_EQ(d.game_state.entries[0].energy, 5);
    EXPECT_EQ(d.game_state.entries[1].player, 31);
    EXPECT_EQ(d.game_state.entries[1].energy, 0);

    b = StampedDatagram("06 00 3c 00 00 00 32 31 20 20 02 03 01 08 05 50 65 6c 6c 79 00");
    ASSERT_EQ(b.size(), 23u);  // a five-letter name
    ASSERT_EQ(DecodeDatagram(b.data(), 23, &d), nullptr);
    EXPECT_EQ(d.status_reply.uptime, 60u);
    EXPECT_EQ(d.status_reply.clients, 2);
    EXPECT_EQ(d.status_reply.players, 3);
    EXPECT_EQ(d.status_reply.game_mode, 1);
    EXPECT_EQ(d.status_reply.max_players, 8);
    EXPECT_TRUE(SameBytes(d.status_reply.name, View("Pelly")));

    // Ten bytes: header 4, send time 4 (3e8h is 1000), and the two left over are the tag, whose
    // length follows from the size of the datagram.
    b = StampedDatagram("03 04 e8 03 00 00 32 31");
    ASSERT_EQ(DecodeDatagram(b.data(), 10, &d), nullptr);
    EXPECT_EQ(d.ping.send_time, 1000u);
    EXPECT_EQ(d.ping.tag_length, 2);

    // In a password datagram byte 3 holds the length of the password, where other types have their
    // sequence number.
    b = StampedDatagram("0a 03 61 62 63");
    ASSERT_EQ(DecodeDatagram(b.data(), 7, &d), nullptr);
    EXPECT_TRUE(SameBytes(d.password, View("abc")));
}

// Each case is stamped correctly and is compared by its reason text, so a case refused for another
// cause than its own fails.
TEST(Datagrams, BadInput) {
    struct Case {
        std::string from_type;
        const char* reason;
    } cases[] = {
        {"", "shorter than the 4-byte header"},
        {"00 00", "unknown datagram type"},
        {"0c 00", "unknown datagram type"},
        // Mask bits 0 and 1, one entry.
        {Joined({"01 00 03 00 ", kEntry}), "fewer player entries than its mask names"},
        // Three entries counted, two there.
        {Joined({"02 00 03 00 a3 ", kEntry, " 00 ", kEntry2}), "more entries than the datagram holds"},
        {"02 00 ff 00", "more entries than the datagram holds"},
        {"03 00 e8 03 00", "ping without its send time"},
        {"07 00 00 00 00 00 00 00 00", "shorter than the action header"},
        {"06 00 3c 00 00 00 32 31 20 20 02 03 01 08 06 50 65 6c 6c 79", "server name beyond the datagram"},
        {"0a 00", "password length outside 1..14"},
        {"0a 0f 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61", "password length outside 1..14"},
        {"0a 04 61 62 63", "password beyond the datagram"},
    };
    for (const Case& c : cases) {
        // The empty case stands for a single byte, which is too short to carry a checksum.
        std::vector<uint8_t> b = c.from_type.empty() ? Hex("00") : StampedDatagram(c.from_type);
        Datagram d;
        const char* reason = DecodeDatagram(b.data(), static_cast<int32_t>(b.size()), &d);
        ASSERT_NE(reason, nullptr) << c.from_type;
        EXPECT_STREQ(reason, c.reason) << c.from_type;
    }
    // One byte above the limit, with a known type and a good checksum, so that the length is what
    // gets it refused.
    std::vector<uint8_t> big(DATAGRAM_MAX_SIZE + 1, 0);
    big[2] = dg_SC_IGNORED;
    StampDatagramChecksum(big.data(), static_cast<int32_t>(big.size()));
    Datagram d;
    EXPECT_STREQ(DecodeDatagram(big.data(), static_cast<int32_t>(big.size()), &d), "longer than 512 bytes");
}

// The offsets of an action datagram hold every record of the longest
// datagram of the smallest records (2 bytes: 250 after the header); one more
// announced than it holds stops the reading there.
TEST(Datagrams, AFullDatagramOfTheSmallestRecordsIsReadWhole) {
    // (512 - 12) / 2 = 250 records. Both 250 and 251 still fit the one-byte count.
    constexpr int kRecords = (DATAGRAM_MAX_SIZE - ACTION_HEADER_SIZE) / 2;
    for (const int declared : {kRecords, kRecords + 1}) {
        SCOPED_TRACE(declared);
        std::vector<uint8_t> b(DATAGRAM_MAX_SIZE, 0);
        b[2] = dg_CS_ACTIONS;
        b[ACTION_COUNT_AT] = static_cast<uint8_t>(declared);
        // Only the id byte of each record is written; its second byte stays 0.
        for (int i = 0; i < kRecords; ++i) b[ACTION_HEADER_SIZE + 2 * i] = actADDCORPSE;
        StampDatagramChecksum(b.data(), DATAGRAM_MAX_SIZE);
        Datagram d;
        ASSERT_EQ(DecodeDatagram(b.data(), DATAGRAM_MAX_SIZE, &d), nullptr);
        EXPECT_EQ(d.actions.count, kRecords);
        EXPECT_EQ(d.actions.declared, declared);
        // The records fill the datagram to its last byte, so reading stops at the end in both
        // cases, and only the reason tells them apart.
        EXPECT_EQ(d.actions.stop_offset, DATAGRAM_MAX_SIZE);
        if (declared == kRecords) EXPECT_EQ(d.actions.stop_reason, nullptr);
        else EXPECT_STREQ(d.actions.stop_reason, "fewer records than the header announces");
    }
}

TEST(Datagrams, ChecksumIsCheckedBeforeTheFields) {
    std::vector<uint8_t> b = StampedDatagram("0b 01");
    // One flipped checksum bit leaves type and fields as they were, so nothing but the checksum
    // can be the cause of the refusal.
    b[1] ^= 1;
    Datagram d;
    EXPECT_EQ(DecodeDatagram(b.data(), 4, &d), kBadChecksum);
}

TEST(Datagrams, EncoderRefusesWhatNoDatagramHolds) {
    Datagram d;
    // Fields the test does not set have to be zero, as a local Datagram has no set values and the
    // encoder reads more than the few given here.
    std::memset(&d, 0, sizeof d);
    uint8_t out[DATAGRAM_MAX_SIZE];
    d.type = dg_PASSWORD;
    d.sequence = 3;
    d.password = View("ab");
    // The encoder returns 0 for what it refuses and otherwise the size: with the length right,
    // header 4 and password 2 make 6.
    EXPECT_EQ(EncodeDatagram(d, out), 0);  // byte 3 must be its length
    d.sequence = 2;
    EXPECT_EQ(EncodeDatagram(d, out), 6);
    std::memset(&d, 0, sizeof d);
    d.type = dg_SC_GAMESTATE;
    d.game_state.count = MAX_GAME_STATE_ENTRIES;
    // Six bytes before the entries, then 11 for each: the player and energy byte and a 10-byte
    // entry. The away mark on top of a full set is refused.
    EXPECT_EQ(EncodeDatagram(d, out), 6 + 11 * MAX_GAME_STATE_ENTRIES);
    d.game_state.away = 1;
    EXPECT_EQ(EncodeDatagram(d, out), 0);
    d.type = 12;
    EXPECT_EQ(EncodeDatagram(d, out), 0);
}

} // namespace
