// The action channel's rules, one sender and one receiver and the datagrams
// between them in the test's hands: every record is applied once and in the
// order it was queued, whatever the network loses, doubles, reorders or
// acknowledges late, and nothing of a level crosses into the next.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/action_channel.h"
#include "net/net_wire.h"

namespace {

using Datagram = std::vector<uint8_t>;

// A kill of object n: three bytes, the object's id the record's own number.
Datagram Kill(int n) { return {actOBJECTKILL, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}; }

// Two machines' ends of one link: the sender's channel and the receiver's.
struct Link {
    std::unique_ptr<ActionChannel> sender = std::make_unique<ActionChannel>();
    std::unique_ptr<ActionChannel> receiver = std::make_unique<ActionChannel>();
    std::vector<int> applied;  // the numbers of the kills the receiver applied, in order
    uint32_t now = 5000;

    Link() {
        ResetActionChannel(*sender);
        ResetActionChannel(*receiver);
    }
    void Queue(int from, int count) {
        for (int n = from; n < from + count; ++n) ASSERT_NE(QueueActionRecord(*sender, Kill(n).data(), 3), nullptr);
    }
    // The datagrams one flush of an end writes.
    static std::vector<Datagram> Flush(ActionChannel& c, uint8_t type, uint32_t now) {
        std::vector<Datagram> out;
        uint8_t bytes[ACTION_DATAGRAM_MAX];
        for (int32_t n; (n = WriteActionDatagram(c, type, now, bytes)) > 0;) out.emplace_back(bytes, bytes + n);
        return out;
    }
    std::vector<Datagram> SenderFlush() { return Flush(*sender, dg_SC_ACTIONS, now); }
    std::vector<Datagram> ReceiverFlush() { return Flush(*receiver, dg_CS_ACTIONS, now); }
    bool Deliver(Datagram d) {
        return ReceiveActionDatagram(*receiver, d.data(), static_cast<int32_t>(d.size()), ActionReader::client, now,
                                     [this](const uint8_t* r) { applied.push_back(r[1] | r[2] << 8); });
    }
    void DeliverAll(const std::vector<Datagram>& ds) {
        for (const Datagram& d : ds) Deliver(d);
    }
    void Acknowledge(const Datagram& d) {
        Datagram copy = d;
        ReceiveActionDatagram(*sender, copy.data(), static_cast<int32_t>(copy.size()), ActionReader::server, now,
                              [](uint8_t*) { ADD_FAILURE() << "the receiver sent records"; });
    }
    // The receiver's acknowledgement, delivered to the sender.
    void AcknowledgeNow() {
        for (const Datagram& d : ReceiverFlush()) Acknowledge(d);
    }
    static std::vector<int> Numbers(int from, int count) {
        std::vector<int> v;
        for (int n = from; n < from + count; ++n) v.push_back(n);
        return v;
    }
};

TEST(ActionChannel, ADatagramCarriesItsHeaderAndTheRecords) {
    Link link;
    link.Queue(1, 2);
    const std::vector<Datagram> ds = link.SenderFlush();
    ASSERT_EQ(ds.size(), 1u);
    // Type, sequence left to the sender, ack 0, nothing held, first 0, level 0, two records.
    EXPECT_EQ(ds[0], (Datagram{0, 0, dg_SC_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 2, 17, 1, 0, 17, 2, 0}));
    // Sent and not due again: the next flush has nothing to send.
    EXPECT_TRUE(link.SenderFlush().empty());
    link.DeliverAll(ds);
    EXPECT_EQ(link.applied, (std::vector<int>{1, 2}));
    // The receiver owes an acknowledgement alone: ack 2, no records.
    const std::vector<Datagram> acks = link.ReceiverFlush();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0], (Datagram{0, 0, dg_CS_ACTIONS, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(link.ReceiverFlush().empty());
    link.Acknowledge(acks[0]);
    EXPECT_EQ(link.sender->oldest, 2);
    // An acknowledgement taken: nothing is sent again, however long.
    link.now += 5000;
    EXPECT_FALSE(ActionChannelHasWork(*link.sender, link.now));
}

// A record lost, doubled, overtaken or acknowledged late: each applied once, in order.
TEST(ActionChannel, EveryRecordIsAppliedOnceInOrder) {
    struct Case {
        const char* what;
        void (*run)(Link&);
    };
    const Case cases[] = {
        {"lost, then sent again",
         [](Link& l) {
             l.Queue(0, 3);
             l.SenderFlush();  // lost
             l.Queue(3, 2);
             l.DeliverAll(l.SenderFlush());  // after a gap: kept until it is filled
             EXPECT_TRUE(l.applied.empty());
             l.now += ACTION_RESEND_FIRST_MS;
             l.DeliverAll(l.SenderFlush());
         }},
        {"lost twice in a row",
         [](Link& l) {
             l.Queue(0, 3);
             l.SenderFlush();
             l.now += ACTION_RESEND_FIRST_MS;
             l.SenderFlush();
             l.now += 2 * ACTION_RESEND_FIRST_MS;
             l.DeliverAll(l.SenderFlush());
         }},
        {"doubled",
         [](Link& l) {
             l.Queue(0, 5);
             const std::vector<Datagram> ds = l.SenderFlush();
             l.DeliverAll(ds);
             l.DeliverAll(ds);
             EXPECT_EQ(l.receiver->figures.duplicates, 5u);
         }},
        {"overtaken by the next datagram",
         [](Link& l) {
             l.Queue(0, 2);
             const std::vector<Datagram> early = l.SenderFlush();
             l.Queue(2, 3);
             l.DeliverAll(l.SenderFlush());
             l.DeliverAll(early);
             l.now += ACTION_RESEND_FIRST_MS;
             l.DeliverAll(l.SenderFlush());
         }},
        {"acknowledged after the resend",
         [](Link& l) {
             l.Queue(0, 5);
             l.DeliverAll(l.SenderFlush());
             const std::vector<Datagram> late_ack = l.ReceiverFlush();
             l.now += ACTION_RESEND_FIRST_MS;
             l.DeliverAll(l.SenderFlush());  // all again: the receiver leaves them
             l.AcknowledgeNow();
             for (const Datagram& d : late_ack) l.Acknowledge(d);  // older: changes nothing
             EXPECT_EQ(l.sender->oldest, 5);
         }},
        {"acknowledgements lost",
         [](Link& l) {
             l.Queue(0, 2);
             l.DeliverAll(l.SenderFlush());
             l.ReceiverFlush();  // lost
             l.Queue(2, 3);
             l.DeliverAll(l.SenderFlush());
             l.AcknowledgeNow();
             EXPECT_EQ(l.sender->oldest, 5);
         }},
        {"more than one datagram holds",
         [](Link& l) {
             l.Queue(0, 200);
             const std::vector<Datagram> ds = l.SenderFlush();
             ASSERT_EQ(ds.size(), 3u);  // 79 records of 3 bytes after the 12-byte header fill 249 bytes
             for (const Datagram& d : ds) EXPECT_LE(d.size(), 250u);
             l.DeliverAll({ds[0], ds[2]});  // the second lost: the third waits for it
             EXPECT_EQ(l.applied.size(), 79u);
             l.now += ACTION_RESEND_FIRST_MS;
             l.DeliverAll(l.SenderFlush());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        c.run(link);
        const int queued = link.sender->next;
        EXPECT_EQ(link.applied, Link::Numbers(0, queued));
        link.AcknowledgeNow();
        EXPECT_EQ(link.sender->oldest, link.sender->next);
        // Everything acknowledged: nothing more goes, and nothing more is applied.
        link.now += 10000;
        EXPECT_TRUE(link.SenderFlush().empty());
    }
}

// Both ways at once over a link that loses, doubles, delays and reorders at
// random (a fixed seed): thousands of records, each applied once and in order
// at the far end, and both channels empty at the end. What goes again stays
// near what was lost: at 5% a record in four; at 20% (several gaps open at
// once, and an acknowledgement names the block beyond the first alone)
// less than one in one.
TEST(ActionChannel, ABadLinkBothWaysLosesNothing) {
    const struct {
        uint32_t loss;           // %
        uint32_t again_eighths;  // records sent again, at most, in eighths of those sent once
    } rows[] = {{5, 2}, {20, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.loss) + "% lost");
        struct InFlight {
            uint32_t due;
            bool to_b;
            Datagram bytes;
        };
        uint32_t seed = 12345;
        const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        auto a = std::make_unique<ActionChannel>(), b = std::make_unique<ActionChannel>();
        ResetActionChannel(*a);
        ResetActionChannel(*b);
        std::vector<InFlight> flight;
        std::vector<int> at_b, at_a;
        int queued_a = 0, queued_b = 0;
        uint32_t now = 0;
        const auto send = [&](ActionChannel& c, bool to_b) {
            for (const Datagram& d : Link::Flush(c, to_b ? dg_SC_ACTIONS : dg_CS_ACTIONS, now)) {
                if (next() % 100 < row.loss) continue;              // lost
                const int copies = next() % 100 < 5 ? 2 : 1;      // doubled
                for (int i = 0; i < copies; ++i) {
                    uint32_t delay = 40 + next() % 81;             // 80 +- 40 ms
                    if (next() % 100 < 5) delay += 130;           // held back
                    flight.push_back({now + delay, to_b, d});
                }
            }
        };
        for (int tick = 0; tick < 20000; ++tick) {
            now += 7;
            // Records at uneven rates both ways, for the first two thirds.
            if (tick < 14000) {
                for (int n = static_cast<int>(next() % 4); n > 0; --n) {
                    ASSERT_NE(QueueActionRecord(*a, Kill(queued_a++ & 0xFFFF).data(), 3), nullptr);
                }
                if (next() % 3 == 0) {
                    ASSERT_NE(QueueActionRecord(*b, Kill(queued_b++ & 0xFFFF).data(), 3), nullptr);
                }
            }
            if (tick % 6 == 0) send(*a, true);
            if (tick % 20 == 3) send(*b, false);
            for (size_t i = 0; i < flight.size();) {
                if (static_cast<int32_t>(now - flight[i].due) < 0) {
                    ++i;
                    continue;
                }
                InFlight f = std::move(flight[i]);
                flight.erase(flight.begin() + static_cast<std::ptrdiff_t>(i));
                ActionChannel& to = f.to_b ? *b : *a;
                std::vector<int>& got = f.to_b ? at_b : at_a;
                ReceiveActionDatagram(to, f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                      f.to_b ? ActionReader::client : ActionReader::server, now,
                                      [&got](const uint8_t* r) { got.push_back(r[1] | r[2] << 8); });
            }
        }
        std::vector<int> want_b, want_a;
        for (int n = 0; n < queued_a; ++n) want_b.push_back(n & 0xFFFF);
        for (int n = 0; n < queued_b; ++n) want_a.push_back(n & 0xFFFF);
        EXPECT_EQ(at_b, want_b);
        EXPECT_EQ(at_a, want_a);
        EXPECT_EQ(a->oldest, a->next);
        EXPECT_EQ(b->oldest, b->next);
        EXPECT_FALSE(a->overflowed || b->overflowed);
        EXPECT_LE(a->figures.record_bytes_again * 8, a->figures.record_bytes * row.again_eighths);
    }
}

// A level change drops what was not acknowledged; datagrams of the level that
// ended, late or sent again, are left unread; the new level's come once the
// receiver has moved on too.
TEST(ActionChannel, NothingCrossesALevelChange) {
    Link link;
    link.Queue(0, 2);
    link.DeliverAll(link.SenderFlush());
    link.Queue(2, 2);
    const std::vector<Datagram> old_level = link.SenderFlush();  // held up in the network
    NextLevelActionChannel(*link.sender);
    EXPECT_EQ(link.sender->level, 1);
    EXPECT_FALSE(ActionChannelHasRecords(*link.sender));
    link.Queue(100, 2);
    // The receiver has not heard of the change yet: the new level waits.
    const std::vector<Datagram> new_level = link.SenderFlush();
    for (const Datagram& d : new_level) EXPECT_FALSE(link.Deliver(d));
    NextLevelActionChannel(*link.receiver);
    link.DeliverAll(old_level);
    link.now += ACTION_RESEND_FIRST_MS;
    link.DeliverAll(link.SenderFlush());
    EXPECT_EQ(link.applied, (std::vector<int>{0, 1, 100, 101}));
    // An acknowledgement of the last level does not reach into this one.
    link.Acknowledge(Datagram{0, 0, dg_CS_ACTIONS, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(link.sender->oldest, 0);
    link.AcknowledgeNow();
    EXPECT_EQ(link.sender->oldest, 2);
}

// The receiver keeps what comes after a gap and says so: only the gap goes again.
TEST(ActionChannel, ABlockHeldBeyondAGapIsNotSentAgain) {
    Link link;
    link.Queue(0, 2);
    link.SenderFlush();  // lost
    link.now += 20;
    link.Queue(2, 3);
    link.DeliverAll(link.SenderFlush());
    const std::vector<Datagram> acks = link.ReceiverFlush();
    ASSERT_EQ(acks.size(), 1u);
    // Ack 0; held: 2 records on, 3 of them.
    EXPECT_EQ(Datagram(acks[0].begin() + 4, acks[0].begin() + 8), (Datagram{0, 0, 2, 3}));
    link.Acknowledge(acks[0]);
    link.now += ACTION_RESEND_FIRST_MS;
    const std::vector<Datagram> again = link.SenderFlush();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0][ACTION_COUNT_AT], 2);
    link.DeliverAll(again);
    EXPECT_EQ(link.applied, Link::Numbers(0, 5));
    EXPECT_EQ(link.receiver->figures.duplicates, 0u);
    link.AcknowledgeNow();
    EXPECT_EQ(link.sender->oldest, 5);
}

// A record lost again and again while later ones arrive holds them all
// back: once the receiver tells of the later ones, it goes again each resend
// time, not doubled, until it gets through; one nothing later was heard of
// backs off as before. Each resend costs its own bytes and nothing else.
TEST(ActionChannel, AKnownLostRecordIsNotBackedOff) {
    struct Case {
        const char* what;
        bool later_arrive;
        std::vector<uint32_t> resent_after;  // ms after the first send, over 1.6 s
    } cases[] = {
        {"later records held by the receiver", true, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200,
                                                      1300, 1400, 1500, 1600}},
        {"nothing later heard of", false, {100, 300, 700, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link link;
        link.sender->resend_ms = ACTION_RESEND_MIN_MS;
        link.Queue(0, 1);
        link.SenderFlush();  // lost
        if (c.later_arrive) {
            link.Queue(1, 3);
            link.DeliverAll(link.SenderFlush());
            link.AcknowledgeNow();
        }
        std::vector<uint32_t> resent_after;
        uint32_t bytes_again = 0;
        const uint32_t start = link.now;
        for (int ms = 10; ms <= 1600; ms += 10) {
            link.now = start + static_cast<uint32_t>(ms);
            for (const Datagram& d : link.SenderFlush()) {  // lost again
                resent_after.push_back(static_cast<uint32_t>(ms));
                EXPECT_EQ(d[ACTION_COUNT_AT], 1) << "only the lost record goes again";
                bytes_again += static_cast<uint32_t>(d.size());
            }
        }
        EXPECT_EQ(resent_after, c.resent_after);
        EXPECT_EQ(link.sender->figures.record_bytes_again, 3 * c.resent_after.size());
        EXPECT_EQ(bytes_again, (ACTION_HEADER_SIZE + 3) * c.resent_after.size());
        // Through at last: all four apply, in order.
        link.now += ACTION_RESEND_MAX_MS;
        link.DeliverAll(link.SenderFlush());
        EXPECT_EQ(link.applied, c.later_arrive ? Link::Numbers(0, 4) : Link::Numbers(0, 1));
    }
}

// A record the reader cannot read ends the datagram's reading; the records of
// the datagram count as received, so the sender does not send them for ever.
TEST(ActionChannel, AnUnreadableRecordIsNotAskedForAgain) {
    Link link;
    QueueActionRecord(*link.sender, Kill(7).data(), 3);
    const uint8_t add[] = {actOBJECTADD, 1, 2};  // a client stops at it
    QueueActionRecord(*link.sender, add, 3);
    QueueActionRecord(*link.sender, Kill(8).data(), 3);
    link.DeliverAll(link.SenderFlush());
    EXPECT_EQ(link.applied, std::vector<int>{7});
    EXPECT_EQ(link.receiver->expected, 3);
    link.AcknowledgeNow();
    EXPECT_FALSE(ActionChannelHasWork(*link.sender, link.now + 10000));
}

// A peer's numbers are checked: an acknowledgement beyond what was queued, a
// datagram too short for its header, a record number far ahead.
TEST(ActionChannel, APeersNumbersAreChecked) {
    Link link;
    link.Queue(0, 3);
    link.SenderFlush();
    link.Acknowledge(Datagram{0, 0, dg_CS_ACTIONS, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(link.sender->oldest, 0);
    EXPECT_FALSE(link.Deliver(Datagram{0, 0, dg_SC_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(link.Deliver(Datagram{0, 0, dg_SC_ACTIONS, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 1, 17, 1, 0}));
    EXPECT_TRUE(link.applied.empty());
    EXPECT_EQ(link.receiver->expected, 0);
}

// The resend time follows the measured time to an acknowledgement, and a
// channel that is never acknowledged fills up and says so.
TEST(ActionChannel, TheResendTimeIsMeasuredAndTheChannelBounded) {
    Link link;
    link.Queue(0, 1);
    link.DeliverAll(link.SenderFlush());
    link.now += 60;
    link.AcknowledgeNow();
    // First measurement: 60 ms and half of it as the spread: 60 + 4 x 30.
    EXPECT_EQ(link.sender->resend_ms, 180);
    for (int i = 0; i < 20; ++i) {
        link.Queue(i + 1, 1);
        link.DeliverAll(link.SenderFlush());
        link.now += 60;
        link.AcknowledgeNow();
    }
    EXPECT_EQ(link.sender->resend_ms, ACTION_RESEND_MIN_MS);
    // A record that goes unanswered waits twice as long each time, 1 s at most:
    // sent again after 100, 200, 400, 800, 1000 and 1000 ms.
    link.Queue(100, 1);
    link.SenderFlush();
    std::vector<uint32_t> resent_after;
    const uint32_t start = link.now;
    for (int ms = 10; ms <= 3500; ms += 10) {
        link.now = start + static_cast<uint32_t>(ms);
        if (!link.SenderFlush().empty()) resent_after.push_back(static_cast<uint32_t>(ms));
    }
    EXPECT_EQ(resent_after, (std::vector<uint32_t>{100, 300, 700, 1500, 2500, 3500}));

    Link full;
    for (int n = 0; n < ACTION_CHANNEL_RECORDS; ++n)
        ASSERT_NE(QueueActionRecord(*full.sender, Kill(n).data(), 3), nullptr);
    EXPECT_FALSE(full.sender->overflowed);
    EXPECT_EQ(QueueActionRecord(*full.sender, Kill(0).data(), 3), nullptr);
    EXPECT_TRUE(full.sender->overflowed);
}

} // namespace
