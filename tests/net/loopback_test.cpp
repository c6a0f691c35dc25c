// Loopback games: a server and two clients on 127.0.0.1, each a process of
// its own in a folder of its own, headless, on the real clock, driven by
// input scripts and checked through their logs and their state dumps
// (tests/support/loopback_driver.h).
//
// The suite binds the game's fixed ports: CMakeLists.txt registers it apart,
// with the label "loopback", the "netports" lock and a time limit per run.
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loopback_driver.h"
#include "tests/support/tool_process.h"

namespace {

using namespace loopback;

// Server and client 1 in play, then client 2: the join order gives client 2
// player index 2 (shown to players as 3).
void StartThree(Loopback* run, const std::string& name, const std::string& server_script,
                const std::string& client1_script, const std::string& client2_script) {
    ASSERT_TRUE(run->server.Start(name + "_server", kServerArgs, server_script));
    ASSERT_TRUE(run->server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run->client1.Start(name + "_client1", kClientArgs, client1_script));
    ASSERT_TRUE(run->client1.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run->client2.Start(name + "_client2", kClientArgs, client2_script));
    ASSERT_TRUE(run->client2.Logs("***gameloop started***", kStartMs));
}

// --- Runs over the stream protocol ----------------------------------------------------------

// Chat reaches the other client; the server kicks client 2 by its number as
// players see it; client 1 is told.
TEST(LoopbackFixedPorts, ChatAndKick) {
    Loopback run;
    // The chat line opens on the tick that sees T: its text waits for ticks,
    // not frames. Client 2 dumps once the chat has reached it; the server
    // kicks well after it relayed the chat.
    StartThree(&run, "chat",
               "screen PLAY\nplayers 3\ndump\nconsole \"hello\"\nsleep 3000\nkey T\nticks 2\ntext \"kick 3\"\n"
               "key Enter\nplayers 2\nsleep 300\ndump\nsleep 500\nquit\n",
               "screen PLAY\nplayers 3\nsleep 300\nkey T\nticks 2\ntext \"hello\"\nkey Enter\nplayers 2\nsleep 300\ndump\n",
               "screen PLAY\nplayers 3\nconsole \"hello\"\ndump\nscreen NET_ERROR\nkey Enter\n");
    if (HasFatalFailure()) return;

    Dump joined;
    ASSERT_TRUE(run.server.Dumped("script line 3", &joined));
    ASSERT_EQ(JoinedCount(joined), 3);
    const DumpPlayer* second = joined.Player(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->client, 2) << "client 2 holds player index 2";

    Dump heard;
    ASSERT_TRUE(run.client2.Dumped("script line 4", &heard));
    EXPECT_EQ(JoinedCount(heard), 3);
    const DumpPlayer* speaker = heard.Player(1);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(heard.ChatShown("hello"), speaker->name + ":  hello") << "client 2's console misses the chat line";

    EXPECT_TRUE(run.server.Logs("Server kicks off player 2"));
    EXPECT_TRUE(run.client2.Logs("reason 11"));
    EXPECT_TRUE(run.client2.process.LogHas("Killed by Server. Server version "));
    Dump kicked;
    ASSERT_TRUE(run.client2.Dumped("level end", &kicked));
    EXPECT_EQ(kicked.net_failure_reason, 11);
    // The kicked player is told why on the network error screen; a key leads on to the title.
    ASSERT_TRUE(run.client2.Logs("TEST: screen NET_ERROR"));
    EXPECT_TRUE(run.client2.Logs("TEST: screen TITLE"));

    Dump told;
    ASSERT_TRUE(run.client1.Dumped("script line 10", &told));
    EXPECT_EQ(JoinedCount(told), 2);
    EXPECT_TRUE(told.ConsoleHas(second->name + " was kicked off")) << "client 1 was not told of the kick";
    Dump after;
    ASSERT_TRUE(run.server.Dumped("script line 12", &after));
    EXPECT_EQ(JoinedCount(after), 2);
    EXPECT_EQ(after.Player(2), nullptr);

    // The server quits; client 1 ends with reason 10.
    Dump closed;
    ASSERT_TRUE(run.client1.Dumped("level end", &closed));
    EXPECT_EQ(closed.net_failure_reason, 10);
    EXPECT_GE(run.server.process.WaitExit(kStepMs), 0);
}

// A ban writes client 2's address to BANLIST.TXT; a server that reads that
// line from BANLIST.LST drops client 2's next join with reason 12.
TEST(LoopbackFixedPorts, BanIsKeptAndABannedRejoinIsDropped) {
    std::string banned_line;
    {
        Loopback run;
        StartThree(&run, "ban", "screen PLAY\nplayers 3\nsleep 500\nkey T\nticks 2\ntext \"ban 3\"\nkey Enter\nplayers 2\n"
                                "sleep 300\ndump\nquit\n",
                   "screen PLAY\n", "screen PLAY\n");
        if (HasFatalFailure()) return;
        EXPECT_TRUE(run.server.Logs("Server bans player 2"));
        EXPECT_TRUE(run.client2.Logs("reason 12"));
        Dump after;
        ASSERT_TRUE(run.server.Dumped("script line 10", &after));
        EXPECT_EQ(JoinedCount(after), 2);
        Dump told;
        ASSERT_TRUE(run.client1.Dumped("level end", &told));
        EXPECT_TRUE(told.ConsoleHas(" was BANNED"));
        EXPECT_GE(run.server.process.WaitExit(kStepMs), 0);
        const std::string list = ReadWholeFile(run.server.process.dir() / "BANLIST.TXT");
        // Each entry is written after a line end of its own.
        ASSERT_EQ(list, "\r\n127.0.0.1");
        banned_line = "127.0.0.1\r\n";
    }
    Peer server{"server"}, client{"client 2"};
    const std::filesystem::path dir = PrepareProcessFolder("ban_server2");
    std::string error;
    ASSERT_TRUE(WriteFileBytes((dir / "BANLIST.LST").string(), Bytes(banned_line.begin(), banned_line.end()), &error));
    ASSERT_TRUE(server.Start("", kServerArgs, "screen PLAY\nsleep 3000\ndump\n", dir));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(client.Start("ban_client2_again", kClientArgs, ""));
    EXPECT_TRUE(client.Logs("Killed by Server. Server version "));
    EXPECT_TRUE(client.Logs("reason 12"));
    EXPECT_FALSE(client.process.LogHas("***gameloop started***"));
    Dump alone;
    ASSERT_TRUE(server.Dumped("script line 3", &alone));
    EXPECT_EQ(JoinedCount(alone), 1);
    server.process.Stop();
    client.process.Stop();
}

// Run C: the server leaves; both clients end with reason 10.
TEST(LoopbackFixedPorts, ServerLeavesAndClientsEndWithReason10) {
    Loopback run;
    StartThree(&run, "leave", "screen PLAY\nplayers 3\nsleep 500\nquit\n", "screen PLAY\n", "screen PLAY\n");
    if (HasFatalFailure()) return;
    for (Peer* client : {&run.client1, &run.client2}) {
        Dump d;
        ASSERT_TRUE(client->Dumped("level end", &d));
        EXPECT_EQ(d.net_failure_reason, 10) << client->role;
    }
    EXPECT_EQ(run.server.process.WaitExit(kStepMs), 0);
}

// Run D: a client killed hard is dropped by the server, at once when its
// stream closes (reason 7) or after net_timeout (reason 9); the other
// client sees it leave.
TEST(LoopbackFixedPorts, ClientKilledHardIsDropped) {
    Loopback run;
    StartThree(&run, "killed", "screen PLAY\nplayers 3\nplayers 2\nsleep 300\ndump\n",
               "screen PLAY\nplayers 3\nplayers 2\nsleep 300\ndump\n", "screen PLAY\n");
    if (HasFatalFailure()) return;
    // The server's count reaches 3 before client 2 is killed.
    ASSERT_TRUE(run.client2.Logs("***gameloop started***"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(run.client2.process.pid(), SIGKILL);
    run.client2.process.WaitExit(kStepMs);
    Dump server_after, client_after;
    ASSERT_TRUE(run.server.Dumped("script line 5", &server_after, 40000));
    EXPECT_EQ(JoinedCount(server_after), 2);
    ASSERT_TRUE(run.client1.Dumped("script line 5", &client_after, kStepMs));
    EXPECT_EQ(JoinedCount(client_after), 2);
}

// Run E, the stream half: rogue peers against a running server. It stays up

TEST(LoopbackFixedPorts, RogueStreamPeersLeaveTheServerServing) {
    Peer server{"server"}, client{"client 1"};
    ASSERT_TRUE(server.Start("rogue_server", kServerArgs, "screen PLAY\nplayers 2\nsleep 300\ndump\nquit\n"));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    // Logins of every bad length and tag, a zero-length packet, 0 and 5 players.
    const std::vector<std::vector<uint8_t>> rogues = {
        {0},
        {1, 15},
        {2, 15},
        {255, 15, 1, 2, 3},
        {10, 15, 'X', 'X', 'X', 'X', 0, 0, 0, 0},
        {12, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {12, 15, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0},
        {4, 99, 1, 2},
    };
    for (const auto& bytes : rogues) SendAndClose(bytes);
    // More logins in progress from one address than it may hold.
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) held.push_back(ConnectToServer());
    // A megabyte of garbage.
    std::vector<uint8_t> garbage(1 << 20);
    uint32_t seed = 12345;
    for (uint8_t& b : garbage) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    SendAndClose(garbage);
    for (int s : held)
        if (s >= 0) close(s);
    EXPECT_TRUE(server.process.Running()) << server.process.Log();
    ASSERT_TRUE(client.Start("rogue_client", kClientArgs, ""));
    EXPECT_TRUE(client.Logs("***gameloop started***", kStartMs));
    Dump served;
    ASSERT_TRUE(server.Dumped("script line 4", &served, kStepMs));
    EXPECT_EQ(JoinedCount(served), 2);
    server.NotePeak();
    printf("[loopback] server peak memory %ld kB\n", server.peak_kb);
    EXPECT_EQ(server.process.WaitExit(kStepMs), 0);
    client.process.Stop();
}

// A player joins through the menus on the local network: the join screen
// takes the typed address, lists the server and joins the chosen one.
TEST(LoopbackFixedPorts, JoinThroughTheMenus) {
    Loopback run;
    ASSERT_TRUE(run.server.Start("menu_server", kServerArgs, "screen PLAY\nplayers 2\nsleep 1500\ndump\nquit\n"));
    ASSERT_TRUE(run.server.Logs("***gameloop started***", kStartMs));
    // Connection 2 (local network), join, one player named on its panel.
    ASSERT_TRUE(run.client1.Start("menu_client", {},
                                  "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\nkey Enter\n"
                                  "screen NEW_GAME_1\nkey Down\nkey Enter\nscreen NEW_GAME_2\nkey Down\nkey Down\n"
                                  "key Enter\nscreen NEW_GAME_5\nkey Enter\nscreen PLAYER_COUNT\nkey Enter\n"
                                  "screen PLAYER_OVERVIEW\nkey Enter\nscreen PLAYER_PANEL\ntext \"Joiner\"\nkey Enter\n"
                                  "key Escape\nkey Down\nkey Down\nkey Enter\nscreen JOIN\ntext \"127.0.0.1\"\n"
                                  "key Enter\nwait 60\nkey Enter\nscreen PLAY\n"));
    ASSERT_TRUE(run.client1.Logs("TEST: screen JOIN", kStartMs));
    ASSERT_TRUE(run.client1.Logs("Loading level 'Net Test' (NETTEST.W7L)", kStartMs));
    Dump served;
    ASSERT_TRUE(run.server.Dumped("script line 4", &served, kStartMs));
    ASSERT_EQ(JoinedCount(served), 2);
    const DumpPlayer* joiner = served.Player(1);
    ASSERT_NE(joiner, nullptr);
    EXPECT_EQ(joiner->name, "Joiner");
    EXPECT_EQ(run.server.process.WaitExit(kStepMs), 0);
    // The server's end is shown on the network error screen.
    EXPECT_TRUE(run.client1.Logs("TEST: screen NET_ERROR"));
}

// The menus' way into a private game over the internet connection: the host
// registers with the list server, the joiner finds it there, a wrong
// password is refused and cleared, the right one lets the joiner in.
TEST(LoopbackFixedPorts, APrivateGameFoundThroughTheListServerAsksForItsPassword) {
    ToolProcess list_server;
    ASSERT_TRUE(list_server.Start(FreshFolder("pw_list_server"), LISTSERVER_EXE, {"--seconds", "120"}));
    ASSERT_TRUE(list_server.WaitFor("listening for registrations", kStepMs)) << list_server.Output();

    // Both stores name the list server and hold a named player, so the player
    // overview starts on its "done" row; the host's holds the private game.
    const std::string game_key = "[HKEY_CURRENT_USER\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\";
    const auto prepare = [&](const std::string& folder, const std::string& name, const std::string& game) {
        const std::filesystem::path dir = PrepareProcessFolder(folder);
        WriteListServerStore(dir);
        std::ofstream(dir / "config" / "pell2" / "user.reg")
            << game_key << "Player0]\n\"Name\"=\"" << name << "\"\n" << game;
        return dir;
    };
    const std::string host_game = game_key +
                                  "Game]\n\"NetPassword\"=\"sesame\"\n\"NetPrivate\"=hex:01,00,00,00\n"
                                  "\"NetServerName\"=\"Hideout\"\n\"LevelFile\"=\"NETTEST\"\n";
    const std::string to_players = "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\nkey Enter\n"
                                   "screen NEW_GAME_1\nkey Down\nkey Enter\nscreen NEW_GAME_2\nkey Down\nkey Enter\n";
    Peer host{"host"}, joiner{"joiner"};
    // Connection 1, host, the stored settings as they are, one player.
    ASSERT_TRUE(host.Start("", {},
                           to_players + "screen NEW_GAME_5\nkey Down\nkey Enter\nscreen HOST_SETTINGS\nkey Up\n"
                                        "key Enter\nscreen PLAYER_COUNT\nkey Enter\nscreen PLAYER_OVERVIEW\nkey Enter\n"
                                        "screen PLAY\nplayers 2\nsleep 500\ndump\nquit\n",
                           prepare("pw_host", "Host", host_game)));
    ASSERT_TRUE(host.Logs("Connected with ListServer 127.0.0.1", kStartMs));
    ASSERT_TRUE(host.Logs("***gameloop started***", kStartMs));
    // Join: the list server's entry, answered by its ping, is the first row.
    ASSERT_TRUE(joiner.Start("", {},
                             to_players + "screen NEW_GAME_5\nkey Enter\nscreen PLAYER_COUNT\nkey Enter\n"
                                          "screen PLAYER_OVERVIEW\nkey Enter\nscreen JOIN\nsleep 3000\nkey Enter\n"
                                          "screen JOIN_PASSWORD\ntext \"wrong\"\nkey Enter\nsleep 1500\ndump\n"
                                          "sleep 1500\ntext \"sesame\"\nkey Enter\nscreen PLAY\n",
                             prepare("pw_joiner", "Joiner", "")));
    ASSERT_TRUE(joiner.Logs("TEST: screen JOIN_PASSWORD", kStartMs));
    Dump refused;
    ASSERT_TRUE(joiner.Dumped("script line 27", &refused, kStartMs));
    EXPECT_FALSE(joiner.process.LogHas("TEST: screen LOADING")) << "the wrong password let the joiner in";
    // The field was cleared: "sesame" alone is sent, and accepted.
    ASSERT_TRUE(joiner.Logs("***gameloop started***", kStartMs));
    Dump served;
    ASSERT_TRUE(host.Dumped("script line 27", &served, kStartMs));
    ASSERT_EQ(JoinedCount(served), 2);
    const DumpPlayer* guest = served.Player(1);
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->name, "Joiner");
    EXPECT_EQ(host.process.WaitExit(kStepMs), 0);
    joiner.process.Stop();
}

// --- Runs over the datagram protocol and the file transfer ------------------------------------

// Run E, datagram half: garbage datagrams and refused file requests leave the
// server serving its players.
TEST(LoopbackFixedPorts, RogueDatagramsAndFileRequestsLeaveTheServerServing) {
    Peer server{"server"}, client{"client 1"};
    ASSERT_TRUE(server.Start("rogue_dg_server", kServerArgs, "screen PLAY\nplayers 2\nsleep 300\ndump\nquit\n"));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    const long before = ResidentKb(server.process.pid());
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    uint32_t seed = 777;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (uint8_t type = 0; type <= 12; ++type) {
        for (size_t length = 0; length <= 24; ++length) {
            std::vector<uint8_t> bytes(length);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
            if (length > 0) bytes[0] = type;
            if (length > 1) bytes[1] = type;
            SendDatagram(s, bytes);
        }
    }
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes(1 + next() % 550);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
        if (i % 2 == 0 && bytes.size() > 2) bytes[0] = bytes[1] = 5; // status requests
        SendDatagram(s, bytes);
    }
    close(s);
    for (const std::string name : {"../pell2.log", "/etc/passwd", "BANLIST.LST", "pell2", "cache/../x", ""}) {
        std::vector<uint8_t> request = {static_cast<uint8_t>(2 + name.size()), 21};
        request.insert(request.end(), name.begin(), name.end());
        SendAndClose(request);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(server.process.Running()) << server.process.Log();
    EXPECT_LT(ResidentKb(server.process.pid()) - before, 32 * 1024) << "kB grown under the flood";
    ASSERT_TRUE(client.Start("rogue_dg_client", kClientArgs, ""));
    EXPECT_TRUE(client.Logs("***gameloop started***", kStartMs));
    Dump served;
    ASSERT_TRUE(server.Dumped("script line 4", &served, kStepMs));
    EXPECT_EQ(JoinedCount(served), 2);
    EXPECT_EQ(server.process.WaitExit(kStepMs), 0);
    client.process.Stop();
}

// A server that loses every third datagram it reads (the test switch) still
// keeps the game in step: the client's player, run and then still, stands
// where the client has him. The switch is seen at work in the counts: the
// server reads about two of every three datagrams the client sent.
TEST(LoopbackFixedPorts, LostDatagramsLeaveTheGameInStep) {
    Peer server{"server"}, client{"client 1"};
    ASSERT_TRUE(server.Start("lossy_server", kServerArgs, "screen PLAY\nplayers 2\nsleep 4500\ndump\nsleep 1000\nquit\n",
                             {}, {"PELL2_TEST_DROP_DATAGRAMS=3"}));
    ASSERT_TRUE(server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(client.Start("lossy_client", kClientArgs,
                             "screen PLAY\nplayers 2\ndump\nkey Right down\nsleep 1500\nkey Right up\nsleep 2500\ndump\n"));
    Dump before, after, served;
    ASSERT_TRUE(client.Dumped("script line 3", &before, kStartMs + kStepMs));
    ASSERT_TRUE(client.Dumped("script line 8", &after, kStepMs));
    ASSERT_TRUE(server.Dumped("script line 4", &served, kStepMs));
    const DumpPlayer* ran = after.Player(1);
    const DumpPlayer* start = before.Player(1);
    const DumpPlayer* seen = served.Player(1);
    ASSERT_TRUE(ran && start && seen);
    EXPECT_GT(std::abs(ran->x - start->x), 100) << "the client's player ran";
    EXPECT_LE(std::abs(seen->x - ran->x), 64) << "the server has him at " << seen->x << ", the client at " << ran->x;
    EXPECT_LE(std::abs(seen->y - ran->y), 64) << "the server has him at " << seen->y << ", the client at " << ran->y;
    EXPECT_GT(served.stats.datagrams_in, after.stats.datagrams_out / 2);
    EXPECT_LT(served.stats.datagrams_in, after.stats.datagrams_out * 4 / 5);
    EXPECT_EQ(server.process.WaitExit(kStepMs), 0);
    client.process.Stop();
}

// A link that loses a fifth of the datagrams each way, doubles and reorders
// some and delays them all (the fault stage in every copy, on what it sends):
// client 2 runs over a row of gems, and every copy counts his treasure
// alike, as it holds a player who stands still where he stands. Without
// actions sent again until acknowledged, a lost pickup parts the counts.
TEST(LoopbackFixedPorts, ActionsArriveOnceOverALossyLink) {
    Loopback run;
    const auto faults = [](int copy) {
        return std::vector<std::string>{"PELL2_NET_FAULTS=out.loss=20,out.dup=5,out.reorder=5,out.delay=20,"
                                        "out.jitter=15,seed=" + std::to_string(31 + copy)};
    };
    const std::vector<std::string> treasure = {"-SERVER", "-TREASURE", "-MAXPLAYERS", "4", "TREASUR1"};
    // The watchers dump a second after client 2 says in chat (the stream, not
    // the lossy datagrams) that he has dumped: a fixed time from their own
    // start came before his last pickups when a loaded machine started him late.
    const std::string watch = "screen PLAY\nplayers 3\nconsole \"two done\"\nsleep 1000\ndump\n";
    ASSERT_TRUE(run.server.Start("lossy_link_server", treasure, watch + "sleep 3000\nquit\n", {}, faults(0)));
    ASSERT_TRUE(run.server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run.client1.Start("lossy_link_client1", kClientArgs, watch, {}, faults(1)));
    ASSERT_TRUE(run.client1.Logs("***gameloop started***", kStartMs));
    // As in the run above: past the spawn protection, over the gems, then still.
    ASSERT_TRUE(run.client2.Start("lossy_link_client2", kClientArgs,
                                  "screen PLAY\nplayers 3\nticks 370\nkey Right down\nticks 175\nkey Right up\n"
                                  "sleep 4000\ndump\nkey T\nticks 2\ntext \"two done\"\nkey Enter\n",
                                  {}, faults(2)));
    Dump own_view, server_view, other_view;
    ASSERT_TRUE(run.client2.Dumped("script line 8", &own_view, kStartMs + kStepMs));
    ASSERT_TRUE(run.server.Dumped("script line 5", &server_view, kStepMs));
    ASSERT_TRUE(run.client1.Dumped("script line 5", &other_view, kStepMs));
    const DumpPlayer* own = own_view.Player(2);
    ASSERT_NE(own, nullptr);
    EXPECT_GT(own->treasure, 2) << "client 2 ran over too few gems for the run to show anything";
    for (const Dump* d : {&server_view, &other_view}) {
        const DumpPlayer* seen = d->Player(2);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->treasure, own->treasure);
        EXPECT_LE(std::abs(seen->x - own->x), 64);
        EXPECT_LE(std::abs(seen->y - own->y), 64);
    }
    // The faults were at work on client 2's own link (its stage dropped what
    // carried his pickups, and the server found datagrams missing; what comes
    // back to him is a few datagrams a second, too few to be sure of a loss),
    // and the server refused nothing.
    EXPECT_GT(server_view.stats.faults_dropped, 0);
    EXPECT_GT(own_view.stats.faults_dropped, 0);
    EXPECT_GT(server_view.stats.datagrams_missing, 0);
    EXPECT_EQ(run.server.process.WaitExit(kStepMs), 0);
    EXPECT_TRUE(run.server.process.LogHas("Refused Actions 0"));
    EXPECT_TRUE(run.server.process.LogHas("NET: datagram faults out: loss 20.00%"));
}

// Run A: clients download the arena, play, and see each other move; the
// server leaves first.
TEST(LoopbackFixedPorts, JoinDownloadPlayLeave) {
    Loopback run;
    const std::filesystem::path c1 = PrepareProcessFolder("a_client1"), c2 = PrepareProcessFolder("a_client2");
    for (const auto& dir : {c1, c2}) std::filesystem::remove(dir / "NETTEST.W7L");
    // No step waits on the clock of another process: client 1 runs, stops and
    // dumps, then says so in chat; client 2 dumps once it heard that and a
    // second of client 1 standing still went by; the server ends the game
    // once it heard both, so no copy is cut off before its dump however
    // slowly a loaded machine runs any of them.
    ASSERT_TRUE(run.server.Start("a_server", kServerArgs,
                                 "screen PLAY\nplayers 3\nconsole \"one done\"\nconsole \"two done\"\ndump\n"
                                 "ticks 35\nquit\n"));
    ASSERT_TRUE(run.server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run.client1.Start("", kClientArgs,
                                  "screen PLAY\nplayers 3\nkey Right down\nkey Ctrl down\nticks 56\nkey Ctrl up\n"
                                  "key Right up\nticks 70\ndump\nkey T\nticks 2\ntext \"one done\"\nkey Enter\n",
                                  c1));
    ASSERT_TRUE(run.client1.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run.client2.Start("", kClientArgs,
                                  "screen PLAY\nplayers 3\nkey Up\nticks 35\nkey Up\nconsole \"one done\"\nticks 70\n"
                                  "dump\nkey T\nticks 2\ntext \"two done\"\nkey Enter\n",
                                  c2));
    ASSERT_TRUE(run.client2.Logs("***gameloop started***", kStartMs));
    for (Peer* c : {&run.client1, &run.client2}) {
        EXPECT_TRUE(c->process.LogHas("Downloading [NETTEST.W7L]")) << c->role;
        EXPECT_TRUE(c->process.LogHas("Loading level")) << c->role;
        EXPECT_EQ(ReadWholeFile(c->process.dir() / "cache" / "NETTEST.W7L"),
                  ReadWholeFile(run.server.process.dir() / "NETTEST.W7L"))
            << c->role;
    }
    Dump s, d1, d2;
    ASSERT_TRUE(run.server.Dumped("script line 5", &s));
    ASSERT_TRUE(run.client1.Dumped("script line 9", &d1));
    ASSERT_TRUE(run.client2.Dumped("script line 8", &d2));
    for (const Dump* d : {&s, &d1, &d2}) EXPECT_EQ(JoinedCount(*d), 3);
    const DumpPlayer* own = d1.Player(1);
    const DumpPlayer* seen = d2.Player(1);
    ASSERT_TRUE(own && seen);
    EXPECT_LE(std::abs(own->x - seen->x), 64);
    EXPECT_LE(std::abs(own->y - seen->y), 64);
    EXPECT_EQ(run.server.process.WaitExit(kStepMs), 0);
    EXPECT_TRUE(run.server.process.LogHas("PACKETSTATS"));
    for (Peer* c : {&run.client1, &run.client2}) {
        Dump end;
        ASSERT_TRUE(c->Dumped("level end", &end));
        EXPECT_EQ(end.net_failure_reason, 10) << c->role;
    }
}

// Run F: a client leaves a treasure hunt holding gems; the server drops them
// with its network ids and the remaining client sees them.
TEST(LoopbackFixedPorts, DepartedPlayersGemsAreDropped) {
    Loopback run;
    const std::vector<std::string> treasure = {"-SERVER", "-TREASURE", "-MAXPLAYERS", "4", "TREASUR1"};
    ASSERT_TRUE(run.server.Start("f_server", treasure, "screen PLAY\nplayers 3\nplayers 2\nsleep 1200\ndump\n"));
    ASSERT_TRUE(run.server.Logs("***gameloop started***", kStartMs));
    ASSERT_TRUE(run.client1.Start("f_client1", kClientArgs, "screen PLAY\nplayers 3\nplayers 2\nsleep 1200\ndump\n"));
    ASSERT_TRUE(run.client1.Logs("***gameloop started***", kStartMs));
    // Client 2 waits out its spawn protection (no treasure is picked up while
    // it lasts, 350 ticks), runs right over the row of gems, then leaves.
    // Counted in ticks, so a busy machine that slows the game changes nothing.
    ASSERT_TRUE(run.client2.Start("f_client2", kClientArgs,
                                  "screen PLAY\nplayers 3\nticks 370\nkey Right down\nticks 175\ndump\nquit\n"));
    Dump left;
    ASSERT_TRUE(run.client2.Dumped("script line 6", &left, 25000));
    const DumpPlayer* own = left.Player(2);
    ASSERT_NE(own, nullptr);
    ASSERT_GT(own->treasure, 0);
    Dump after;
    ASSERT_TRUE(run.client1.Dumped("script line 5", &after));
    int dropped = 0;
    for (const DumpGem& g : after.gems) dropped += (g.id & 0xFC00) == 0x8000 + 0x400 * 2;
    EXPECT_EQ(dropped, std::min(own->treasure, 31));
}

} // namespace
