/*
 * Checks the list server's wire records against bytes written out in hex: each decoder is fed
 * known bytes and its fields compared, then the encoders' output is compared with the expected
 * hex. The decoders return null on success and a reason text on failure, with kCutShort for input
 * that ends before the record does. The last test covers cleaning text from peers before it is
 * held in a fixed buffer.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_wire.h"
#include "tests/net/net_test_bytes.h"

namespace {

TEST(ListServerRecords, RegistrationRecordAndCountUpdate) {
    // Port (2 bytes), name (33), players, maximum and flags (1 each), tag (4): 42 in all. The port
    // is low byte first: 44 27 is 0x2744, 10052.
    std::vector<uint8_t> bytes = Hex(
        "44 27 50 65 6c 6c 79 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "03 08 05 32 31 20 20");
    ASSERT_EQ(bytes.size(), 42u);
    ListServerRecord r;
    NetBytes name;
    ASSERT_EQ(DecodeListServerRecord(bytes.data(), 42, &r, &name), nullptr);
    EXPECT_EQ(r.game_port, 10052);
    EXPECT_TRUE(SameBytes(name, View("Pelly")));
    EXPECT_EQ(r.players, 3);
    EXPECT_EQ(r.max_players, 8);
    EXPECT_EQ(r.flags, 5);  // password, battle
    EXPECT_EQ(std::memcmp(r.tag, "21  ", 4), 0);
    // The struct in memory equals the wire bytes, so a record can be sent as it lies.
    EXPECT_EQ(std::memcmp(&r, bytes.data(), 42), 0);
    EXPECT_EQ(DecodeListServerRecord(bytes.data(), 41, &r, &name), kCutShort);

    // A name filling all 33 bytes has no end inside the record.
    std::memset(bytes.data() + 2, 'x', 33);
    ASSERT_EQ(DecodeListServerRecord(bytes.data(), 42, &r, &name), nullptr);
    // The length stops at the field's end, so such a name must be used with its length, not as a C
    // string.
    EXPECT_EQ(name.length, 33u);

    uint8_t update[2];
    EncodePlayerCountUpdate(7, update);
    EXPECT_EQ(ToHex(update, 2), "00 07");
    uint8_t players = 0;
    EXPECT_EQ(DecodePlayerCountUpdate(update, 2, &players), nullptr);
    EXPECT_EQ(players, 7);
    EXPECT_EQ(DecodePlayerCountUpdate(update, 1, &players), kCutShort);
    update[0] = 1;
    EXPECT_NE(DecodePlayerCountUpdate(update, 2, &players), nullptr);
}

TEST(ListServerRecords, ReplyRecords) {
    ListServerReply r;
    // The first byte counts the whole record, itself included: 1 + 4 address + 2 port + 5 letters
    // = 12. Address and port are low byte first.
    std::vector<uint8_t> bytes = Hex("0c 02 01 a8 c0 44 27 50 65 6c 6c 79");
    ASSERT_EQ(DecodeListServerReply(bytes.data(), 12, &r), nullptr);
    EXPECT_EQ(r.length, 12);
    EXPECT_EQ(r.address, 0xC0A80102u);  // 192.168.1.2
    EXPECT_EQ(r.port, 10052);
    EXPECT_TRUE(SameBytes(r.name, View("Pelly")));
    EXPECT_FALSE(IsListMarker(r));
    uint8_t out[64];
    ASSERT_EQ(EncodeListServerReply(r.address, r.port, r.name, out), 12);
    EXPECT_EQ(ToHex(out, 12), ToHex(bytes));
    EXPECT_EQ(DecodeListServerReply(bytes.data(), 11, &r), kCutShort);

    // Seven bytes: an entry without a name.
    bytes = Hex("07 4c 49 53 54 00 00");
    ASSERT_EQ(DecodeListServerReply(bytes.data(), 7, &r), nullptr);
    EXPECT_TRUE(IsListMarker(r));
    EXPECT_EQ(r.name.length, 0u);

    // 46 bytes keep their name, 47 drop it.
    std::vector<uint8_t> long_record(47, 'n');
    // The name is the length less the 7 fixed bytes: 46 - 7 = 39. One more still decodes, but with
    // an empty name, and the encoder returns 0 for 40 letters.
    long_record[0] = 46;
    ASSERT_EQ(DecodeListServerReply(long_record.data(), 47, &r), nullptr);
    EXPECT_EQ(r.name.length, 39u);
    long_record[0] = 47;
    ASSERT_EQ(DecodeListServerReply(long_record.data(), 47, &r), nullptr);
    EXPECT_EQ(r.name.length, 0u);
    EXPECT_EQ(EncodeListServerReply(1, 2, {long_record.data(), 40}, out), 0);

    // A reader steps on by the record's length, so a length of 0 that decoded would hold it on the
    // same byte for ever.
    for (const char* bad : {"00", "01 00", "06 01 02 03 04 05"}) {
        bytes = Hex(bad);
        EXPECT_STREQ(DecodeListServerReply(bytes.data(), static_cast<int32_t>(bytes.size()), &r),
                     "list-server record shorter than 7 bytes")
            << bad;
    }
    EXPECT_EQ(DecodeListServerReply(bytes.data(), 0, &r), kCutShort);
}

TEST(PeerText, SanitiserReplacesAndCuts) {
    char out[8];
    const uint8_t raw[] = {'B', 0x01, 'o', 0xE9, 0x00, 0x7F, 'b', ' ', '~', 'z'};
    // Seven characters and the terminator fill the buffer, so the space and '~' are cut. The 0x00
    // inside becomes '?' and does not end the text.
    SanitizePeerText({raw, 9}, out, sizeof out);
    EXPECT_STREQ(out, "B?o???b");
    SanitizePeerText({raw, 2}, out, sizeof out);
    EXPECT_STREQ(out, "B?");
    SanitizePeerText({raw, 0}, out, sizeof out);
    EXPECT_STREQ(out, "");

    char name[PLAYER_NAME_SIZE];
    // Filled beforehand so that a missing terminator would show.
    std::memset(name, 'q', sizeof name);
    SanitizePlayerName(View("An exceedingly long player name"), name);
    EXPECT_EQ(std::string(name), "An exceedingly long p");
    // Room for a two-digit suffix and the end.
    EXPECT_EQ(std::strlen(name) + 3, PLAYER_NAME_SIZE);
}

} // namespace
