// The server's side of the stream protocol against raw test clients on the
// loopback network: logins and their refusals, the join with the name rule,
// drops, takeovers and the shut-down.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/network_game.h"
#include "tests/net/net_game_fixture.h"
#include "tests/support/work_folder.h"

namespace net_game_test {
namespace {

using StreamServer = NetServerFixture;

TEST_F(StreamServer, ClientLogsInJoinsAndIsServed) {
    RawPeer peer = Connect();
    ASSERT_TRUE(JoinWith(&peer, {"Bob"}, 4000));
    // Login reply: client 1, player 0, the level, both CRCs, battle to 10.
    const std::string reply = peer.First(st_SC_LOGINREPLY);
    EXPECT_EQ(reply, std::string("\x1a\x10\x01\x00\x0bNETTEST.W7L\x44\x33\x22\x11\x88\x77\x66\x55\x02\x0a", 26));
    // The join's descriptor carries the team the client chose.
    EXPECT_EQ(peer.First(st_SC_PLAYERINFO), std::string("\x0e\x12\x01\x01", 4) + Descriptor(0, "Bob"));
    EXPECT_EQ(net_clients[1].state, kClientJoined);
    EXPECT_STREQ(players[0].name, "Bob");
    EXPECT_EQ(players[0].active, kPlayerJoined);
    EXPECT_EQ(players[0].client, 1);
    EXPECT_EQ(players[0].team, 0);
    EXPECT_EQ(players[0].character, 85);
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[0] + 1), "Bob joined the game");
    // The record's datagram address is the stream peer with the announced port.
    EXPECT_EQ(net_clients[1].address.ip.port, 4000);
}

TEST_F(StreamServer, LoginSplitOverTwoReadsCarriesTheNextPacketOn) {
    RawPeer peer = Connect();
    const std::string login = Login(NextTestPort(), 1);
    ASSERT_TRUE(peer.Send(login.substr(0, 5)));
    ASSERT_TRUE(Serve({&peer}, [] { return pending_connections[0].received == 5; }));
    EXPECT_FALSE(peer.HasType(st_SC_LOGINREPLY));
    // The rest of the login and the whole join in one piece.
    ASSERT_TRUE(peer.Send(login.substr(5) + Join({Descriptor(0, "Ann")})));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_STARTPLAYING); }));
    EXPECT_STREQ(players[0].name, "Ann");
}

struct RefusalRow {
    const char* what;
    std::string first_bytes;
    uint8_t reason;
};

TEST_F(StreamServer, BadLoginsAreRefusedWithTheirReason) {
    const uint8_t other_tag[4] = {'2', '2', ' ', ' '};
    const RefusalRow rows[] = {
        {"another version", Login(NextTestPort(), 1, other_tag), kDropWrongVersion},
        {"no players", Login(NextTestPort(), 0), kDropNoRoom},
        {"five players", Login(NextTestPort(), 5), kDropNoRoom},
        {"port 0", Login(0, 1), kDropNoRoom},
        {"more players than free slots", Login(NextTestPort(), 4) /* after 6 of 8 are taken */, kDropNoRoom},
        {"length byte 10 at once", std::string("\x0a\x0f", 2), kDropBadLogin},
        {"nine bytes of another type", Packet(st_CHAT, std::string("\x01hello!", 7)), kDropBadLogin},
    };
    for (int32_t p = 0; p < 6; ++p) players[p].active = kPlayerJoined;
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.what);
        RawPeer peer = Connect();
        ASSERT_TRUE(peer.Send(row.first_bytes));
        ASSERT_TRUE(Serve({&peer}, [&] { return peer.closed; }));
        EXPECT_EQ(peer.received, Disconnect(row.reason, 255));
        EXPECT_EQ(net_clients[1].stream, nullptr);
    }
    for (const PendingConnection& pending : pending_connections) EXPECT_EQ(pending.stream, nullptr);
}

// Fifteen joined clients hold every record (a login that has not joined
// would give its record to the newcomer).
TEST_F(StreamServer, SixteenthClientFindsNoRecord) {
    max_players = kMaxPlayers;
    std::vector<RawPeer> peers(15);
    for (RawPeer& peer : peers) {
        peer = Connect();
        ASSERT_TRUE(JoinWith(&peer, {"Pip"}));
    }
    RawPeer last = Connect();
    ASSERT_TRUE(last.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&last}, [&] { return last.closed; }));
    EXPECT_EQ(last.received, Disconnect(kDropServerFull, 255));
}

TEST_F(StreamServer, StreamClosedBeforeItsLoginAndSilentLoginsAreRefused) {
    RawPeer quiet = Connect();
    RawPeer gone = Connect();
    ASSERT_TRUE(Serve({}, [] { return pending_connections[1].stream != nullptr; }));
    gone.socket.Close();
    ASSERT_TRUE(Serve({}, [] { return pending_connections[1].stream == nullptr; }));
    EXPECT_NE(pending_connections[0].stream, nullptr);
    net_timeout = 100;
    ASSERT_TRUE(Serve({&quiet}, [&] { return quiet.closed; }));
    EXPECT_EQ(quiet.received, Disconnect(kDropTimeOut, 255));
}

TEST_F(StreamServer, OneAddressHoldsAtMostFourLoginsInProgress) {
    std::vector<RawPeer> peers(5);
    for (size_t i = 0; i < peers.size(); ++i) {
        peers[i] = Connect();
        ASSERT_TRUE(Serve({&peers[i]}, [&] {
            int32_t waiting = 0;
            for (const PendingConnection& pending : pending_connections) waiting += pending.stream != nullptr;
            return waiting == static_cast<int32_t>(i + 1) || peers[i].closed;
        }));
    }
    EXPECT_FALSE(peers[3].closed);
    EXPECT_TRUE(peers[4].closed);
    int32_t waiting = 0;
    for (const PendingConnection& pending : pending_connections) waiting += pending.stream != nullptr;
    EXPECT_EQ(waiting, 4);
}

TEST_F(StreamServer, NameRuleGivesSuffixesAcrossClients) {
    RawPeer a = Connect(), b = Connect(), c = Connect();
    ASSERT_TRUE(JoinWith(&a, {"Bob"}));
    ASSERT_TRUE(JoinWith(&b, {"bob"}));
    ASSERT_TRUE(JoinWith(&c, {"Bob", "Bob2"}));
    EXPECT_STREQ(players[0].name, "Bob");
    EXPECT_STREQ(players[1].name, "bob2");
    EXPECT_EQ(players[1].name_suffix, 2);
    EXPECT_STREQ(players[2].name, "Bob3");
    // No name shows twice in any case: "Bob2" beside "bob2" takes a suffix.
    EXPECT_STREQ(players[3].name, "Bob22");
    // The first client heard of both joins; the joining one of neither.
    ASSERT_TRUE(Serve({&a, &b}, [&] { return a.Packets().size() >= 5; }));
    int32_t joins = 0;
    for (const std::string& p : a.Packets()) joins += static_cast<uint8_t>(p[1]) == st_SC_JOINPLAYERS;
    EXPECT_EQ(joins, 2);
    EXPECT_FALSE(c.HasType(st_SC_JOINPLAYERS));
}

TEST_F(StreamServer, NamesAreCleanedAndCutToLeaveRoomForTheSuffix) {
    RawPeer a = Connect(), b = Connect();
    ASSERT_TRUE(JoinWith(&a, {"A\x01very-long-name-of-thirty-chars"}));
    ASSERT_TRUE(JoinWith(&b, {"A\x01very-long-name-of-thirty-chars"}));
    EXPECT_STREQ(players[0].name, "A?very-long-name-of-t");
    EXPECT_STREQ(players[1].name, "A?very-long-name-of-t2");
}

// Names that look alike get names nobody else shows, in any case: the
// spaces around a name go, a name shown already (a suffixed one too) takes
// the next free suffix, and control bytes are masked.
TEST_F(StreamServer, LookAlikeNamesGetDistinctNames) {
    const struct {
        const char* joins;
        const char* shown;
    } rows[] = {
        {"Alice", "Alice"},   {"Alice ", "Alice2"},   {"  ALICE", "ALICE3"},
        {"alice2", "alice22"}, {"ALICE2 ", "ALICE23"}, {"Al\x01ice", "Al?ice"},
    };
    std::vector<RawPeer> peers(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].joins);
        peers[i] = Connect();
        ASSERT_TRUE(JoinWith(&peers[i], {rows[i].joins}));
        EXPECT_STREQ(players[i].name, rows[i].shown);
    }
    for (size_t i = 0; i < std::size(rows); ++i)
        for (size_t j = i + 1; j < std::size(rows); ++j) EXPECT_NE(strcasecmp(players[i].name, players[j].name), 0);
}

TEST_F(StreamServer, JoinNamingAnotherPlayerDropsTheClient) {
    RawPeer good = Connect();
    ASSERT_TRUE(JoinWith(&good, {"Ann"}));
    struct Row {
        const char* what;
        uint8_t player;
    } rows[] = {{"another client's player", 0}, {"a free player", 5}, {"a number above 31", 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawPeer bad = Connect();
        ASSERT_TRUE(bad.Send(Login(NextTestPort(), 1)));
        ASSERT_TRUE(Serve({&bad}, [&] { return bad.HasType(st_SC_LOGINREPLY); }));
        const int32_t client = ClientOf(bad);
        const int32_t reserved = static_cast<uint8_t>(bad.First(st_SC_LOGINREPLY)[3]);
        ASSERT_TRUE(bad.Send(Join({Descriptor(row.player, "Eve")})));
        ASSERT_TRUE(Serve({&bad}, [&] { return bad.closed; }));
        EXPECT_EQ(bad.Packets().back(), Disconnect(kDropNoRoom, static_cast<uint8_t>(client)));
        EXPECT_EQ(players[reserved].active, kPlayerFree);
        EXPECT_STREQ(players[0].name, "Ann");
    }
    // The playing client heard of each drop.
    ASSERT_TRUE(Serve({&good}, [&] { return good.Packets().size() >= 5; }));
    EXPECT_EQ(good.Packets().back()[2], kDropNoRoom);
}

TEST_F(StreamServer, BannedPlayerIsDroppedAtJoin) {
    ScopedWorkFolder folder("stream_server_ban");
    const std::string list = "MALLORY\n";
    folder.Write("BANLIST.LST", Bytes(list.begin(), list.end()));
    LoadBanList();
    RawPeer peer = Connect();
    ASSERT_TRUE(peer.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_LOGINREPLY); }));
    ASSERT_TRUE(peer.Send(Join({Descriptor(0, "mallory")})));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.closed; }));
    EXPECT_EQ(peer.Packets().back(), Disconnect(kDropBanned, 1));
    EXPECT_EQ(players[0].active, kPlayerFree);
}

TEST_F(StreamServer, BadLengthByteAndSilenceDropPlayingClients) {
    RawPeer broken = Connect(), quiet = Connect(), watcher = Connect();
    ASSERT_TRUE(JoinWith(&broken, {"Ann"}));
    ASSERT_TRUE(JoinWith(&quiet, {"Bea"}));
    ASSERT_TRUE(JoinWith(&watcher, {"Cy"}));
    ASSERT_TRUE(broken.Send(std::string("\x01\x1b", 2)));
    ASSERT_TRUE(Serve({&broken}, [&] { return broken.closed; }));
    EXPECT_EQ(broken.Packets().back(), Disconnect(kDropReadFailed, 1));
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[3] + 1), "Ann left the game");

    net_timeout = 150;
    // The watcher keeps sending (a packet of a type the server leaves alone);
    // the quiet one times out.
    const std::string sign_of_life = Packet(st_SC_SCORE);
    ASSERT_TRUE(Serve({&quiet, &watcher},
                      [&] {
                          watcher.Send(sign_of_life);
                          return quiet.closed;
                      }));
    EXPECT_EQ(quiet.Packets().back(), Disconnect(kDropTimeOut, 2));
    EXPECT_NE(net_clients[3].stream, nullptr);
    bool logged = false;
    for (const std::string& line : NetLogLines())
        logged |= line.rfind("Server_Do: Disconnecting Client 2 after 0s non-activity", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(StreamServer, ClosedStreamDropsWithReasonSeven) {
    RawPeer gone = Connect(), watcher = Connect();
    ASSERT_TRUE(JoinWith(&gone, {"Ann"}));
    ASSERT_TRUE(JoinWith(&watcher, {"Bea"}));
    gone.socket.Close();
    ASSERT_TRUE(Serve({&watcher}, [&] { return net_clients[1].stream == nullptr; }));
    ASSERT_TRUE(Serve({&watcher}, [&] { return watcher.Packets().back() == Disconnect(kDropStreamClosed, 1); }));
    EXPECT_EQ(players[0].active, kPlayerFree);
    EXPECT_EQ(players[0].client, 255);
}

// A login asking for the datagram address of a playing client does not end
// that client's game: it is refused as "server full" while the client is
// there, and taken once it has gone. One whose stream comes from a port that
// is a playing client's datagram port (copies on one machine meet so) is
// another client, and both play.
TEST_F(StreamServer, LoginFromALiveClientsAddressWaitsUntilThatClientHasGone) {
    const struct {
        const char* what;
        bool stream_peer;  // the known datagram address is the new stream's peer address
    } rows[] = {{"its datagram address", false}, {"the new stream's peer address", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const uint16_t port = NextTestPort();
        RawPeer first = Connect();
        ASSERT_TRUE(JoinWith(&first, {"Ann"}, port));
        const int32_t client = ClientOf(first);
        RawPeer second = Connect();
        int32_t slot = -1;
        ASSERT_TRUE(Serve({}, [&] {
            for (int32_t s = 0; s < PENDING_CONNECTIONS; ++s)
                if (pending_connections[s].stream) slot = s;
            return slot >= 0;
        }));
        if (row.stream_peer) net_clients[client].address = pending_connections[slot].peer;
        NetLogLines().clear();
        ASSERT_TRUE(second.Send(Login(row.stream_peer ? NextTestPort() : port, 1)));
        if (row.stream_peer) {
            ASSERT_TRUE(Serve({&second, &first}, [&] { return second.HasType(st_SC_LOGINREPLY) || second.closed; }));
            EXPECT_NE(ClientOf(second), client);
            EXPECT_FALSE(NetLogHas("Server_CheckConnection: Client already active! DUH!"));
            second.socket.Close();
            ASSERT_TRUE(Serve({}, [&] { return net_clients[ClientOf(second)].stream == nullptr; }));
        } else {
            ASSERT_TRUE(Serve({&second, &first}, [&] { return second.closed; }));
            EXPECT_EQ(second.received, Disconnect(kDropServerFull, 255));
            EXPECT_TRUE(NetLogHas("Server_CheckConnection: Client already active! DUH!"));
        }
        EXPECT_FALSE(first.closed);
        EXPECT_EQ(net_clients[client].state, kClientJoined);
        EXPECT_EQ(first.CountOf(st_SC_DISCONNECT), 0);

        first.socket.Close();
        ASSERT_TRUE(Serve({}, [&] { return net_clients[client].stream == nullptr; }));
        if (row.stream_peer) {
            ASSERT_TRUE(Serve({}, [&] { return net_clients[ClientOf(second)].stream == nullptr; }));
        }
        RawPeer third = Connect();
        ASSERT_TRUE(JoinWith(&third, {"Bea"}, port));
        EXPECT_EQ(ClientOf(third), client);
        third.socket.Close();
        ASSERT_TRUE(Serve({}, [&] { return net_clients[client].stream == nullptr; }));
    }
}

TEST_F(StreamServer, ShutDownTellsPendingAndPlayingClientsReasonTen) {
    RawPeer a = Connect(), b = Connect(), waiting = Connect();
    ASSERT_TRUE(JoinWith(&a, {"Ann"}));
    ASSERT_TRUE(JoinWith(&b, {"Bea"}));
    ASSERT_TRUE(Serve({}, [] {
        for (const PendingConnection& p : pending_connections)
            if (p.stream) return true;
        return false;
    }));
    NetDeInitialize();
    EXPECT_EQ(net_game_running, 0);
    EXPECT_EQ(is_server, 0);
    for (RawPeer* peer : {&a, &b, &waiting}) ASSERT_TRUE(WaitUntil([&] {
        peer->Poll();
        return peer->closed;
    }));
    EXPECT_EQ(waiting.received, Disconnect(kDropServerStops, 255));
    // Each playing client hears of its own drop and of the ones before it.
    EXPECT_EQ(a.Packets().back(), Disconnect(kDropServerStops, 1));
    EXPECT_EQ(b.Packets().back(), Disconnect(kDropServerStops, 2));
    EXPECT_EQ(netCountHandles(kNetKindListen), 0);
    // A second stop only logs.
    NetLogLines().clear();
    NetDeInitialize();
    EXPECT_EQ(NetLogLines(), std::vector<std::string>{"NetDeInitialize"});
}

// They go to joined clients only: one that has logged in but not joined
// hears of none of them before its start.
TEST_F(StreamServer, LevelChangeScoreAndClosingGoToJoinedClients) {
    RawPeer a = Connect(), b = Connect();
    ASSERT_TRUE(JoinWith(&a, {"Ann"}));
    ASSERT_TRUE(b.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&b}, [&] { return b.HasType(st_SC_LOGINREPLY); }));
    players[0].mode_score = 7;
    players[0].pickup_counts[1] = 3;
    team_score[0] = 1;
    team_score[1] = 2;
    game_ticks = 0x01020304;
    std::strcpy(level_state.current_level_file, "NEXT.W7L");
    ServerSendLevelChange();
    ServerSendScore(0);
    ServerSendScore(32);
    ServerBroadcastClosing();
    game_ticks = 0;
    ASSERT_TRUE(Serve({&a}, [&] { return a.HasType(st_SC_SERVERCLOSING); }));
    std::vector<std::string> packets = a.Packets();
    ASSERT_GE(packets.size(), 4u);
    packets.erase(packets.begin(), packets.end() - 4);
    EXPECT_EQ(packets[0], std::string("\x13\x16\x44\x33\x22\x11\x88\x77\x66\x55\x08NEXT.W7L", 19));
    EXPECT_EQ(packets[1], std::string("\x17\x17\x00\x04\x03\x02\x01\x07\x00\x00\x00\x03\x00\x00\x00"
                                      "\x01\x00\x00\x00\x02\x00\x00\x00", 23));
    EXPECT_EQ(packets[2].substr(0, 3), std::string("\x17\x17\x20", 3));
    EXPECT_EQ(packets[2].substr(7, 8), std::string(8, '\0'));
    EXPECT_EQ(packets[3], std::string("\x02\x19", 2));
    // The stream keeps its order: what went to b before its join came first.
    ASSERT_TRUE(b.Send(Join({Descriptor(static_cast<uint8_t>(b.First(st_SC_LOGINREPLY)[3]), "Bea")})));
    ASSERT_TRUE(Serve({&b}, [&] { return b.HasType(st_SC_STARTPLAYING); }));
    for (uint8_t type : {st_SC_LEVELCHANGE, st_SC_SCORE, st_SC_SERVERCLOSING}) EXPECT_FALSE(b.HasType(type)) << int{type};
}

TEST_F(StreamServer, ChatFromAClientIsRelayedUnderItsRealNumber) {
    RawPeer a = Connect(), b = Connect();
    ASSERT_TRUE(JoinWith(&a, {"Ann"}));
    ASSERT_TRUE(JoinWith(&b, {"Bea"}));
    ASSERT_TRUE(a.Send(Packet(st_CHAT, std::string("\x05 hello", 7))));
    ASSERT_TRUE(Serve({&b}, [&] { return b.HasType(st_CHAT); }));
    EXPECT_EQ(b.First(st_CHAT), Packet(st_CHAT, std::string("\x01 hello", 7)));
}

} // namespace
} // namespace net_game_test
