// Registration with a list server: the record, the candidates and their
// order, and the round trip through the test list server, in-process on the
// loopback network and as three processes on the machine's ports.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/new_game.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/datagram_protocol.h"
#include "host/host.h"
#include "host/host_event_set.h"
#include "net/console.h"
#include "net/list_server.h"
#include "net/net_game.h"
#include "platform/platform.h"
#include "tests/support/config_home.h"
#include "tests/support/net_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_process.h"
#include "tools/list_server_tool.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own settings store, read afresh.
class ListServerStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = FreshFolder("list_server_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        config_.emplace(dir_ / "config");
        registry_enabled = 1;
        safe_mode = 0;
        std::memset(players, 0, sizeof players);
        max_players = 8;
        game_mode = kBattleMode;
        net_private_game = 0;
        net_password[0] = 0;
        std::strcpy(net_server_name, "Alpha Base");
    }
    void TearDown() override {
        config_.reset();
        safe_mode = 0;
        std::memset(players, 0, sizeof players);
        std::memset(net_server_name, 0, sizeof net_server_name);
        // A private game left behind would ask the next test's logins for its password.
        net_private_game = 0;
        std::memset(net_password, 0, sizeof net_password);
        max_players = 16;
        game_mode = kSinglePlayerMode;
    }
    static void SetListServers(const std::vector<std::pair<const char*, const char*>>& values) {
        for (const auto& [name, host] : values) WriteRegistryString(kListServersKey, name, host);
    }
    static std::vector<std::string> Candidates() {
        char hosts[kMaxListServers][kListServerHostSize];
        const int32_t n = ListServerCandidates(hosts);
        return std::vector<std::string>(hosts, hosts + n);
    }

    fs::path dir_;
    std::optional<ScopedConfigHome> config_;
};

std::string Bytes(const void* data, size_t n) { return std::string(static_cast<const char*>(data), n); }

TEST_F(ListServerStore, TheRegistrationRecord) {
    players[0].active = kPlayerJoined;
    players[2].active = kPlayerReserved;
    players[7].active = kPlayerJoined;
    players[8].active = kPlayerJoined; // beyond max_players: not counted
    net_private_game = 1;
    std::strcpy(net_password, "gate");
    game_mode = kTreasureHuntMode;
    ListServerRecord r;
    BuildListServerRecord(&r);
    std::string expected = {static_cast<char>(0x44), 0x27};
    expected += "Alpha Base";
    expected += std::string(33 - 10, '\0');
    expected += {3, 8, static_cast<char>(0x01 | 0x04)};
    expected += "21  ";
    EXPECT_EQ(Bytes(&r, sizeof r), expected);
}

TEST_F(ListServerStore, ModeFlagsAndALongName) {
    struct Case {
        int32_t mode;
        uint8_t flags;
    };
    for (const Case& c : {Case{kSinglePlayerMode, 0}, Case{kCooperativeMode, 0}, Case{kBattleMode, 2}, Case{kRaceMode, 0},
                          Case{kTreasureHuntMode, 4}, Case{kCaptureTheFlagMode, 6}}) {
        game_mode = c.mode;
        ListServerRecord r;
        BuildListServerRecord(&r);
        EXPECT_EQ(r.flags, c.flags) << "game mode " << c.mode;
    }
    std::memset(net_server_name, 'x', 40);
    net_server_name[40] = '\0';
    ListServerRecord r;
    BuildListServerRecord(&r);
    EXPECT_EQ(strnlen(r.name, sizeof r.name), 32u) << "the name keeps its terminator";
}

TEST_F(ListServerStore, Candidates) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> values;
        bool safe;
        std::vector<std::string> expected;
    };
    const std::string b0 = built_in_list_servers[0], b1 = built_in_list_servers[1];
    const std::vector<Case> cases = {
        {"none configured", {}, false, {b0, b1}},
        {"duplicates in other capitals are dropped",
         {{"000", "LIST1.PELL2.INVALID"}, {"001", "Lists.Example.Org"}, {"002", "lists.example.ORG"}},
         false,
         {b0, b1, "Lists.Example.Org"}},
        {"missing values are skipped", {{"001", "a.test"}, {"005", "b.test"}}, false, {b0, b1, "a.test", "b.test"}},
        {"at most eight",
         {{"000", "h0"}, {"001", "h1"}, {"002", "h2"}, {"003", "h3"}, {"004", "h4"}, {"005", "h5"}, {"006", "h6"},
          {"007", "h7"}},
         false,
         {b0, b1, "h0", "h1", "h2", "h3", "h4", "h5"}},
        {"safe mode reads no store", {{"000", "h0"}}, true, {b0, b1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRegistryValue(kListServersKey, nullptr);
        SetListServers(c.values);
        safe_mode = c.safe ? 1 : 0;
        EXPECT_EQ(Candidates(), c.expected);
    }
}

TEST(ListServerDraw, EveryCandidateIsTriedOnceInTheGeneratorsOrder) {
    for (uint32_t seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        // The first pick is the game's own: ((v / 256) mod 128) mod count.
        uint8_t table[sizeof random_table];
        std::memcpy(table, random_table, sizeof table);
        const uint32_t index = random_index;
        const int32_t count = 5;
        const int32_t first = static_cast<int32_t>(((RandomDraw() >> 8) & 127) % count);
        std::memcpy(random_table, table, sizeof table);
        random_index = index;

        bool tried[kMaxListServers] = {};
        std::set<int32_t> seen;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t pick = DrawListServerCandidate(tried, count);
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, count);
            if (i == 0) {
                EXPECT_EQ(pick, first);
            }
            EXPECT_FALSE(tried[pick]);
            tried[pick] = true;
            seen.insert(pick);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(count));
        EXPECT_EQ(DrawListServerCandidate(tried, count), -1);
    }
}

TEST(ListServerDraw, AGeneratorStuckOnOneValueStillEnds) {
    // A table of zeros draws 0 for ever: the game would redraw candidate 0 without end.
    std::memset(random_table, 0, sizeof random_table);
    bool tried[kMaxListServers] = {};
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t pick = DrawListServerCandidate(tried, 8);
        ASSERT_GE(pick, 0);
        tried[pick] = true;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(DrawListServerCandidate(tried, 8), -1);
    SeedRandom(0);
}

// --- Round trip on the loopback network ---------------------------------------------------------

std::vector<std::string> tool_lines;

class ListServerLoopback : public ListServerStore {
protected:
    void SetUp() override {
        ListServerStore::SetUp();
        CreateMemoryPoolSized(4u << 20);
        HostLoopbackReset();
        HostNetSelect(&HostNetLoopback());
        NetLogLines().clear();
        tool_lines.clear();
        SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
        network_enabled = 1;
        f_init_winsock();
        // Addresses other than 127.0.0.1 never answer here: give up on them soon.
        net_provider_times[1] = {200, 200};
        ASSERT_TRUE(ListServerToolStart([](const char* line) { tool_lines.push_back(line); }));
        MultiplayerConnection = 1;
        server_selected = -1;
    }
    void TearDown() override {
        CloseListServer();
        BrowserStop();
        ListServerToolStop();
        netCloseSystem();
        HostNetSelect(nullptr);
        SetSpyLineSink(nullptr);
        DestroyMemoryPool();
        net_provider_times[0] = {0, 500};
        net_provider_times[1] = {10000, 10000};
        MultiplayerConnection = 0;
        is_client = 0;
        is_server = 0;
        HostSetTimeSource(nullptr);
        ListServerStore::TearDown();
    }
    // The one registration the list server holds, once it came.
    std::optional<ListServerEntry> Registered() {
        std::optional<ListServerEntry> found;
        WaitUntil([&] {
            f_msg_cb_handler1();
            ListServerToolPoll();
            const std::vector<ListServerEntry> entries = ListServerToolEntries();
            if (entries.size() == 1) found = entries[0];
            return found.has_value();
        });
        return found;
    }
    static int32_t LogCount(const std::string& prefix) {
        int32_t n = 0;
        for (const std::string& l : NetLogLines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(ListServerLoopback, RegistersSendsCountUpdatesAndCloses) {
    SetListServers({{"000", "10.9.9.9"}, {"001", "127.0.0.1"}});
    players[0].active = kPlayerJoined;
    RegisterWithListServer();
    ASSERT_EQ(RegisteredListServers(), 1);
    EXPECT_TRUE(NetLogHas("Connected with ListServer 127.0.0.1"));
    // Whatever the order, nothing is tried twice and the search stopped at the one that answered.
    EXPECT_LE(LogCount("Warning: Can't resolve hostname for list server '"), 2);
    EXPECT_LE(LogCount("Warning: Could not connect to List server '10.9.9.9'"), 1);

    const std::optional<ListServerEntry> r = Registered();
    ASSERT_TRUE(r.has_value());
    ListServerRecord expected;
    BuildListServerRecord(&expected);
    EXPECT_EQ(Bytes(&r->record, sizeof r->record), Bytes(&expected, sizeof expected));
    EXPECT_EQ(r->record.players, 1);

    players[3].active = kPlayerJoined;
    UpdateListServerPlayers();
    EXPECT_TRUE(WaitUntil([&] {
        f_msg_cb_handler1();
        ListServerToolPoll();
        const std::vector<ListServerEntry> entries = ListServerToolEntries();
        return entries.size() == 1 && entries[0].record.players == 2;
    }));

    // The browser finds the registered game through the same list server,
    // and the list ends with the stream, before the browser's quiet time.
    ASSERT_TRUE(BrowserStart());
    const uint32_t browsing = f_ms_since_start();
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        ListServerToolPoll();
        BrowserReadListServers();
        bool open = false;
        for (int32_t i = 0; i < kListServerSlots; ++i) open |= list_server_slots[i].stream != nullptr;
        return server_count > 0 && !open;
    }, 10000));
    EXPECT_LT(f_ms_since_start() - browsing, kListServerQuietMs);
    EXPECT_TRUE(NetLogHas("NET: List server 127.0.0.1 port 10053: its list has ended (1 servers), closing its stream"));
    ASSERT_EQ(server_count, 1);
    EXPECT_STREQ(server_list[0].name, "Alpha Base");
    NetAddress listed;
    std::memcpy(&listed, &server_list[0].address, sizeof listed);
    EXPECT_TRUE(NetAddressEqual(listed, NetIpAddress(kNetTestHost, 10052)));
    EXPECT_EQ(server_list[0].state, 1);

    CloseListServer();
    EXPECT_EQ(RegisteredListServers(), 0);
    EXPECT_TRUE(WaitUntil([&] {
        ListServerToolPoll();
        return ListServerToolEntries().empty();
    }));
}

TEST_F(ListServerLoopback, WhenNoListServerAnswersEveryCandidateIsTriedOnce) {
    SetListServers({{"000", "10.9.9.9"}, {"001", "10.9.9.8"}, {"002", "10.9.9.9"}});
    RegisterWithListServer();
    EXPECT_EQ(RegisteredListServers(), 0);
    for (const char* host : built_in_list_servers)
        EXPECT_EQ(LogCount(std::string("Warning: Can't resolve hostname for list server '") + host + "'"), 1);
    EXPECT_EQ(LogCount("Warning: Could not connect to List server '10.9.9.9'"), 1);
    EXPECT_EQ(LogCount("Warning: Could not connect to List server '10.9.9.8'"), 1);
    EXPECT_EQ(LogCount("Connected with ListServer"), 0);
}

TEST_F(ListServerLoopback, OnlyConnectionOneRegisters) {
    SetListServers({{"000", "127.0.0.1"}});
    MultiplayerConnection = 2;
    RegisterWithListServer();
    EXPECT_EQ(RegisteredListServers(), 0);
    EXPECT_TRUE(NetLogLines().empty() || !NetLogHas("Connected with ListServer 127.0.0.1"));
    UpdateListServerPlayers(); // no stream: nothing to send, nothing breaks
}

TEST_F(ListServerLoopback, TheBrowserTriesTheStoresListServersInTurn) {
    // Slots 0 and 1 take the store's values in place of the built-in names;
    // "002" is reached only because the first two do not answer.
    SetListServers({{"000", "10.9.9.9"}, {"001", "10.9.9.8"}, {"002", "127.0.0.1"}, {"003", "127.0.0.1"}});
    ASSERT_TRUE(BrowserStart());
    EXPECT_EQ(list_server_slots[0].in_use, 1);
    EXPECT_TRUE(NetAddressEqual(list_server_slots[0].address, NetIpAddress(0x0A090909, kListServerBrowsePort)));
    EXPECT_EQ(list_server_slots[0].stream, nullptr);
    EXPECT_TRUE(NetAddressEqual(list_server_slots[1].address, NetIpAddress(0x0A090908, kListServerBrowsePort)));
    EXPECT_NE(list_server_slots[2].stream, nullptr);
    EXPECT_TRUE(NetAddressEqual(list_server_slots[2].address, NetIpAddress(kNetTestHost, kListServerBrowsePort)));
    EXPECT_EQ(list_server_slots[3].in_use, 0) << "the browser stops at the first list server that answers";
}

TEST_F(ListServerLoopback, TheBrowserFailsWhenNoListServerAnswers) {
    SetListServers({{"000", "10.9.9.9"}});
    EXPECT_FALSE(BrowserStart());
    EXPECT_EQ(server_count, 0);
}

uint32_t restart_clock = 0;

// The game server keeps its registration alive, notices the list server's
// restart, tries again with growing waits and is listed again once the list
// server is back; a refusal's reason reaches its log and console.
TEST_F(ListServerLoopback, ARegistrationOutlivesTheListServersRestart) {
    restart_clock = 100000;
    HostSetTimeSource([] { return restart_clock; });
    is_server = 1;
    ConsoleClear();
    SetListServers({{"000", "127.0.0.1"}});
    players[0].active = kPlayerJoined;
    RegisterWithListServer();
    ASSERT_EQ(RegisteredListServers(), 1);
    ASSERT_TRUE(Registered().has_value());
    // Steps of the game's frames: the list server and the server's keep-up run in turn.
    // The socket thread runs on real time: each step gives it a moment.
    const auto run = [](uint32_t ms, uint32_t step = 100) {
        for (uint32_t t = 0; t < ms; t += step) {
            restart_clock += step;
            f_msg_cb_handler1();
            ListServerToolPoll();
            KeepListServerRegistrations();
            ListServerToolPoll();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    };
    // Runs the frames without moving the clock until the condition holds.
    const auto settle = [](auto condition) {
        return WaitUntil([&] {
            f_msg_cb_handler1();
            ListServerToolPoll();
            KeepListServerRegistrations();
            ListServerToolPoll();
            return condition();
        });
    };
    // Three lifetimes of the registration pass: the repeated count keeps it.
    run(3 * ListServerLimits{}.lifetime_ms, 1000);
    EXPECT_EQ(ListServerToolEntries().size(), 1u);
    EXPECT_EQ(ListServerToolStats().expired, 0u);

    // The restart: the list server goes away for 40 s.
    ListServerToolStop();
    ASSERT_TRUE(settle([] { return RegisteredListServers() == 0; }));
    std::vector<uint32_t> tries;
    for (uint32_t t = 0; t < 40000; t += 100) {
        const int32_t before = LogCount("Warning: Could not connect to List server '127.0.0.1'");
        run(100);
        if (LogCount("Warning: Could not connect to List server '127.0.0.1'") > before) tries.push_back(restart_clock);
    }
    EXPECT_EQ(LogCount("List server '127.0.0.1' ended the registration: no reason given; registering again in"), 1);
    bool shown = false;
    for (const auto& line : console_lines) shown |= std::strstr(reinterpret_cast<const char*>(line + 1), "List server 127.0.0.1") != nullptr;
    EXPECT_TRUE(shown) << "the console says so";
    // Waits double (each spread over its upper half) and stop growing at the most.
    ASSERT_GE(tries.size(), 4u);
    ASSERT_LE(tries.size(), 7u);
    for (size_t i = 2; i < tries.size(); ++i) {
        const uint32_t gap = tries[i] - tries[i - 1];
        EXPECT_LE(gap, kListServerRetryMostMs + 100);
        EXPECT_GE(gap + 100, std::min<uint32_t>((tries[i - 1] - tries[i - 2]), kListServerRetryMostMs / 2));
    }

    // Back: listed again within the longest wait.
    ASSERT_TRUE(ListServerToolStart(nullptr));
    run(kListServerRetryMostMs + 1000);
    EXPECT_TRUE(settle([] { return ListServerToolEntries().size() == 1u; }));
    EXPECT_EQ(RegisteredListServers(), 1);
    EXPECT_EQ(LogCount("Registered again with list server '127.0.0.1'"), 1);

    // A list server that refuses says why; the server logs it and keeps trying.
    ListServerToolStop();
    ListServerOptions refusing;
    refusing.limits.registrations_per_address = 0;
    ASSERT_TRUE(ListServerToolStart(nullptr, refusing));
    run(2 * kListServerRetryMostMs + 2000);
    settle([] { return RegisteredListServers() == 0; });
    EXPECT_GE(LogCount("List server '127.0.0.1' ended the registration: list server: refused: 0 registrations from "
                       "this address already; registering again in"), 2);
    EXPECT_EQ(ListServerToolEntries().size(), 0u);
    HostSetTimeSource(nullptr);
    is_server = 0;
}

// A clock that moves a millisecond at every reading: a call that waits on the
// clock shows its wait as the readings it took, whatever the machine's speed.
std::atomic<uint32_t> ticking_clock{0};
uint32_t TickingNow() { return ++ticking_clock; }

// A list server whose machine drops the connection (a listener that never
// accepts, its one-place queue full) holds the game server up only at the
// start, before play, and for the provider's connect time at most. From then
// on each try to register again is begun in one frame and given up after
// kListServerRetryConnectMs of frames, no frame waiting for it; once the list
// server answers again the server is listed again.
TEST_F(ListServerLoopback, AListServerThatNeverAnswersHoldsNoFrameUp) {
    constexpr uint32_t kStartConnectMs = 1500; // above the retry's limit, so the two differ
    constexpr uint32_t kFrameMs = 20;
    constexpr uint32_t kFrameReadings = 10; // clock readings a frame may take; a wait takes hundreds
    net_provider_times[1].connect_ms = kStartConnectMs;
    is_server = 1;
    ConsoleClear();
    SetListServers({{"000", "127.0.0.1"}});
    ListServerToolStop();
    const HostNetOps& net = HostNet();
    int error = 0;
    const int silent = net.open(kHostNetIp, kHostNetStream, &error);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(net.bind(silent, {kNetTestHost, kListServerRegisterPort}, true, &error));
    ASSERT_TRUE(net.listen(silent, 0, &error));
    const int filler = net.open(kHostNetIp, kHostNetStream, &error);
    ASSERT_GE(filler, 0);
    net.connect(filler, {kNetTestHost, kListServerRegisterPort}, &error);

    ticking_clock = 100000;
    HostSetTimeSource(TickingNow);
    const std::string gave_up = "Warning: Could not connect to List server '127.0.0.1'";
    const uint32_t start = ticking_clock;
    RegisterWithListServer();
    const uint32_t start_wait = ticking_clock - start;
    EXPECT_GE(start_wait, kStartConnectMs);
    EXPECT_LT(start_wait, kStartConnectMs + 200) << "the start waits for the connection once, and no longer";
    EXPECT_EQ(RegisteredListServers(), 0);
    EXPECT_EQ(LogCount(gave_up), 1);

    // Frames of kFrameMs: the connection tries and the frames they ran in.
    struct Try {
        uint32_t begun, ended;
    };
    std::vector<Try> tries;
    uint32_t most_readings = 0, frames_connecting = 0;
    const auto frame = [&] {
        ticking_clock += kFrameMs;
        f_msg_cb_handler1();
        ListServerToolPoll();
        const int32_t given_up = LogCount(gave_up);
        const bool was_connecting = list_server_links[0].connecting != nullptr;
        const uint32_t before = ticking_clock;
        KeepListServerRegistrations();
        const uint32_t after = ticking_clock;
        most_readings = std::max(most_readings, after - before);
        const bool connecting = list_server_links[0].connecting != nullptr;
        if (!was_connecting && connecting) tries.push_back({before, 0});
        frames_connecting += connecting;
        if (LogCount(gave_up) > given_up && !tries.empty() && was_connecting) tries.back().ended = after;
        ListServerToolPoll();
    };
    for (uint32_t t = 0; t < 12000; t += kFrameMs) frame();
    EXPECT_LE(most_readings, kFrameReadings) << "a frame waited for the list server";
    // Waits of 1 s, 2 s, 4 s (each spread over its upper half) between tries of 1 s.
    ASSERT_GE(tries.size(), 3u);
    EXPECT_GE(frames_connecting, 3 * kListServerRetryConnectMs / (kFrameMs + kFrameReadings));
    for (const Try& t : tries) {
        if (!t.ended) continue; // the last may still be under way
        EXPECT_GE(t.ended - t.begun, kListServerRetryConnectMs);
        EXPECT_LE(t.ended - t.begun, kListServerRetryConnectMs + kFrameMs + 2 * kFrameReadings);
    }
    EXPECT_EQ(LogCount("Connected with ListServer"), 0);

    // The list server answers again: listed within the longest wait, still without a long frame.
    net.close(filler);
    net.close(silent);
    ASSERT_TRUE(ListServerToolStart(nullptr));
    for (uint32_t t = 0; t < kListServerRetryMostMs + 2 * kListServerRetryConnectMs && RegisteredListServers() == 0;
         t += kFrameMs)
        frame();
    EXPECT_LE(most_readings, kFrameReadings);
    ASSERT_EQ(RegisteredListServers(), 1);
    EXPECT_EQ(LogCount("Registered again with list server '127.0.0.1'"), 1);
    bool shown = false;
    for (const auto& line : console_lines) shown |= std::strstr(reinterpret_cast<const char*>(line + 1), "listed again") != nullptr;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(WaitUntil([] {
        ListServerToolPoll();
        return ListServerToolEntries().size() == 1u;
    }));
    HostSetTimeSource(nullptr);
    is_server = 0;
}

// --- Three processes on the machine's ports ---------------------------------------------------

TEST(ListServerFixedPorts, AHostRegistersAndABrowserListsIt) {
    ToolProcess list_server, host, browser;
    ASSERT_TRUE(list_server.Start(FreshFolder("ls_list_server"), LISTSERVER_EXE, {"--seconds", "30"}));
    ASSERT_TRUE(list_server.WaitFor("listening for registrations", 10000)) << list_server.Output();

    const fs::path host_dir = FreshFolder("ls_host");
    WriteListServerStore(host_dir);
    ASSERT_TRUE(host.Start(host_dir, NET_PROBE_EXE,
                           {"host", "--connection", "1", "--seconds", "20", "--name", "Three Processes"}));
    ASSERT_TRUE(host.WaitFor("Connected with ListServer 127.0.0.1", 15000))
        << host.Output() << "--- list server:\n" << list_server.Output();
    ASSERT_TRUE(list_server.WaitFor("registered 127.0.0.1: 42 bytes: 44 27 54 68 72 65 65", 5000))
        << list_server.Output();
    // Players 0 of 16, battle, the version tag.
    EXPECT_NE(list_server.Output().find(" 00 10 02 32 31 20 20\n"), std::string::npos) << list_server.Output();

    const fs::path browse_dir = FreshFolder("ls_browser");
    WriteListServerStore(browse_dir);
    ASSERT_TRUE(browser.Start(browse_dir, NET_PROBE_EXE, {"browse", "--connection", "1", "--seconds", "2"}));
    EXPECT_EQ(browser.Wait(20000), 0) << browser.Output() << "--- host:\n" << host.Output();
    // State 3: the server answered the browser's ping.
    const std::string out = browser.Output();
    EXPECT_TRUE(out.find("server 0: \"Three Processes\" 127.0.0.1 port 10052 state 3") != std::string::npos)
        << out << "--- host:\n" << host.Output() << "--- list server:\n" << list_server.Output();
}


// --- Ten thousand servers on the machine's sockets ----------------------------------------

class ListServerScaleFixedPorts : public ListServerStore {
protected:
    void SetUp() override {
        ListServerStore::SetUp();
        CreateMemoryPoolSized(4u << 20);
        HostRaiseDescriptorLimit();
    }
    void TearDown() override {
        BrowserStop();
        netCloseSystem();
        DestroyMemoryPool();
        MultiplayerConnection = 0;
        is_client = 0;
        ListServerStore::TearDown();
    }
};

TEST_F(ListServerScaleFixedPorts, TenThousandServersAndTheGamesOwnBrowser) {
    constexpr int32_t kServers = 10000;
    ToolProcess list_server;
    ASSERT_TRUE(list_server.Start(FreshFolder("ls_scale"), LISTSERVER_EXE, {"--quiet", "--stats", "1", "--seconds", "120"}));
    ASSERT_TRUE(list_server.WaitFor("listening for registrations", 10000)) << list_server.Output();

    // Sixteen servers behind each address, as many addresses as it takes.
    std::vector<std::unique_ptr<RawSocket>> servers;
    std::set<std::string> names;
    for (int32_t i = 0; i < kServers; ++i) {
        const uint32_t from = 0x7F010000u + static_cast<uint32_t>(i / 16);
        const int s = RawConnect(kListServerRegisterPort, 5000, from);
        ASSERT_GE(s, 0) << "server " << i;
        servers.push_back(std::make_unique<RawSocket>(s));
        ListServerRecord r = {};
        r.game_port = kListServerGamePort;
        std::snprintf(r.name, sizeof r.name, "Server %d", i);
        r.max_players = 8;
        r.players = static_cast<uint8_t>(i % 9);
        ASSERT_TRUE(RawSendAll(s, &r, sizeof r));
        names.insert(r.name);
    }
    ASSERT_TRUE(list_server.WaitFor("stats: registrations 10000 ", 20000)) << list_server.Output();

    // The game's browser takes its 128 and sees the end of the list.
    network_enabled = 1;
    f_init_winsock();
    SetListServers({{"000", "127.0.0.1"}});
    MultiplayerConnection = 1;
    server_selected = -1;
    ASSERT_TRUE(BrowserStart());
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        BrowserReadListServers();
        return server_count == kListServerMostEntries && !list_server_slots[0].stream;
    }, 10000)) << "servers listed: " << server_count;
    std::set<std::string> listed;
    for (int32_t i = 0; i < server_count; ++i) {
        EXPECT_EQ(names.count(server_list[i].name), 1u) << server_list[i].name;
        listed.insert(server_list[i].name);
    }
    EXPECT_EQ(listed.size(), static_cast<size_t>(kListServerMostEntries));
    BrowserStop();
    kill(list_server.pid, SIGTERM);
    EXPECT_EQ(list_server.Wait(10000), 0);
    EXPECT_NE(list_server.Output().find("stats: registrations 10000 "), std::string::npos);
}

} // namespace
