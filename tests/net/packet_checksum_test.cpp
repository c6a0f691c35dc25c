/*
 * Checks the datagram checksum, the stamping and verifying of a header, and the counting of lost
 * and late sequence numbers. PacketChecksum is compared with a slow reference over edge lengths
 * and random data. The header tests then build on it, stamping a datagram and altering its bytes
 * to see which changes verification notices.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_wire.h"
#include "tests/net/net_test_bytes.h"

namespace {

// The sum reduced after every byte: slow, and plainly what the format says.
uint16_t ReferenceChecksum(uint16_t seed, const uint8_t* data, int32_t length) {
    uint32_t s1 = seed & 0xFF, s2 = seed >> 8;
    // Only done when there is data, so an empty input returns the seed untouched: 0xFFFF stays
    // 0xFFFF, while with data both sums would start at 255 % 251 = 4.
    if (length > 0) s1 %= 251, s2 %= 251;
    for (int32_t i = 0; i < length; ++i) {
        s1 = (s1 + data[i]) % 251;
        s2 = (s2 + s1) % 251;
    }
    return static_cast<uint16_t>(s2 << 8 | s1);
}

TEST(PacketChecksum, KnownValuesAndEdges) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    // From sums 1 and 1, 'a' (97) gives 98 and 99, 'b' gives 196 and 44, and 'c' gives 44 and 88,
    // which is 0x2C low and 0x58 high.
    EXPECT_EQ(PacketChecksum(0x0101, abc, 3), 0x582C);
    EXPECT_EQ(PacketChecksum(0x0101, nullptr, 3), 1);
    EXPECT_EQ(PacketChecksum(0x0101, abc, 0), 0x0101);
    EXPECT_EQ(PacketChecksum(0xFFFF, abc, 0), 0xFFFF);
}

TEST(PacketChecksum, MatchesTheReferenceOnRandomData) {
    std::mt19937 random(251);
    std::vector<uint8_t> data(12000);
    // All 0xFF is the worst case for the running sums between reductions.
    std::vector<uint8_t> ones(12000, 0xFF);
    // From sums of 250, 5802 bytes of 0xFF bring an unreduced second sum to 4,294,249,015, just
    // under 2^32, and one byte more would overflow it. 11604 is twice that length.
    for (int32_t length : {1, 2, 250, 5801, 5802, 5803, 6000, 11604, 11605, 12000}) {
        EXPECT_EQ(PacketChecksum(0xFFFF, ones.data(), length), ReferenceChecksum(0xFFFF, ones.data(), length))
            << length;
    }
    for (int round = 0; round < 200; ++round) {
        int32_t length = 1 + static_cast<int32_t>(random() % 6000);
        for (int32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(random());
        uint16_t seed = static_cast<uint16_t>(random());
        ASSERT_EQ(PacketChecksum(seed, data.data(), length), ReferenceChecksum(seed, data.data(), length))
            << "length " << length << " seed " << seed;
    }
}

TEST(DatagramHeader, StampAdvancesTheSequenceAndVerifies) {
    std::vector<uint8_t> d = Hex("00 00 07 00 11 0a 06");
    uint8_t next = 255;
    StampDatagram(d.data(), 7, &next);
    // The datagram takes the number passed in, and the counter then wraps from 255 to 0.
    EXPECT_EQ(d[3], 255);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(GetU16(d.data()), PacketChecksum(0x0101, d.data() + 2, 5));
    EXPECT_TRUE(VerifyDatagramChecksum(d.data(), 7));
    EXPECT_FALSE(VerifyDatagramChecksum(d.data(), 3));
}

// The modulus is 251, so only a change of a byte by exactly 251 goes unseen.
TEST(DatagramHeader, EveryChangeOfOneByteIsSeenButOneBy251) {
    std::vector<uint8_t> d = StampedDatagram("07 03 00 01 02 03 04 80 ff");
    for (size_t at = 0; at < d.size(); ++at) {
        for (int v = 0; v < 256; ++v) {
            if (v == d[at]) continue;
            std::vector<uint8_t> changed = d;
            changed[at] = static_cast<uint8_t>(v);
            int delta = v - d[at];
            // The first two bytes are the stored checksum itself, where no change goes unseen.
            // Further on, 03 changed to FE (3 + 251 = 254) does.
            bool unseen = at >= 2 && (delta == 251 || delta == -251);
            EXPECT_EQ(VerifyDatagramChecksum(changed.data(), static_cast<int32_t>(changed.size())), unseen)
                << "byte " << at << " to " << v;
        }
    }
    // 00..04 and FB..FF are the pairs 251 apart.
    std::vector<uint8_t> pair = d;
    pair[4] = 0xFB;  // was 00
    pair[8] = 0xFF;  // was 04
    EXPECT_TRUE(VerifyDatagramChecksum(pair.data(), static_cast<int32_t>(pair.size())));
}

// 5 then 8 loses two, 6 and 7. Numbers are compared without wrapping, so 254 then 1 counts as one
// out of order, and a repeated 7 counts as nothing.
TEST(SequenceAccounting, AroundTheWrap) {
    struct Case {
        uint8_t last, received;
        int32_t lost, out_of_order;
    } cases[] = {
        {5, 6, 0, 0},   {5, 8, 2, 0},   {8, 6, 0, 1},   {255, 0, 0, 0},  {254, 1, 0, 1},
        {255, 200, 0, 0}, {254, 255, 0, 0}, {0, 255, 254, 0}, {7, 7, 0, 0}, {250, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SequenceCount n = CountSequence(c.last, c.received);
        EXPECT_EQ(n.lost, c.lost) << int(c.last) << " then " << int(c.received);
        EXPECT_EQ(n.out_of_order, c.out_of_order) << int(c.last) << " then " << int(c.received);
    }
}

} // namespace
