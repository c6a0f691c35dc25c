// The POSIX socket table's own roads that the socket layer's tests reach only
// by chance: the socket thread's wait set across a closed and reused socket
// number, and the datagrams taken many a call.
#include <gtest/gtest.h>

#include <vector>

#include "host/host_net.h"

namespace {

constexpr uint32_t kLocalHost = 0x7F000001;

class PosixSockets : public ::testing::Test {
protected:
    const HostNetOps& net = HostNetPosix();
    std::vector<int> opened;

    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(net.start(&error)) << error;
    }
    void TearDown() override {
        for (int s : opened) net.close(s);
        net.stop();
    }
    // A datagram socket bound to a port of its own on 127.0.0.1, and that port.
    int OpenDatagram(uint16_t* port) {
        int error = 0;
        const int s = net.open(kHostNetIp, kHostNetDatagram, &error);
        EXPECT_GE(s, 0) << error;
        if (s < 0) return -1;
        HostNetEndpoint bound = {0, 0};
        EXPECT_TRUE(net.bind(s, {kLocalHost, 0}, false, &error));
        EXPECT_TRUE(net.local_endpoint(s, &bound, &error));
        *port = bound.port;
        opened.push_back(s);
        return s;
    }
    void Forget(int s) { std::erase(opened, s); }
};

// The wait keeps its sockets between calls: a socket closed and a new one
// given the same number must be waited on afresh, though the entry asks
// for the same events.
TEST_F(PosixSockets, TheThreadsWaitFindsASocketWhoseNumberWasReused) {
    uint16_t first_port = 0, second_port = 0, sender_port = 0;
    const int first = OpenDatagram(&first_port);
    const int sender = OpenDatagram(&sender_port);
    ASSERT_GE(first, 0);
    ASSERT_GE(sender, 0);
    HostNetPollEntry entry = {first, kHostNetReadable, 0};
    EXPECT_EQ(net.poll(&entry, 1, 0, true), 0);

    net.close(first);
    Forget(first);
    const int second = OpenDatagram(&second_port);
    ASSERT_EQ(second, first) << "the system gave the new socket another number";
    int error = 0;
    ASSERT_EQ(net.send_to(sender, "ping", 4, {kLocalHost, second_port}, &error), 4);
    entry = {second, kHostNetReadable, 0};
    EXPECT_EQ(net.poll(&entry, 1, 2000, true), 1);
    EXPECT_EQ(entry.ready & kHostNetReadable, kHostNetReadable);
}

// Each datagram keeps its sender and whole length, a longer one than its
// buffer too; a call with nothing waiting fails with would-block.
TEST_F(PosixSockets, ReceiveManyTakesWhatWaitsAsReceiveFromWould) {
    uint16_t receiver_port = 0, sender_port = 0;
    const int receiver = OpenDatagram(&receiver_port);
    const int sender = OpenDatagram(&sender_port);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    ASSERT_NE(net.receive_many, nullptr);
    const std::vector<uint32_t> lengths = {4, 600, 1, 512};
    const std::vector<uint8_t> bytes(600, 0x5C);
    int error = 0;
    for (uint32_t length : lengths)
        ASSERT_EQ(net.send_to(sender, bytes.data(), length, {kLocalHost, receiver_port}, &error),
                  static_cast<int>(length));

    std::vector<std::vector<uint8_t>> buffers(6, std::vector<uint8_t>(512));
    std::vector<HostNetDatagramSlot> slots(buffers.size());
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = {buffers[i].data(), 512, 0, {0, 0}, true};
    ASSERT_EQ(net.receive_many(receiver, slots.data(), static_cast<int>(slots.size()), &error), 4) << error;
    for (size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[i].length, lengths[i]);
        EXPECT_EQ(slots[i].from.address, kLocalHost);
        EXPECT_EQ(slots[i].from.port, sender_port);
        EXPECT_FALSE(slots[i].broadcast);
        EXPECT_EQ(buffers[i][0], 0x5C);
    }
    EXPECT_EQ(net.receive_many(receiver, slots.data(), static_cast<int>(slots.size()), &error), -1);
    EXPECT_EQ(error, kHostNetWouldBlock);
}

} // namespace
