// The client's side of the stream protocol and the network game's start and
// stop, against a raw server on the loopback network.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net_actions.h"
#include "tests/net/net_game_fixture.h"

namespace net_game_test {
namespace {

// A login reply for one local player.
std::string Reply(uint8_t client, uint8_t player, const std::string& level = "NETTEST.W7L", uint8_t mode = 2) {
    // The player numbers follow the client number without a count of their own, here a single one.
    // Then comes the level name behind its length, 11 for the default name.
    std::string payload = {static_cast<char>(client), static_cast<char>(player), static_cast<char>(level.size())};
    payload += level;
    // The level's CRC and then the tileset's, low byte first, so 44 33 22 11 arrives as
    // 0x11223344.
    payload += std::string("\x44\x33\x22\x11\x88\x77\x66\x55", 8);
    payload.push_back(static_cast<char>(mode));
    payload.push_back(10);
    return Packet(st_SC_LOGINREPLY, payload);
}

// Runs the real client code against the raw server that RawServerFixture sets up. ConnectClient
// stops once the login has been read, Playing carries on to a started game, and Deliver feeds
// server bytes to the client. The client keeps its state in globals, so a test that makes several
// connections has to reset the ones it checks.
class NetClientFixture : public RawServerFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RawServerFixture::SetUp());
        // The loading screens do nothing during a test. TearDown puts the real ones back, because
        // this global outlives the fixture.
        net_start_screens = {[](int32_t) {}, [] {}};
        std::strcpy(players[0].name, "Me");
        players[0].local = 1;
        // Starts at -1 so that a team given during the login shows up as a change.
        players[0].team = -1;
        const uint8_t fur[4] = {1, 2, 3, 4};
        std::memcpy(players[0].fur_colours, fur, 4);
    }
    void TearDown() override {
        RawServerFixture::TearDown();
        net_start_screens = {ShowLoadingScreen, EndLoadingScreen};
    }

    // The client connected and its login read by the raw server.
    void ConnectClient() {
        ASSERT_NO_FATAL_FAILURE(AcceptClient());
        // The login carries the client's datagram port, which is known only once the socket is
        // open, so it is read back from there. The 1 passed with it is the number of local
        // players.
        const uint16_t port = netGetLocalAddress(local_client.PacketHandle)->ip.port;
        EXPECT_EQ(server_.received, Login(port, 1));
        server_.received.clear();
        EXPECT_EQ(local_client.login_state, LOGIN_HANDLE_CONNECTED);
    }
    // Sends bytes from the raw server and reads until the client took them all.
    int32_t Deliver(const std::string& bytes) {
        EXPECT_TRUE(server_.Send(bytes));
        // All of it queued on the client's side first: nothing else reads the stream.
        EXPECT_TRUE(WaitUntil([&] {
            f_msg_cb_handler1();
            // A stream that has gone ends the wait as well, before its queue would be asked for.
            return !local_client.stream || netGetQueueInfo(local_client.stream).bytes >= static_cast<int32_t>(bytes.size());
        }));
        // Stays 0 when the bytes are used up without incident. Any other value is the code that
        // stopped the reading, such as 6 for a level change or 8 for an ended connection.
        int32_t result = 0;
        WaitUntil([&] {
            f_msg_cb_handler1();
            result = ClientReadStream();
            // An empty queue alone is not enough: stream_fill must be 0 too, or the client still
            // holds bytes it has not finished with.
            return result != 0 || !local_client.stream ||
                   (netGetQueueInfo(local_client.stream).bytes == 0 && local_client.stream_fill == 0);
        });
        return result;
    }
    // Logged in as client 3 with player 5, playing.
    void Playing() {
        ConnectClient();
        Deliver(Reply(3, 5));
        Deliver(Packet(st_SC_STARTPLAYING));
        ASSERT_EQ(local_client.login_state, LOGIN_PLAYING);
    }
};

using StreamClient = NetClientFixture;

// The server chooses the player number, so the player waiting in slot 0 has to turn up in slot 5
// with its name, and slot 0 must stop being local. The client then answers with a join for the new
// number.
TEST_F(StreamClient, LoginReplyMovesTheLocalPlayerAndJoins) {
    ConnectClient();
    Deliver(Reply(3, 5));
    EXPECT_EQ(local_client.login_state, LOGIN_CLIENT_CONNECTED);
    EXPECT_EQ(own_client, 3);
    EXPECT_EQ(local_client.players[0], 5);
    EXPECT_STREQ(players[5].name, "Me");
    EXPECT_EQ(players[5].local, 1);
    EXPECT_EQ(players[0].local, 0);
    // The same team 1 is the upper half of the 0x10 in the join packet expected below.
    EXPECT_EQ(players[5].team, 1);
    EXPECT_EQ(players[5].active, kPlayerJoined);
    EXPECT_STREQ(level_state.current_level_file, "NETTEST.W7L");
    EXPECT_STREQ(level_info_received, "NETTEST.W7L");
    EXPECT_EQ(level_state.level_crc, 0x11223344u);
    EXPECT_EQ(game_mode, kBattleMode);
    EXPECT_EQ(level_state.score_limit, 10);
    ASSERT_TRUE(WaitUntil([&] {
        server_.Poll();
        return server_.HasType(st_CS_JOINPLAYERS);
    }));
    EXPECT_EQ(server_.First(st_CS_JOINPLAYERS), Join({Descriptor(5, "Me", 0x10)}));
}

// Deliver queues the four packets together before the client reads, so the start signal changes
// the login state while later packets already wait behind it. The level change comes last because
// its result, 6, ends the reading.
TEST_F(StreamClient, StartSignalAndChatInOneReadAreHandledInOrder) {
    ConnectClient();
    Deliver(Reply(3, 5));
    // Player 2, with 2 for both character and team in 0x22, then four fur bytes and the name. The
    // literals are split because the A of Ann is a hex digit and would otherwise be read into the
    // escape before it.
    const std::string other = std::string("\x02\x22", 2) + std::string("\x01\x02\x03\x04", 4) + std::string("Ann\0", 4);
    // Two entries, each with a client number ahead of its descriptor: client 3 with this client's
    // own player 5, and client 1 with player 2.
    const std::string info = Packet(st_SC_PLAYERINFO, std::string("\x02\x03", 2) + Descriptor(5, "Me", 0x10) +
                                                          std::string("\x01", 1) + other);
    // Level CRC 1, tileset CRC 2, the name's length and the name: 4 + 4 + 1 + 8 = 17 bytes. The
    // size is spelled out because the zeros would end a plain C string early.
    const std::string change = Packet(st_SC_LEVELCHANGE, std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x08NEXT.W7L", 17));
    const int32_t result =
        Deliver(info + Packet(st_SC_STARTPLAYING) + Packet(st_CHAT, std::string("\x01 hello", 7)) + change);
    EXPECT_EQ(local_client.login_state, LOGIN_PLAYING);
    EXPECT_EQ(players[2].client, 1);
    // The character number is translated on arrival: the 2 from the packet is stored as 46.
    EXPECT_EQ(players[2].character, 46);
    EXPECT_STREQ(players[2].name, "Ann");
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[0] + 1), " hello");
    EXPECT_EQ(result, 6);
    EXPECT_EQ(level_exit_code, 6);
    EXPECT_STREQ(level_state.current_level_file, "NEXT.W7L");
    EXPECT_EQ(level_state.tileset_crc, 2u);
}

// What the client queued in the level that ends is not sent in the next one.
TEST_F(StreamClient, ALevelChangeDropsTheActionsOfTheLevelThatEnds) {
    Playing();
    const uint8_t kill[] = {actOBJECTKILL, 0x0A, 0x06};
    QueueActionForServer(kill);
    // Makes sure the channel has something to lose; without a queued record the check after the
    // level change would prove nothing.
    ASSERT_TRUE(ActionChannelHasRecords(client_action_channel));
    // Read before the change is delivered, since the change itself moves the number on.
    const uint8_t level = client_action_channel.level;
    const std::string change = Packet(st_SC_LEVELCHANGE, std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x08NEXT.W7L", 17));
    EXPECT_EQ(Deliver(change), 6);
    EXPECT_FALSE(ActionChannelHasRecords(client_action_channel));
    // The next level's actions are counted in that level's number.
    EXPECT_EQ(client_action_channel.level, level + 1);
}

// One faulty reply with the value it must leave in net_failure_reason.
struct BadReplyRow {
    const char* what;
    std::string reply;
    uint8_t reason;
};

// A client number of 0 or 16, player 32 or game mode 6 counts as a bad login, while a level name
// with a path or a foreign extension counts as a transfer failure. In both cases the connection
// ends and the level name stays empty, so a refused reply does not set the level.
TEST_F(StreamClient, BadLoginRepliesEndTheConnection) {
    const BadReplyRow rows[] = {
        {"client number 0", Reply(0, 5), kDropBadLogin},
        {"client number 16", Reply(16, 5), kDropBadLogin},
        {"player 32", Reply(3, 32), kDropBadLogin},
        {"game mode 6", Reply(3, 5, "NETTEST.W7L", 6), kDropBadLogin},
        {"a path for a level", Reply(3, 5, "..\\SECRET.W7L"), kDropTransfer},
        {"another extension", Reply(3, 5, "NETTEST.EXE"), kDropTransfer},
    };
    for (const BadReplyRow& row : rows) {
        SCOPED_TRACE(row.what);
        ConnectClient();
        Deliver(row.reply);
        EXPECT_EQ(local_client.stream, nullptr);
        EXPECT_EQ(net_failure_reason, row.reason);
        EXPECT_EQ(local_client.login_state, LOGIN_NOT_CONNECTED);
        EXPECT_STREQ(level_state.current_level_file, "");
        // The listener stays open for the next row and just the accepted peer is replaced.
        // Clearing the reason keeps a row from passing on the value the row before it left.
        server_.socket.Close();
        server_ = RawPeer{};
        net_failure_reason = 0;
    }
}

// A disconnect packet names a client. For another client it frees that client's players and the
// game goes on; for this client's own number, 3, it ends the connection.
TEST_F(StreamClient, DisconnectPacketsForThisClientAndForOthers) {
    Playing();
    const char* names[] = {"Kim", "Ben", "Lee"};
    for (int32_t p = 10; p < 13; ++p) {
        players[p].active = kPlayerJoined;
        // This gives 1, 2 and 3, but 3 is this client's own number after Playing, so player 12 is
        // moved to client 4 below.
        players[p].client = p - 9;  // clients 1, 2, 4
        std::strcpy(players[p].name, names[p - 10]);
    }
    players[12].client = 4;
    // The reason picks the console text: a kick and a ban have their own wording, and a time-out
    // is reported as leaving.
    Deliver(Disconnect(kDropKicked, 1) + Disconnect(kDropBanned, 2) + Disconnect(kDropTimeOut, 4));
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[0] + 1), "Kim was kicked off");
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[1] + 1), "Ben was BANNED");
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[2] + 1), "Lee left the game");
    for (int32_t p = 10; p < 13; ++p) {
        EXPECT_EQ(players[p].active, kPlayerFree);
        EXPECT_EQ(players[p].client, 255);
    }
    EXPECT_EQ(local_client.login_state, LOGIN_PLAYING);

    const int32_t result = Deliver(Disconnect(kDropBanned, 3));
    EXPECT_EQ(result, 8);
    EXPECT_EQ(net_failure_reason, kDropBanned);
    EXPECT_EQ(local_client.stream, nullptr);
    EXPECT_EQ(players[5].active, kPlayerFree);
    // The version is the four tag bytes '2', '1' and two spaces read low byte first: 0x20203132,
    // or 538980658.
    EXPECT_TRUE(NetLogHas("Killed by Server. Server version 538980658 reason 12"));
}

// The refusal comes before any login reply, so the client has no number yet and the packet carries
// 255 instead.
TEST_F(StreamClient, RefusalBeforeAClientNumberCarriesItsReason) {
    for (uint8_t reason : {uint8_t{kDropServerFull}, uint8_t{0}}) {
        SCOPED_TRACE(reason);
        ConnectClient();
        Deliver(Disconnect(reason, 255));
        // A reason of 0 would look like no failure at all, so kDropBadLogin is expected in its
        // place; kDropServerFull passes through unchanged.
        EXPECT_EQ(net_failure_reason, reason ? reason : uint8_t{kDropBadLogin});
        EXPECT_EQ(level_exit_code, 8);
        server_.socket.Close();
        server_ = RawPeer{};
        net_failure_reason = 0;
    }
}

TEST_F(StreamClient, ScoreForNoPlayerSetsOnlyTheSharedFields) {
    Playing();
    std::strcpy(level_info_received, "NEXT.W7L");
    players[7].energy = 0;
    players[7].finish_tick = 44;
    players[7].finished_ticks = 5;
    // Player 32 is one past the last valid number, 31, so nobody is named. Behind it stand 1, 9
    // and 9 as 32-bit numbers, then the team scores 3 and 4: 13 + 8 = 21 bytes.
    const std::string payload = std::string("\x20\x01\x00\x00\x00\x09\x00\x00\x00\x09\x00\x00\x00", 13) +
                                std::string("\x03\x00\x00\x00\x04\x00\x00\x00", 8);
    Deliver(Packet(st_SC_SCORE, payload));
    EXPECT_EQ(team_score[0], 3);
    EXPECT_EQ(team_score[1], 4);
    EXPECT_EQ(players[7].energy, 0);
    EXPECT_EQ(players[7].mode_score, 0);
    // The old 44 is replaced even though no player is named. Player 7 keeps its finished_ticks of
    // 5, while player 0, given none here, ends with the packet's 1.
    EXPECT_EQ(players[7].finish_tick, 65535);
    EXPECT_EQ(players[7].finished_ticks, 5);
    EXPECT_EQ(players[0].finished_ticks, 1);
    EXPECT_EQ(level_info_received[0], 0);

    std::string winner = payload;
    // Same numbers, but now player 7 is named, so its energy, score and finish tick change too and
    // player 6 is left at 65535.
    winner[0] = 7;
    Deliver(Packet(st_SC_SCORE, winner));
    EXPECT_EQ(players[7].energy, 1);
    EXPECT_EQ(players[7].mode_score, 9);
    // The server's treasure count, whatever the score limit (10 here).
    EXPECT_EQ(players[7].pickup_counts[1], 9);
    EXPECT_EQ(players[7].finish_tick, 0);
    EXPECT_EQ(players[6].finish_tick, 65535);
}

// Player 9 is a valid number; it is the client number 3, this client's own, that makes the packet
// a bad login.
TEST_F(StreamClient, JoinPacketsOutsideTheirRangesStopThere) {
    Playing();
    // A join naming this client ends the connection.
    Deliver(Packet(st_SC_JOINPLAYERS, std::string("\x03\x01", 2) + Descriptor(9, "Odd")));
    EXPECT_EQ(net_failure_reason, kDropBadLogin);
    EXPECT_TRUE(NetLogHas("st_SC_JOINPLAYERS should not be sent to the joining client!"));
    EXPECT_EQ(players[9].active, kPlayerFree);
}

TEST_F(StreamClient, JoinsFromOtherClientsAndBadEntries) {
    Playing();
    // In a join the client number comes first and the count second; in player info the count comes
    // first and each entry has its own client. So client 16 is out of range in the first packet,
    // player 40 in the second, and client 16 again in the third.
    Deliver(Packet(st_SC_JOINPLAYERS, std::string("\x10\x01", 2) + Descriptor(9, "Odd")) +
            Packet(st_SC_JOINPLAYERS, std::string("\x02\x02", 2) + Descriptor(8, "Two") + Descriptor(40, "Far")) +
            Packet(st_SC_PLAYERINFO, std::string("\x02\x10", 2) + Descriptor(11, "Bad") + std::string("\x01", 1) +
                                         Descriptor(12, "Late")));
    EXPECT_EQ(players[9].active, kPlayerFree);
    EXPECT_EQ(players[8].active, kPlayerJoined);
    EXPECT_EQ(players[8].client, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(console_lines[0] + 1), "Two joined the game");
    EXPECT_EQ(players[11].active, kPlayerFree);
    // This entry is valid by itself, but it follows the bad one, and reading of the packet stops
    // there. Unlike a join with this client's own number, these errors leave the connection up.
    EXPECT_EQ(players[12].active, kPlayerFree);
    EXPECT_EQ(local_client.login_state, LOGIN_PLAYING);
}

TEST_F(StreamClient, BadLengthByteClosedStreamAndClosingNotice) {
    struct Row {
        const char* what;
        std::string bytes;
        bool close;
        uint8_t reason;
    } rows[] = {
        {"length byte 0", std::string("\x00\x13", 2), false, kDropReadFailed},
        {"the server closed", "", true, kDropStreamClosed},
        {"the server closes the game", Packet(st_SC_SERVERCLOSING), false, kDropServerStops},
        // The last packets before the close still count: their reasons are the real ones.
        {"a kick, then the close", Disconnect(kDropKicked, 3), true, kDropKicked},
        {"the closing notice, then the close", Packet(st_SC_SERVERCLOSING), true, kDropServerStops},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Playing();
        // Sent before the close so that the packet and the end of the stream both wait for the
        // client, which must handle the packet first.
        if (row.close && !row.bytes.empty()) {
            ASSERT_TRUE(server_.Send(row.bytes));
        }
        if (row.close) server_.socket.Close();
        // Deliver would send on the socket that was just closed, so the client is read directly
        // here until it reports something, and the result is taken from level_exit_code.
        const int32_t result = row.close ? (WaitUntil([] {
                                               f_msg_cb_handler1();
                                               return ClientReadStream() != 0;
                                           }),
                                            level_exit_code)
                                         : Deliver(row.bytes);
        EXPECT_EQ(result, 8);
        EXPECT_EQ(net_failure_reason, row.reason);
        EXPECT_EQ(local_client.stream, nullptr);
        server_.socket.Close();
        server_ = RawPeer{};
        net_failure_reason = 0;
        // The closing rows take their result from this global, so a leftover 8 would pass for the
        // next one.
        level_exit_code = 0;
    }
}

// --- Start and stop ------------------------------------------------------------------------------

TEST_F(StreamClient, ConnectLoopRetriesOnceASecondUntilTheUserGivesUp) {
    listener_.Close();  // nobody answers
    // NetStart blocks this thread while it retries, so the user's quit has to come from another
    // one.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2400));
        quit_requested = 1;
    });
    const int32_t result = NetStart();
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(level_exit_code, 3);
    EXPECT_EQ(net_game_running, 0);
    EXPECT_EQ(is_client, 0);
    int32_t attempts = 0;
    // rfind from position 0 matches at the start of the line or not at all, so this counts lines
    // with that prefix.
    for (const std::string& line : NetLogLines()) attempts += line.rfind("Client_ConnectToServer: Couldn't", 0) == 0;
    // With a try each second and the quit after 2.4 seconds, tries fall at about 0, 1 and 2
    // seconds. Two are accepted as well, for a slow machine.
    EXPECT_GE(attempts, 2);
    EXPECT_LE(attempts, 3);
    EXPECT_TRUE(NetLogHas("NetStart"));
    EXPECT_TRUE(NetLogHas("Computer is CLIENT"));
    EXPECT_TRUE(NetLogHas("NetDeInitialize"));
}

// A refusal ends the retries at once, and NetStart's negative result tells a full server, -2, from
// a wrong version, -1. Giving up, in the test above, returns 0.
TEST_F(StreamClient, ConnectLoopEndsWithTheServersRefusal) {
    struct Row {
        uint8_t reason;
        int32_t result;
    } rows[] = {{kDropServerFull, -2}, {kDropWrongVersion, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        // A start that fails can leave this at 0, as the test above checks, so it is set for each
        // row.
        is_client = 1;
        std::thread server([&] {
            RawPeer peer;
            WaitUntil([&] {
                HostNetEndpoint from{};
                int error = 0;
                peer.socket.s = HostNet().accept(listener_.s, &from, &error);
                return peer.socket.s >= 0;
            });
            peer.Send(Disconnect(row.reason, 255));
            // Holds the peer open until the client hangs up, so the client ends because of the
            // refusal and not because of an early close.
            WaitUntil([&] {
                peer.Poll();
                return peer.closed;
            });
        });
        const int32_t result = NetStart();
        server.join();
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(net_failure_reason, row.reason);
        EXPECT_EQ(level_exit_code, 3);
    }
}

// A host is client and server in one, which is why both log lines are expected. It plays as client
// 0 without a stream to itself, so no login takes place and it is in LOGIN_PLAYING as soon as
// NetStart returns.
TEST_F(StreamClient, HostPlaysAtOnceWithItsOwnPlayers) {
    listener_.Close();
    is_server = 1;
    local_player_count = 2;
    ASSERT_EQ(NetStart(), 1);
    EXPECT_TRUE(NetLogHas("Computer is CLIENT"));
    EXPECT_TRUE(NetLogHas("Computer is SERVER"));
    EXPECT_TRUE(NetLogHas("Starting TCP Network"));
    EXPECT_EQ(local_client.login_state, LOGIN_PLAYING);
    EXPECT_EQ(local_client.stream, nullptr);
    EXPECT_EQ(own_client, 0);
    // The link is kept in both directions: the player knows its client and slot, and the client's
    // record lists the player number in that slot.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(players[i].client, 0);
        EXPECT_EQ(players[i].client_slot, i);
        EXPECT_EQ(players[i].active, kPlayerJoined);
        EXPECT_EQ(net_clients[0].players[i], i);
    }
    EXPECT_EQ(players[2].client, 255);
    EXPECT_EQ(net_timeout, kNetTimeoutInGame);
    EXPECT_EQ(state_send_interval, 42);
    // The host's own players stay when the game stops: its record has no stream.
    NetDeInitialize();
    EXPECT_EQ(players[0].active, kPlayerJoined);
}

// The limit is held between 2 and 32. Stored in a signed byte, 200 becomes -56 and so ends at 2;
// read as unsigned it would end at 32.
TEST_F(StreamClient, PlayerLimitIsClampedAsASignedByte) {
    listener_.Close();
    is_client = 0;
    is_server = 1;
    struct Row {
        int8_t stored;
        int8_t used;
    } rows[] = {{1, 2}, {40, 32}, {static_cast<int8_t>(200), 2}, {16, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // Set again because the row before ended with NetDeInitialize.
        is_server = 1;
        max_players = row.stored;
        ASSERT_EQ(NetStart(), 1);
        EXPECT_EQ(max_players, row.used);
        NetDeInitialize();
    }
}

// The result is the same 0 as when the user gives up, so the log line is what tells a missing
// provider apart.
TEST_F(StreamClient, MissingProviderEndsTheStart) {
    MultiplayerConnection = 3;
    EXPECT_EQ(NetStart(), 0);
    EXPECT_TRUE(NetLogHas("Provider 0 not supported! should not happen"));
    EXPECT_EQ(net_game_running, 0);
}

} // namespace
} // namespace net_game_test
