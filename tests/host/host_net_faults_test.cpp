// The datagram fault stage over the loopback network, on a clock of the
// test's own: what the switch's text sets, and what the stage does to
// datagrams each way (lost, doubled, delayed, overtaken), from its seed.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host_net.h"

namespace {

// Runs the fault stage between two loopback sockets: one sends single-byte datagrams that carry
// their own number, the other drains what arrives, so loss, doubling and order can be read off the
// list of bytes. Settings go in as parsed text, traffic goes through the wrapped table, and the
// stage's counts are compared with what came through. Time is this variable alone: a test moves it
// on by hand and then polls, which releases what has fallen due. Clock and faults are shared by
// the whole process, so the fixture sets the clock before a test and clears both after it. The
// parser's cases need no sockets and run outside the fixture.
uint32_t fake_now = 1000;
uint32_t FakeNow() { return fake_now; }

struct ParseCase {
    const char* text;
    bool good;
    const char* described;  // HostNetDescribeFaults of a good text, or the start of the reason
};

TEST(HostNetFaultsText, ReadsEachKeyForEitherSideOrBoth) {
    // A key without a side sets both, and a later item replaces an earlier one: "loss=5,in.loss=0"
    // leaves 5% out and nothing in. Percentages go up to 100 with at most two decimals and need a
    // digit on both sides of the point. The seed belongs to neither side, so "in.seed" is an
    // unknown key.
    const ParseCase cases[] = {
        {"loss=5,dup=1,reorder=2,delay=80,jitter=40,seed=7", true,
         "out: loss 5.00% dup 1.00% reorder 2.00% delay 80+-40 ms; in: loss 5.00% dup 1.00% reorder 2.00% delay "
         "80+-40 ms; seed 7"},
        {"out.loss=2.5,in.delay=30", true,
         "out: loss 2.50% dup 0.00% reorder 0.00% delay 0+-0 ms; in: loss 0.00% dup 0.00% reorder 0.00% delay 30+-0 ms; "
         "seed 0"},
        {"loss=5,in.loss=0", true, "out: loss 5.00% dup 0.00% reorder 0.00% delay 0+-0 ms; in: none; seed 0"},
        {"loss=0.25", true, "out: loss 0.25% dup 0.00% reorder 0.00% delay 0+-0 ms; in: loss 0.25%"},
        {"seed=9", true, "out: none; in: none; seed 9"},
        {"loss=100", true, "out: loss 100.00%"},
        {"loss=101", false, "loss, dup and reorder are percentages"},
        {"loss=1.234", false, "loss, dup and reorder are percentages"},
        {"loss=.5", false, "loss, dup and reorder are percentages"},
        {"loss=5.", false, "loss, dup and reorder are percentages"},
        {"delay=10001", false, "delay and jitter are whole ms"},
        {"delay=-1", false, "delay and jitter are whole ms"},
        {"jitter=5ms", false, "delay and jitter are whole ms"},
        {"lose=5", false, "keys are"},
        {"in.seed=3", false, "keys are"},
        {"loss", false, "an item without '='"},
        {"loss=5,,dup=1", false, "an empty or overlong item"},
        {"seed=x", false, "seed must be"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        HostNetFaults f = {};
        char why[160] = {};
        // The verdict decides whether the faults or the reason are worth reading, so a wrong one
        // ends the test here.
        ASSERT_EQ(HostNetParseFaults(c.text, &f, why, sizeof why), c.good) << why;
        if (c.good) {
            char described[240];
            HostNetDescribeFaults(f, described, sizeof described);
            // A search backwards from position 0 can match only at the start, so this compares a
            // prefix: "out: loss 100.00%" passes whatever text follows it.
            EXPECT_EQ(std::string(described).rfind(c.described, 0), 0u) << described;
        } else {
            EXPECT_EQ(std::string(why).rfind(c.described, 0), 0u) << why;
        }
    }
}

// Two datagram sockets on the loopback network, the stage over it.
class FaultStage : public ::testing::Test {
protected:
    void SetUp() override {
        HostLoopbackReset();
        fake_now = 1000;
        HostNetSetFaultClock(FakeNow);
        int error = 0;
        const HostNetOps& plain = HostNetLoopback();
        a_ = plain.open(kHostNetIp, kHostNetDatagram, &error);
        b_ = plain.open(kHostNetIp, kHostNetDatagram, &error);
        // 0x7F000001 is 127.0.0.1. Port 4000 marks the sender and 4001 the receiver, and the
        // helpers below rely on both numbers.
        ASSERT_TRUE(plain.bind(a_, {0x7F000001, 4000}, false, &error));
        ASSERT_TRUE(plain.bind(b_, {0x7F000001, 4001}, false, &error));
    }
    void TearDown() override {
        HostNetSetFaults(nullptr);
        HostNetSetFaultClock(nullptr);
        HostLoopbackReset();
    }
    // Setting faults starts the stage afresh: the counts return to zero and the seed's sequence
    // begins again, which the tests that call this twice depend on. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Use(const char* text) {
        HostNetFaults f = {};
        char why[160];
        ASSERT_TRUE(HostNetParseFaults(text, &f, why, sizeof why)) << why;
        HostNetSetFaults(&f);
    }
    // Looked up at each use and not kept, because the table returned depends on the faults set at
    // that moment.
    const HostNetOps& Net() { return HostNetWithFaults(HostNetLoopback()); }
    // Sends the numbers from a to b, one datagram each.
    void SendNumbers(int first, int count) {
        int error = 0;
        for (int i = first; i < first + count; ++i) {
            const uint8_t byte = static_cast<uint8_t>(i);
            // A datagram that is lost or held still reports its one byte as sent, so this holds
            // even under 100% loss.
            ASSERT_EQ(Net().send_to(a_, &byte, 1, {0x7F000001, 4001}, &error), 1);
        }
    }
    // What b can read now, after a wait that lets due datagrams go.
    std::vector<int> Received() {
        HostNetPollEntry entries[2] = {{a_, kHostNetReadable, 0}, {b_, kHostNetReadable, 0}};
        // A wait of 0 ms returns at once. The fake clock stands still meanwhile, so what is not
        // yet due stays held.
        Net().poll(entries, 2, 0, false);
        std::vector<int> got;
        for (;;) {
            uint8_t byte = 0;
            int error = 0;
            HostNetEndpoint from = {0, 0};
            if (Net().receive_from(b_, &byte, 1, &from, nullptr, &error) < 0) break;
            // Doubled and late datagrams too must still carry the first sender's port.
            EXPECT_EQ(from.port, 4000);
            got.push_back(byte);
        }
        return got;
    }
    int a_ = -1, b_ = -1;
};

TEST_F(FaultStage, WithoutFaultsTheTableIsTheOneUnder) {
    // Addresses are compared, not contents: with no faults the very same table comes back. A seed
    // alone counts as no faults.
    EXPECT_EQ(&HostNetWithFaults(HostNetLoopback()), &HostNetLoopback());
    Use("seed=5");
    EXPECT_FALSE(HostNetFaultsActive());
    Use("loss=1");
    EXPECT_NE(&HostNetWithFaults(HostNetLoopback()), &HostNetLoopback());
    EXPECT_STREQ(Net().description, HostNetLoopback().description);
}

TEST_F(FaultStage, LossTakesItsShareFromTheSeedAlone) {
    Use("out.loss=30,seed=11");
    SendNumbers(0, 200);
    const std::vector<int> first = Received();
    const HostNetFaultCounts counts = HostNetGetFaultCounts();
    EXPECT_EQ(counts.out_seen, 200u);
    EXPECT_EQ(first.size(), 200u - counts.out_dropped);
    // 30% of 200 is 60 expected losses, and the bounds leave about three standard deviations on
    // either side.
    EXPECT_GT(counts.out_dropped, 40u);
    EXPECT_LT(counts.out_dropped, 80u);
    // Loss alone must not disturb the order of the datagrams that survive.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    // The same seed loses the same datagrams.
    Use("out.loss=30,seed=11");
    SendNumbers(0, 200);
    EXPECT_EQ(Received(), first);
    Use("out.loss=30,seed=12");
    SendNumbers(0, 200);
    EXPECT_NE(Received(), first);
}

TEST_F(FaultStage, EachDirectionHasItsOwnFaults) {
    Use("in.loss=100");
    SendNumbers(0, 10);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(HostNetGetFaultCounts().in_dropped, 10u);
    EXPECT_EQ(HostNetGetFaultCounts().out_dropped, 0u);
    Use("out.loss=100");
    SendNumbers(0, 10);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(HostNetGetFaultCounts().out_dropped, 10u);
    // What is lost on the way out never reaches the receiving side. The zero also shows that the
    // counts began again, since the first half dropped ten there.
    EXPECT_EQ(HostNetGetFaultCounts().in_seen, 0u);
}

TEST_F(FaultStage, DoubledDatagramsArriveTwice) {
    for (const char* text : {"out.dup=100", "in.dup=100"}) {
        SCOPED_TRACE(text);
        Use(text);
        SendNumbers(0, 5);
        // Without a delay each copy comes directly after its original.
        EXPECT_EQ(Received(), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    }
}

// Delays count on the stage's clock: nothing is early, everything comes.
TEST_F(FaultStage, DelayedDatagramsComeWhenDue) {
    for (const char* text : {"out.delay=80,out.jitter=40,seed=3", "in.delay=80,in.jitter=40,seed=3"}) {
        SCOPED_TRACE(text);
        Use(text);
        SendNumbers(0, 50);
        EXPECT_TRUE(Received().empty());
        // 80+-40 ms puts each datagram's due time between 40 and 120 ms after sending, so at 39 ms
        // none may arrive.
        fake_now += 39;
        EXPECT_TRUE(Received().empty());
        // Now 80 ms have passed, the middle of the range, so roughly half of the 50 should be out.
        // The loose bounds below only rule out none and all.
        fake_now += 41;
        const std::vector<int> some = Received();
        fake_now += 40;
        std::vector<int> all = some;
        for (int n : Received()) all.push_back(n);
        EXPECT_GT(some.size(), 5u);
        EXPECT_LT(some.size(), 45u);
        // Jitter mixes the order, so the numbers are sorted first. Equality with the full list
        // then rules out both losses and doubles.
        std::sort(all.begin(), all.end());
        std::vector<int> sent(50);
        for (int i = 0; i < 50; ++i) sent[static_cast<size_t>(i)] = i;
        EXPECT_EQ(all, sent);
    }
}

// A reordered datagram is held back, so the ones sent after it overtake it.
TEST_F(FaultStage, ReorderedDatagramsAreOvertaken) {
    Use("out.reorder=20,seed=8");
    SendNumbers(0, 40);
    std::vector<int> got = Received();
    // Read before the clock moves: these are still held, and the others must have arrived already.
    const uint32_t held = HostNetGetFaultCounts().out_reordered;
    EXPECT_GT(held, 0u);
    EXPECT_EQ(got.size(), 40u - held);
    fake_now += 50;
    for (int n : Received()) got.push_back(n);
    ASSERT_EQ(got.size(), 40u);
    // The held ones were appended last, so the list could be in order only if they had also been
    // the last ones sent.
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
}

// The socket thread's wait ends when the next held datagram is due.
TEST_F(FaultStage, TheWaitEndsByTheNextDueDatagram) {
    Use("out.delay=30");
    SendNumbers(7, 1);
    HostNetPollEntry entry = {b_, kHostNetReadable, 0};
    // The time is moved before the wait, as nothing advances the fake clock during it. Only the
    // receiver is polled, yet the datagram held for the sender's socket must get through.
    fake_now += 30;
    EXPECT_EQ(Net().poll(&entry, 1, -1, false), 1);
    EXPECT_EQ(Received(), std::vector<int>{7});
}

// A socket closed with datagrams held takes them along: a later socket that
// gets its number sends nothing of them.
TEST_F(FaultStage, ClosingASocketForgetsWhatItHeld) {
    Use("out.delay=50");
    SendNumbers(0, 3);
    // Closed through the stage's table and not the plain one, so that the stage hears of it and
    // drops what it held.
    Net().close(a_);
    int error = 0;
    a_ = HostNetLoopback().open(kHostNetIp, kHostNetDatagram, &error);
    // The same port again, so a stray datagram would pass the sender check and show up in the
    // list.
    ASSERT_TRUE(HostNetLoopback().bind(a_, {0x7F000001, 4000}, false, &error));
    fake_now += 200;
    EXPECT_TRUE(Received().empty());
    // Datagrams are counted when they are sent, so forgetting them later leaves the count at
    // three.
    EXPECT_EQ(HostNetGetFaultCounts().out_seen, 3u);
}

} // namespace
