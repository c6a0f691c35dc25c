#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/action_effects.h"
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
            }};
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

TEST_F(NetActionBuffers, InitEmptiesEveryBuffer) {
    server_action_buffers[7].bytes[100] = 9;
    server_action_buffers[7].fill = 120;
    client_action_buffer.fill = 30;
    InitNetActions();
    for (const NetActionBuffer& b : server_action_buffers) {
        EXPECT_EQ(b.fill, 4);
        EXPECT_EQ(b.bytes[2], dg_SC_ACTIONS);
        EXPECT_EQ(b.bytes[3], 0);
    }
    EXPECT_EQ(server_action_buffers[7].bytes[100], 0);
    EXPECT_EQ(client_action_buffer.fill, 4);
    EXPECT_EQ(client_action_buffer.bytes[2], dg_CS_ACTIONS);
}

// 4 + 82 x 3 = 250 bytes fit; the 83rd record sends those first.
TEST_F(NetActionBuffers, FillsTo250BytesThenSends) {
    for (int i = 0; i < 82; ++i) QueueActionForServer(kKill);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(client_action_buffer.fill, 250);
    QueueActionForServer(kKill);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].client, -1);
    ASSERT_EQ(sent[0].bytes.size(), 250u);
    EXPECT_EQ(sent[0].bytes[2], dg_CS_ACTIONS);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 247, 3), "11 0a 06");
    EXPECT_EQ(client_action_buffer.fill, 7);
    EXPECT_EQ(ToHex(client_action_buffer.bytes + 4, 3), "11 0a 06");
    EXPECT_EQ(seen.size(), 83u);
    EXPECT_TRUE(seen[0].to_server);
}

TEST_F(NetActionBuffers, FlushSendsWhatIsQueuedOnly) {
    FlushActionsToServer();
    FlushActionsToClient(2);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(client_action_buffer.fill, 4);

    const uint8_t gem[] = {actOBJECTPICKUPGEM, 0x03, 0x8C, 0x02, 0x09};
    QueueActionForServer(gem);
    QueueActionForServer(kKill);
    FlushActionsToServer();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 2, 10), "08 00 16 03 8c 02 09 11 0a 06");
    EXPECT_EQ(client_action_buffer.fill, 4);
    FlushActionsToServer();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(NetActionBuffers, ClientsGetWhatIsQueuedForThem) {
    QueueActionForClients(kKill, 0);   // 2, 3 and 5
    QueueActionForClients(kKill, 3);   // 2 and 5
    const uint8_t change[] = {actCHANGECHARACTER, 0x43};
    QueueActionForClients(change, 5);  // 2 and 3
    EXPECT_EQ(server_action_buffers[2].fill, 4 + 3 + 3 + 2);
    EXPECT_EQ(server_action_buffers[3].fill, 4 + 3 + 2);
    EXPECT_EQ(server_action_buffers[5].fill, 4 + 3 + 3);
    EXPECT_EQ(server_action_buffers[4].fill, 4);  // not playing yet
    EXPECT_EQ(server_action_buffers[0].fill, 4);  // the host itself
    for (int c = 0; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].client, 2);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 2, 10), "07 00 11 0a 06 11 0a 06 09 43");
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
    ASSERT_EQ(r, server_action_buffers[3].bytes + 4);
    EXPECT_EQ(r[0], actPLAYERHITSHIELD);
    r[1] = 7;
    EXPECT_EQ(server_action_buffers[3].fill, 6);
    EXPECT_EQ(server_action_buffers[2].fill, 4);
    EXPECT_TRUE(seen.empty());  // reported once the payload is there
    FlushActionsToClient(3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].skipped_client, -3);
    EXPECT_EQ(seen[0].bytes, "0d 07");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0].bytes.data() + 4, 2), "0d 07");

    // Nowhere to go: the caller still has a record to write.
    for (int32_t client : {0, -1, 16}) {
        uint8_t* s = ReserveActionForClient(actPLAYERHITSHIELD, client);
        ASSERT_NE(s, nullptr);
        s[1] = 1;
    }
    EXPECT_NE(ReserveActionForClient(actNONE, 2), nullptr);
    EXPECT_EQ(server_action_buffers[2].fill, 4);
}

// A server handler that applies every kill but refuses pickups, and rewrites stomps.
bool ServerApplies(uint8_t* record, int32_t client) {
    applied.push_back(std::string(net_action_name[record[0] & 63]) + " from " + std::to_string(client));
    if ((record[0] & 63) == actPLAYERSTOMP) record[1] = 0x41;
    return (record[0] & 63) != actOBJECTPICKUP;
}

void ClientApplies(const uint8_t* record) { applied.push_back(net_action_name[record[0] & 63]); }

TEST_F(NetActionBuffers, ServerReadsAppliesAndRelays) {
    for (int id : {actOBJECTKILL, actOBJECTPICKUP, actPLAYERSTOMP, actTREASUREFINISH})
        server_action_handlers[id] = ServerApplies;
    // A kill, an action the server does not handle (skipped), a refused pickup,
    // a stomp, a treasure finish, and a kill cut short.
    std::vector<uint8_t> d = StampedDatagram("08 00 11 0a 06 03 00 15 0a 06 02 0f 61 04 1f 03 0a 11 0a");
    ApplyClientActions(d.data(), static_cast<int32_t>(d.size()), 2);
    EXPECT_EQ(applied, (std::vector<std::string>{"actOBJECTKILL from 2", "actOBJECTPICKUP from 2",
                                                 "actPLAYERSTOMP from 2", "actTREASUREFINISH from 2"}));
    // Relayed to the other playing clients as the server left them.
    EXPECT_EQ(ToHex(server_action_buffers[3].bytes + 4, server_action_buffers[3].fill - 4),
              "11 0a 06 0f 41 04 1f 03 0a");
    EXPECT_EQ(server_action_buffers[5].fill, server_action_buffers[3].fill);
    EXPECT_EQ(server_action_buffers[2].fill, 4);
}

TEST_F(NetActionBuffers, ClientStopsWhereItMust) {
    for (int id = 1; id < actLAST; ++id) client_action_handlers[id] = ClientApplies;
    std::vector<uint8_t> d = StampedDatagram("07 00 11 0a 06 1f 03 0a 11 0a 06");
    ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    EXPECT_EQ(applied, std::vector<std::string>{"actOBJECTKILL"});

    applied.clear();
    // The last record runs past the end: the whole ones before it are applied.
    d = StampedDatagram("07 00 20 0a 06 64 00 c8 00 16 03 8c 02");
    ApplyServerActions(d.data(), static_cast<int32_t>(d.size()));
    EXPECT_EQ(applied, std::vector<std::string>{"actDIAMONDUPDATE"});

    applied.clear();
    d = StampedDatagram("07 00");
    ApplyServerActions(d.data(), 4);
    EXPECT_TRUE(applied.empty());
}

} // namespace

namespace {

// The server's level change drops what was queued in the level that ended: a
// kill there must not count in the new round.
TEST_F(NetActionBuffers, ALevelChangeDropsWhatTheLastLevelQueued) {
    QueueActionForClients(kKill, 0);
    ServerSendLevelChange();
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    EXPECT_TRUE(sent.empty());
    QueueActionForClients(kKill, 0);
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) FlushActionsToClient(c);
    EXPECT_EQ(sent.size(), 3u);
}

// Between levels the client's flush time starts again; a buffer's fill must
// not, or the next record would land on the header.
TEST_F(NetActionBuffers, ResetBetweenLevelsClearsTheFlushTimeOnly) {
    ASSERT_EQ(game_resource_reset_hooks.clear_net_client_value, &ClearClientActionFlushTime);
    local_client.last_action_flush = 123456;
    QueueActionForServer(kKill);
    game_resource_reset_hooks.clear_net_client_value();
    EXPECT_EQ(local_client.last_action_flush, 0u);
    EXPECT_EQ(client_action_buffer.fill, 7);
}

} // namespace
