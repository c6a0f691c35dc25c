// Tests on the game's fixed ports: ctest runs them one at a time under the
// netports lock, since the ports are the machine's, not the test's.
#include <gtest/gtest.h>

#include "tests/support/net_fixture.h"

namespace {
constexpr uint16_t kGamePort = 10052;
}

using NetSocketFixedPorts = NetSocketFixture;

// The server side closes first, so its end of the connection lingers on the
// port; a listener still starts there again at once.
TEST_P(NetSocketFixedPorts, ServerRestartsAtOnceOnTheGamePort) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AcceptedHandles().clear();
        const NetAddress game = NetIpAddress(0, kGamePort);
        NET_HANDLE* listener = netListen(&game, RecordAccept);
        ASSERT_NE(listener, nullptr) << netGetLastError();
        const NetAddress target = NetIpAddress(kNetTestHost, kGamePort);
        NET_HANDLE* client = netConnect(&target);
        ASSERT_NE(client, nullptr) << netGetLastError();
        ASSERT_TRUE(WaitUntil([] {
            f_msg_cb_handler1();
            return !AcceptedHandles().empty();
        }));
        NET_HANDLE* server = AcceptedHandles()[0];
        ASSERT_TRUE(netWrite(server, "level", 5, true));
        ASSERT_TRUE(WaitUntil([&] { return netGetQueueInfo(client).bytes == 5; }));
        EXPECT_TRUE(netClose(server));
        EXPECT_TRUE(netClose(listener));
        EXPECT_TRUE(WaitUntil([&] { return netIsClosed(client); }));
        EXPECT_TRUE(netClose(client));
    }
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketFixedPorts, ::testing::Values("Posix", "Loopback"), BackendName);
