// Fixed slots that hold a peer's records: each takes the longest record its
// table allows and refuses one byte more (counted, logged, nothing written
// past it); and the chain of four clients that once wrote past the held
// records' rows, which leaves the server running and an honest join taken.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/action_channel.h"
#include "net/net_actions.h"
#include "net/record_slots.h"
#include "tests/net/datagram_peer.h"
#include "tests/net/net_game_fixture.h"

namespace net_game_test {
namespace {

// A record of the given length: its id (the longest action) and bytes 1, 2, 3 ...
std::vector<uint8_t> RecordOf(uint32_t length) {
    std::vector<uint8_t> r(length);
    for (uint32_t i = 0; i < length; ++i) r[i] = static_cast<uint8_t>(i);
    if (length > 0) r[0] = actUPDATEENERGY;
    return r;
}

TEST(RecordSlots, TheLongestRecordIsTheTablesLargest) {
    EXPECT_EQ(NET_ACTION_RECORD_MAX, net_action_size[actUPDATEENERGY]);
    for (const uint8_t size : net_action_size) EXPECT_LE(size, NET_ACTION_RECORD_MAX);
}

// Each copy into an action channel's slots, with the longest record and one
// byte more: the first kept whole, the second refused, counted and logged,
// and the slot's neighbours untouched.
TEST(RecordSlots, EachChannelCopyKeepsTheLongestRecordAndRefusesOneByteMore) {
    struct Copy {
        const char* what;
        // Copies the record into a fresh channel; the slot it went to, or null.
        const ActionSlot* (*copy)(ActionChannel& c, const std::vector<uint8_t>& r);
        const char* log_name;
    };
    const Copy copies[] = {
        {"queued to send",
         [](ActionChannel& c, const std::vector<uint8_t>& r) -> const ActionSlot* {
             return QueueActionRecord(c, r.data(), static_cast<uint32_t>(r.size())) ? &c.slots[0] : nullptr;
         },
         "an action channel's sent record"},
        {"arrived beyond a gap",
         [](ActionChannel& c, const std::vector<uint8_t>& r) -> const ActionSlot* {
             KeepArrivedRecord(c, 1, r.data(), static_cast<uint32_t>(r.size()));
             return c.arrived[1].size ? &c.arrived[1] : nullptr;
         },
         "an action channel's arrived record"},
    };
    for (const Copy& copy : copies) {
        for (const uint32_t length : {uint32_t(NET_ACTION_RECORD_MAX), uint32_t(NET_ACTION_RECORD_MAX + 1)}) {
            SCOPED_TRACE(std::string(copy.what) + ", " + std::to_string(length) + " bytes");
            NetLogLines().clear();
            SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
            auto channel = std::make_unique<ActionChannel>();
            ResetActionChannel(*channel);
            std::memset(channel->slots, 0xEE, sizeof channel->slots);
            std::memset(channel->arrived, 0xEE, sizeof channel->arrived);
            ResetActionChannel(*channel);
            const uint32_t refusals = net_slot_refusals;
            const std::vector<uint8_t> record = RecordOf(length);
            const ActionSlot* slot = copy.copy(*channel, record);
            SetSpyLineSink(nullptr);
            if (length <= uint32_t(NET_ACTION_RECORD_MAX)) {
                ASSERT_NE(slot, nullptr);
                EXPECT_EQ(slot->size, length);
                EXPECT_EQ(std::memcmp(slot->bytes, record.data(), length), 0);
                EXPECT_EQ(net_slot_refusals, refusals);
            } else {
                EXPECT_EQ(slot, nullptr);
                EXPECT_EQ(net_slot_refusals, refusals + 1);
                EXPECT_TRUE(NetLogHas("NET: " + std::to_string(length) + " bytes refused by " + copy.log_name +
                                      " of " + std::to_string(NET_ACTION_RECORD_MAX) + " bytes"));
            }
            // What lies beyond the slot is as it was.
            EXPECT_EQ(channel->slots[1].bytes[0], 0xEE);
            EXPECT_EQ(channel->arrived[2].bytes[0], 0xEE);
        }
    }
}

// A record that arrived beyond a gap and did not fit is taken as received
// unread: the records after it are applied, so the channel goes on.
TEST(RecordSlots, ARefusedArrivalLeavesTheChannelGoingOn) {
    auto channel = std::make_unique<ActionChannel>();
    ResetActionChannel(*channel);
    SetSpyLineSink([](const char*) {});
    const std::vector<uint8_t> too_long = RecordOf(NET_ACTION_RECORD_MAX + 1);
    KeepArrivedRecord(*channel, 1, too_long.data(), static_cast<uint32_t>(too_long.size()));
    SetSpyLineSink(nullptr);
    channel->expected = 1;
    const ActionSlot* kept = TakeArrivedRecord(*channel);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size, 0) << "taken as received unread";
    EXPECT_EQ(channel->expected, 2);
}

// The generic copy: a slot of each length takes what fits and refuses one byte more.
TEST(RecordSlots, ACopyIntoASlotRefusesOneByteMoreThanItHolds) {
    SetSpyLineSink([](const char*) {});
    uint8_t guarded[2][8];
    std::memset(guarded, 0xEE, sizeof guarded);
    const std::vector<uint8_t> nine = RecordOf(9);
    const uint32_t refusals = net_slot_refusals;
    EXPECT_TRUE(CopyIntoSlot(guarded[0], nine.data(), 8, "a test slot"));
    EXPECT_FALSE(CopyIntoSlot(guarded[0], nine.data(), 9, "a test slot"));
    SetSpyLineSink(nullptr);
    EXPECT_EQ(net_slot_refusals, refusals + 1);
    EXPECT_EQ(std::memcmp(guarded[0], nine.data(), 8), 0);
    EXPECT_EQ(guarded[1][0], 0xEE);
}

// --- The chain of four clients ----------------------------------------------------------------

class HeldRecordsChain : public NetServerFixture {};

// Four clients of one address join and start the level; none sends a state,
// so their records wait for their first states. The first sends 128 of the
// longest record, whose last byte once landed on the second client's count
// of held records (129); the second's next 128 then walked through the rows
// past its own to set the fourth's count (1,544, past the end of every
// row), and the fourth's record went there. The server keeps every record
// in its own rows, runs on, and an honest client joins afterwards.
TEST_F(HeldRecordsChain, FourClientsCannotMoveARecordOutOfItsRows) {
    HeldClock clock;
    std::vector<RawPeer> peers(4);
    std::vector<DatagramPeer> ports(4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ports[i].Open());
        peers[i] = Connect();
        ASSERT_TRUE(JoinWith(&peers[i], {"Atk"}, ports[i].port));
        ASSERT_EQ(ClientOf(peers[i]), i + 1);
    }
    const auto energy = [](uint8_t last, uint32_t count_for_next) {
        std::vector<uint8_t> r(net_action_size[actUPDATEENERGY], 0x41);
        r[0] = actUPDATEENERGY;
        PutU32(r.data() + 8, count_for_next);
        r[12] = last;
        return r;
    };
    const auto send = [&](int peer, int records, const std::vector<uint8_t>& last) {
        std::vector<uint8_t> payload;
        for (int i = 0; i + 1 < records; ++i) {
            const std::vector<uint8_t> r = energy(0x41, 0x41414141);
            payload.insert(payload.end(), r.begin(), r.end());
        }
        payload.insert(payload.end(), last.begin(), last.end());
        const uint32_t held = HeldClientActionFigures().records;
        ports[peer].Send(dg_CS_ACTIONS, payload);
        return Serve({}, [&] { return HeldClientActionFigures().records >= held + static_cast<uint32_t>(records); });
    };
    const NetTraffic before = OwnNetTraffic();
    ASSERT_TRUE(send(0, 128, energy(129, 0x41414141)));
    ASSERT_TRUE(send(1, 128, energy(0x41, 1544)));
    ASSERT_TRUE(send(3, 1, energy(0x41, 0x41414141)));
    EXPECT_EQ(HeldClientActionFigures().records, 257u);
    EXPECT_EQ(HeldClientActionFigures().released_full, 0u);
    EXPECT_EQ(net_slot_refusals, 0u);

    // The wait runs out: every record is judged, and the server runs on.
    HeldClock::now += kFirstStatesWaitMs;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(HeldClientActionFigures().released_late, 3u);
    RawPeer honest = Connect();
    ASSERT_TRUE(JoinWith(&honest, {"Hon"}));
    EXPECT_EQ(ClientOf(honest), 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(net_clients[i + 1].state, kClientJoined) << i;
    // The traffic figures are the server's own: a few kilobytes, not the attacker's bytes.
    EXPECT_LT(OwnNetTraffic().bytes_sent - before.bytes_sent, 200000u);
}

} // namespace
} // namespace net_game_test
