// The server browser: the list-server reply reader, the ping cycle, start and
// stop, on list and stream bytes made here.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/network_game.h"
#include "host/host.h"
#include "net/datagram_protocol.h"
#include "net/list_server.h"
#include "net/net_game.h"
#include "platform/platform.h"
#include "tests/support/net_fixture.h"

namespace {

// One reply record: the length byte, the address (first dotted number in the
// top byte), the port and the name as given.
std::string Record(uint32_t address, uint16_t port, const std::string& name, int length = -1) {
    // Seven header bytes come before the name: the length, four of address, two of port. They
    // start as zeros and are filled in place, so the name can simply be appended.
    std::string r(7, '\0');
    // The length byte counts itself and the whole header, so "Alpha" gives 7 + 5 = 12. A length
    // passed in replaces the true one, which lets a case announce a size its bytes do not have.
    // The longest name used, 248 letters, gives 255, the most one byte can hold.
    r[0] = static_cast<char>(length < 0 ? 7 + static_cast<int>(name.size()) : length);
    for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<char>(address >> (8 * i));
    r[5] = static_cast<char>(port);
    r[6] = static_cast<char>(port >> 8);
    return r + name;
}
// The size is given because the literal holds zero bytes, at which a plain C string would end.
// Read as a record, the marker has length 7, port 0 and the address 0x5453494C, which is "LIST"
// with its lowest byte first.
std::string Marker() { return std::string("\x07LIST\x00\x00", 7); }

constexpr uint32_t kA = 0x0A000001; // 10.0.0.1
// A whole ping: the type stands at byte 2, the entry's index at 3, the time at 4 to 7 and the
// version tag at 8 to 11. The receive loops below stop at a datagram of another size.
constexpr int kPingSize = 12;
constexpr uint32_t kB = 0xC0A80002; // 192.168.0.2

struct ExpectedEntry {
    uint32_t address;
    uint16_t port;
    const char* name;
};

constexpr ListServerRead kGoOn = ListServerRead::kGoOn;
constexpr ListServerRead kEnded = ListServerRead::kListEnded;
constexpr ListServerRead kMalformed = ListServerRead::kMalformed;

// Each read but the last has to leave the stream open, since the test refuses to feed bytes after
// a result other than kGoOn. Only the last read's result and leftover are compared.
struct ReaderCase {
    const char* what;
    std::vector<std::string> reads;  // the bytes of each read, fed one after another
    std::vector<ExpectedEntry> entries;
    ListServerRead read;             // the last read's result
    int32_t left;                    // buffered bytes after the last read
};

std::string Cut(const std::string& s, size_t from, size_t n = std::string::npos) { return s.substr(from, n); }

// Both records are 12 bytes long, which the split and leftover cases count on: two of them and
// three bytes of another make 27, of which 24 are consumed and 3 stay buffered.
const std::string kRec1 = Record(kA, 10052, "Alpha");
const std::string kRec2 = Record(kB, 10060, "Bravo");

std::vector<ReaderCase> ReaderCases() {
    // The marker named "xyz" has length 10, so skipping a fixed 7 bytes would leave three letters
    // to be read as the next record. In the control-byte name the literal is split after \x01, as
    // the following b would otherwise be taken as another hex digit; its size of 5 keeps the zero
    // byte inside.
    return {
        {"one record", {kRec1}, {{kA, 10052, "Alpha"}}, kGoOn, 0},
        {"a record split over two reads", {Cut(kRec1, 0, 5), Cut(kRec1, 5)}, {{kA, 10052, "Alpha"}}, kGoOn, 0},
        {"a record cut in its length's read", {Cut(kRec1, 0, 1)}, {}, kGoOn, 1},
        {"two records and the start of a third", {kRec1 + kRec2 + Cut(kRec1, 0, 3)},
         {{kA, 10052, "Alpha"}, {kB, 10060, "Bravo"}}, kGoOn, 3},
        {"the LIST marker is skipped", {Marker() + kRec2}, {{kB, 10060, "Bravo"}}, kGoOn, 0},
        {"a marker with a name is skipped too", {Record(0x5453494C, 0, "xyz") + kRec2}, {{kB, 10060, "Bravo"}}, kGoOn, 0},
        {"one address and port twice is one entry with the later name",
         {kRec1, Record(kA, 10052, "Again")}, {{kA, 10052, "Again"}}, kGoOn, 0},
        {"the same address on another port is another server",
         {kRec1 + Record(kA, 10053, "Other")}, {{kA, 10052, "Alpha"}, {kA, 10053, "Other"}}, kGoOn, 0},
        {"length 7 has no name", {Record(kA, 1, "")}, {{kA, 1, ""}}, kGoOn, 0},
        {"length 8 has a one-letter name", {Record(kA, 1, "N")}, {{kA, 1, "N"}}, kGoOn, 0},
        {"length 46 has a name of 39 letters", {Record(kA, 1, std::string(39, 'n'))},
         {{kA, 1, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}}, kGoOn, 0},
        {"length 47 drops the name", {Record(kA, 1, std::string(40, 'n'))}, {{kA, 1, ""}}, kGoOn, 0},
        {"length 255 drops the name and is consumed whole", {Record(kA, 1, std::string(248, 'n')), kRec2},
         {{kA, 1, ""}, {kB, 10060, "Bravo"}}, kGoOn, 0},
        {"control bytes in a name are replaced", {Record(kA, 1, std::string("a\x01" "b\0c", 5))}, {{kA, 1, "a?b?c"}},
         kGoOn, 0},
        {"length 0 closes the stream and drops what is buffered", {kRec1 + std::string(1, '\0') + kRec2},
         {{kA, 10052, "Alpha"}}, kMalformed, 0},
        {"length 6 closes the stream", {kRec1 + Record(kB, 1, "", 6) + kRec2}, {{kA, 10052, "Alpha"}}, kMalformed, 0},
        {"length 1 closes the stream", {std::string(1, '\1')}, {}, kMalformed, 0},
        {"a marker after a record ends the list", {kRec1 + Marker() + kRec2}, {{kA, 10052, "Alpha"}}, kEnded, 0},
        {"a second marker ends the list", {Marker(), Marker() + kRec2}, {}, kEnded, 0},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase. Without it a failing case would be shown as raw bytes instead of its description.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.what; }

class ListServerReader : public ::testing::TestWithParam<ReaderCase> {};

// Plays the part of the receiving code: each read is copied in behind what the reader left, and
// the reader lowers fill by what it consumed. This works only if the leftover is moved to the
// front of the buffer. A record cut after 5 bytes leaves fill at 5, and the remaining 7 then
// complete it.
TEST_P(ListServerReader, TakesWholeRecordsOnly) {
    const ReaderCase& c = GetParam();
    std::vector<ServerListEntry> list(kServerListEntries);
    int32_t count = 0;
    uint8_t buffer[kListServerBuffer];
    int32_t fill = 0;
    ListServerProgress progress = {};
    ListServerRead read = kGoOn;
    for (const std::string& bytes : c.reads) {
        ASSERT_EQ(read, kGoOn) << "the stream was to be closed";
        // Keeps the copy below inside the buffer, so a case with too many bytes fails here and
        // does not overwrite the stack.
        ASSERT_LE(fill + static_cast<int32_t>(bytes.size()), kListServerBuffer);
        std::memcpy(buffer + fill, bytes.data(), bytes.size());
        fill += static_cast<int32_t>(bytes.size());
        read = ReadListServerRecords(buffer, &fill, list.data(), &count, &progress);
    }
    EXPECT_EQ(read, c.read);
    // A closed or ended stream leaves nothing behind, even with a good record still waiting: after
    // kRec1 and a zero length byte, the 12 bytes of kRec2 are dropped too.
    EXPECT_EQ(fill, c.left);
    ASSERT_EQ(count, static_cast<int32_t>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ServerListEntry& e = list[i];
        NetAddress address;
        std::memcpy(&address, &e.address, sizeof address);
        EXPECT_TRUE(NetAddressEqual(address, NetIpAddress(c.entries[i].address, c.entries[i].port)));
        EXPECT_STREQ(e.name, c.entries[i].name);
        // State 1 is an entry waiting for its ping; PingServerList turns it into 2 when it sends.
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.stored_slot, 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Net, ListServerReader, ::testing::ValuesIn(ReaderCases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so the
                             // other characters become underscores. The results have to differ
                             // from each other, so two descriptions must not differ in punctuation
                             // alone. The cast matters because isalnum is undefined for negative
                             // char values.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A list server names at most kListServerMostEntries servers; the list keeps
// at most 255, from all list servers and typed addresses together.
TEST(ListServerReaderList, OneListServerGivesAtMostItsShareAndTheFullListDropsNewOnes) {
    std::vector<ServerListEntry> list(kServerListEntries);
    int32_t count = 0;
    uint8_t buffer[kListServerBuffer];
    ListServerProgress progress = {};
    // Each call starts a fresh buffer, so it must be given whole records. What carries over
    // between calls is progress, which holds how far this one list server has come, and the list
    // itself.
    auto feed = [&](const std::string& bytes) {
        int32_t fill = static_cast<int32_t>(bytes.size());
        std::memcpy(buffer, bytes.data(), bytes.size());
        return ReadListServerRecords(buffer, &fill, list.data(), &count, &progress);
    };
    // Stops one short of the share, each address being new. With a share of 128 this fills indexes
    // 0 to 126.
    for (int32_t i = 0; i < kListServerMostEntries - 1; ++i) ASSERT_EQ(feed(Record(kA + i, 10052, "s")), kGoOn);
    // Both addresses lie beyond those of the loop. The first takes the last place of the share,
    // and the second, in the same read, has to be refused and end the list.
    EXPECT_EQ(feed(Record(kA + 500, 10052, "last") + Record(kA + 501, 10052, "past")), kEnded);
    EXPECT_EQ(count, kListServerMostEntries);
    EXPECT_STREQ(list[kListServerMostEntries - 1].name, "last");
    // A second list server fills the rest of the list; the 256th server is dropped.
    ListServerProgress other = {};
    // 255 places less a share of 128 leave 127, one fewer than the second server's own share, so
    // each of these calls still returns kGoOn.
    for (int32_t i = 0; i < kServerListEntries - kListServerMostEntries; ++i) {
        const std::string r = Record(kB + i, 10052, "t");
        int32_t fill = static_cast<int32_t>(r.size());
        std::memcpy(buffer, r.data(), r.size());
        ASSERT_EQ(ReadListServerRecords(buffer, &fill, list.data(), &count, &other), kGoOn);
    }
    ASSERT_EQ(count, kServerListEntries);
    const std::string extra = Record(kB + 1000, 10052, "the 256th");
    int32_t fill = static_cast<int32_t>(extra.size());
    std::memcpy(buffer, extra.data(), extra.size());
    // The result is left unchecked: this record meets the full list and the last place of the
    // second server's share at once, and only the list's contents matter here.
    ReadListServerRecords(buffer, &fill, list.data(), &count, &other);
    EXPECT_EQ(count, kServerListEntries);
    // Looks through the whole list, as the dropped server must not have replaced an earlier one
    // either.
    for (const ServerListEntry& e : list) EXPECT_STRNE(e.name, "the 256th");
}

// Whatever a list server sends again, a listed server keeps its state and its
// ping times: it is pinged again only after its own retry time.
TEST(ListServerReaderList, AServerListedAgainKeepsItsStateAndPingTimes) {
    std::vector<ServerListEntry> list(kServerListEntries);
    int32_t count = 0;
    uint8_t buffer[kListServerBuffer];
    ListServerProgress progress = {};
    auto feed = [&](const std::string& bytes) {
        int32_t fill = static_cast<int32_t>(bytes.size());
        std::memcpy(buffer, bytes.data(), bytes.size());
        return ReadListServerRecords(buffer, &fill, list.data(), &count, &progress);
    };
    ASSERT_EQ(feed(kRec1 + kRec2), kGoOn);
    // The states are set by hand to stand for a ping cycle in progress; no ping is sent in this
    // test.
    list[0].state = 3;  // answered
    list[0].ping_time = 77;
    list[1].state = 2;  // ping sent
    list[1].ping_send_time = 1234;
    // The first server comes back under a new name and the second unchanged. Both must be found by
    // address and port, and only the name may follow the later record.
    ASSERT_EQ(feed(Record(kA, 10052, "renamed") + kRec2), kGoOn);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0].state, 3);
    EXPECT_EQ(list[0].ping_time, 77u);
    EXPECT_STREQ(list[0].name, "renamed");
    EXPECT_EQ(list[1].state, 2);
    EXPECT_EQ(list[1].ping_send_time, 1234u);
}

// --- Ping cycle and browser start/stop, on the loopback network -------------------------------

uint32_t clock_now = 1000;

// Runs the browser on the in-process loopback network with a clock that moves only when a test
// raises clock_now, so retry and quiet times can be checked to the millisecond. Log lines are
// collected for NetLogHas.
class BrowserLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The source reads clock_now at each call, so a later change to the variable takes effect
        // at once.
        HostSetTimeSource([] { return clock_now; });
        clock_now = 1000;
        CreateMemoryPoolSized(4u << 20);
        HostLoopbackReset();
        HostNetSelect(&HostNetLoopback());
        NetLogLines().clear();
        SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
        network_enabled = 1;
        safe_mode = 1; // the store is not read: only the built-in names, which do not resolve here
        MultiplayerConnection = 2;
        server_selected = -1;
    }
    // The browser and the network are shut down first, while the loopback network, the memory pool
    // and the clock they run on are still in place. BrowserStop also runs here after tests that
    // have already stopped the browser or never got it started.
    void TearDown() override {
        BrowserStop();
        netCloseSystem();
        HostNetSelect(nullptr);
        SetSpyLineSink(nullptr);
        DestroyMemoryPool();
        HostSetTimeSource(nullptr);
        safe_mode = 0;
        MultiplayerConnection = 0;
        is_client = 0;
        // BrowserStop leaves the chosen entry behind on purpose, so it is cleared here to keep it
        // from reaching the next test.
        std::memset(&chosen_server, 0, sizeof chosen_server);
    }
    // Puts an entry straight into the list without a list server. BrowserStart has to come first,
    // since it provides server_list, and the caller keeps the count within kServerListEntries.
    // Indexes follow the order of the calls.
    void Add(uint32_t address, uint16_t port) {
        ServerListEntry& e = server_list[server_count++];
        const NetAddress a = NetIpAddress(address, port);
        std::memcpy(&e.address, &a, sizeof a);
        e.state = 1;
    }
};

TEST_F(BrowserLoopback, WithoutTheProvidersHandleTheBrowserDoesNotStart) {
    // f_init_winsock has not been called, so there is no provider handle for the browser to take.
    EXPECT_FALSE(BrowserStart());
    EXPECT_TRUE(NetLogHas("Could not open Listening handle"));
    EXPECT_EQ(server_count, 0);
    EXPECT_EQ(net_game_running, 0);
}

TEST_F(BrowserLoopback, StartTakesTheDatagramHandleAndStopKeepsTheChosenEntry) {
    f_init_winsock();
    // Any value other than zero will do: it shows that starting clears the choice of an earlier
    // session.
    chosen_server.state = 9;
    ASSERT_TRUE(BrowserStart());
    EXPECT_EQ(chosen_server.state, 0);
    EXPECT_EQ(local_client.PacketHandle, netGetProviderHandle(kNetFamilyIp));
    EXPECT_EQ(local_client.login_state, LOGIN_PINGING_SERVERS);
    EXPECT_EQ(net_game_running, 1);
    EXPECT_EQ(is_client, 1);
    Add(kNetTestHost, 4000);
    Add(kNetTestHost, 4001);
    std::strcpy(server_list[1].name, "picked");
    // Stopping has to copy the selected entry before it gives up the list, because server_list is
    // null afterwards and the index is reset to -1.
    server_selected = 1;
    BrowserStop();
    EXPECT_STREQ(chosen_server.name, "picked");
    EXPECT_EQ(server_selected, -1);
    EXPECT_EQ(server_list, nullptr);
    EXPECT_EQ(net_game_running, 0);
    EXPECT_EQ(local_client.login_state, LOGIN_NOT_CONNECTED);
}

// Sending again takes two calls: the first one after the retry time only puts the entry back to
// state 1, and the next sends. Pinged at time t, the entry is still in state 2 at t + 4000,
// returns to 1 at t + 4001 and is then sent with that new time.
TEST_F(BrowserLoopback, AnUnansweredPingIsSentAgainAfterFourSeconds) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    Add(kNetTestHost, 4000);
    Add(kNetTestHost, 4001);
    server_list[1].state = 3; // answered: left alone
    const uint32_t start = f_ms_since_start();
    PingServerList();
    EXPECT_EQ(server_list[0].state, 2);
    EXPECT_EQ(server_list[0].ping_send_time, start);
    EXPECT_EQ(server_list[1].state, 3);
    clock_now += 4000;
    PingServerList();
    EXPECT_EQ(server_list[0].state, 2) << "4000 ms is not yet more than 4000";
    clock_now += 1;
    PingServerList();
    EXPECT_EQ(server_list[0].state, 1);
    PingServerList();
    EXPECT_EQ(server_list[0].state, 2);
    EXPECT_EQ(server_list[0].ping_send_time, start + 4001);
    EXPECT_EQ(server_list[1].state, 3);
}

TEST_F(BrowserLoopback, ThePingCarriesTheIndexTheTimeAndTheVersionTag) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    uint16_t port = 0;
    RawSocket server(RawDatagram(&port));
    ASSERT_GE(server.s, 0);
    uint8_t probe[4] = {0, 0, 0, 0};
    const NetAddress to = NetIpAddress(kNetTestHost, port);
    // A small probe first finds out whether this build can send datagrams at all; if not, the test
    // is skipped and does not fail.
    if (!NetSendPacket(&to, probe, sizeof probe, false)) GTEST_SKIP() << "the datagram sender is not in this build";
    uint8_t got[64];
    HostNetEndpoint from = {0, 0};
    int error = 0;
    // Takes the probe off the socket, so that the next datagram read is the ping itself.
    ASSERT_TRUE(WaitUntil([&] { return HostNet().receive_from(server.s, got, sizeof got, &from, nullptr, &error) == 4; }));

    // An entry that is not watched takes index 0, so the watched one has index 1 and a zero byte
    // cannot pass for the right index.
    Add(kNetTestHost, 1);
    Add(kNetTestHost, port);
    PingServerList();
    int n = -1;
    ASSERT_TRUE(WaitUntil([&] {
        n = HostNet().receive_from(server.s, got, sizeof got, &from, nullptr, &error);
        return n >= 0;
    }));
    ASSERT_EQ(n, 12);
    EXPECT_TRUE(VerifyDatagramChecksum(got, n));
    EXPECT_EQ(got[2], dg_PING);
    EXPECT_EQ(got[3], 1) << "the entry's index";
    // The clock has not moved since the ping was sent, so the times must be exactly equal.
    EXPECT_EQ(GetU32(got + 4), f_ms_since_start());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got + 8), 4), "21  ");
}

TEST_F(BrowserLoopback, AReadErrorClosesThatListServerOnlyAndKeepsTheList) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    Add(kA, 10052);
    // A zeroed local object stands in for an open stream to make the read fail. The slot has to
    // drop the pointer before the test returns, since the local is gone by the time TearDown stops
    // the browser.
    NET_HANDLE not_a_handle = {};
    list_server_slots[0].stream = &not_a_handle;
    list_server_slots[0].in_use = 1;
    BrowserReadListServers();
    EXPECT_TRUE(NetLogHas("NET: Error reading, closing handle, cleaning up"));
    EXPECT_EQ(list_server_slots[0].stream, nullptr);
    EXPECT_EQ(server_count, 1);
}

TEST_F(BrowserLoopback, AShortRecordClosesThatListServersStream) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    // The accepted handles are shared by the tests, so older ones are removed before index 0 is
    // used.
    AcceptedHandles().clear();
    // Port 0 lets the network pick a free port; the connect below asks the listener which one it
    // got.
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    ListServerSlot& slot = list_server_slots[2];
    slot.in_use = 1;
    slot.stream = netConnect(netGetLocalAddress(listener));
    ASSERT_NE(slot.stream, nullptr);
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        return !AcceptedHandles().empty();
    }));
    // A good record, a length byte of 3, which is shorter than any header, and another good record
    // that must not be read.
    const std::string bytes = kRec1 + std::string(1, '\3') + kRec2;
    ASSERT_TRUE(netWrite(AcceptedHandles()[0], bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    // The bytes may arrive in several pieces, so reading is repeated until the browser has closed
    // the stream.
    ASSERT_TRUE(WaitUntil([&] {
        BrowserReadListServers();
        return !slot.stream;
    }));
    EXPECT_EQ(server_count, 1) << "the record before the short one is kept";
    EXPECT_EQ(slot.fill, 0);
    netClose(AcceptedHandles()[0]);
    netClose(listener);
}

// A list server that names four servers and then streams the same records
// again: the browser reads its list to the end and closes the stream, and
// pings each of the four only once per retry time, however often it is named.
TEST_F(BrowserLoopback, AListServerStreamingTheSameEntriesCausesOnePingPerEntryPerRetryTime) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    AcceptedHandles().clear();
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    ListServerSlot& slot = list_server_slots[0];
    slot.in_use = 1;
    slot.address = *netGetLocalAddress(listener);
    // The slot is filled as if the connection had just been made; the quiet time is counted from
    // this moment.
    slot.last_received = f_ms_since_start();
    slot.stream = netConnect(&slot.address);
    ASSERT_NE(slot.stream, nullptr);
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        return !AcceptedHandles().empty();
    }));
    NET_HANDLE* list_server = AcceptedHandles()[0];

    constexpr int kServers = 4;
    RawSocket servers[kServers];
    std::string records;
    for (int k = 0; k < kServers; ++k) {
        uint16_t port = 0;
        servers[k].s = RawDatagram(&port);
        ASSERT_GE(servers[k].s, 0);
        records += Record(kNetTestHost, port, "same " + std::to_string(k));
    }
    ASSERT_TRUE(netWrite(list_server, (Marker() + records).data(), static_cast<uint32_t>(7 + records.size()), true));

    // The ping times each server saw, from the time the ping carries.
    std::vector<uint32_t> seen[kServers];
    auto take = [&] {
        for (int k = 0; k < kServers; ++k) {
            uint8_t got[64];
            HostNetEndpoint from = {0, 0};
            int error = 0;
            while (HostNet().receive_from(servers[k].s, got, sizeof got, &from, nullptr, &error) == kPingSize)
                seen[k].push_back(GetU32(got + 4));
        }
    };
    const uint32_t start = clock_now;
    constexpr uint32_t kPlayMs = 20000;
    int writes = 0;
    while (clock_now - start < kPlayMs) {
        // The same records, again and again, while the stream is open.
        if (!netIsClosed(list_server) && netGetSendInfo(list_server).queued < 4096) {
            // Writing only while little is queued keeps the stream busy without letting unsent
            // data pile up.
            netWrite(list_server, records.data(), static_cast<uint32_t>(records.size()), false);
            ++writes;
        }
        // The clock here stands still while the bytes travel: a list server
        // that streams is never quiet.
        WaitUntil([&] {
            f_msg_cb_handler1();
            return !slot.stream || netGetQueueInfo(slot.stream).bytes > 0 || netIsClosed(slot.stream);
        }, 2000);
        // New records are read before the pings are sent, so a server named again in this pass
        // would be pinged again at once if its state had been reset.
        BrowserReadListServers();
        PingServerList();
        take();
        clock_now += 10;
    }
    // What is still on its way.
    WaitUntil([&] {
        // The condition is never met, so this waits out its full time and collects late datagrams.
        take();
        return false;
    }, 100);
    // The share counts names sent, not different servers: four servers use up 128 after 32 rounds,
    // the first write and 31 repeats. That is why the log speaks of 128 servers while the list
    // holds four.
    EXPECT_GE(kServers * (writes + 1), kListServerMostEntries) << "the list server streamed to the end";
    EXPECT_EQ(slot.stream, nullptr) << "the list has ended: the browser closed the stream";
    EXPECT_TRUE(NetLogHas("NET: List server " + std::string(netAddressToText(&slot.address, true)) +
                          ": its list has ended (128 servers), closing its stream"));
    EXPECT_TRUE(WaitUntil([&] {
        f_msg_cb_handler1();
        return netIsClosed(list_server);
    }));
    EXPECT_EQ(server_count, kServers);
    for (int k = 0; k < kServers; ++k) {
        SCOPED_TRACE(k);
        // One ping at the start, then one each time the retry time has passed.
        ASSERT_GE(seen[k].size(), 4u);
        // With a retry time of 4000 the limit is 20000 / 4000 + 1 = 6. In steps of 10 ms an entry
        // is released at 4010 and sent at 4020, which makes about five pings over the run.
        EXPECT_LE(seen[k].size(), kPlayMs / kPingRetryMs + 1);
        for (size_t i = 1; i < seen[k].size(); ++i) EXPECT_GT(seen[k][i] - seen[k][i - 1], kPingRetryMs);
    }
    netClose(list_server);
    netClose(listener);
}

// A list server that has sent its list and keeps its stream open is closed
// once it has been quiet for its time; its servers stay listed.
TEST_F(BrowserLoopback, AQuietListServerIsClosedAndItsServersStay) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    AcceptedHandles().clear();
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    ListServerSlot& slot = list_server_slots[1];
    slot.in_use = 1;
    slot.address = *netGetLocalAddress(listener);
    slot.last_received = f_ms_since_start();
    slot.stream = netConnect(&slot.address);
    ASSERT_NE(slot.stream, nullptr);
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        return !AcceptedHandles().empty();
    }));
    const std::string list = Marker() + kRec1 + kRec2;
    ASSERT_TRUE(netWrite(AcceptedHandles()[0], list.data(), static_cast<uint32_t>(list.size()), true));
    ASSERT_TRUE(WaitUntil([&] {
        f_msg_cb_handler1();
        BrowserReadListServers();
        return server_count == 2;
    }));
    // The clock has stood still since the slot was filled, so this lands exactly on the limit,
    // which does not yet count as quiet; one more millisecond does.
    clock_now += kListServerQuietMs;
    BrowserReadListServers();
    EXPECT_NE(slot.stream, nullptr) << "not yet quiet for longer than its time";
    clock_now += 1;
    BrowserReadListServers();
    EXPECT_EQ(slot.stream, nullptr);
    EXPECT_EQ(server_count, 2);
    netClose(AcceptedHandles()[0]);
    netClose(listener);
}

// However many servers are listed, no second holds more than the browser's
// bound of pings, and every server still gets its ping in turn.
TEST_F(BrowserLoopback, PingsStayWithinTheBoundOfASecondAndReachEveryServer) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    uint16_t port = 0;
    RawSocket target(RawDatagram(&port));
    ASSERT_GE(target.s, 0);
    // Every entry names the same host: the pings are told apart by their index.
    for (int i = 0; i < kServerListEntries; ++i) Add(kNetTestHost, port);
    // The time carried in each ping and its entry index. The index travels in one byte, enough for
    // a list of 255.
    std::vector<std::pair<uint32_t, uint8_t>> pings;
    auto take = [&] {
        uint8_t got[64];
        HostNetEndpoint from = {0, 0};
        int error = 0;
        while (HostNet().receive_from(target.s, got, sizeof got, &from, nullptr, &error) == kPingSize)
            pings.emplace_back(GetU32(got + 4), got[3]);
    };
    const uint32_t start = clock_now;
    // To reach 255 entries in 12 seconds the bound has to be at least 22 a second, as 12 times 21
    // is only 252. Nothing answers, so early entries come up for another ping during the run and
    // must not crowd out those still waiting.
    while (clock_now - start < 12000) {
        PingServerList();
        take();
        clock_now += 5;
    }
    // What is still on its way.
    WaitUntil([&] {
        take();
        return false;
    }, 100);
    ASSERT_FALSE(pings.empty());
    for (size_t i = 0; i < pings.size(); ++i) {
        size_t in_second = 0;
        // Counts the pings in the 1000 ms starting at each ping, itself included, so a burst
        // across the edge of two clock seconds is caught as well. This relies on the pings being
        // stored in the order of their times.
        for (size_t j = i; j < pings.size() && pings[j].first - pings[i].first < 1000; ++j) ++in_second;
        ASSERT_LE(in_second, static_cast<size_t>(kBrowserPingsPerSecond)) << "from " << pings[i].first;
    }
    std::vector<int> per_entry(kServerListEntries, 0);
    for (const auto& p : pings) ++per_entry[p.second];
    for (int i = 0; i < kServerListEntries; ++i) EXPECT_GE(per_entry[i], 1) << "entry " << i << " never pinged";
}

} // namespace
