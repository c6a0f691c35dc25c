#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/action_effects.h"
#include "net/datagram_io.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "resources/resources.h"
#include "tests/net/net_test_bytes.h"

namespace {

struct Sent {
    int32_t client;  // -1 for the server
    std::vector<uint8_t> bytes;
};
std::vector<Sent> sent;
struct Seen {
    bool to_server;
    int32_t skipped_client;
    std::string bytes;
};
std::vector<Seen> seen;
std::vector<std::string> applied;

// Every buffer empty, clients 2, 3 and 5 playing, sends and queued records recorded.
class NetActionBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        seen.clear();
        applied.clear();
        std::memset(net_clients, 0, sizeof net_clients);
        for (int c : {2, 3, 5}) net_clients[c].state = kClientJoined;
        net_clients[4].state = kClientNotJoined;  // logging in
        saved_sends_ = net_action_sends;
        net_action_sends = {
            [](int32_t client, uint8_t* d, int32_t n) {
                sent.push_back({client, {d, d + n}});
                return true;
            },
            [](uint8_t* d, int32_t n) {
                sent.push_back({-1, {d, d + n}});
                return true;
            },
            nullptr};
        net_action_sink = [](bool to_server, int32_t skipped, const uint8_t* a, uint32_t size) {
            seen.push_back({to_server, skipped, ToHex(a, size)});
        };
        InitNetActions();
    }
    void TearDown() override {
        net_action_sends = saved_sends_;
        net_action_sink = nullptr;
        InstallNetActionHandlers();
        std::memset(net_clients, 0, sizeof net_clients);
        InitNetActions();
    }
    NetActionSends saved_sends_{};
};

const uint8_t kKill[] = {actOBJECTKILL, 0x0A, 0x06};

// The records of the action datagrams sent so far to a client (or the server, -1), as hex.
std::vector<std::string> RecordsSentTo(int32_t client) {
    std::vector<std::string> out;
    for (const Sent& s : sent)
        if (s.client == client && s.bytes.size() > 12) out.push_back(ToHex(s.bytes.data() + 12, s.bytes.size() - 12));
    return out;
}

TEST_F(NetActionBuffers, InitEmptiesEveryChannel) {
    QueueActionForClients(kKill, 0);
    QueueActionForServer(kKill);
    server_action_channels[7].level = 3;
    InitNetActions();
    for (const ActionChannel& c : server_action_channels) {
        EXPECT_FALSE(ActionChannelHasWork(c, 0));
        EXPECT_EQ(c.level, 0);
        EXPECT_EQ(c.next, 0);
    }
    EXPECT_FALSE(ActionChannelHasWork(client_action_channel, 0));
}

// A flush sends what is queued in as few datagrams of at most 250 bytes as
// hold it: 12 header bytes and 79 kills in the first.
TEST_F(NetActionBuffers, AFlushSendsWhatIsQueuedInDatagramsOf250Bytes) {
    FlushActionsToServer();
    FlushActionsToClient(2);
    EXPECT_TRUE(sent.empty());

    const uint8_t gem[] = {actOBJECTPICKUPGEM, 0x03, 0x8C, 0x02, 0x09};
    QueueActionForServer(gem);
    QueueActionForServer(kKill);
    EXPECT_TRUE(sent.empty());
    FlushActionsToServer();
    ASSERT_EQ(sent.size(), 1u);
    // Type 8, ack 0, nothing held, first record 0, level 0, two records.
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 2, 18), "08 00 00 00 00 00 00 00 00 02 16 03 8c 02 09 11 0a 06");
    FlushActionsToServer();
    EXPECT_EQ(sent.size(), 1u);

    sent.clear();
    for (int i = 0; i < 83; ++i) QueueActionForServer(kKill);
    FlushActionsToServer();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes.size(), 249u);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 4, 8), "00 00 00 00 02 00 00 4f");
    EXPECT_EQ(ToHex(sent[1].bytes.data() + 4, 8), "00 00 00 00 51 00 00 04");
    EXPECT_EQ(seen.size(), 85u);
    EXPECT_TRUE(seen[0].to_server);
}

TEST_F(NetActionBuffers, ClientsGetWhatIsQueuedForThem) {
    QueueActionForClients(kKill, 0);   // 2, 3 and 5
    QueueActionForClients(kKill, 3);   // 2 and 5
    const uint8_t change[] = {actCHANGECHARACTER, 0x43};
    QueueActionForClients(change, 5);  // 2 and 3
    for (int c = 0; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    ASSERT_EQ(sent.size(), 3u);  // not 4, still logging in, nor the host itself
    EXPECT_EQ(sent[0].client, 2);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 2, 18), "07 00 00 00 00 00 00 00 00 03 11 0a 06 11 0a 06 09 43");
    EXPECT_EQ(RecordsSentTo(3), std::vector<std::string>{"11 0a 06 09 43"});
    EXPECT_EQ(RecordsSentTo(5), std::vector<std::string>{"11 0a 06 11 0a 06"});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].skipped_client, 3);
    EXPECT_FALSE(seen[1].to_server);
    // A record with no action behind it adds nothing.
    const uint8_t none[] = {actNONE};
    QueueActionForClients(none, 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(NetActionBuffers, ReservedRecordIsFilledInPlace) {
    uint8_t* r = ReserveActionForClient(actPLAYERHITSHIELD, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], actPLAYERHITSHIELD);
    r[1] = 7;
    EXPECT_TRUE(seen.empty());  // reported once the payload is there
    FlushActionsToClient(2);
    FlushActionsToClient(3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].skipped_client, -3);
    EXPECT_EQ(seen[0].bytes, "0d 07");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RecordsSentTo(3), std::vector<std::string>{"0d 07"});

    // Nowhere to go: the caller still has a record to write.
    for (int32_t client : {0, -1, 16}) {
        uint8_t* s = ReserveActionForClient(actPLAYERHITSHIELD, client);
        ASSERT_NE(s, nullptr);
        s[1] = 1;
    }
    EXPECT_NE(ReserveActionForClient(actNONE, 2), nullptr);
    EXPECT_FALSE(ActionChannelHasWork(server_action_channels[2], 0));
}

// A server handler that applies every kill but refuses pickups, and rewrites stomps.
ActionOutcome ServerApplies(uint8_t* record, const ActionFrom& from) {
    applied.push_back(std::string(net_action_name[record[0] & 63]) + " from " + std::to_string(from.client));
    if ((record[0] & 63) == actPLAYERSTOMP) record[1] = 0x41;
    return {(record[0] & 63) != actOBJECTPICKUP ? ActionVerdict::relayed : ActionVerdict::applied, {}};
}

void ClientApplies(const uint8_t* record) { applied.push_back(net_action_name[record[0] & 63]); }

TEST_F(NetActionBuffers, ServerReadsAppliesAndRelays) {
    for (int id : {actOBJECTKILL, actOBJECTPICKUP, actPLAYERSTOMP, actTREASUREFINISH})
        server_action_handlers[id] = ServerApplies;
    // A kill, an action the server does not handle (skipped), a refused pickup,
    // a stomp, a treasure finish, and a kill cut short.
    std::vector<uint8_t> d =
        StampedDatagram("08 00 00 00 00 00 00 00 00 06 11 0a 06 03 00 15 0a 06 02 0f 61 04 1f 03 0a 11 0a");
    ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 2);
    EXPECT_EQ(applied, (std::vector<std::string>{"actOBJECTKILL from 2", "actOBJECTPICKUP from 2",
                                                 "actPLAYERSTOMP from 2", "actTREASUREFINISH from 2"}));
    // The same datagram again (the client missed the acknowledgement): nothing twice.
    ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 2);
    EXPECT_EQ(applied.size(), 4u);
    // Relayed to the other playing clients as the server left them; the
    // sender hears of its datagram only as acknowledged (6 records).
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    EXPECT_EQ(RecordsSentTo(3), std::vector<std::string>{"11 0a 06 0f 41 04 1f 03 0a"});
    EXPECT_EQ(RecordsSentTo(5), RecordsSentTo(3));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 2, 10), "07 00 06 00 00 00 00 00 00 00");
}

// Each record is judged at the moment it was made: a client puts an
// actMOMENT naming its last state's sequence number before the first record
// it queues after that state went (none before its first state); the
// server hands each record after it that moment, and forgets it with the level.
std::vector<int64_t> moments;
ActionOutcome NoteMoment(uint8_t*, const ActionFrom& from) {
    moments.push_back(from.moment.known ? int64_t{from.moment.sequence} : -1);
    return {ActionVerdict::applied, {}};
}

TEST_F(NetActionBuffers, EachRecordCarriesTheMomentItWasMadeAt) {
    QueueActionForServer(kKill);
    NoteStateSentToServer(0xFE);
    QueueActionForServer(kKill);
    QueueActionForServer(kKill);
    NoteStateSentToServer(0x01);
    QueueActionForServer(kKill);
    FlushActionsToServer();
    const std::string records = "11 0a 06 21 fe 11 0a 06 11 0a 06 21 01 11 0a 06";
    EXPECT_EQ(RecordsSentTo(-1), std::vector<std::string>{records});
    EXPECT_EQ(seen.size(), 4u) << "the moments are the channel's, not the game's records";

    moments.clear();
    ForgetArrivals(2);  // not heard from yet: the numbers as they come
    server_action_handlers[actOBJECTKILL] = NoteMoment;
    std::vector<uint8_t> d = StampedDatagram("08 00 00 00 00 00 00 00 00 06 " + records);
    ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 2);
    EXPECT_EQ(moments, (std::vector<int64_t>{-1, 254, 254, 1}));
    // A new level: nothing is known of a moment until the next actMOMENT.
    HoldLevelChange(2);
    ReleaseLevelChange(2);
    d = StampedDatagram("08 00 00 00 00 00 00 00 01 01 11 0a 06");
    ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 2);
    EXPECT_EQ(moments, (std::vector<int64_t>{-1, 254, 254, 1, -1}));
}

TEST_F(NetActionBuffers, ClientStopsWhereItMust) {
    for (int id = 1; id < actLAST; ++id) client_action_handlers[id] = ClientApplies;
    std::vector<uint8_t> d = StampedDatagram("07 00 00 00 00 00 00 00 00 03 11 0a 06 10 03 0a 11 0a 06");
    ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    EXPECT_EQ(applied, std::vector<std::string>{"actOBJECTKILL"});

    applied.clear();
    // The last record runs past the end: the whole ones before it are applied.
    d = StampedDatagram("07 00 00 00 00 00 03 00 00 02 20 0a 06 64 00 c8 00 16 03 8c 02");
    ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    EXPECT_EQ(applied, std::vector<std::string>{"actDIAMONDUPDATE"});

    applied.clear();
    // Too short for the action header, or of another level: nothing read.
    d = StampedDatagram("07 00 00 00 00 00 05 00 00 01 11 0a 06");
    ApplyServerActions(d.data(), 11);
    d = StampedDatagram("07 00 00 00 00 00 05 00 01 01 11 0a 06");
    ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    EXPECT_TRUE(applied.empty());
}

} // namespace

namespace {

// The server's level change: the actions of the level that ended still
// reach each client before it hears of the change, and none of them counts in
// the next level, whose actions wait meanwhile and carry the next level's count.
uint32_t test_now = 0;

TEST_F(NetActionBuffers, ALevelChangeWaitsForTheLastLevelsActions) {
    test_now = 1000;
    net_action_sends.now_ms = [] { return test_now; };
    const uint8_t kOtherKill[] = {actOBJECTKILL, 0x0B, 0x06};
    QueueActionForClients(kKill, 0);  // the level that ends: not sent yet
    ServerSendLevelChange();
    for (int c : {2, 3, 5}) EXPECT_TRUE(LevelChangeHeld(c)) << c;
    QueueActionForClients(kOtherKill, 0);  // the next level's
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent& s : sent) EXPECT_EQ(ToHex(s.bytes.data() + 10, 5), "00 01 11 0a 06") << s.client;

    // Client 2 acknowledges: its change goes, and the next level's actions follow.
    std::vector<uint8_t> ack = StampedDatagram("08 00 01 00 00 00 00 00 00 00");
    ApplyClientActions(ack.data(), static_cast<int32_t>(ack.size()), 2);
    EXPECT_TRUE(LevelChangeDue(2));
    EXPECT_FALSE(LevelChangeDue(3));
    ServerReleaseHeldLevelChanges();
    EXPECT_FALSE(LevelChangeHeld(2));
    EXPECT_TRUE(LevelChangeHeld(3));
    sent.clear();
    FlushActionsToClient(2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 8, 7), "00 00 01 01 11 0b 06");

    // The others' hold runs out: the last level's action is given up.
    test_now += kLevelChangeHoldMs;
    ServerReleaseHeldLevelChanges();
    for (int c : {3, 5}) EXPECT_FALSE(LevelChangeHeld(c)) << c;
    sent.clear();
    FlushActionsToClient(3);
    EXPECT_EQ(RecordsSentTo(3), std::vector<std::string>{"11 0b 06"});

    // Nothing owed: the next change goes at once.
    for (int c : {2, 3, 5}) FlushActionsToClient(c);
    for (int c : {2, 3, 5}) {
        std::vector<uint8_t> all = StampedDatagram("08 00 01 00 00 00 00 00 01 00");
        ApplyClientActions(all.data(), static_cast<int32_t>(all.size()), c);
    }
    ServerSendLevelChange();
    for (int c : {2, 3, 5}) EXPECT_FALSE(LevelChangeHeld(c)) << c;
}

// Between levels the client's flush time starts again; its channel does not.
TEST_F(NetActionBuffers, ResetBetweenLevelsClearsTheFlushTimeOnly) {
    ASSERT_EQ(game_resource_reset_hooks.clear_net_client_value, &ClearClientActionFlushTime);
    local_client.last_action_flush = 123456;
    QueueActionForServer(kKill);
    game_resource_reset_hooks.clear_net_client_value();
    EXPECT_EQ(local_client.last_action_flush, 0u);
    EXPECT_TRUE(ActionChannelHasRecords(client_action_channel));
}

} // namespace
