// Sending and reading datagrams on both sides: checks, sender lookup,
// sequence accounting, dispatch, ping, status and password answers, the
// browser's reading of them, the link time-out, the statistics log block and
// the F9 overlay. The server runs on the loopback network; replies are caught
// by a raw datagram socket that stands for the querying machine.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/new_game.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/action_effects.h"
#include "net/datagram_io.h"
#include "net/datagram_protocol.h"
#include "net/net_actions.h"
#include "net/password_admission.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/net/net_game_fixture.h"

namespace net_game_test {
namespace {

// A received record from the sender, its checksum stamped unless told otherwise.
NetDatagram Record(const NetAddress& from, std::vector<uint8_t> bytes, bool stamp = true, bool broadcast = false) {
    NetDatagram r{};
    r.sender = from;
    r.broadcast = broadcast ? 1 : 0;
    r.time = f_ms_since_start();
    r.length = static_cast<int32_t>(bytes.size());
    std::memcpy(r.data, bytes.data(), bytes.size());
    if (stamp && r.length >= 2) StampDatagramChecksum(r.data, r.length);
    return r;
}

// Every datagram waiting at the raw socket (waiting up to ms for the first).
std::vector<std::vector<uint8_t>> Replies(int s, uint32_t ms = 200) {
    std::vector<std::vector<uint8_t>> out;
    HostNetPollEntry entry = {s, kHostNetReadable, 0};
    if (HostNet().poll(&entry, 1, static_cast<int>(ms), false) < 1) return out;
    for (;;) {
        uint8_t buffer[600];
        HostNetEndpoint from{};
        int error = 0;
        const int n = HostNet().receive_from(s, buffer, sizeof buffer, &from, nullptr, &error);
        if (n < 0) break;
        out.emplace_back(buffer, buffer + n);
    }
    return out;
}

int32_t recorded_client = -1;
int32_t recorded_calls = 0;
ActionOutcome RecordRestart(uint8_t*, const ActionFrom& from) {
    recorded_client = from.client;
    ++recorded_calls;
    return {ActionVerdict::applied, {}};
}
void RecordCollision(const uint8_t*) { ++recorded_calls; }

// The server with client 3 known at the raw socket's address and a querying
// machine at a second raw socket.
class DatagramServer : public NetServerFixture {
protected:
    void SetUp() override {
        NetServerFixture::SetUp();
        client_socket_.s = RawDatagram(&client_port_);
        stranger_socket_.s = RawDatagram(&stranger_port_);
        ASSERT_GE(client_socket_.s, 0);
        ASSERT_GE(stranger_socket_.s, 0);
        client_ = NetIpAddress(kNetTestHost, client_port_);
        stranger_ = NetIpAddress(kNetTestHost, stranger_port_);
        net_clients[3].address = client_;
        net_clients[3].state = kClientJoined;
        net_clients[3].level_started = 1;
        recorded_client = -1;
        recorded_calls = 0;
        net_private_game = 0;
        std::memset(net_password, 0, sizeof net_password);
        std::memset(net_server_name, 0, sizeof net_server_name);
    }
    void TearDown() override {
        server_action_handlers[actRESTART] = nullptr;
        net_private_game = 0;
        std::memset(net_password, 0, sizeof net_password);
        std::memset(net_server_name, 0, sizeof net_server_name);
        NetServerFixture::TearDown();
    }
    void Read(const NetAddress& from, const std::vector<uint8_t>& bytes, bool stamp = true, bool broadcast = false) {
        NetDatagram r = Record(from, bytes, stamp, broadcast);
        ServerReadDatagram(&r);
    }
    // The flags byte of the answer to a ping of these bytes.
    int PingFlags(const std::vector<uint8_t>& ping) {
        Read(stranger_, ping);
        const auto replies = Replies(stranger_socket_.s);
        if (replies.size() != 1 || replies[0].size() != 9) return -1;
        EXPECT_TRUE(VerifyDatagramChecksum(replies[0].data(), 9));
        EXPECT_EQ(replies[0][2], dg_PINGREPLY);
        EXPECT_EQ(replies[0][3], ping[3]);
        return replies[0][8];
    }
    // Each answer as the first of its second, past the limit on guesses.
    int PasswordAnswer(uint8_t length, const std::string& text) {
        ResetDatagramGuards();
        std::vector<uint8_t> query = {0, 0, dg_PASSWORD, length};
        query.insert(query.end(), text.begin(), text.end());
        Read(stranger_, query);
        const auto replies = Replies(stranger_socket_.s);
        if (replies.size() != 1 || replies[0].size() != 4) return -1;
        EXPECT_TRUE(VerifyDatagramChecksum(replies[0].data(), 4));
        EXPECT_EQ(replies[0][2], dg_PASSWORDREPLY);
        return replies[0][3];
    }

    RawSocket client_socket_, stranger_socket_;
    uint16_t client_port_ = 0, stranger_port_ = 0;
    NetAddress client_{}, stranger_{};
};

TEST_F(DatagramServer, SequenceNumbersCountLossAndDisorderPerClientAndInAll) {
    struct Case {
        uint8_t last, received;
        int32_t lost, out_of_order;
    };
    const Case cases[] = {{5, 8, 2, 0}, {8, 6, 0, 1}, {255, 0, 0, 0}, {254, 1, 0, 1}, {7, 8, 0, 0}, {9, 9, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " then " + std::to_string(c.received));
        NetClientRecord& r = net_clients[3];
        r.last_sequence_received = c.last;
        r.datagrams_lost = r.datagrams_out_of_order = 0;
        server_net_stats.datagrams_lost = server_net_stats.datagrams_out_of_order = 0;
        Read(client_, {0, 0, dg_SC_IGNORED, c.received});
        EXPECT_EQ(r.datagrams_lost, c.lost);
        EXPECT_EQ(r.datagrams_out_of_order, c.out_of_order);
        EXPECT_EQ(server_net_stats.datagrams_lost, c.lost);
        EXPECT_EQ(server_net_stats.datagrams_out_of_order, c.out_of_order);
        EXPECT_EQ(r.last_sequence_received, c.received);
    }
}

// The longest gap of the run's figures counts on past 255: a datagram that
// comes late across the wrap to 0 is late, not a gap of 253; a real gap
// across the wrap is its own length.
TEST_F(DatagramServer, TheLongestGapCountsAcrossTheWrap) {
    struct Case {
        const char* what;
        std::vector<uint8_t> sequence;
        int32_t longest, missing;
    } cases[] = {
        {"in order across the wrap", {253, 254, 255, 0, 1}, 0, 0},
        {"254 late, after 0", {253, 255, 0, 254, 1}, 1, 0},
        {"255 late, after 2", {254, 0, 1, 2, 255, 3}, 1, 0},
        {"three lost across the wrap", {253, 1, 2}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetArrivals(3);
        net_run_figures.longest_missed_run = 0;
        net_run_figures.datagrams_missing = 0;
        for (uint8_t n : c.sequence) Read(client_, {0, 0, dg_SC_IGNORED, n});
        EXPECT_EQ(net_run_figures.longest_missed_run, c.longest);
        EXPECT_EQ(net_run_figures.datagrams_missing, static_cast<uint32_t>(c.missing));
    }
}

// A silence longer than half a wrap of the numbers (an outage of a few
// seconds) is read with the peer's pace: the datagrams it sent meanwhile
// count as missed, however many times the 8-bit number wrapped. A peer that
// sends a frame's datagrams together (steps 0 ms apart) has the pace of its
// frames, and a pause in which it sent nothing counts nothing.
TEST_F(DatagramServer, AnOutageCountsEveryDatagramSentDuringIt) {
    struct Case {
        const char* what;
        int burst;            // datagrams arriving together
        uint32_t every_ms;    // between bursts, for 40 bursts
        uint32_t silence_ms;  // then, from the last burst to the next datagram
        int32_t skipped;      // numbers the peer used meanwhile
    } cases[] = {
        {"a short loss", 1, 40, 200, 4},
        {"127 missed, as the 8-bit difference reads it too", 1, 40, 128 * 40, 127},
        {"128 missed (read as 0 or late before)", 1, 40, 129 * 40, 128},
        {"a 3.2 s outage", 1, 40, 3200, 79},
        {"a 10 s outage, more than a wrap", 1, 40, 10000, 249},
        {"a 15 s outage, past a wrap", 1, 40, 15000, 374},
        {"a 15 s outage read 10% early", 1, 40, 13500, 374},
        {"bursts of 3, the next frame", 3, 42, 42, 0},
        {"bursts of 3, three quiet frames", 3, 42, 126, 0},
        {"bursts of 3, a second with nothing sent", 3, 42, 1000, 0},
        {"bursts of 3, a 10 s outage", 3, 42, 10000, 714},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetArrivals(3);
        net_run_figures.longest_missed_run = 0;
        net_run_figures.datagrams_missing = 0;
        uint8_t n = 200;
        uint32_t at = 1000;
        for (int i = 0; i < 40; ++i, at += c.every_ms)
            for (int b = 0; b < c.burst; ++b) {
                NetDatagram r = Record(client_, {0, 0, dg_SC_IGNORED, n++});
                r.time = at;
                ServerReadDatagram(&r);
            }
        EXPECT_EQ(net_run_figures.datagrams_missing, 0u) << "while flowing";
        NetDatagram r = Record(client_, {0, 0, dg_SC_IGNORED, static_cast<uint8_t>(n + c.skipped)});
        r.time = at - c.every_ms + c.silence_ms;
        ServerReadDatagram(&r);
        EXPECT_EQ(net_run_figures.longest_missed_run, c.skipped);
        EXPECT_EQ(net_run_figures.datagrams_missing, static_cast<uint32_t>(c.skipped));
    }
}

// With the high byte of each number the count is exact, however fast the
// peer sent while cut off (its resends quicken then, and a pace learnt
// before the outage reads such a gap a wrap short) and across the 16-bit wrap.
TEST_F(DatagramServer, WideNumbersCountAnOutageExactly) {
    struct Case {
        const char* what;
        uint16_t first;       // the peer's number of its first datagram
        int narrow_first;     // how many of the 40 flowing ones come without the high byte
        uint32_t silence_ms;  // after 40 datagrams 40 ms apart
        int32_t skipped;      // numbers the peer used meanwhile
    } cases[] = {
        {"a 10 s outage, sending three times as fast meanwhile", 200, 0, 10000, 749},
        {"a 3 s outage", 200, 0, 3000, 74},
        {"across the 16-bit wrap", 65500, 0, 4000, 299},
        {"the first ones narrow, then wide with another high byte", 0x3105, 20, 2000, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetArrivals(3);
        net_run_figures.longest_missed_run = 0;
        net_run_figures.datagrams_missing = 0;
        uint16_t number = c.first;
        uint32_t at = 1000;
        const auto arrive = [&](bool wide) {
            std::vector<uint8_t> d = {0, 0, dg_SC_GAMESTATE, static_cast<uint8_t>(number), 0, 0};
            if (wide) d.push_back(static_cast<uint8_t>(number >> 8));
            NetDatagram r = Record(client_, d);
            r.time = at;
            ServerReadDatagram(&r);
        };
        for (int i = 0; i < 40; ++i, at += 40, ++number) arrive(i >= c.narrow_first);
        EXPECT_EQ(net_run_figures.datagrams_missing, 0u) << "while flowing";
        number = static_cast<uint16_t>(number + c.skipped);
        at += c.silence_ms - 40;
        arrive(true);
        EXPECT_EQ(net_run_figures.longest_missed_run, c.skipped);
        EXPECT_EQ(net_run_figures.datagrams_missing, static_cast<uint32_t>(c.skipped));
        // One from before the outage, late, fills nothing in and counts nothing.
        --number;
        arrive(true);
        EXPECT_EQ(net_run_figures.datagrams_missing, static_cast<uint32_t>(c.skipped) - 1);
    }
}

// The game's states and actions end with the high byte of their 16-bit
// number where the type's fields leave it readable; other datagrams, and
// one whose fields are cut, go as they are.
TEST_F(DatagramServer, SequencedDatagramsEndWithTheirNumbersHighByte) {
    ForgetArrivals(3);
    net_clients[3].next_sequence = 254;
    uint8_t state[6] = {0, 0, dg_SC_GAMESTATE, 0, 0, 0};
    uint8_t actions[ACTION_HEADER_SIZE] = {0, 0, dg_SC_ACTIONS};
    uint8_t cut[5] = {0, 0, dg_SC_ACTIONS, 0, 0};
    uint8_t other[6] = {0, 0, dg_SC_IGNORED, 0, 1, 2};
    const struct {
        uint8_t* datagram;
        int32_t length;
        size_t sent;
        int high;  // -1: none
    } rows[] = {
        {state, 6, 7, 0},        // 254
        {actions, 12, 13, 0},    // 255
        {state, 6, 7, 1},        // 256
        {cut, 5, 5, -1},         // 257
        {other, 6, 6, -1},       // 258
        {actions, 12, 13, 1},    // 259
    };
    for (const auto& row : rows) ASSERT_TRUE(Server_SendPrivatePacket(3, row.datagram, row.length));
    const auto got = Replies(client_socket_.s);
    ASSERT_EQ(got.size(), std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const int32_t length = static_cast<int32_t>(got[i].size());
        EXPECT_EQ(got[i].size(), rows[i].sent);
        EXPECT_EQ(got[i][3], static_cast<uint8_t>(254 + i));
        EXPECT_TRUE(VerifyDatagramChecksum(got[i].data(), length));
        uint8_t high = 0;
        EXPECT_EQ(DatagramSequenceHigh(got[i].data(), length, &high), rows[i].high >= 0);
        if (rows[i].high >= 0) {
            EXPECT_EQ(high, rows[i].high);
        }
    }
}

TEST_F(DatagramServer, KnownClientIsCountedAndHeardUnknownSenderIsNot) {
    const int32_t before = server_net_stats.datagram_bytes_received;
    Read(client_, {0, 0, dg_SC_IGNORED, 1, 0xAA});
    EXPECT_EQ(net_clients[3].datagrams_counted, 1);
    EXPECT_EQ(net_clients[3].datagram_bytes_received, 5 + 28);
    EXPECT_EQ(server_net_stats.datagrams_counted, 1);
    EXPECT_NE(net_clients[3].last_heard, 0u);
    Read(stranger_, {0, 0, dg_SC_IGNORED, 1});
    EXPECT_EQ(server_net_stats.datagrams_counted, 1);
    EXPECT_EQ(server_net_stats.datagram_bytes_received - before, 5 + 28 + 4 + 28);
}

TEST_F(DatagramServer, ShortAndDamagedDatagramsAreDropped) {
    // Too short: not even its bytes are counted.
    Read(client_, {0, 0, dg_STATUSREQUEST}, false);
    EXPECT_EQ(server_net_stats.datagram_bytes_received, 0);
    // Bad checksum: its bytes count, nothing else happens.
    NetDatagram r = Record(stranger_, {0, 0, dg_STATUSREQUEST, 0});
    r.data[0] ^= 1;
    ServerReadDatagram(&r);
    EXPECT_EQ(server_net_stats.datagram_bytes_received, 4 + 28);
    r = Record(client_, {0, 0, dg_SC_IGNORED, 9});
    r.data[4 - 1] ^= 0x10;
    ServerReadDatagram(&r);
    EXPECT_EQ(net_clients[3].datagrams_counted, 0);
    EXPECT_EQ(net_clients[3].last_sequence_received, 0);
    EXPECT_TRUE(Replies(stranger_socket_.s, 20).empty());
}

TEST_F(DatagramServer, FourByteDatagramIsDispatched) {
    Read(stranger_, {0, 0, dg_STATUSREQUEST, 0}, true, true);
    EXPECT_EQ(Replies(stranger_socket_.s).size(), 1u);
}

TEST_F(DatagramServer, ActionsAndPlayerStatesOnlyFromKnownClients) {
    server_action_handlers[actRESTART] = RecordRestart;
    // The action header: ack 0, nothing held, the first record 0, level 0, one record.
    Read(stranger_, {0, 0, dg_CS_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 1, actRESTART, 0});
    EXPECT_EQ(recorded_calls, 0);
    Read(client_, {0, 0, dg_CS_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 1, actRESTART, 0});
    EXPECT_EQ(recorded_calls, 1);
    EXPECT_EQ(recorded_client, 3);
    // From a level change until the client asks for the new level's object
    // states, what it sends is of the level it leaves.
    ServerSendLevelChange();
    Read(client_, {0, 0, dg_CS_ACTIONS, 1, 0, 0, 0, 0, 0, 0, 1, 1, actRESTART, 0});
    EXPECT_EQ(recorded_calls, 1);
    EXPECT_EQ(net_clients[3].datagrams_counted, 2);
    net_clients[3].level_started = 1;

    // A player state from a stranger leaves the players as they are.
    players[5].active = kPlayerJoined;
    players[5].client = 3;
    const Player before = players[5];
    std::vector<uint8_t> state = {0, 0, dg_CS_PLAYERSTATE, 0, 1, 0};
    for (int i = 0; i < 10; ++i) state.push_back(0x55);
    Read(stranger_, state);
    EXPECT_EQ(std::memcmp(&before, &players[5], sizeof before), 0);
}

TEST_F(DatagramServer, PingAnswerCarriesModePasswordAndVersionFlags) {
    std::vector<uint8_t> ping = {0, 0, dg_PING, 7, 0x10, 0x27, 0, 0};
    ping.insert(ping.end(), net_version_tag, net_version_tag + 4);
    EXPECT_EQ(PingFlags(ping), 0x80 | 2);

    net_private_game = 1;
    std::strcpy(net_password, "Gate");
    EXPECT_EQ(PingFlags(ping), 0x80 | 0x20 | 2);
    // The private flag alone is no password.
    net_password[0] = 0;
    EXPECT_EQ(PingFlags(ping), 0x80 | 2);

    std::vector<uint8_t> other = ping;
    other[11] ^= 1;
    EXPECT_EQ(PingFlags(other), 0x80 | 0x40 | 2);
    // A ping shorter than the answer is answered where the sender has shown it receives.
    RawPeer peer = Connect();
    ASSERT_TRUE(Serve({}, [] { return pending_connections[0].stream != nullptr; }));
    EXPECT_EQ(PingFlags({0, 0, dg_PING, 7, 0x10, 0x27, 0, 0}), 0x80 | 0x40 | 2);
    // Part of a tag is another version's ping too.
    EXPECT_EQ(PingFlags({0, 0, dg_PING, 7, 0x10, 0x27, 0, 0, '2', '1'}), 0x80 | 0x40 | 2);
}

TEST_F(DatagramServer, PingAnswerEchoesTheSendTimeLessTheQueueWait) {
    std::vector<uint8_t> ping = {0, 0, dg_PING, 3, 0x10, 0x27, 0, 0};
    ping.insert(ping.end(), net_version_tag, net_version_tag + 4);
    NetDatagram r = Record(stranger_, ping);
    r.time -= 30;
    ServerReadDatagram(&r);
    const auto replies = Replies(stranger_socket_.s);
    ASSERT_EQ(replies.size(), 1u);
    const uint32_t echoed = GetU32(replies[0].data() + 4);
    EXPECT_LE(echoed, 10000u - 30);
    EXPECT_GE(echoed, 10000u - 30 - 1000);
}

TEST_F(DatagramServer, PasswordAnswer) {
    // No password: anything is accepted.
    EXPECT_EQ(PasswordAnswer(3, "abc"), 1);
    net_private_game = 1;
    EXPECT_EQ(PasswordAnswer(3, "abc"), 1);

    std::strcpy(net_password, "Fourteen.Chars");  // 14 characters
    EXPECT_EQ(PasswordAnswer(14, "FOURTEEN.CHARS"), 1);
    EXPECT_EQ(PasswordAnswer(14, "Fourteen.Charz"), 0);
    // Only the length byte's characters count: no prefix, no terminator.
    EXPECT_EQ(PasswordAnswer(15, "Fourteen.CharsX"), 0);
    EXPECT_EQ(PasswordAnswer(13, "Fourteen.Chars"), 0);
    // A length beyond the datagram is refused, not read.
    EXPECT_EQ(PasswordAnswer(14, "Fourteen"), 0);
}

TEST_F(DatagramServer, PasswordAdmitsOneLoginFromTheMachineThatPassed) {
    net_private_game = 1;
    std::strcpy(net_password, "Gate");
    const NetAddress later_port = NetIpAddress(kNetTestHost, 4000);
    EXPECT_FALSE(TakePasswordAdmission(later_port, f_ms_since_start()));
    ASSERT_EQ(PasswordAnswer(4, "gate"), 1);
    // Read after the answer: an earlier time would lie before the admission.
    uint32_t now = f_ms_since_start();
    EXPECT_FALSE(TakePasswordAdmission(NetIpAddress(0x7F000002, 4000), now));
    EXPECT_TRUE(TakePasswordAdmission(later_port, now));
    EXPECT_FALSE(TakePasswordAdmission(later_port, now));
    // An admission is good for 60 seconds.
    ASSERT_EQ(PasswordAnswer(4, "GATE"), 1);
    now = f_ms_since_start();
    EXPECT_FALSE(TakePasswordAdmission(later_port, now + 61000));
    // A refusal admits nothing.
    ASSERT_EQ(PasswordAnswer(4, "gata"), 0);
    EXPECT_FALSE(TakePasswordAdmission(later_port, now));
}

TEST_F(DatagramServer, PrivateServerRefusesALoginThatSkippedThePassword) {
    net_private_game = 1;
    std::strcpy(net_password, "Gate");
    RawPeer peer = Connect();
    ASSERT_TRUE(peer.Send(Login(NextTestPort(), 1)));
    ASSERT_TRUE(Serve({&peer}, [&] { return peer.HasType(st_SC_DISCONNECT) || peer.closed; }));
    const std::string refusal = peer.First(st_SC_DISCONNECT);
    ASSERT_GE(refusal.size(), 3u);
    EXPECT_EQ(refusal[2], kDropBadLogin);

    ASSERT_EQ(PasswordAnswer(4, "gate"), 1);
    RawPeer admitted = Connect();
    EXPECT_TRUE(JoinWith(&admitted, {"Pass"}));
}

TEST_F(DatagramServer, StatusAnswerOfAFiveLetterNameIs23Bytes) {
    std::strcpy(net_server_name, "Pelly");
    players[0].active = kPlayerJoined;
    players[4].active = kPlayerReserved;
    Read(stranger_, {0, 0, dg_STATUSREQUEST, 0}, true, true);
    const auto replies = Replies(stranger_socket_.s);
    ASSERT_EQ(replies.size(), 1u);
    const std::vector<uint8_t>& a = replies[0];
    ASSERT_EQ(a.size(), 23u);
    EXPECT_TRUE(VerifyDatagramChecksum(a.data(), 23));
    EXPECT_EQ(a[2], dg_STATUSREPLY);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(std::memcmp(a.data() + 8, net_version_tag, 4), 0);
    EXPECT_EQ(a[12], 1);  // client 3's record
    EXPECT_EQ(a[13], 2);
    EXPECT_EQ(a[14], 2);
    EXPECT_EQ(a[15], 8);
    EXPECT_EQ(a[16], 5);
    EXPECT_EQ(std::string(a.begin() + 17, a.begin() + 22), "Pelly");
    EXPECT_EQ(a[22], 0);
}

// Answers within one second of a held clock: no more than 10 to one address
// from all its ports, 4 password answers to one machine, 50 in all; and none
// larger than its request to an address that has not shown it receives,
// unless the request came as a broadcast.
class DatagramAnswers : public DatagramServer {
protected:
    void SetUp() override {
        DatagramServer::SetUp();
        held_ms = f_ms_since_start();
        HostSetTimeSource([] { return held_ms; });
    }
    void TearDown() override {
        HostSetTimeSource(nullptr);
        DatagramServer::TearDown();
    }
    // Answers sent for the requests (the replies to forged senders go nowhere).
    uint32_t Answered(const std::vector<NetDatagram>& requests) {
        const uint32_t before = net_run_figures.datagrams_sent;
        for (NetDatagram r : requests) ServerReadDatagram(&r);
        return net_run_figures.datagrams_sent - before;
    }
    static inline uint32_t held_ms = 0;
};

TEST_F(DatagramAnswers, AreLimitedPerAddressAcrossItsPortsAndInAll) {
    const std::vector<uint8_t> status = {0, 0, dg_STATUSREQUEST, 0};
    std::vector<NetDatagram> many_ports;
    for (uint16_t port = 1; port <= 100; ++port) many_ports.push_back(Record(NetIpAddress(0x0A000001, port), status, true, true));
    EXPECT_EQ(Answered(many_ports), 10u);
    // Guesses count per machine, whatever port they come from.
    std::vector<NetDatagram> guesses;
    for (uint16_t port = 1; port <= 10; ++port)
        guesses.push_back(Record(NetIpAddress(0x0A000002, port), {0, 0, dg_PASSWORD, 1, 'x'}));
    EXPECT_EQ(Answered(guesses), 4u);
    // Many addresses: 50 answers in all in the second, these 14 and 36 more.
    std::vector<NetDatagram> many_addresses;
    for (uint32_t a = 0; a < 200; ++a) many_addresses.push_back(Record(NetIpAddress(0x0B000000 + a, 9), status, true, true));
    EXPECT_EQ(Answered(many_addresses), 36u);
    // The next second answers again.
    held_ms += 1000;
    EXPECT_EQ(Answered({Record(NetIpAddress(0x0A000001, 7), status, true, true)}), 1u);
}

TEST_F(DatagramAnswers, NoneLargerThanItsRequestToAnAddressThatHasNotShownItReceives) {
    std::vector<uint8_t> ping = {0, 0, dg_PING, 7, 0x10, 0x27, 0, 0};
    const std::vector<uint8_t> status = {0, 0, dg_STATUSREQUEST, 0}, password = {0, 0, dg_PASSWORD, 1, 'x'};
    const NetAddress stranger = NetIpAddress(0x0A000003, 2000);
    const struct {
        const char* what;
        std::vector<uint8_t> request;
        bool broadcast;
        uint32_t answers;
    } rows[] = {
        {"a status request", status, false, 0},
        {"a status request as a broadcast", status, true, 1},
        {"a ping shorter than its answer", ping, false, 0},
        {"a whole ping", [&] {
             std::vector<uint8_t> whole = ping;
             whole.insert(whole.end(), net_version_tag, net_version_tag + 4);
             return whole;
         }(),
         false, 1},
        {"a password", password, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Answered({Record(stranger, row.request, true, row.broadcast)}), row.answers);
    }
    // A machine with a stream to the server has shown it receives.
    RawPeer peer = Connect();
    ASSERT_TRUE(Serve({}, [] { return pending_connections[0].stream != nullptr; }));
    Read(stranger_, status);
    EXPECT_EQ(Replies(stranger_socket_.s).size(), 1u);
    Read(stranger_, ping);
    EXPECT_EQ(Replies(stranger_socket_.s).size(), 1u);
}

TEST_F(DatagramServer, SendersStampSequenceAndChecksumAndCount) {
    uint8_t d[6] = {0, 0, dg_SC_IGNORED, 0x77, 1, 2};
    net_clients[3].next_sequence = 255;
    ASSERT_TRUE(Server_SendPrivatePacket(3, d, sizeof d));
    ASSERT_TRUE(Server_SendPrivatePacket(3, d, sizeof d));
    EXPECT_EQ(net_clients[3].next_sequence, 1);
    EXPECT_EQ(server_net_stats.datagram_bytes_sent, 2 * (6 + 28));
    const auto got = Replies(client_socket_.s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][3], 255);
    EXPECT_EQ(got[1][3], 0);
    EXPECT_TRUE(VerifyDatagramChecksum(got[1].data(), 6));
    // NetSendPacket keeps byte 3.
    d[3] = 0x42;
    ASSERT_TRUE(NetSendPacket(&stranger_, d, 4, true));
    const auto answer = Replies(stranger_socket_.s);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0][3], 0x42);
    EXPECT_FALSE(Server_SendPrivatePacket(16, d, 4));
    EXPECT_FALSE(Server_SendPrivatePacket(3, d, 3));
}

// The block in its order, each client with a stream in it, and the refused
// actions after the block. The counters run on past 2^31 (a long-running
// server's traffic) and read right.
TEST_F(DatagramServer, StatisticsBlockNamesEveryClientWithAStreamAndReadsRightPast2GB) {
    RawPeer peer = Connect();
    ASSERT_TRUE(JoinWith(&peer, {"Stat"}));
    const int32_t client = ClientOf(peer);
    net_clients[client].datagrams_counted = 12;
    net_clients[client].datagrams_lost = 3;
    // The sum the fuzzer stopped on: 2147483596 + 433 bytes + 28.
    server_net_stats.datagram_bytes_received = 2147483596u;
    Read(client_, std::vector<uint8_t>(433, 0));
    server_net_stats.datagram_bytes_sent = 0xFFFFFFF0u;
    uint8_t d[20] = {0, 0, dg_SC_IGNORED};
    ASSERT_TRUE(Server_SendPrivatePacket(3, d, sizeof d));  // 48 more: past 2^32, so it wraps
    const uint32_t secure = server_net_stats.stream_bytes_sent;
    server_net_stats.stream_bytes_sent = 3000000000u;
    net_actions_refused = 7;
    NetLogLines().clear();
    LogPacketStats();
    server_net_stats.stream_bytes_sent = secure;
    const std::vector<std::string> expected = {"PACKETSTATS",
                                               "Total Packets 1",
                                               "Total Bytes Send 32",
                                               "Total Secure Bytes Send 3000000000",
                                               "Total Bytes Recv 2147484057",
                                               "Total Secure Bytes Recv " +
                                                   std::to_string(server_net_stats.stream_bytes_received),
                                               "Total Packets Lost 0",
                                               "Total Packets outoforder 0",
                                               "CLIENT " + std::to_string(client),
                                               "- Total Packets 12",
                                               "- Packets Lost  3",
                                               "- Packets outoforder  0",
                                               "Refused Actions 7",
                                               "Refused Requests 0",
                                               "Actions of client " + std::to_string(client) +
                                                   ": level 0, 0 unacknowledged, resend after 400 ms"};
    EXPECT_EQ(NetLogLines(), expected);
    EXPECT_FALSE(NetLogHas("CLIENT 3"));  // a datagram address alone is no client
}

// --- Client and browser --------------------------------------------------------------------------

class DatagramClient : public ::testing::Test {
protected:
    void SetUp() override {
        StartLoopbackNetGame();
        is_client = 1;
        net_game_running = 1;
        net_timeout = kNetTimeoutInGame;
        local_client.PacketHandle = netGetProviderHandle(kNetFamilyIp);
        ASSERT_NE(local_client.PacketHandle, nullptr);
        server_address = NetIpAddress(0x0A000001, kGameStreamPort);
        server_ = NetIpAddress(0x0A000001, 10052);
        std::memset(list_, 0, sizeof list_);
        recorded_calls = 0;
        // A channel that took no record yet: an earlier game's took its first.
        InitNetActions();
    }
    void TearDown() override {
        InitNetActions();
        client_action_handlers[actOBJECTCOLLISION] = nullptr;
        server_list = nullptr;
        server_count = 0;
        server_selected = -1;
        StopLoopbackNetGame();
    }
    void Read(const NetAddress& from, const std::vector<uint8_t>& bytes) {
        NetDatagram r = Record(from, bytes);
        ClientReadDatagram(&r);
    }
    void Browse(int32_t count) {
        server_list = list_;
        server_count = count;
    }
    static std::vector<uint8_t> Status(const std::string& name) {
        std::vector<uint8_t> s = {0, 0, dg_STATUSREPLY, 0, 10, 0, 0, 0, '2', '1', ' ', ' ', 3, 5, 4, 16,
                                  static_cast<uint8_t>(name.size())};
        s.insert(s.end(), name.begin(), name.end());
        s.push_back(0);
        return s;
    }

    NetAddress server_{};
    ServerListEntry list_[kServerListEntries];
};

TEST_F(DatagramClient, SequenceAndCountsOfEveryDatagram) {
    local_client.last_sequence_received = 5;
    Read(server_, {0, 0, dg_SC_IGNORED, 8});
    EXPECT_EQ(local_client.stats.datagrams_lost, 2);
    Read(server_, {0, 0, dg_SC_IGNORED, 6});
    EXPECT_EQ(local_client.stats.datagrams_out_of_order, 1);
    // Every record is counted, a short one too.
    NetDatagram shortest = Record(server_, {0, 0, 9}, false);
    ClientReadDatagram(&shortest);
    EXPECT_EQ(local_client.stats.datagrams_counted, 3);
    EXPECT_EQ(local_client.stats.datagram_bytes_received, 2 * (4 + 28));
}

TEST_F(DatagramClient, GameDatagramsOnlyFromTheServerWhilePlaying) {
    client_action_handlers[actOBJECTCOLLISION] = RecordCollision;
    // Each time the next record of the channel: the server sends it again until acknowledged.
    std::vector<uint8_t> actions = {0, 0, dg_SC_ACTIONS, 0, 0, 0, 0, 0, 0, 0, 0, 1, actOBJECTCOLLISION, 1, 2, 3};
    local_client.login_state = LOGIN_CLIENT_CONNECTED;
    Read(server_, actions);
    EXPECT_EQ(recorded_calls, 0);
    local_client.login_state = LOGIN_PLAYING;
    Read(NetIpAddress(0x0A000002, 10052), actions);
    EXPECT_EQ(recorded_calls, 0);
    // Any port of the server's machine is taken as its game port. (The
    // clock may read 0 here, just after an earlier test's game started it.)
    constexpr uint32_t kNotHeard = 0xFFFFFFFFu;
    local_client.last_packet_time = kNotHeard;
    Read(NetIpAddress(0x0A000001, 999), actions);
    EXPECT_EQ(recorded_calls, 1);
    EXPECT_NE(local_client.last_packet_time, kNotHeard);
}

TEST_F(DatagramClient, PingAnswerFillsTheBrowserEntryThatAsked) {
    Browse(2);
    list_[1].address = NetIpAddress(0x0A000009, 10052);
    list_[1].state = 2;
    // (The clock may read 0 here, just after an earlier test's game started it.)
    constexpr uint32_t kNeverAnswered = 0xFFFFFFFFu;
    list_[1].last_answer = kNeverAnswered;
    NetDatagram r = Record(list_[1].address, {0, 0, dg_PINGREPLY, 1, 100, 0, 0, 0, 0x80 | 0x20 | 4});
    r.time = 160;
    ClientReadDatagram(&r);
    EXPECT_EQ(list_[1].ping_time, 60u);
    EXPECT_EQ(list_[1].state, 3);
    EXPECT_EQ(list_[1].game_mode, 4);
    EXPECT_EQ(list_[1].password, 1);
    EXPECT_EQ(list_[1].top_flag, 1);
    EXPECT_NE(list_[1].last_answer, kNeverAnswered);

    Read(list_[1].address, {0, 0, dg_PINGREPLY, 1, 0, 0, 0, 0, 0x80 | 0x40 | 2});
    EXPECT_EQ(list_[1].state, 4);
    // Another machine, an index past the list, the no-entry index: nothing changes.
    const ServerListEntry before = list_[1];
    Read(NetIpAddress(0x0A000008, 10052), {0, 0, dg_PINGREPLY, 1, 0, 0, 0, 0, 0x85});
    Read(list_[1].address, {0, 0, dg_PINGREPLY, 2, 0, 0, 0, 0, 0x85});
    Read(list_[1].address, {0, 0, dg_PINGREPLY, 255, 0, 0, 0, 0, 0x85});
    EXPECT_EQ(std::memcmp(&before, &list_[1], sizeof before), 0);
    EXPECT_EQ(std::memcmp(&list_[2], &list_[3], sizeof list_[2]), 0);
}

TEST_F(DatagramClient, StatusAnswerAddsAServerOnce) {
    Browse(1);
    list_[0].address = NetIpAddress(0x0A000005, 10052);
    list_[0].state = 3;
    std::strcpy(list_[0].name, "Kept");
    const ServerListEntry kept = list_[0];
    Read(NetIpAddress(0x0A000005, 10052), Status("Other"));
    EXPECT_EQ(std::memcmp(&kept, &list_[0], sizeof kept), 0);
    EXPECT_EQ(server_count, 1);

    // A new server, its name cleaned and cut.
    Read(NetIpAddress(0x0A000006, 5555), Status(std::string("Bad\x01") + std::string(40, 'n')));
    EXPECT_EQ(server_count, 2);
    const ServerListEntry& added = list_[1];
    EXPECT_EQ(added.state, 1);
    EXPECT_EQ(added.address.ip.port, 10052);
    EXPECT_EQ(added.stored_slot, 255);
    EXPECT_EQ(added.players, 5);
    EXPECT_EQ(added.clients, 3);
    EXPECT_EQ(added.max_players, 16);
    EXPECT_EQ(strnlen(added.name, sizeof added.name), 31u);
    EXPECT_EQ(std::string(added.name, 4), "Bad?");
    EXPECT_EQ(local_client.login_state, LOGIN_CONNECTING);

    // Not browsing: nothing is kept.
    server_list = nullptr;
    Read(NetIpAddress(0x0A000007, 10052), Status("Late"));
    EXPECT_EQ(server_count, 2);
    NetDatagram direct = Record(server_, Status("Late"));
    ClientReadServerStatus(&direct);
    EXPECT_TRUE(NetLogHas("Warning: Client: Serverstatus received while already logging in"));
}

TEST_F(DatagramClient, PasswordAnswerOnlyFromTheEntryAsked) {
    Browse(3);
    list_[2].address = NetIpAddress(0x0A000003, 10052);
    server_selected = 2;
    Read(NetIpAddress(0x0A000004, 10052), {0, 0, dg_PASSWORDREPLY, 1});
    EXPECT_EQ(net_failure_reason, 0);
    Read(list_[2].address, {0, 0, dg_PASSWORDREPLY, 0});
    EXPECT_EQ(net_failure_reason, 3);
    Read(list_[2].address, {0, 0, dg_PASSWORDREPLY, 1});
    EXPECT_EQ(net_failure_reason, 4);
}

TEST_F(DatagramClient, SilentLinkTimesOut) {
    local_client.login_state = LOGIN_PLAYING;
    local_client.last_packet_time = f_ms_since_start() - 1000;
    ClientReadDatagrams();
    EXPECT_EQ(local_client.login_state, LOGIN_PLAYING);
    local_client.last_packet_time = f_ms_since_start() - kNetTimeoutInGame - 100;
    ClientReadDatagrams();
    EXPECT_EQ(local_client.login_state, LOGIN_NOT_CONNECTED);
    EXPECT_EQ(net_failure_reason, 9);
    // The next frame finds no handle; the reason the player sees stays.
    ClientReadDatagrams();
    EXPECT_TRUE(NetLogHas("LocalClient.PacketHandle==NULL"));
    EXPECT_EQ(net_failure_reason, 9);
}

TEST_F(DatagramClient, MissingHandleEndsTheConnection) {
    local_client.PacketHandle = nullptr;
    local_client.login_state = LOGIN_PLAYING;
    ClientReadDatagrams();
    EXPECT_TRUE(NetLogHas("LocalClient.PacketHandle==NULL"));
    EXPECT_EQ(net_failure_reason, 7);
    EXPECT_EQ(local_client.login_state, LOGIN_NOT_CONNECTED);
}

TEST_F(DatagramClient, ClientSendsToTheServersGamePort) {
    uint16_t port = 0;
    RawSocket server(RawDatagram(&port));
    ASSERT_GE(server.s, 0);
    // The raw socket stands at the game port's place through the stream port's address.
    server_address = NetIpAddress(kNetTestHost, 0);
    EXPECT_EQ(ServerGameAddress().ip.port, 10052);
    uint8_t d[4] = {0, 0, dg_CS_ACTIONS, 0};
    local_client.next_sequence = 9;
    const bool sent = Client_SendPrivatePacket(d, 4);
    EXPECT_EQ(local_client.next_sequence, 10);
    EXPECT_EQ(d[3], 9);
    EXPECT_TRUE(VerifyDatagramChecksum(d, 4));
    EXPECT_EQ(local_client.stats.datagram_bytes_sent, sent ? 32 : 0);
}

TEST_F(DatagramClient, StatusBroadcastAtMostOnceASecond) {
    net_provider = kNetFamilyIp;
    const uint32_t now = f_ms_since_start();
    local_client.last_packet_time = now - 500;
    BroadcastStatusRequest();
    EXPECT_EQ(local_client.last_packet_time, now - 500);
    EXPECT_EQ(local_client.stats.datagram_bytes_sent, 0);
    local_client.last_packet_time = now - 1500;
    BroadcastStatusRequest();
    EXPECT_GE(local_client.last_packet_time, now);
    // Whether the network lets a broadcast out is its own matter; a sent one counts.
    EXPECT_TRUE(local_client.stats.datagram_bytes_sent == 0 || local_client.stats.datagram_bytes_sent == 4 + 28);
}

// A network without a route to the broadcast address or to one server: its
// loopback table with sends there failing.
int SendToWithoutRoutes(int s, const void* data, uint32_t length, const HostNetEndpoint& to, int* error) {
    if (to.address == 0xFFFFFFFF) *error = kHostNetNetworkUnreachable;
    else if (to.address == 0x0A000009) *error = kHostNetHostUnreachable;
    else return HostNetLoopback().send_to(s, data, length, to, error);
    return -1;
}

// Each cause of failed sends is logged once, and its count when the browser
// or the network game stops; a send that goes through between two failures
// does not start the cause afresh.
TEST(DatagramSendFailures, OneLinePerCauseThenItsCount) {
    HostLoopbackReset();
    HostNetOps no_routes = HostNetLoopback();
    no_routes.send_to = SendToWithoutRoutes;
    HostNetSelect(&no_routes);
    NetLogLines().clear();
    SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
    network_enabled = 1;
    f_init_winsock();
    ResetNetGameGlobals();
    net_provider = kNetFamilyIp;
    is_client = 1;
    local_client.PacketHandle = netGetProviderHandle(kNetFamilyIp);
    ASSERT_NE(local_client.PacketHandle, nullptr);

    const NetAddress dead = NetIpAddress(0x0A000009, 10052), live = NetIpAddress(kNetTestHost, 10052);
    for (int i = 0; i < 79; ++i) {
        local_client.last_packet_time = f_ms_since_start() - 2000;
        BroadcastStatusRequest();
        uint8_t ping[12] = {0, 0, dg_PING, 0};
        if (i < 3) {
            EXPECT_FALSE(NetSendPacket(&dead, ping, sizeof ping, false));
        }
        EXPECT_TRUE(NetSendPacket(&live, ping, sizeof ping, false));
    }
    const auto lines = [] {
        std::vector<std::string> out;
        for (const std::string& l : NetLogLines())
            if (l.rfind("NetSendPacket Error: ", 0) == 0) out.push_back(l);
        return out;
    };
    ASSERT_EQ(lines().size(), 2u) << "one line for each cause so far";
    const std::string unreachable = lines()[0].substr(21), host = lines()[1].substr(21);
    EXPECT_NE(unreachable, host);
    LogSendFailureCounts();
    const std::vector<std::string> counted = lines();
    ASSERT_EQ(counted.size(), 4u);
    EXPECT_EQ(counted[2], "NetSendPacket Error: " + unreachable + ": 79 times in all");
    EXPECT_EQ(counted[3], "NetSendPacket Error: " + host + ": 3 times in all");
    // Counted once: the next stop has nothing to add; after it a cause is new again.
    LogSendFailureCounts();
    EXPECT_EQ(lines().size(), 4u);
    local_client.last_packet_time = f_ms_since_start() - 2000;
    BroadcastStatusRequest();
    EXPECT_EQ(lines().size(), 5u);

    netCloseSystem();
    HostNetSelect(nullptr);
    SetSpyLineSink(nullptr);
    ResetNetGameGlobals();
}

TEST_F(DatagramClient, StatisticsBlockOfAClient) {
    local_client.stats.datagrams_counted = 7;
    local_client.stats.datagrams_lost = 2;
    local_client.stream_bytes_sent = 90;
    LogPacketStats();
    for (const char* line : {"PACKETSTATS", "Total Packets 7", "Total Secure Bytes Send 90", "Packets Lost: total:2",
                             "Packets out-of-order: total:0"})
        EXPECT_TRUE(NetLogHas(line)) << line;
    NetLogLines().clear();
    net_game_running = 0;
    LogPacketStats();
    EXPECT_TRUE(NetLogLines().empty());
}

// --- F9 overlay -----------------------------------------------------------------------------------

struct TextCall {
    int32_t x, y;
    std::string text;
};
std::vector<TextCall>& TextCalls() {
    static std::vector<TextCall> calls;
    return calls;
}

TEST_F(DatagramClient, OverlayListsPlayersAndRates) {
    const uint32_t saved_font = anim_set_first[anim_set::FONT];
    const int32_t saved_width = render_target.wSrc, saved_display = info_display, saved_mode = game_mode;
    anim_set_first[anim_set::FONT] = 0;  // no font loaded: nothing drawn, the rates still sampled
    MultiplayerConnection = 2;
    info_display = 1;
    game_mode = kBattleMode;
    local_client.stats.datagram_bytes_received = 1000;
    local_client.stats.rate_time = static_cast<int32_t>(f_ms_since_start()) - 2000;
    camera_reset_count = 0;
    DrawNetStatistics();
    EXPECT_EQ(camera_reset_count, 2);
    EXPECT_GT(local_client.stats.receive_rate, 0);
    EXPECT_LE(local_client.stats.receive_rate, 500);

    TextCalls().clear();
    text_call_observer = [](const char*, int32_t x, int32_t y, const char* text, int32_t) {
        TextCalls().push_back({x, y, text});
    };
    anim_set_first[anim_set::FONT] = 100;
    render_target.wSrc = 320;
    players[2].active = kPlayerJoined;
    players[2].client = 1;
    players[2].mode_score = 4;
    std::strcpy(players[2].name, "Ann");
    players[3].active = kPlayerJoined;
    players[3].client = 0;
    players[3].hidden = 1;  // the host, away
    DrawNetStatistics();
    text_call_observer = nullptr;
    anim_set_first[anim_set::FONT] = saved_font;
    render_target.wSrc = saved_width;
    info_display = saved_display;
    game_mode = saved_mode;

    std::vector<std::string> texts;
    for (const TextCall& c : TextCalls()) texts.push_back(std::to_string(c.x) + "," + std::to_string(c.y) + " " + c.text);
    const std::vector<std::string> expected = {"160,8 3", "180,8 \xA7" "1Ann", "288,8 4 ", "160,18 -------------",
                                               "160,28 recv " + std::to_string(local_client.stats.receive_rate * 8) +
                                                   " baud",
                                               "160,38 send 0 baud"};
    EXPECT_EQ(texts, expected);
}

} // namespace
} // namespace net_game_test
