// Hostile clients against the server on the loopback network, each a raw
// peer speaking the protocol byte by byte: joins that skip the ban list or
// come again, a login that never joins, more client records or places than
// one address may hold, logins from many addresses that never join, a stream
// that is never read, addresses holding the login slots, chat before the join
// or from a banned address, past a person's pace or to the other team,
// queries from many ports and ping floods, requests past their rate, and
// actions and positions its players cannot have had (bursts of states,
// starts at any time, gems out of touch, shots from afar). Beside each, the
// honest join, chat, ping, stomp, pickup, shot and object hit still work.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <thread>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "host/host.h"
#include "net/action_channel.h"
#include "net/action_effects.h"
#include "net/datagram_protocol.h"
#include "net/net_actions.h"
#include "net/net_socket.h"
#include "net/request_rates.h"
#include "objects/objects.h"
#include "tests/net/datagram_peer.h"
#include "tests/net/net_game_fixture.h"
#include "tests/support/object_level_fixture.h"
#include "tests/support/work_folder.h"

namespace net_game_test {
namespace {

int Count(const RawPeer& peer, uint8_t type) {
    int n = 0;
    for (const std::string& p : peer.Packets()) n += static_cast<uint8_t>(p[1]) == type;
    return n;
}

// Packet 14 without players.
const std::string kEmptyJoin = {3, st_CS_JOINPLAYERS, 0};

// --- Joins and records --------------------------------------------------------------------------

class HostilePeers : public NetServerFixture {
protected:
    // A login of count players from a loopback connection whose address the
    // server is given as from (rewritten before its login is read), and, with
    // join, its join; true when the login was answered (and, with join, when
    // it plays).
    bool LoginFrom(RawPeer* peer, uint32_t from, uint8_t count, bool join) {
        *peer = Connect();
        int32_t slot = -1;
        if (!Serve({}, [&] {
                for (int32_t s = 0; s < PENDING_CONNECTIONS; ++s)
                    if (pending_connections[s].stream && pending_connections[s].received == 0 &&
                        pending_connections[s].peer.ip.address != from)
                        slot = s;
                return slot >= 0;
            }))
            return false;
        pending_connections[slot].peer.ip.address = from;
        if (!peer->Send(Login(NextTestPort(), count)) ||
            !Serve({peer}, [&] { return peer->HasType(st_SC_LOGINREPLY) || peer->closed; }))
            return false;
        const std::string reply = peer->First(st_SC_LOGINREPLY);
        if (reply.empty()) return false;
        if (!join) return true;
        std::vector<std::string> descriptors;
        for (uint8_t i = 0; i < count; ++i) descriptors.push_back(Descriptor(static_cast<uint8_t>(reply[3 + i]), "Kin"));
        return peer->Send(Join(descriptors)) &&
               Serve({peer}, [&] { return peer->HasType(st_SC_STARTPLAYING) || peer->closed; }) &&
               peer->HasType(st_SC_STARTPLAYING);
    }
};

// With the ban list holding the clients' address, a client refused for its
// player logs in again and sends a join without players: it is dropped all
// the same, and the playing client never hears of a join.
TEST_F(HostilePeers, ABannedAddressStaysOutWhateverItsJoinNames) {
    RawPeer watcher = Connect();
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    ScopedWorkFolder folder("hostile_ban");
    const std::string list = "127.0.0.*\nMALLORY\n";
    folder.Write("BANLIST.LST", Bytes(list.begin(), list.end()));
    LoadBanList();
    const struct {
        const char* what;
        bool with_player;
        uint8_t reason;
    } rows[] = {{"its player", true, kDropBanned}, {"no player", false, kDropNoRoom}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RawPeer hostile = Connect();
        ASSERT_TRUE(hostile.Send(Login(NextTestPort(), 1)));
        ASSERT_TRUE(Serve({&hostile}, [&] { return hostile.HasType(st_SC_LOGINREPLY) || hostile.closed; }));
        const int32_t client = ClientOf(hostile);
        ASSERT_GT(client, 0);
        const uint8_t reserved = static_cast<uint8_t>(hostile.First(st_SC_LOGINREPLY)[3]);
        ASSERT_TRUE(hostile.Send(row.with_player ? Join({Descriptor(reserved, "Eve")}) : kEmptyJoin));
        ASSERT_TRUE(Serve({&hostile, &watcher}, [&] { return hostile.closed; }));
        EXPECT_FALSE(hostile.HasType(st_SC_STARTPLAYING));
        EXPECT_EQ(hostile.Packets().back(), Disconnect(row.reason, static_cast<uint8_t>(client)));
        // The slot is free and has forgotten the name it was given.
        EXPECT_EQ(players[reserved].active, kPlayerFree);
        EXPECT_STREQ(players[reserved].name, "");
    }
    ASSERT_TRUE(Serve({&watcher}, [&] { return Count(watcher, st_SC_DISCONNECT) == 2; }));
    EXPECT_EQ(Count(watcher, st_SC_JOINPLAYERS), 0);
    EXPECT_EQ(net_clients[1].state, kClientJoined);
}

// A join is taken once, and only when it names the players the login
// reserved, each once; anything else drops the client with reason 3.
TEST_F(HostilePeers, AJoinMustNameTheReservedPlayersOnce) {
    RawPeer watcher = Connect();
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    const struct {
        const char* what;
        uint8_t login_players;
        bool joins_first;  // the honest join goes first, the bad one replays it
        std::string (*join)(const std::string& reply);
    } rows[] = {
        {"no players", 1, false, [](const std::string&) { return kEmptyJoin; }},
        {"the same player twice", 2, false,
         [](const std::string& r) {
             const uint8_t first = static_cast<uint8_t>(r[3]);
             return Join({Descriptor(first, "Ann"), Descriptor(first, "Bea")});
         }},
        {"one of two players", 2, false,
         [](const std::string& r) { return Join({Descriptor(static_cast<uint8_t>(r[3]), "Ann")}); }},
        {"the join again", 1, true,
         [](const std::string& r) { return Join({Descriptor(static_cast<uint8_t>(r[3]), "Ann")}); }},
        {"no players again", 1, true, [](const std::string&) { return kEmptyJoin; }},
    };
    int honest_joins = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RawPeer hostile = Connect();
        std::vector<const char*> names(row.login_players, "Ann");
        if (row.joins_first) {
            ASSERT_TRUE(JoinWith(&hostile, names));
            ++honest_joins;
        } else {
            ASSERT_TRUE(hostile.Send(Login(NextTestPort(), row.login_players)));
            ASSERT_TRUE(Serve({&hostile}, [&] { return hostile.HasType(st_SC_LOGINREPLY) || hostile.closed; }));
        }
        const std::string reply = hostile.First(st_SC_LOGINREPLY);
        ASSERT_FALSE(reply.empty());
        const int32_t client = ClientOf(hostile);
        ASSERT_TRUE(hostile.Send(row.join(reply)));
        ASSERT_TRUE(Serve({&hostile, &watcher}, [&] { return hostile.closed; }));
        EXPECT_EQ(hostile.Packets().back(), Disconnect(kDropNoRoom, static_cast<uint8_t>(client)));
        EXPECT_EQ(Count(hostile, st_SC_STARTPLAYING), row.joins_first ? 1 : 0);
        for (int i = 0; i < row.login_players; ++i)
            EXPECT_EQ(players[static_cast<uint8_t>(reply[3 + i])].active, kPlayerFree);
    }
    // The watcher heard of each honest join once and of every drop.
    ASSERT_TRUE(Serve({&watcher}, [&] { return Count(watcher, st_SC_DISCONNECT) == 5; }));
    EXPECT_EQ(Count(watcher, st_SC_JOINPLAYERS), honest_joins);
    int joined_lines = 0;
    for (int i = 0; i < CONSOLE_LINES; ++i)
        joined_lines += std::strstr(reinterpret_cast<const char*>(console_lines[i] + 1), "joined") != nullptr;
    EXPECT_EQ(joined_lines, 1 + honest_joins);
}

// Datagrams keep a record heard, but a login that has not joined by the join
// deadline is dropped, and its player slot goes to the next client. A login
// that never joins holds no place from a newcomer: with the only place
// taken, the next login takes it at once.
TEST_F(HostilePeers, ALoginThatNeverJoinsIsDroppedAtTheDeadline) {
    max_players = 1;
    DatagramPeer datagrams;
    ASSERT_TRUE(datagrams.Open());
    RawPeer silent = Connect();
    ASSERT_TRUE(silent.Send(Login(datagrams.port, 1)));
    ASSERT_TRUE(Serve({&silent}, [&] { return silent.HasType(st_SC_LOGINREPLY); }));
    const int32_t client = ClientOf(silent);

    net_join_deadline = 300;
    const int32_t counted = server_net_stats.datagrams_counted;
    ASSERT_TRUE(Serve({&silent}, [&] {
        datagrams.Send(dg_CS_ACTIONS);
        datagrams.Send(dg_CS_PLAYERSTATE, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return silent.closed;
    }));
    EXPECT_GT(server_net_stats.datagrams_counted, counted);
    EXPECT_EQ(silent.Packets().back(), Disconnect(kDropTimeOut, static_cast<uint8_t>(client)));
    EXPECT_TRUE(NetLogHas("Server_Do: Disconnecting Client " + std::to_string(client) +
                          ", no join 300ms after its login"));
    EXPECT_EQ(players[0].active, kPlayerFree);

    net_join_deadline = kJoinDeadlineMs;
    RawPeer waiting = Connect();
    ASSERT_TRUE(waiting.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&waiting}, [&] { return waiting.HasType(st_SC_LOGINREPLY); }));
    RawPeer next = Connect();
    ASSERT_TRUE(JoinWith(&next, {"Nia"}));
    EXPECT_STREQ(players[0].name, "Nia");
    ASSERT_TRUE(Serve({&waiting}, [&] { return waiting.closed; }));
    EXPECT_EQ(waiting.Packets().back(), Disconnect(kDropServerFull, static_cast<uint8_t>(ClientOf(waiting))));
}

// Four records from one address, and a fifth login from it finds no record
// while another address still gets one; and one address holds at most one
// record whose players have not joined. (The logins' peers are given
// addresses outside the local network: copies on the server's own machine
// and its network are spared.)
TEST_F(HostilePeers, OneAddressHoldsAtMostFourClientRecordsAndOneNotJoined) {
    max_players = 32;  // a quarter of the places: 8 an address
    const NetAddress home = NetIpAddress(kOutside + 5, 0), neighbour = NetIpAddress(kOutside + 6, 0);
    auto login_from = [&](RawPeer* peer, const NetAddress& from, bool join) {
        *peer = Connect();
        int32_t slot = -1;
        EXPECT_TRUE(Serve({}, [&] {
            for (int32_t s = 0; s < PENDING_CONNECTIONS; ++s)
                if (pending_connections[s].stream && pending_connections[s].received == 0) slot = s;
            return slot >= 0;
        }));
        if (slot < 0) return;
        pending_connections[slot].peer.ip.address = from.ip.address;
        EXPECT_TRUE(peer->Send(Login(NextTestPort(), 1)));
        EXPECT_TRUE(Serve({peer}, [&] { return peer->HasType(st_SC_LOGINREPLY) || peer->closed; }));
        const std::string reply = peer->First(st_SC_LOGINREPLY);
        if (!join || reply.empty()) return;
        EXPECT_TRUE(peer->Send(Join({Descriptor(static_cast<uint8_t>(reply[3]), "Kin")})));
        EXPECT_TRUE(Serve({peer}, [&] { return peer->HasType(st_SC_STARTPLAYING) || peer->closed; }));
    };
    std::vector<RawPeer> household(5);
    for (int i = 0; i < 4; ++i) {
        login_from(&household[i], home, true);
        EXPECT_TRUE(household[i].HasType(st_SC_STARTPLAYING)) << i;
    }
    login_from(&household[4], home, true);
    EXPECT_EQ(household[4].received, Disconnect(kDropServerFull, 255));

    RawPeer waiting, second;
    login_from(&waiting, neighbour, false);
    EXPECT_TRUE(waiting.HasType(st_SC_LOGINREPLY));
    login_from(&second, neighbour, false);
    EXPECT_EQ(second.received, Disconnect(kDropServerFull, 255));
    // Once the first has joined, the next may log in.
    ASSERT_TRUE(waiting.Send(Join({Descriptor(static_cast<uint8_t>(waiting.First(st_SC_LOGINREPLY)[3]), "Nea")})));
    ASSERT_TRUE(Serve({&waiting}, [&] { return waiting.HasType(st_SC_STARTPLAYING); }));
    RawPeer third;
    login_from(&third, neighbour, false);
    EXPECT_TRUE(third.HasType(st_SC_LOGINREPLY));
}

// Four addresses hold all sixteen login slots with connections that stay
// idle or send a byte now and then, and open a new one whenever one is
// closed: a login from a fifth address still takes a slot at once and joins
// within a few frames. Their connections give their slots back at the login
// deadline, unless the slot went to a newcomer first.
TEST_F(HostilePeers, FourAddressesHoldingTheLoginSlotsCannotKeepAFifthOut) {
    struct Holder {
        uint32_t address;
        RawPeer peer;
        bool slow;
    };
    auto pending = [] {
        int32_t n = 0;
        for (const PendingConnection& p : pending_connections) n += p.stream != nullptr;
        return n;
    };
    // Each taken in before the next: the listener's queue holds only a few.
    std::vector<Holder> holders;
    for (uint32_t a = 2; a <= 5; ++a)
        for (int i = 0; i < 4; ++i) {
            holders.push_back({Loopback(a), Connect(Loopback(a)), i % 2 == 1});
            const int32_t held = static_cast<int32_t>(holders.size());
            ASSERT_TRUE(Serve({}, [&] { return pending() == held; }));
        }
    // What the holders do each frame: a slow one sends the next byte of a
    // login every tenth frame, and a closed connection is opened again.
    int frame = 0;
    int reopened = 0, refused_with_time_out = 0;
    auto hold = [&] {
        ++frame;
        // The connections and bytes of the frame taken off the network at
        // once: the listener's queue holds four, and on a loaded machine the
        // socket thread may not run for several frames, so a connection
        // opened a frame would find it full and never be answered.
        NetRunSocketEventsNow();
        const std::string login = Login(NextTestPort(), 1);
        bool opened = false;  // one a frame, so the listener's short queue keeps up
        for (Holder& h : holders) {
            h.peer.Poll();
            if (h.peer.closed && !opened) {
                if (h.peer.received == Disconnect(kDropTimeOut, 255)) ++refused_with_time_out;
                h.peer = Connect(h.address);
                ++reopened;
                opened = true;
            } else if (h.slow && frame % 10 == 0) {
                const size_t sent = static_cast<size_t>(frame / 10 - 1);
                if (sent < 8) h.peer.Send(login.substr(sent, 1));
            }
        }
    };
    RawPeer honest = Connect(Loopback(6));
    ASSERT_TRUE(honest.Send(Login(NextTestPort(), 1)));
    // Frames at about the game's pace (each with a short wait for the socket
    // thread), at most two seconds' worth of them.
    constexpr int kTwoSecondsOfFrames = 140;
    int frames = 0;
    std::string reply;
    while (frames < kTwoSecondsOfFrames && !honest.closed && !honest.HasType(st_SC_STARTPLAYING)) {
        Frame();
        hold();
        honest.Poll();
        ++frames;
        if (reply.empty() && honest.HasType(st_SC_LOGINREPLY)) {
            reply = honest.First(st_SC_LOGINREPLY);
            ASSERT_TRUE(honest.Send(Join({Descriptor(static_cast<uint8_t>(reply[3]), "Hon")})));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(honest.HasType(st_SC_STARTPLAYING)) << frames << " frames";
    // The slot it took was a holder's: one of them was told the server is full.
    EXPECT_GE(reopened, 1);

    // Idle and slow connections give their slots back at the login deadline.
    net_login_deadline = 200;
    ASSERT_TRUE(Serve({}, [&] {
        hold();
        return refused_with_time_out >= 16;
    }));
    EXPECT_EQ(net_clients[ClientOf(honest)].state, kClientJoined);
}

// Chat goes only between joined clients: a login that has not joined, or a
// joined client whose address the ban list holds, speaks to nobody; a joined
// client of another address is heard.
TEST_F(HostilePeers, ChatBeforeTheJoinOrFromABannedAddressReachesNobody) {
    RawPeer watcher = Connect();
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    RawPeer waiting = Connect(Loopback(7));
    ASSERT_TRUE(waiting.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&waiting}, [&] { return waiting.HasType(st_SC_LOGINREPLY); }));
    RawPeer banned = Connect(Loopback(8));
    ASSERT_TRUE(JoinWith(&banned, {"Ban"}));
    RawPeer honest = Connect(Loopback(9));
    ASSERT_TRUE(JoinWith(&honest, {"Hon"}));
    ScopedWorkFolder folder("hostile_chat_ban");
    const std::string list = "127.0.0.8\n";
    folder.Write("BANLIST.LST", Bytes(list.begin(), list.end()));
    LoadBanList();

    ASSERT_TRUE(waiting.Send(Packet(st_CHAT, std::string("\x00 before the join", 17))));
    ASSERT_TRUE(banned.Send(Packet(st_CHAT, std::string("\x00 banned", 8))));
    // Once these were read, the honest line follows them.
    ASSERT_TRUE(Serve({&watcher, &waiting, &banned}, [&] {
        return net_clients[ClientOf(waiting)].stream_fill == 0 && net_clients[ClientOf(banned)].stream_fill == 0 &&
               netGetQueueInfo(net_clients[ClientOf(banned)].stream).bytes == 0 &&
               netGetQueueInfo(net_clients[ClientOf(waiting)].stream).bytes == 0;
    }));
    ASSERT_TRUE(honest.Send(Packet(st_CHAT, std::string("\x00 hello", 7))));
    ASSERT_TRUE(Serve({&watcher, &waiting, &banned, &honest}, [&] { return watcher.HasType(st_CHAT); }));
    EXPECT_EQ(watcher.CountOf(st_CHAT), 1);
    EXPECT_EQ(watcher.First(st_CHAT).substr(3), " hello");
    EXPECT_EQ(honest.CountOf(st_CHAT), 0);
    EXPECT_EQ(banned.CountOf(st_CHAT), 1);  // it still hears the others
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        const char* line = reinterpret_cast<const char*>(console_lines[i] + 1);
        EXPECT_EQ(std::strstr(line, "banned"), nullptr);
        EXPECT_EQ(std::strstr(line, "before the join"), nullptr);
    }
}

// Status requests from a hundred ports of one address (broadcasts, which are
// answered in full) get ten answers in the second; a second address gets its
// own; an address that has not shown it receives gets no answer to a
// request smaller than the answer.
TEST_F(HostilePeers, StatusRequestsFromManyPortsAreAnsweredAtTheBoundedRate) {
    HeldClock clock;
    const auto request = [](DatagramPeer& from, uint32_t to) {
        std::vector<uint8_t> d = {0, 0, dg_STATUSREQUEST, 0};
        StampDatagramChecksum(d.data(), 4);
        int error = 0;
        HostNet().permit_broadcast(from.socket.s, &error);
        HostNet().send_to(from.socket.s, d.data(), 4, {to, kGameDatagramPort}, &error);
    };
    std::vector<DatagramPeer> ports(100);
    for (DatagramPeer& p : ports) {
        ASSERT_TRUE(p.Open(Loopback(10)));
        request(p, 0xFFFFFFFF);
    }
    DatagramPeer other, unicast;
    ASSERT_TRUE(other.Open(Loopback(11)));
    ASSERT_TRUE(unicast.Open(Loopback(12)));
    request(other, 0xFFFFFFFF);
    request(unicast, kNetTestHost);
    const auto answered = [&] {
        int n = 0;
        for (DatagramPeer& p : ports) {
            p.Take();
            n += p.received;
        }
        return n;
    };
    ASSERT_TRUE(Serve({}, [&] {
        other.Take();
        return other.received == 1 && answered() == 10;
    }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(answered(), 10);
    unicast.Take();
    EXPECT_EQ(unicast.received, 0);
}

// --- Actions ----------------------------------------------------------------------------------

constexpr int kBat = 108;
using game_test::Px;

// The server with a level and live objects: the host plays player 0, a
// hostile client player 1, a watching client player 2, each client with its
// datagram port.
class HostileActions : public NetServerFixtureOn<game_test::ObjectLevelFixture> {
protected:
    // 80 tiles wide with a floor, starts at (160, 64) and (1280, 64).
    std::string Level() const override {
        std::string level = "layer 3 80 8\n";
        for (int row = 0; row < 8; ++row) {
            level += "row";
            for (int column = 0; column < 80; ++column) level += row == 5 ? " 1" : " .";
            level += "\n";
        }
        return level + "event 5 2 31\nevent 40 2 31\n";
    }
    void BeforeTemplates() override { game_mode = kBattleMode; }
    void SetUp() override {
        NetServerFixtureOn::SetUp();
        if (HasFatalFailure()) return;
        body_ = AddFrame(game_test::SolidFrame(24, 32, -12, -16));
        local_player_count = 1;
        ServerAddOwnPlayers();
        ASSERT_TRUE(hostile_port_.Open());
        ASSERT_TRUE(watcher_port_.Open());
        hostile_ = Connect();
        watcher_ = Connect();
        ASSERT_TRUE(JoinWith(&hostile_, {"Hostile"}, hostile_port_.port));
        ASSERT_TRUE(JoinWith(&watcher_, {"Watcher"}, watcher_port_.port));
        ASSERT_EQ(players[1].client, 1);
        ASSERT_EQ(players[2].client, 2);
        // As a client's first pass of its level does: the acknowledgement
        // alone, after which its state datagrams are the level's.
        hostile_port_.Send(dg_CS_ACTIONS);
        watcher_port_.Send(dg_CS_ACTIONS);
        ASSERT_TRUE(Serve({&hostile_, &watcher_},
                          [] { return net_clients[1].datagrams_counted > 0 && net_clients[2].datagrams_counted > 0; }));
        for (int n = 0; n < 3; ++n) {
            Player& p = players[n];
            p.form = p.character = 54;
            p.stomp_phase = 50;
            p.energy = 5;
            p.lives = 3;
            p.x = Px(100 + 40 * n);
            p.y = Px(100);
            p.frame = body_;
        }
        net_actions_refused = 0;
    }
    int Object(uint16_t id, int32_t x) {
        const int slot = SpawnObject(Px(x), Px(100), kBat, CREATOR_EVENT_MAP);
        EXPECT_NE(slot, 0);
        objects[slot].frame = body_;
        objects[slot].state = 0;
        object_net_ids[slot] = id;
        return slot;
    }
    // The hostile client sends the records; the server serves until the
    // watcher was sent the relays that end with last (or, for none, until
    // the server refused refusals in all).
    bool Relayed(const std::vector<uint8_t>& records, const std::string& last) {
        hostile_port_.Send(dg_CS_ACTIONS, records);
        return Serve({&hostile_, &watcher_}, [&] {
            const std::vector<std::string> a = watcher_port_.Actions();
            return !a.empty() && a.back() == last;
        });
    }
    bool Refused(const std::vector<uint8_t>& records, uint32_t refusals) {
        hostile_port_.Send(dg_CS_ACTIONS, records);
        return Serve({&hostile_, &watcher_}, [&] { return net_actions_refused == refusals; });
    }
    // The hostile client's player state at (x, y), read by the server.
    bool StateAt(int32_t x, int32_t y = 100) {
        std::vector<uint8_t> d = {1, static_cast<uint8_t>(game_ticks), 0, 0};
        for (int32_t v : {x, y}) d.insert(d.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        d.insert(d.end(), 4, 0);
        hostile_port_.Send(dg_CS_PLAYERSTATE, d);
        const uint32_t heard = net_clients[1].datagrams_counted;
        return Serve({&hostile_, &watcher_}, [&] { return net_clients[1].datagrams_counted > heard; });
    }

    int32_t body_ = 0;
    DatagramPeer hostile_port_, watcher_port_;
    RawPeer hostile_, watcher_;
};

// A stomp on the host's player 460 px away leaves him as he is everywhere; on
// top of him it hurts him and goes to the other client with his energy.
TEST_F(HostileActions, AFarStompChangesNothingANearOneHurts) {
    players[0].x = players[1].x + Px(460);
    ASSERT_TRUE(Refused({actPLAYERSTOMP, 0, 1}, 1));
    EXPECT_EQ(players[0].energy, 5);
    EXPECT_EQ(players[0].hurt, 0);
    // Nor may it stomp itself or a player not in the game.
    ASSERT_TRUE(Refused({actPLAYERSTOMP, 1, 1, actPLAYERSTOMP, 9, 1}, 3));

    players[0].x = players[1].x + Px(8);
    ASSERT_TRUE(Relayed({actPLAYERSTOMP, 0, 1}, std::string("\x0f\x60\x01", 3)));
    EXPECT_EQ(players[0].energy, 3);
    EXPECT_EQ(watcher_port_.Actions(), std::vector<std::string>{std::string("\x0f\x60\x01", 3)});
    EXPECT_EQ(net_actions_refused, 3);
}

// Object actions by network id on objects far from every one of the
// client's players change nothing and go nowhere; on objects beside its
// player they apply and are relayed.
TEST_F(HostileActions, FarObjectActionsChangeNothingNearOnesApply) {
    const uint8_t ids[5] = {actOBJECTKILL, actOBJECTSTOMP, actOBJECTUNFREEZE, actOBJECTUNFREEZEKILL, actOBJECTEXPLODE};
    std::vector<int> far, near;
    std::vector<uint8_t> far_records, near_records;
    for (int i = 0; i < 5; ++i) {
        far.push_back(Object(static_cast<uint16_t>(0x0610 + i), 2000));
        near.push_back(Object(static_cast<uint16_t>(0x0620 + i), 120));
        far_records.insert(far_records.end(), {ids[i], static_cast<uint8_t>(0x10 + i), 0x06});
        near_records.insert(near_records.end(), {ids[i], static_cast<uint8_t>(0x20 + i), 0x06});
    }
    // Heard where he is: one not heard from since his start may be by either start.
    ASSERT_TRUE(StateAt(140));
    std::vector<GameObject> before(objects, objects + object_capacity);
    ASSERT_TRUE(Refused(far_records, 5));
    for (int slot : far) EXPECT_EQ(std::memcmp(&before[slot], &objects[slot], sizeof(GameObject)), 0) << slot;

    // The host's player standing by the far objects does not bring them within the client's reach.
    players[0].x = Px(2000);
    ASSERT_TRUE(Refused({actOBJECTKILL, 0x10, 0x06}, 6));
    EXPECT_NE(objects[far[0]].proc, Behaviour::None);

    ASSERT_TRUE(Relayed(near_records, std::string("\x17\x24\x06", 3)));
    // The killed one is gone (its slot may hold a shard of the thawed ones by now).
    for (int slot = 1; slot < object_high_water; ++slot)
        EXPECT_FALSE(object_net_ids[slot] == 0x0620 && objects[slot].proc != Behaviour::None);
    EXPECT_EQ(objects[near[1]].state, STATE_KILL);
    EXPECT_EQ(objects[near[2]].state, STATE_EXPLODE);
    EXPECT_EQ(objects[near[3]].state, STATE_KILL);
    EXPECT_EQ(objects[near[4]].state, STATE_EXPLODE);
    std::vector<std::string> relayed;
    for (int i = 0; i < 5; ++i)
        relayed.push_back(std::string(reinterpret_cast<const char*>(near_records.data() + 3 * i), 3));
    EXPECT_EQ(watcher_port_.Actions(), relayed);
    EXPECT_EQ(net_actions_refused, 6);
}

// A joined peer never reads while the host chats on and on: the game goes
// on at the pace of its clock (each frame here 20 ms of it), the joined
// watcher hears the game at every interval, an honest client joins
// meanwhile, and the reader of nothing is dropped once its stream holds more
// than the send queue's limit, with one log line.
TEST_F(HostileActions, APeerThatNeverReadsStallsNobody) {
    HeldClock clock;
    const std::string long_line = " " + std::string(240, 'x');
    const int32_t hostile_client = ClientOf(hostile_);
    uint32_t last_state = HeldClock::now, longest_gap = 0;
    RawPeer late;
    bool late_joined = false;
    for (int frame = 0; frame < 400 && (net_clients[hostile_client].stream || !late_joined); ++frame) {
        HeldClock::now += 20;
        for (int i = 0; i < 8 && net_clients[hostile_client].stream; ++i) SendChatMessage(long_line.c_str());
        Frame();
        watcher_.Poll();
        if (late_joined) late.Poll();
        const int before = watcher_port_.game_states;
        watcher_port_.Take();
        if (watcher_port_.game_states > before) {
            longest_gap = std::max(longest_gap, HeldClock::now - last_state);
            last_state = HeldClock::now;
        }
        if (frame == 5) {
            late = Connect(Loopback(20));
            late_joined = JoinWith(&late, {"Late"});
        }
    }
    EXPECT_TRUE(late_joined);
    EXPECT_LT(longest_gap, 500u);
    EXPECT_LE(longest_gap, 60u);  // every third frame: the 42 ms interval
    EXPECT_EQ(net_clients[hostile_client].stream, nullptr);
    EXPECT_TRUE(NetLogHas("Server_GetStream: client " + std::to_string(hostile_client) +
                          " reads nothing: more than 131072 bytes waited to be sent to it"));
    ASSERT_TRUE(Serve({&watcher_}, [&] { return watcher_.HasType(st_SC_DISCONNECT); }));
    EXPECT_EQ(watcher_.First(st_SC_DISCONNECT), Disconnect(kDropStreamClosed, static_cast<uint8_t>(hostile_client)));
    int written_to_closed = 0;
    for (const std::string& line : NetLogLines()) written_to_closed += line.find("NET_HANDLE has closed") != std::string::npos;
    EXPECT_EQ(written_to_closed, 0);
}

// Object states answer only a client that has joined.
TEST_F(HostileActions, StateRequestsWaitForTheJoin) {
    RawPeer waiting = Connect(Loopback(21));
    ASSERT_TRUE(waiting.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&waiting}, [&] { return waiting.HasType(st_SC_LOGINREPLY); }));
    ASSERT_TRUE(waiting.Send(std::string("\x02\x1a", 2)));
    ASSERT_TRUE(hostile_.Send(std::string("\x02\x1a", 2)));
    ASSERT_TRUE(Serve({&waiting, &hostile_}, [&] { return hostile_.HasType(st_SC_GAMESYNC); }));
    for (int i = 0; i < 10; ++i) Frame();
    waiting.Poll();
    EXPECT_FALSE(waiting.HasType(st_SC_GAMESYNC));
}

// A player reported far away and 0.3 s later on top of the host's player
// cannot have got there: that state is not taken, and the stomp that
// follows is judged from where the server took him to be. Walking there
// at a runner's pace is taken, and the stomp then hurts.
TEST_F(HostileActions, ATeleportedStompIsRefused) {
    HeldClock clock;
    auto state_at = [&](int32_t x_px) {
        std::vector<uint8_t> entry(10, 0);
        entry[2] = static_cast<uint8_t>(x_px);
        entry[3] = static_cast<uint8_t>(x_px >> 8);
        entry[4] = 100;
        hostile_port_.Send(dg_CS_PLAYERSTATE, [&] {
            std::vector<uint8_t> d = {1, static_cast<uint8_t>(game_ticks)};
            d.insert(d.end(), entry.begin(), entry.end());
            return d;
        }());
        const uint32_t heard = net_clients[1].datagrams_counted;
        return Serve({&hostile_, &watcher_}, [&] { return net_clients[1].datagrams_counted > heard; });
    };
    ASSERT_TRUE(state_at(1300));
    EXPECT_EQ(players[1].net_x, Px(1300));
    HeldClock::now += 300;
    ASSERT_TRUE(state_at(100));
    EXPECT_EQ(players[1].net_x, Px(1300));
    EXPECT_EQ(net_actions_refused, 1u);
    ASSERT_TRUE(Refused({actPLAYERSTOMP, 0, 1}, 2));
    EXPECT_EQ(players[0].energy, 5);

    // Running back, 300 px each 0.3 s, is taken; then the stomp lands.
    for (int32_t x = 1000; x >= 100; x -= 300) {
        HeldClock::now += 300;
        ASSERT_TRUE(state_at(x));
        EXPECT_EQ(players[1].net_x, Px(x));
    }
    EXPECT_EQ(net_actions_refused, 2u);
    // The relay leaves with the watcher's next game state, once the clock moves on.
    hostile_port_.Send(dg_CS_ACTIONS, {actPLAYERSTOMP, 0, 1});
    ASSERT_TRUE(Serve({&hostile_, &watcher_}, [&] {
        HeldClock::now += 20;
        const std::vector<std::string> a = watcher_port_.Actions();
        return !a.empty() && a.back() == std::string("\x0f\x60\x01", 3);
    }));
    EXPECT_EQ(players[0].energy, 3);
}

// A seeking shot far from the client's players is not its to aim; one beside
// them is, and its new target goes to the other client.
TEST_F(HostileActions, AFarChangeOfTargetIsRefusedANearOneApplied) {
    const int far = Object(0x0630, 2000), near = Object(0x0631, 150);
    for (int slot : {far, near}) {
        objects[slot].proc = Behaviour::SeekerShotBehaviour;
        objects[slot].creator = CREATOR_PLAYER + 0;  // the host's shots
        objects[slot].aux1 = 0;
    }
    ASSERT_TRUE(StateAt(140));
    ASSERT_TRUE(Refused({actCHANGETARGET, 0x30, 0x06, 0x00, 0x88}, 1));  // at player 2
    EXPECT_EQ(objects[far].aux1, 0);
    ASSERT_TRUE(Relayed({actCHANGETARGET, 0x31, 0x06, 0x00, 0x88}, std::string("\x19\x31\x06\x00\x88", 5)));
    EXPECT_EQ(objects[near].aux1, CREATOR_PLAYER + 2);
    EXPECT_EQ(net_actions_refused, 1u);
}

// In a treasure hunt, a gem pickup naming an id no object has, with no gem
// near, raises nobody's count and reaches nobody.
TEST_F(HostileActions, AMadeUpGemIdChangesNoCount) {
    game_mode = kTreasureHuntMode;
    ASSERT_TRUE(Refused({actOBJECTPICKUPGEM, 0x77, 0x77, 1, 10, actOBJECTPICKUPGEM, 0x78, 0x77, 1, 20}, 2));
    EXPECT_EQ(players[1].pickup_counts[1], 0);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(watcher_port_.Actions().empty());
    // A gem lying beside his player counts, once.
    const int gem = Object(0x0640, 150);
    objects[gem].type = 63;
    objects[gem].aux1 = 1;
    ASSERT_TRUE(Relayed({actOBJECTPICKUPGEM, 0x40, 0x06, 1, 1}, std::string("\x16\x40\x06\x01\x01", 5)));
    EXPECT_EQ(players[1].pickup_counts[1], 1);
}

// --- Trust rules: movement, pickups, shots, request rates ---------------------------------------

// Four states 250 px apart sent back to back: the slack takes the first, the
// rest are refused, and a stomp on a player 1,000 px from the start is
// judged from where the server took the stomper to be: refused.
TEST_F(HostileActions, ABurstOfStatesMovesNoFartherThanTheSlack) {
    HeldClock clock;
    players[0].x = Px(2300);
    ASSERT_TRUE(StateAt(1300));
    for (int32_t x = 1550; x <= 2300; x += 250) ASSERT_TRUE(StateAt(x));
    EXPECT_EQ(players[1].net_x, Px(1550));
    EXPECT_EQ(net_actions_refused, 3u);
    ASSERT_TRUE(Refused({actPLAYERSTOMP, 0, 1}, 4));
    EXPECT_EQ(players[0].energy, 5);
    EXPECT_EQ(players[0].hurt, 0);
}

// A start is where a player shows up at once only after the server saw him
// die: from across the level it is refused, after a death taken, once.
TEST_F(HostileActions, AStartIsTakenOnlyAfterADeathTheServerSaw) {
    HeldClock clock;
    ASSERT_TRUE(StateAt(1300));
    ASSERT_TRUE(StateAt(170));
    EXPECT_EQ(players[1].net_x, Px(1300));
    players[1].energy = 1;
    players[1].blink = 0;  // the protection of his join has run out
    HurtPlayer(1, CREATOR_PLAYER + 0);
    ASSERT_EQ(players[1].energy, 0);
    ASSERT_TRUE(StateAt(170));
    EXPECT_EQ(players[1].net_x, Px(170));
    ASSERT_TRUE(StateAt(1290));
    EXPECT_EQ(players[1].net_x, Px(170));
    EXPECT_EQ(net_actions_refused, 2u);
}

// An id each machine numbers for itself names a gem only where the player
// touches one: away from every gem it changes nothing; beside one it takes
// that gem, once.
TEST_F(HostileActions, AnOwnMachineIdTakesOnlyATouchedGemOnce) {
    game_mode = kTreasureHuntMode;
    ASSERT_TRUE(StateAt(140));
    const int gem = Object(0x0641, 600);
    objects[gem].type = 63;
    objects[gem].aux1 = 1;
    ASSERT_TRUE(Refused({actOBJECTPICKUPGEM, 0x05, 0x80, 1, 1}, 1));
    EXPECT_EQ(players[1].pickup_counts[1], 0);
    EXPECT_NE(objects[gem].proc, Behaviour::KillAnimBehaviour);
    objects[gem].x = Px(150);
    ASSERT_TRUE(Relayed({actOBJECTPICKUPGEM, 0x05, 0x80, 1, 1}, std::string("\x16\x05\x80\x01\x01", 5)));
    EXPECT_EQ(players[1].pickup_counts[1], 1);
    EXPECT_EQ(objects[gem].proc, Behaviour::KillAnimBehaviour);
    ASSERT_TRUE(Refused({actOBJECTPICKUPGEM, 0x06, 0x80, 1, 2}, 2));
    EXPECT_EQ(players[1].pickup_counts[1], 1);
}

// A shot starts at its shooter's gun: one 1,000 px from where the server
// took him to be is refused and reaches nobody; one beside him is fired and
// goes to the other client.
TEST_F(HostileActions, AShotFromAfarIsRefused) {
    const auto shot = [](uint8_t number, int32_t x) {
        return std::vector<uint8_t>{actADDBULLET, number, 0x04, 0x20, static_cast<uint8_t>(x),
                                    static_cast<uint8_t>(x >> 8), 100, 0};
    };
    const auto shots = [&] {
        int n = 0;
        for (const std::string& a : watcher_port_.Actions()) n += a[0] == actADDBULLET;
        return n;
    };
    ASSERT_TRUE(StateAt(140));
    ASSERT_TRUE(Refused(shot(1, 1140), 1));
    hostile_port_.Send(dg_CS_ACTIONS, shot(2, 150));
    ASSERT_TRUE(Serve({&hostile_, &watcher_}, [&] { return shots() > 0; }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(net_actions_refused, 1u);
}

// Object states past the one a level start brings: two more at once, then
// each request is refused and counted, and the eighth refusal drops the
// client with reason 13; the server sent it no more than the two syncs.
TEST_F(HostileActions, StateRequestsPastTheirRateAreRefusedThenDropped) {
    HeldClock clock;
    const int32_t client = ClientOf(hostile_);
    const int syncs_at_join = hostile_.CountOf(st_SC_GAMESYNC);
    const int batches = (object_capacity + 255) / 256;
    std::string requests;
    for (int i = 0; i < 9; ++i) requests += std::string("\x02\x1a", 2);
    ASSERT_TRUE(hostile_.Send(requests));
    ASSERT_TRUE(Serve({&hostile_}, [&] { return net_requests_refused == 7; }));
    for (int i = 0; i < 5; ++i) Frame();
    hostile_.Poll();
    EXPECT_EQ(hostile_.CountOf(st_SC_GAMESYNC), syncs_at_join + 2 * batches);
    EXPECT_NE(net_clients[client].stream, nullptr);
    ASSERT_TRUE(hostile_.Send(std::string("\x02\x1a", 2)));
    ASSERT_TRUE(Serve({&hostile_}, [&] { return hostile_.closed || hostile_.HasType(st_SC_DISCONNECT); }));
    EXPECT_EQ(hostile_.Packets().back(), Disconnect(kDropFlooding, static_cast<uint8_t>(client)));
    EXPECT_TRUE(NetLogHas("Server: client " + std::to_string(client) + " sent object-state requests too often; dropped"));
    EXPECT_EQ(hostile_.CountOf(st_SC_GAMESYNC), syncs_at_join + 2 * batches);
}

// Chat past a person's pace: five lines at once reach the others, the rest
// are refused; a line 1.5 s later goes through, and the twentieth refusal
// drops the client with reason 13.
TEST_F(HostilePeers, ChatPastAPersonsPaceIsRefusedThenDropped) {
    HeldClock clock;
    RawPeer watcher = Connect(), chatter = Connect(Loopback(7));
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    ASSERT_TRUE(JoinWith(&chatter, {"Cha"}));
    const int32_t client = ClientOf(chatter);
    const std::string line = Packet(st_CHAT, std::string("\x00 spam", 6));
    std::string lines;
    for (int i = 0; i < 24; ++i) lines += line;
    ASSERT_TRUE(chatter.Send(lines));
    ASSERT_TRUE(Serve({&watcher, &chatter}, [&] { return net_requests_refused == 19; }));
    for (int i = 0; i < 5; ++i) Frame();
    watcher.Poll();
    EXPECT_EQ(watcher.CountOf(st_CHAT), 5);
    EXPECT_NE(net_clients[client].stream, nullptr);
    HeldClock::now += 1500;
    ASSERT_TRUE(chatter.Send(line));
    ASSERT_TRUE(Serve({&watcher, &chatter}, [&] { return watcher.CountOf(st_CHAT) == 6; }));
    ASSERT_TRUE(chatter.Send(line + line));
    ASSERT_TRUE(Serve({&watcher, &chatter}, [&] { return chatter.HasType(st_SC_DISCONNECT) || chatter.closed; }));
    EXPECT_EQ(chatter.Packets().back(), Disconnect(kDropFlooding, static_cast<uint8_t>(client)));
    EXPECT_TRUE(NetLogHas("Server: client " + std::to_string(client) + " sent chat lines too often; dropped"));
    EXPECT_EQ(watcher.CountOf(st_CHAT), 6);
}

// In capture the flag a team line goes only to its sender's team (the
// clients whose number has the sender's lowest bit), whatever team its mode
// names, with its control bytes masked; a server without players of its own
// shows it.
TEST_F(HostilePeers, ATeamLineReachesOnlyTheTeam) {
    game_mode = kCaptureTheFlagMode;
    std::vector<RawPeer> clients(3);
    for (int i = 0; i < 3; ++i) {
        clients[i] = Connect(Loopback(static_cast<uint32_t>(50 + i)));
        ASSERT_TRUE(JoinWith(&clients[i], {i == 0 ? "Odd" : i == 1 ? "Even" : "Mate"}));
        ASSERT_EQ(ClientOf(clients[i]), i + 1);
    }
    // Client 1 (team 1) names team 0 in its mode bits.
    ASSERT_TRUE(clients[0].Send(Packet(st_CHAT, "\x41 TEAM SECRET:\x01" "flag run\x1b[2J")));
    ASSERT_TRUE(Serve({&clients[1], &clients[2]}, [&] { return clients[2].HasType(st_CHAT); }));
    EXPECT_EQ(clients[2].First(st_CHAT), Packet(st_CHAT, "\x81 TEAM SECRET:?flag run?[2J"));
    for (int i = 0; i < 10; ++i) Frame();
    clients[1].Poll();
    EXPECT_FALSE(clients[1].HasType(st_CHAT));
    bool shown = false;
    for (int i = 0; i < CONSOLE_LINES; ++i)
        shown |= std::strstr(reinterpret_cast<const char*>(console_lines[i] + 1), "TEAM SECRET") != nullptr;
    EXPECT_TRUE(shown);
}

// Six addresses flooding pings leave the answers an honest browser needs:
// its ping is answered in every second of the flood, and the flood gets no
// more than the rest of the second's 50 answers.
TEST_F(HostilePeers, AnHonestPingIsAnsweredDuringAFlood) {
    HeldClock clock;
    std::vector<DatagramPeer> flood(6);
    for (size_t i = 0; i < flood.size(); ++i) ASSERT_TRUE(flood[i].Open(Loopback(static_cast<uint32_t>(30 + i))));
    DatagramPeer browser;
    ASSERT_TRUE(browser.Open(Loopback(40)));
    const std::vector<uint8_t> ping = {0x10, 0x27, 0, 0, '2', '1', ' ', ' '};
    int flood_answers = 0;
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        for (DatagramPeer& f : flood)
            for (int i = 0; i < 30; ++i) f.Send(dg_PING, ping);
        browser.Send(dg_PING, ping);
        ASSERT_TRUE(Serve({}, [&] {
            browser.Take();
            return browser.received == second;
        }));
        for (int i = 0; i < 5; ++i) Frame();
        int answers = 0;
        for (DatagramPeer& f : flood) {
            f.Take();
            answers += f.received;
        }
        EXPECT_LE(answers - flood_answers, 49);
        flood_answers = answers;
        HeldClock::now += 1000;
    }
}

// Two addresses outside the local network cannot fill a server of 32: each
// holds 8 places (two clients of four players) and a third client of either
// is refused, while a third address still joins. A machine of the server's
// own network is not held to the share, nor an address the host gave more
// places.
TEST_F(HostilePeers, TwoAddressesCannotFillAServer) {
    max_players = 32;
    std::vector<RawPeer> peers;
    peers.reserve(16);
    const auto joins = [&](uint32_t from, uint8_t count) {
        peers.emplace_back();
        return LoginFrom(&peers.back(), from, count, true);
    };
    for (uint32_t address : {kOutside + 1, kOutside + 2}) {
        EXPECT_TRUE(joins(address, 4));
        EXPECT_TRUE(joins(address, 4));
        EXPECT_FALSE(joins(address, 4));
        EXPECT_EQ(peers.back().received, Disconnect(kDropServerFull, 255));
    }
    EXPECT_TRUE(joins(kOutside + 3, 1));
    // 192.168.1.7: three clients of three players.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(joins(0xC0A80107, 3)) << i;
    // The host gives an address ten places.
    net_places_per_address = 10;
    EXPECT_TRUE(joins(kOutside + 1, 2));
    int32_t joined = 0;
    for (const Player& p : players) joined += p.active == kPlayerJoined;
    EXPECT_EQ(joined, 28);
}

// Fifteen addresses each hold a login that never joins: every record is
// taken, and a newcomer from a sixteenth takes at once the record of the one
// that waited longest. The one pushed out, logging in again, pushes out
// nobody (refused while every record is taken), never the newcomer, which
// joins; an address with no such end pushes out the next-oldest.
TEST_F(HostilePeers, NotJoinedLoginsCannotKeepAnHonestJoinOut) {
    HeldClock clock;
    max_players = 32;
    net_join_deadline = 60000;
    std::vector<RawPeer> holders(15);
    std::vector<int32_t> records;
    for (uint32_t i = 0; i < holders.size(); ++i) {
        ASSERT_TRUE(LoginFrom(&holders[i], kOutside + 10 + i, 1, false)) << i;
        records.push_back(ClientOf(holders[i]));
        HeldClock::now += 10;
    }
    RawPeer honest;
    ASSERT_TRUE(LoginFrom(&honest, kOutside + 31, 1, false));
    EXPECT_EQ(ClientOf(honest), records[0]);
    ASSERT_TRUE(Serve({&holders[0]}, [&] { return holders[0].HasType(st_SC_DISCONNECT); }));
    EXPECT_EQ(holders[0].First(st_SC_DISCONNECT), Disconnect(kDropServerFull, static_cast<uint8_t>(records[0])));
    EXPECT_TRUE(NetLogHas("Server_CheckConnection: client " + std::to_string(records[0]) +
                          " has not joined 150ms after its login; a newcomer takes its place"));
    RawPeer again;
    EXPECT_FALSE(LoginFrom(&again, kOutside + 10, 1, false));
    EXPECT_EQ(again.received, Disconnect(kDropServerFull, 255));
    RawPeer other;
    ASSERT_TRUE(LoginFrom(&other, kOutside + 32, 1, false));
    EXPECT_EQ(ClientOf(other), records[1]);
    ASSERT_TRUE(honest.Send(Join({Descriptor(static_cast<uint8_t>(honest.First(st_SC_LOGINREPLY)[3]), "Hon")})));
    ASSERT_TRUE(Serve({&honest}, [&] { return honest.HasType(st_SC_STARTPLAYING) || honest.closed; }));
    EXPECT_TRUE(honest.HasType(st_SC_STARTPLAYING));
    // The pause over, the address pushes out the oldest again.
    HeldClock::now += 10000;
    RawPeer later;
    ASSERT_TRUE(LoginFrom(&later, kOutside + 10, 1, false));
    EXPECT_EQ(ClientOf(later), records[2]);
}

// Fifteen addresses outside the local network keep a login that never joins
// on every record, each logging in again the moment its login ends (pushed
// out, or dropped at the join deadline): an honest player of another
// address logs in, joins and leaves 30 times over 15 s, and is never refused.
TEST_F(HostilePeers, FifteenAddressesOfLoginsThatNeverJoinRefuseNoHonestJoin) {
    HeldClock clock;
    max_players = 32;
    constexpr uint32_t kHolders = 15;
    std::vector<RawPeer> holders(kHolders);
    for (uint32_t i = 0; i < kHolders; ++i) ASSERT_TRUE(LoginFrom(&holders[i], kOutside + 10 + i, 1, false)) << i;
    int holder_logins = 0, refused = 0;
    // Every holder whose login ended logs in again at once.
    const auto hold = [&] {
        for (uint32_t i = 0; i < kHolders; ++i) {
            holders[i].Poll();
            if (!holders[i].closed) continue;
            ++holder_logins;
            LoginFrom(&holders[i], kOutside + 10 + i, 1, false);
        }
    };
    for (int attempt = 0; attempt < 30; ++attempt) {
        SCOPED_TRACE(attempt);
        RawPeer honest;
        if (!LoginFrom(&honest, kOutside + 60, 1, true)) ++refused;
        hold();
        // It plays a moment and leaves; the holders go on.
        const int32_t client = ClientOf(honest);
        honest.socket.Close();
        ASSERT_TRUE(Serve({}, [&] { return client <= 0 || !net_clients[client].stream; }));
        hold();
        HeldClock::now += 500;
        ASSERT_TRUE(Serve({}, [] { return true; }));
        hold();
    }
    EXPECT_EQ(refused, 0);
    EXPECT_GE(holder_logins, 30) << "the holders came back after each push and each deadline";
}

// A datagram of the channel's header and count records of changes of character, numbered from first.
std::vector<uint8_t> CharacterChanges(uint16_t first, int count, uint8_t player) {
    std::vector<uint8_t> d(ACTION_HEADER_SIZE, 0);
    d[2] = dg_CS_ACTIONS;
    PutU16(d.data() + ACTION_FIRST_AT, first);
    d[ACTION_COUNT_AT] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        d.push_back(actCHANGECHARACTER);
        d.push_back(static_cast<uint8_t>(player | 1 << 5));
    }
    return d;
}

constexpr int kRecordsPerDatagram = (ACTION_DATAGRAM_MAX - ACTION_HEADER_SIZE) / 2;
constexpr int kFloodFrames = 210;  // three seconds at 14 ms

// A flood of 40 datagrams of 119 records a frame for kFloodFrames frames of
// 14 ms from the peer's port (its client's player given), a server frame each
// (server_frame) and the others polled: the records sent and refused and the server
// frames' processor time, printed as "record flood<what>: ...".
struct FloodFigures {
    uint32_t declared;
    uint32_t refused;
    double share;  // of a processor over the flood's time
};
template <class ServerFrame>
FloodFigures Flood(ServerFrame server_frame, DatagramPeer& port, uint8_t player, std::vector<RawPeer*> others, const char* what) {
    uint16_t next = 0;
    uint32_t declared = 0;
    const uint32_t refused_before = net_action_records_refused;
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (int frame = 0; frame < kFloodFrames; ++frame) {
        HeldClock::now += 14;
        for (int i = 0; i < 40; ++i) {
            port.SendRaw(CharacterChanges(next, kRecordsPerDatagram, player));
            next = static_cast<uint16_t>(next + kRecordsPerDatagram);
            declared += kRecordsPerDatagram;
        }
        // Taken off the network at once, so that all of it reaches the server
        // however late the socket thread runs on a loaded machine.
        NetRunSocketEventsNow();
        server_frame();
        for (RawPeer* p : others) p->Poll();
        port.Take();
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double cpu_ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    const FloodFigures f = {declared, net_action_records_refused - refused_before, cpu_ms / (kFloodFrames * 14.0)};
    std::printf("record flood%s: %u records sent in %d ms, %u refused, server frames %.1f ms of processor (%.1f%%)\n",
                what, f.declared, kFloodFrames * 14, f.refused, cpu_ms, f.share * 100);
    return f;
}

// Action records past a client's rate: one player's client sending twice the
// rate for three seconds has what it sent read up to the bound (two seconds
// of 280 records at once, 280 a second more), the excess refused and
// counted, and plays on; a flood of 40 datagrams of 119 records a frame is
// refused and, past five seconds' worth owed, its client dropped with reason
// 13, the server's frames taking a small share of a processor through it
// (printed for the figures: "record flood: ...").
TEST_F(HostilePeers, ARecordFloodIsRefusedAndItsClientDropped) {
    HeldClock clock;
    RawPeer watcher = Connect(), flooder = Connect(), eager = Connect();
    DatagramPeer flood_port, eager_port;
    ASSERT_TRUE(flood_port.Open());
    ASSERT_TRUE(eager_port.Open());
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    ASSERT_TRUE(JoinWith(&flooder, {"Flo"}, flood_port.port));
    ASSERT_TRUE(JoinWith(&eager, {"Eag"}, eager_port.port));
    const int32_t flood_client = ClientOf(flooder), eager_client = ClientOf(eager);
    const uint8_t flood_player = static_cast<uint8_t>(flooder.First(st_SC_LOGINREPLY)[3]);
    ASSERT_GT(flood_client, 0);
    const uint8_t eager_player = static_cast<uint8_t>(eager.First(st_SC_LOGINREPLY)[3]);

    // Twice the rate of a player: 560 a second, 8 every 14 ms.
    const uint32_t counted_before = net_clients[eager_client].datagrams_counted;
    uint16_t next = 0;
    const uint32_t refused_before = net_action_records_refused;
    for (int frame = 0; frame < kFloodFrames; ++frame) {
        HeldClock::now += 14;
        const uint32_t heard = net_clients[eager_client].datagrams_counted;
        eager_port.SendRaw(CharacterChanges(next, 8, eager_player));
        next = static_cast<uint16_t>(next + 8);
        // Read in the frame it was sent in, so that the bucket sees it at its time.
        ASSERT_TRUE(Serve({&eager}, [&] { return net_clients[eager_client].datagrams_counted > heard; }));
        eager_port.Take();
    }
    // What the server read: the datagrams that reached it, less those refused.
    const uint32_t eager_refused = net_action_records_refused - refused_before;
    const uint32_t eager_read = (net_clients[eager_client].datagrams_counted - counted_before) * 8 - eager_refused;
    // Two seconds at once, and the rate over the 2,926 ms from its first datagram.
    const uint32_t bound = kActionRecordsPerPlayerSecond * kActionRecordSecondsAtOnce +
                           kActionRecordsPerPlayerSecond * (kFloodFrames - 1) * 14 / 1000;
    EXPECT_GT(eager_refused, 0u);
    EXPECT_LE(eager_read, bound);
    EXPECT_GE(eager_read, bound - 8);
    EXPECT_EQ(net_clients[eager_client].state, kClientJoined);

    const FloodFigures flood = Flood([&] { Frame(); }, flood_port, flood_player, {&watcher, &flooder}, "");
    ASSERT_TRUE(Serve({&flooder}, [&] { return flooder.closed || flooder.HasType(st_SC_DISCONNECT); }));
    EXPECT_EQ(flooder.Packets().back(), Disconnect(kDropFlooding, static_cast<uint8_t>(flood_client)));
    EXPECT_TRUE(NetLogHas("Server: client " + std::to_string(flood_client) +
                          " sent action records too often; dropped"));
    EXPECT_GT(flood.refused, 0u);
    EXPECT_EQ(net_clients[eager_client].state, kClientJoined);
    EXPECT_LT(flood.share, 0.25) << "the flood's share of the server's processor";
}

// The same flood with the rate turned off, as the server was before it had
// one: every record is read and nobody dropped, at a share of the processor
// printed beside the bounded one ("record flood without the rate: ...").
TEST_F(HostilePeers, WithoutTheRateTheSameFloodIsReadWhole) {
    HeldClock clock;
    struct RateOff {
        RateOff() { net_action_rate_off = true; }
        ~RateOff() { net_action_rate_off = false; }
    } rate_off;
    RawPeer watcher = Connect(), flooder = Connect();
    DatagramPeer flood_port;
    ASSERT_TRUE(flood_port.Open());
    ASSERT_TRUE(JoinWith(&watcher, {"Wat"}));
    ASSERT_TRUE(JoinWith(&flooder, {"Flo"}, flood_port.port));
    const int32_t flood_client = ClientOf(flooder);
    ASSERT_GT(flood_client, 0);
    const uint8_t flood_player = static_cast<uint8_t>(flooder.First(st_SC_LOGINREPLY)[3]);
    const uint32_t applied_before = server_action_channels[flood_client].figures.records_applied;

    const FloodFigures flood = Flood([&] { Frame(); }, flood_port, flood_player, {&watcher, &flooder}, " without the rate");
    EXPECT_EQ(flood.refused, 0u);
    EXPECT_EQ(server_action_channels[flood_client].figures.records_applied - applied_before, flood.declared);
    EXPECT_EQ(net_clients[flood_client].state, kClientJoined);
    EXPECT_FALSE(flooder.HasType(st_SC_DISCONNECT));
}

} // namespace
} // namespace net_game_test
