// The list server's rules, each against raw peers on the loopback network
// with the list server's clock in the test's hand: the answer and its end,
// unfinished connections, the per-address caps, bytes that break the
// protocol, the lifetime of a registration and the 128 servers an answer holds.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/list_server.h"
#include "net/net_wire.h"
#include "tests/support/net_fixture.h"
#include "tools/list_server_tool.h"

namespace {

// In milliseconds, and still until a test moves it, so time limits are reached without waiting. It
// is a global because the clock callback captures nothing.
uint32_t rules_now = 0;

// 127.1.x.y: a machine of its own for each n.
uint32_t RulesMachine(uint32_t n) { return 0x7F010000u + n; }

// One browse's answer, decoded. The name inside each of the servers points into bytes that are
// gone once Browse returns; names holds copies in the same order.
struct RulesAnswer {
    std::vector<ListServerReply> servers;
    std::vector<std::string> names;
    // An answered browse carries one marker even when it lists no server, so 0 tells a browse that
    // was turned away from an empty list.
    int32_t markers = 0;
    bool ended = false; // the stream was closed after the list
    // A record did not decode; what follows it is not read, since its length cannot be relied on
    // to find the next.
    bool malformed = false;
};

// Runs the list server inside the test. The helpers act as raw peers and poll the server
// themselves, so a test's sends, clock steps and reads happen in the order they are written.
class ListServerRules : public ::testing::Test {
protected:
    // The loopback network is selected before Start, so the server opens its ports there. The
    // clock is set first too, so no connection is stamped with another time.
    void SetUp() override {
        HostLoopbackReset();
        HostNetSelect(&HostNetLoopback());
        rules_now = 1000;
        ListServerToolSetClock([] { return rules_now; });
        lines_.clear();
        Start({});
    }
    // The peers' sockets go first, then the server, while the network they were opened on is still
    // selected. The nulls undo the clock and network choice for the tests that follow.
    void TearDown() override {
        sockets_.clear();
        ListServerToolStop();
        ListServerToolSetClock(nullptr);
        HostNetSelect(nullptr);
    }
    // Stops a running server first, so a test can call this again midway to begin with no
    // registrations. SetUp calls it with none running.
    void Start(const ListServerLimits& limits) {
        ListServerToolStop();
        ListServerOptions options;
        options.limits = limits;
        ASSERT_TRUE(ListServerToolStart([](const char* line) { lines_.push_back(line); }, options));
    }
    static void Pump(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) ListServerToolPoll(0);
    }
    // The clock jumps in one step and the server is polled only afterwards, so it sees the whole
    // interval at once.
    static void Advance(uint32_t ms) {
        rules_now += ms;
        Pump();
    }
    // A raw stream to one of the list server's ports, kept until the test ends.
    int Connect(uint16_t port, uint32_t from) {
        const int s = RawConnect(port, 2000, from);
        EXPECT_GE(s, 0);
        // RawSocket owns the descriptor from here on; callers only borrow the number that is
        // returned.
        sockets_.push_back(std::make_unique<RawSocket>(s));
        return s;
    }
    // Starts from zeros and copies at most 32 letters into the 33-byte name, so the terminator
    // stays. The counts are not checked: some tests need impossible ones.
    static ListServerRecord Record(const char* name, uint8_t players, uint8_t max_players) {
        ListServerRecord r = {};
        r.game_port = kListServerGamePort;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.players = players;
        r.max_players = max_players;
        std::memcpy(r.tag, "21  ", 4);
        return r;
    }
    // Returns the stream whether or not the server took the record; a refusal is found by reading
    // the stream to its end.
    int Register(uint32_t from, const ListServerRecord& record) {
        const int s = Connect(kListServerRegisterPort, from);
        EXPECT_TRUE(RawSendAll(s, &record, sizeof record));
        Pump();
        return s;
    }
    // Everything the stream gives until its end (or ms on the list server's pumps).
    static std::string ReadToEnd(int s, bool* ended, uint32_t ms = 2000) {
        std::string all;
        *ended = false;
        // The server is pumped before each read, as it is what produces the bytes and the end. If
        // the time runs out first, ended stays false and the text so far is returned, which lets a
        // test show that a stream is still open.
        WaitUntil(
            [&] {
                Pump(1);
                char buffer[4096];
                int error = 0;
                for (;;) {
                    // Above 0 is data, 0 is the end of the stream, and below 0 there is nothing
                    // more to take now, so the next round tries again.
                    const int n = HostNet().receive(s, buffer, sizeof buffer, &error);
                    if (n > 0) all.append(buffer, static_cast<size_t>(n));
                    if (n == 0) *ended = true;
                    if (n <= 0) break;
                }
                return *ended;
            },
            ms);
        return all;
    }
    // Connecting is the whole request: nothing is sent, and the answer is read until the stream
    // ends.
    RulesAnswer Browse(uint32_t from) {
        const int s = Connect(kListServerBrowsePort, from);
        RulesAnswer a;
        const std::string bytes = ReadToEnd(s, &a.ended);
        for (size_t at = 0; at < bytes.size();) {
            ListServerReply r;
            // The decoder's result is a reason text, so non-null means failure. A record it
            // accepts is at least 7 bytes long, so the loop moves on each time.
            if (DecodeListServerReply(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                      static_cast<int32_t>(bytes.size() - at), &r)) {
                a.malformed = true;
                break;
            }
            if (IsListMarker(r)) ++a.markers;
            else {
                a.servers.push_back(r);
                // The name has no terminator on the wire, so it is copied by its length.
                a.names.emplace_back(reinterpret_cast<const char*>(r.name.data), r.name.length);
            }
            at += r.length;
        }
        return a;
    }

    // Static because the line callback captures nothing; SetUp clears it so that no test sees
    // another's lines.
    static std::vector<std::string> lines_;
    std::vector<std::unique_ptr<RawSocket>> sockets_;
};
std::vector<std::string> ListServerRules::lines_;

TEST_F(ListServerRules, ABrowseGetsTheListAndTheEndOfTheStream) {
    Register(RulesMachine(1), Record("One", 2, 8));
    Register(RulesMachine(2), Record("Two", 0, 16));
    // The escape ends at the N, which is no hex digit. Browse does not clean names, so the '?'
    // expected below is already in the bytes the server sends.
    Register(RulesMachine(3), Record("Bad\x01Name", 1, 4));
    ASSERT_EQ(ListServerToolStats().registrations, 3);

    const RulesAnswer a = Browse(RulesMachine(9));
    EXPECT_TRUE(a.ended) << "the answer ends with the stream, so the browser holds nothing after it";
    EXPECT_FALSE(a.malformed);
    EXPECT_EQ(a.markers, 1);
    ASSERT_EQ(a.servers.size(), 3u);
    std::set<std::string> names(a.names.begin(), a.names.end());
    EXPECT_EQ(names, (std::set<std::string>{"One", "Two", "Bad?Name"}));
    for (const ListServerReply& r : a.servers) {
        EXPECT_EQ(r.port, kListServerGamePort);
        // The record has no address field, so this comes from the connection: machines 1 to 3 are
        // 0x7F010001 to 0x7F010003, with 0x7F01 as the upper half.
        EXPECT_EQ(r.address >> 16, 0x7F01u) << "listed with the address it registered from";
    }
    EXPECT_EQ(ListServerToolStats().browses_answered, 1u);
    EXPECT_EQ(ListServerToolStats().connections, 3) << "only the registrations stay open";
}

TEST_F(ListServerRules, ConnectionsThatSayNothingWholeAreClosed) {
    const ListServerRecord record = Record("Slow", 1, 8);
    const int silent = Connect(kListServerRegisterPort, RulesMachine(1));
    const int half = Connect(kListServerRegisterPort, RulesMachine(2));
    // 20 of the record's 42 bytes.
    ASSERT_TRUE(RawSendAll(half, &record, 20));
    const int whole = Register(RulesMachine(3), record);
    Pump();
    Advance(4000);
    // One more byte late in the time does not buy more time.
    ASSERT_TRUE(RawSendAll(half, reinterpret_cast<const uint8_t*>(&record) + 20, 1));
    // By the end the two connections are 6500 ms old. Had the late byte started the time again,
    // the half record would be only 2500 ms into it and might still be open.
    Advance(1500);
    Advance(1000);
    for (int s : {silent, half}) {
        bool ended = false;
        const std::string said = ReadToEnd(s, &ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(said, std::string(kListServerReasonPrefix) + "closed: no whole registration in time\n");
    }
    EXPECT_EQ(ListServerToolStats().timed_out, 2u);
    EXPECT_EQ(ListServerToolStats().registrations, 1);
    // The finished registration is told nothing and stays, though it is as old as the two that
    // were closed.
    EXPECT_EQ(RawReceive(whole), "");
}

TEST_F(ListServerRules, EachAddressIsCapped) {
    // The defaults, which are also what SetUp started the server with.
    const ListServerLimits limits;
    // Registrations: one address gets its share and a reason; another still registers.
    std::vector<int> held;
    for (int32_t i = 0; i < limits.registrations_per_address; ++i) held.push_back(Register(RulesMachine(1), Record("Party", 1, 8)));
    const int refused = Register(RulesMachine(1), Record("One Too Many", 1, 8));
    bool ended = false;
    EXPECT_EQ(ReadToEnd(refused, &ended), std::string(kListServerReasonPrefix) + "refused: 16 registrations from this address already\n");
    EXPECT_TRUE(ended);
    Register(RulesMachine(2), Record("Elsewhere", 1, 8));
    EXPECT_EQ(ListServerToolStats().registrations, limits.registrations_per_address + 1);

    // Unfinished connections: the first of one address over the cap is told and closed.
    for (int32_t i = 0; i < limits.unfinished_per_address; ++i) Connect(kListServerRegisterPort, RulesMachine(3));
    // Lets the server take in the sixteen before the one over the cap arrives. The clock stands
    // still, so none of them runs out of time meanwhile.
    Pump();
    const int over = Connect(kListServerRegisterPort, RulesMachine(3));
    EXPECT_EQ(ReadToEnd(over, &ended), std::string(kListServerReasonPrefix) + "refused: 16 unfinished registrations from this address\n");
    const int other = Connect(kListServerRegisterPort, RulesMachine(4));
    // Silence is the expected result, so this waits 50 ms and not the full two seconds.
    ReadToEnd(other, &ended, 50);
    EXPECT_FALSE(ended) << "another address is not held up";

    // Browses: those over the rate get an empty stream; the next second answers again.
    for (int32_t i = 0; i < limits.browses_per_address_per_second; ++i) ASSERT_EQ(Browse(RulesMachine(5)).markers, 1);
    // The clock has not moved since the first of these browses, so they all fall in one second and
    // this is the first over the rate.
    const RulesAnswer turned_away = Browse(RulesMachine(5));
    EXPECT_TRUE(turned_away.ended);
    EXPECT_EQ(turned_away.markers, 0);
    EXPECT_TRUE(turned_away.servers.empty());
    // Another address browses on; the sixteen servers of one address are one place to the browser.
    EXPECT_EQ(Browse(RulesMachine(6)).servers.size(), 2u);
    rules_now += 1000;
    EXPECT_EQ(Browse(RulesMachine(5)).markers, 1);
    EXPECT_EQ(ListServerToolStats().browses_refused, 1u);
}

TEST_F(ListServerRules, BytesThatBreakTheProtocolEndOnlyTheirRegistration) {
    struct Case {
        const char* what;
        ListServerRecord record;
        // Sent once the record has been taken; empty where the record itself is the fault.
        std::vector<uint8_t> after;
        const char* reason;
    };
    // After a record with 8 places, {7, 1} lacks the leading 0 and {0, 9} claims nine players. The
    // other three are refused on the record alone.
    const Case cases[] = {
        {"update without its 0", Record("A", 1, 8), {7, 1}, "closed: player-count update without its leading 0"},
        {"more players than places", Record("B", 1, 8), {0, 9}, "closed: more players than places"},
        {"no places", Record("C", 0, 0), {}, "bad record: maximum players not 1 to 32"},
        {"too many places", Record("D", 0, 33), {}, "bad record: maximum players not 1 to 32"},
        {"players over places", Record("E", 5, 4), {}, "bad record: more players than places"},
    };
    const int good = Register(RulesMachine(100), Record("Good", 1, 8));
    // Each case has an address of its own, so the per-address caps play no part in the reasons.
    uint32_t machine = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int s = Register(RulesMachine(machine++), c.record);
        if (!c.after.empty()) {
            ASSERT_TRUE(RawSendAll(s, c.after.data(), c.after.size()));
        }
        bool ended = false;
        EXPECT_EQ(ReadToEnd(s, &ended), std::string(kListServerReasonPrefix) + c.reason + "\n");
        EXPECT_TRUE(ended);
    }
    // Bad records and bad updates are counted together, five in all.
    EXPECT_EQ(ListServerToolStats().dropped, std::size(cases));
    const std::vector<ListServerEntry> entries = ListServerToolEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].record.name, "Good");
    EXPECT_EQ(RawReceive(good), "");
}

TEST_F(ListServerRules, ARegistrationLivesWhileItsServerGivesSignsOfLife) {
    const ListServerLimits limits;
    const int alive = Register(RulesMachine(1), Record("Alive", 1, 8));
    const int dead = Register(RulesMachine(2), Record("Dead", 1, 8));
    // The count stays at 1 throughout, so an update that changes nothing must still count as a
    // sign of life.
    const uint8_t refresh[2] = {0, 1};
    // The live one repeats its count every 15 s; the dead one's packets no longer arrive.
    for (uint32_t t = 0; t < 4 * limits.lifetime_ms; t += kListServerRefreshMs) {
        // With a 45 s lifetime and a refresh every 15 s this runs 12 times. The bytes go out
        // before the clock moves, so the live server is about 15 s from its last sign at each
        // check, while the dead one passes 45 s.
        ASSERT_TRUE(RawSendAll(alive, refresh, sizeof refresh));
        Advance(kListServerRefreshMs);
    }
    const std::vector<ListServerEntry> entries = ListServerToolEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].record.name, "Alive");
    EXPECT_EQ(ListServerToolStats().expired, 1u);
    bool ended = false;
    EXPECT_EQ(ReadToEnd(dead, &ended), std::string(kListServerReasonPrefix) + "closed: no sign of life for 45 s\n");
    // Gone within a minute of its last bytes.
    EXPECT_LT(limits.lifetime_ms + 1000, 60000u);
}

TEST_F(ListServerRules, AnAnswerHoldsTheServersAPlayerWantsAndInTurnAllOthers) {
    const ListServerLimits limits;
    struct Case {
        int32_t busy;   // players and free places
        int32_t others; // empty or full
    };
    // More servers than the 128 places, with the busy ones few and then many, and last a total of
    // 80 that fits whole.
    for (const Case c : {Case{50, 250}, Case{200, 100}, Case{20, 60}}) {
        SCOPED_TRACE(std::to_string(c.busy) + " busy, " + std::to_string(c.others) + " others");
        // A new server forgets the last case's registrations; only then are their sockets closed.
        Start({});
        sockets_.clear();
        // One address is one place in an answer, so each server needs its own to be listed
        // separately.
        uint32_t machine = 1;
        std::set<std::string> busy_names, all_names;
        for (int32_t i = 0; i < c.busy + c.others; ++i) {
            const std::string name = (i < c.busy ? "busy " : "other ") + std::to_string(i);
            // Among the others, odd numbers are full (8 of 8) and even ones empty (0 of 8); busy
            // servers have 3 of 8.
            const bool full = i >= c.busy && i % 2;
            Register(RulesMachine(machine++), Record(name.c_str(), i < c.busy ? 3 : full ? 8 : 0, 8));
            (i < c.busy ? busy_names : all_names).insert(name);
        }
        // Until here all_names held only the others.
        all_names.insert(busy_names.begin(), busy_names.end());
        const size_t total = all_names.size();
        std::set<std::string> seen;
        // Each browse comes from a new address, since the clock stands still and one address would
        // meet its rate cap. With 50 busy and 250 others, at least 78 places are left for the
        // others, so four answers taken in turn could cover them; 200 busy servers need at least
        // 25 places in each of the eight.
        for (int32_t browse = 0; browse < 8; ++browse) {
            const RulesAnswer a = Browse(RulesMachine(10000 + static_cast<uint32_t>(browse)));
            ASSERT_TRUE(a.ended);
            const std::set<std::string> names(a.names.begin(), a.names.end());
            EXPECT_EQ(names.size(), a.names.size()) << "no server twice in one answer";
            EXPECT_EQ(a.servers.size(), std::min<size_t>(total, static_cast<size_t>(limits.answer_servers)));
            // The busy have a share of their own plus the places the others cannot fill. With 100
            // others that is 128 less the share less 100, or nothing when negative; 20 busy
            // servers simply all appear.
            int32_t busy = 0;
            for (const std::string& n : a.names) busy += busy_names.count(n) ? 1 : 0;
            // Busy servers up to their share, and all of them when fewer.
            EXPECT_EQ(busy, std::min({c.busy, limits.answer_busy_servers + std::max(0, limits.answer_servers -
                                                                                       limits.answer_busy_servers - c.others)}));
            seen.insert(names.begin(), names.end());
        }
        EXPECT_EQ(seen, all_names) << "every server is in some answer";
    }
}

} // namespace
