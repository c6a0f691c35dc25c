/*
 * Hand-written action records and datagrams are run through the wire code's table-driven decoder,
 * encoder and reader walk, and the results are compared with values worked out by hand. The size,
 * name and layout tables are indexed by action id, so one part checks that they agree with each
 * other before a record's bytes are trusted to them. Decoding fills a NetActionValues whose values
 * stand in layout order, and encoding the same object must give the bytes back. The last part
 * steps from record to record as a receiver does, where the outcome depends on which side is
 * reading. The tests keep no state between them.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_wire.h"
#include "tests/net/net_test_bytes.h"

namespace {

// One record as hex, id byte first, with the field names and values expected from it. The
// comparison is by position, so the pairs must follow the layout's own order.
struct Row {
    const char* bytes;
    std::vector<std::pair<const char*, int32_t>> fields;  // in layout order
};

// Multi-byte values are little-endian and small fields share bytes, lowest bits first. In the 1b
// row, a3 2a is 0x2AA3: the low 5 bits give player 3 and the rest gives seed 0x155. Then 03 7e is
// 0x7E03: the low 10 bits give 0x203 and the top 6 give 31. In the last byte, 4d, the low half d
// is signed and reads -3, the high half reads 4. Signedness belongs to the field: in the 0e row fe
// is -2, but ff is 255.
std::vector<Row> Rows() {
    return {
        {"01 0a 06 43", {{"object", 0x060A}, {"player", 3}, {"hit_mode", 2}}},
        {"07 05 0c e5 64 00 c8 00",
         {{"id_number", 5}, {"player", 3}, {"weapon", 5}, {"facing_right", 1}, {"fire_mode_8", 1}, {"powered", 1},
          {"x", 100}, {"y", 200}}},
        {"09 43", {{"player", 3}, {"character", 2}}},
        {"0a 05 46", {{"player", 5}, {"freeze", 70}}},
        {"0b 03 80 07 23", {{"shot", 0x8003}, {"player", 7}, {"freeze", 35}}},
        {"0c 03 8c a4 03",
         {{"attacker", 0x8C03}, {"victim", 4}, {"energy", 5}, {"attacker_explodes", 1}, {"unfreeze", 1}}},
        {"0d 1f", {{"player", 31}}},
        {"0e 02 fe ff 03", {{"victim", 2}, {"victim_kills", -2}, {"killer", 255}, {"killer_kills", 3}}},
        {"0f 61 04", {{"victim", 1}, {"energy", 3}, {"stomper", 4}}},
        {"11 0a 06", {{"object", 0x060A}}},
        {"12 0a 06", {{"object", 0x060A}}},
        {"13 0a 06", {{"object", 0x060A}}},
        {"14 0a 06", {{"object", 0x060A}}},
        {"15 0a 06 02", {{"object", 0x060A}, {"player", 2}}},
        {"16 03 8c 02 09", {{"object", 0x8C03}, {"player", 2}, {"treasure", 9}}},
        {"17 0a 06", {{"object", 0x060A}}},
        {"18 0a 06 01", {{"object", 0x060A}, {"player", 1}}},
        {"19 0a 06 03 8c", {{"object", 0x060A}, {"target", 0x8C03}}},
        {"1a 0a 06 04", {{"generator", 0x060A}, {"trigger_bits", 4}}},
        {"1b a3 2a 03 7e 64 00 c8 00 4d",
         {{"player", 3}, {"seed", 0x155}, {"first_id", 0x203}, {"count", 31}, {"x", 100}, {"y", 200},
          {"x_factor", -3}, {"y_factor", 4}}},
        {"1c 0a 06 e2 7f 55 29 64 00 c8 00",
         {{"crate", 0x060A}, {"player", 2}, {"seed", 0x3FF}, {"first_id", 0x155}, {"count", 10}, {"x", 100},
          {"y", 200}}},
        {"1d 0a 06 c3", {{"object", 0x060A}, {"player", 3}, {"state", 2}, {"held", 1}}},
        {"1e 21 00 05 ff", {{"flag1", 0x21}, {"flag2", 0}, {"team0_score", 5}, {"team1_score", -1}}},
        {"1f 03 0a", {{"player", 3}, {"treasure", 10}}},
        {"20 0a 06 64 00 c8 00", {{"gem", 0x060A}, {"x", 100}, {"y", 200}}},
    };
}

// The size and field count are asserted first, because the loop below indexes both the layout and
// the row by the same number.
TEST(NetActionRecords, EveryPayloadBothWays) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.bytes);
        std::vector<uint8_t> bytes = Hex(row.bytes);
        uint8_t id = bytes[0];
        ASSERT_EQ(bytes.size(), net_action_size[id]) << net_action_name[id];
        const NetActionLayout& layout = net_action_layouts[id];
        ASSERT_EQ(layout.count, static_cast<int32_t>(row.fields.size()));

        NetActionValues v;
        ASSERT_EQ(DecodeNetAction(bytes.data(), static_cast<int32_t>(bytes.size()), &v), nullptr);
        for (int32_t i = 0; i < layout.count; ++i) {
            EXPECT_STREQ(layout.fields[i].name, row.fields[i].first);
            EXPECT_EQ(v.values[i], row.fields[i].second) << row.fields[i].first;
        }
        // Room for the longest row, the 11 bytes of 1c.
        uint8_t out[16];
        ASSERT_EQ(EncodeNetAction(v, out), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(ToHex(out, bytes.size()), ToHex(bytes));

        // One byte less than the record's size must be refused, even though the id and the earlier
        // fields are all there.
        EXPECT_EQ(DecodeNetAction(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, &v), kCutShort);
    }
}

// An id is six bits, so a masked byte can reach any of 64 slots. The slots without an action need
// size 0, which is how they are told from real ones.
TEST(NetActionRecords, TableCoversEveryAction) {
    EXPECT_STREQ(net_action_name[actNONE], "actNONE");
    EXPECT_STREQ(net_action_name[actDIAMONDUPDATE], "actDIAMONDUPDATE");
    EXPECT_STREQ(net_action_name[actLAST], "actLAST");
    for (int id = 0; id < 64; ++id) {
        EXPECT_LE(net_action_size[id] + 4, 249) << id;
        EXPECT_EQ(net_action_size[id] == 0, id == actNONE || id >= actLAST) << id;
        // Ids from actLAST on have no layout to look at here.
        if (id >= actLAST) continue;
        // Every field lies inside the record.
        const NetActionLayout& layout = net_action_layouts[id];
        for (int32_t i = 0; i < layout.count; ++i) {
            const NetActionField& f = layout.fields[i];
            EXPECT_LE(f.offset + f.width, net_action_size[id]) << net_action_name[id] << " " << f.name;
            // Width counts bytes, shift and bits count bits inside it: a 3-bit field at shift 5 of
            // a one-byte field ends at bit 8 and just fits.
            EXPECT_LE(f.shift + f.bits, 8 * f.width) << net_action_name[id] << " " << f.name;
        }
    }
}

// Only the low six bits choose the action: 0xd1 & 0x3f is 0x11. By the same rule 0x40 becomes 0,
// which is no action.
TEST(NetActionRecords, TopBitsOfTheIdAndUnknownIds) {
    std::vector<uint8_t> bytes = Hex("d1 0a 06");  // actOBJECTKILL with both top bits set
    NetActionValues v;
    ASSERT_EQ(DecodeNetAction(bytes.data(), 3, &v), nullptr);
    EXPECT_EQ(v.id, actOBJECTKILL);
    // The 16 bytes are more than enough, so the id alone causes the refusal. The encoder reports
    // an unknown id by returning length 0.
    for (uint8_t id : {0x00, 0x22, 0x3F, 0x40}) {
        uint8_t record[16] = {id};
        EXPECT_STREQ(DecodeNetAction(record, 16, &v), "unknown action") << int(id);
        v.id = id;
        EXPECT_EQ(EncodeNetAction(v, record), 0);
    }
    // Values are cut to their fields.
    v = {};
    // The player field here has 5 bits, so 0x3F loses its sixth bit and 0x1F is written; an
    // oversized value must not spill into neighbouring bits.
    v.id = actPLAYERHITSHIELD;
    v.values[0] = 0x3F;
    uint8_t out[2];
    ASSERT_EQ(EncodeNetAction(v, out), 2);
    EXPECT_EQ(out[1], 0x1F);
}

// The readers' walk through an action datagram.
TEST(NetActionRecords, ReadersStopWhereTheyMust) {
    // Records that the server merely skips count as readable too, since the walk goes on past
    // them. The same id can be fine for one reader and out of range for the other, as 20 is.
    struct Case {
        const char* datagram;
        ActionReader reader;
        int readable;        // records taken
        const char* reason;  // why reading stopped, nullptr at the end
    } cases[] = {
        {"00 00 07 00", ActionReader::client, 0, nullptr},
        {"00 00 07 00 11 0a 06 10 03 0a 11 0b 06", ActionReader::client, 1, "action the client stops at"},
        // A treasure count: from a client to the server, and from the server to a client that starts a level.
        {"00 00 07 00 11 0a 06 1f 03 0a 11 0b 06", ActionReader::client, 3, nullptr},
        {"00 00 08 00 11 0a 06 1f 03 0a 11 0b 06", ActionReader::server, 3, nullptr},
        {"00 00 08 00 11 0a 06 20 0a 06 64 00 c8 00", ActionReader::server, 1, "action out of range"},
        {"00 00 07 00 11 0a 06 20 0a 06 64 00 c8 00", ActionReader::client, 2, nullptr},
        // The server skips what it does not handle and reads on; the client stops.
        {"00 00 08 00 03 00 11 0a 06", ActionReader::server, 2, nullptr},
        {"00 00 07 00 03 00 11 0a 06", ActionReader::client, 0, "action the client stops at"},
        {"00 00 07 00 00 11 0a 06", ActionReader::client, 0, "action out of range"},
        // The last record does not end inside the datagram.
        {"00 00 07 00 11 0a 06 16 03 8c 02", ActionReader::client, 1, "action cut short"},
        {"00 00 08 00 11 0a", ActionReader::server, 0, "action cut short"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = Hex(c.datagram);
        int32_t length = static_cast<int32_t>(d.size());
        int readable = 0;
        // The records begin after the four leading bytes of each case.
        int32_t at = 4;
        // A start value that is not null shows that a walk reaching the end sets the reason to
        // nullptr itself.
        const char* reason = "unset";
        while (ActionReadable(d.data(), length, at, c.reader, &reason)) {
            ++readable;
            // The step relies on ActionReadable having accepted the record: an unknown id has size
            // 0 and would leave the position where it is. With 11 0a 06 16 03 8c 02 the walk goes
            // from 4 to 7, where 16 needs five bytes and four are left.
            at += net_action_size[d[at] & NET_ACTION_ID_MASK];
        }
        EXPECT_EQ(readable, c.readable) << c.datagram;
        if (c.reason)
            EXPECT_STREQ(reason, c.reason) << c.datagram;
        else
            EXPECT_EQ(reason, nullptr) << c.datagram;
    }
}

} // namespace
