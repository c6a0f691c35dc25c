// The server browser: the list-server reply reader, the ping cycle, start and
// stop, on list and stream bytes made here.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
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
    std::string r(7, '\0');
    r[0] = static_cast<char>(length < 0 ? 7 + static_cast<int>(name.size()) : length);
    for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<char>(address >> (8 * i));
    r[5] = static_cast<char>(port);
    r[6] = static_cast<char>(port >> 8);
    return r + name;
}
std::string Marker() { return std::string("\x07LIST\x00\x00", 7); }

constexpr uint32_t kA = 0x0A000001; // 10.0.0.1
constexpr uint32_t kB = 0xC0A80002; // 192.168.0.2

struct ExpectedEntry {
    uint32_t address;
    uint16_t port;
    const char* name;
};

struct ReaderCase {
    const char* what;
    std::vector<std::string> reads;  // the bytes of each read, fed one after another
    std::vector<ExpectedEntry> entries;
    bool good;                       // no malformed record
    int32_t left;                    // buffered bytes after the last read
};

std::string Cut(const std::string& s, size_t from, size_t n = std::string::npos) { return s.substr(from, n); }

const std::string kRec1 = Record(kA, 10052, "Alpha");
const std::string kRec2 = Record(kB, 10060, "Bravo");

std::vector<ReaderCase> ReaderCases() {
    return {
        {"one record", {kRec1}, {{kA, 10052, "Alpha"}}, true, 0},
        {"a record split over two reads", {Cut(kRec1, 0, 5), Cut(kRec1, 5)}, {{kA, 10052, "Alpha"}}, true, 0},
        {"a record cut in its length's read", {Cut(kRec1, 0, 1)}, {}, true, 1},
        {"two records and the start of a third", {kRec1 + kRec2 + Cut(kRec1, 0, 3)},
         {{kA, 10052, "Alpha"}, {kB, 10060, "Bravo"}}, true, 3},
        {"the LIST marker is skipped", {Marker() + kRec2}, {{kB, 10060, "Bravo"}}, true, 0},
        {"a marker with a name is skipped too", {Record(0x5453494C, 0, "xyz") + kRec2}, {{kB, 10060, "Bravo"}}, true, 0},
        {"one address and port twice is one entry with the later name",
         {kRec1, Record(kA, 10052, "Again")}, {{kA, 10052, "Again"}}, true, 0},
        {"the same address on another port is another server",
         {kRec1 + Record(kA, 10053, "Other")}, {{kA, 10052, "Alpha"}, {kA, 10053, "Other"}}, true, 0},
        {"length 7 has no name", {Record(kA, 1, "")}, {{kA, 1, ""}}, true, 0},
        {"length 8 has a one-letter name", {Record(kA, 1, "N")}, {{kA, 1, "N"}}, true, 0},
        {"length 46 has a name of 39 letters", {Record(kA, 1, std::string(39, 'n'))},
         {{kA, 1, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"}}, true, 0},
        {"length 47 drops the name", {Record(kA, 1, std::string(40, 'n'))}, {{kA, 1, ""}}, true, 0},
        {"length 255 drops the name and is consumed whole", {Record(kA, 1, std::string(248, 'n')), kRec2},
         {{kA, 1, ""}, {kB, 10060, "Bravo"}}, true, 0},
        {"control bytes in a name are replaced", {Record(kA, 1, std::string("a\x01" "b\0c", 5))}, {{kA, 1, "a?b?c"}},
         true, 0},
        {"length 0 closes the stream and drops what is buffered", {kRec1 + std::string(1, '\0') + kRec2},
         {{kA, 10052, "Alpha"}}, false, 0},
        {"length 6 closes the stream", {kRec1 + Record(kB, 1, "", 6) + kRec2}, {{kA, 10052, "Alpha"}}, false, 0},
        {"length 1 closes the stream", {std::string(1, '\1')}, {}, false, 0},
    };
}

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.what; }

class ListServerReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ListServerReader, TakesWholeRecordsOnly) {
    const ReaderCase& c = GetParam();
    std::vector<ServerListEntry> list(kServerListEntries);
    int32_t count = 0;
    uint8_t buffer[kListServerBuffer];
    int32_t fill = 0;
    bool good = true;
    for (const std::string& read : c.reads) {
        ASSERT_LE(fill + static_cast<int32_t>(read.size()), kListServerBuffer);
        std::memcpy(buffer + fill, read.data(), read.size());
        fill += static_cast<int32_t>(read.size());
        good = ReadListServerRecords(buffer, &fill, list.data(), &count) && good;
    }
    EXPECT_EQ(good, c.good);
    EXPECT_EQ(fill, c.left);
    ASSERT_EQ(count, static_cast<int32_t>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ServerListEntry& e = list[i];
        NetAddress address;
        std::memcpy(&address, &e.address, sizeof address);
        EXPECT_TRUE(NetAddressEqual(address, NetIpAddress(c.entries[i].address, c.entries[i].port)));
        EXPECT_STREQ(e.name, c.entries[i].name);
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.stored_slot, 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Net, ListServerReader, ::testing::ValuesIn(ReaderCases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ListServerReaderList, ARepeatedServerIsResetToBePingedAndTheFullListDropsNewOnes) {
    std::vector<ServerListEntry> list(kServerListEntries);
    int32_t count = 0;
    uint8_t buffer[kListServerBuffer];
    for (uint32_t i = 0; i < kServerListEntries; ++i) {
        const std::string r = Record(kA + i, 10052, "s");
        int32_t fill = static_cast<int32_t>(r.size());
        std::memcpy(buffer, r.data(), r.size());
        ASSERT_TRUE(ReadListServerRecords(buffer, &fill, list.data(), &count));
    }
    ASSERT_EQ(count, kServerListEntries);
    // An answered server listed again is cleared and pinged afresh.
    list[3].state = 3;
    list[3].ping_time = 77;
    std::string again = Record(kA + 3, 10052, "renamed") + Record(kA + 255, 10052, "the 256th");
    int32_t fill = static_cast<int32_t>(again.size());
    std::memcpy(buffer, again.data(), again.size());
    ASSERT_TRUE(ReadListServerRecords(buffer, &fill, list.data(), &count));
    EXPECT_EQ(count, kServerListEntries);
    EXPECT_EQ(list[3].state, 1);
    EXPECT_EQ(list[3].ping_time, 0u);
    EXPECT_STREQ(list[3].name, "renamed");
    for (const ServerListEntry& e : list) EXPECT_STRNE(e.name, "the 256th");
}

// --- Ping cycle and browser start/stop, on the loopback network -------------------------------

uint32_t clock_now = 1000;

class BrowserLoopback : public ::testing::Test {
protected:
    void SetUp() override {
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
        std::memset(&chosen_server, 0, sizeof chosen_server);
    }
    void Add(uint32_t address, uint16_t port) {
        ServerListEntry& e = server_list[server_count++];
        const NetAddress a = NetIpAddress(address, port);
        std::memcpy(&e.address, &a, sizeof a);
        e.state = 1;
    }
};

TEST_F(BrowserLoopback, WithoutTheProvidersHandleTheBrowserDoesNotStart) {
    EXPECT_FALSE(BrowserStart());
    EXPECT_TRUE(NetLogHas("Could not open Listening handle"));
    EXPECT_EQ(server_count, 0);
    EXPECT_EQ(net_game_running, 0);
}

TEST_F(BrowserLoopback, StartTakesTheDatagramHandleAndStopKeepsTheChosenEntry) {
    f_init_winsock();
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
    server_selected = 1;
    BrowserStop();
    EXPECT_STREQ(chosen_server.name, "picked");
    EXPECT_EQ(server_selected, -1);
    EXPECT_EQ(server_list, nullptr);
    EXPECT_EQ(net_game_running, 0);
    EXPECT_EQ(local_client.login_state, LOGIN_NOT_CONNECTED);
}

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
    if (!NetSendPacket(&to, probe, sizeof probe, false)) GTEST_SKIP() << "the datagram sender is not in this build";
    uint8_t got[64];
    HostNetEndpoint from = {0, 0};
    int error = 0;
    ASSERT_TRUE(WaitUntil([&] { return HostNet().receive_from(server.s, got, sizeof got, &from, nullptr, &error) == 4; }));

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
    EXPECT_EQ(GetU32(got + 4), f_ms_since_start());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got + 8), 4), "21  ");
}

TEST_F(BrowserLoopback, AReadErrorClosesThatListServerOnlyAndKeepsTheList) {
    f_init_winsock();
    ASSERT_TRUE(BrowserStart());
    Add(kA, 10052);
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
    AcceptedHandles().clear();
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
    const std::string bytes = kRec1 + std::string(1, '\3') + kRec2;
    ASSERT_TRUE(netWrite(AcceptedHandles()[0], bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    ASSERT_TRUE(WaitUntil([&] {
        BrowserReadListServers();
        return !slot.stream;
    }));
    EXPECT_EQ(server_count, 1) << "the record before the short one is kept";
    EXPECT_EQ(slot.fill, 0);
    netClose(AcceptedHandles()[0]);
    netClose(listener);
}

} // namespace
