// The socket layer on 127.0.0.1, over the system's sockets and over the
// loopback network: the socket thread's queues, accepts, closes and the
// operations' failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/support/net_fixture.h"

namespace {

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

uint32_t MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

int32_t QueuedBytes(NET_HANDLE* h) { return netGetQueueInfo(h).bytes; }
int32_t QueuedRecords(NET_HANDLE* h) { return netGetQueueInfo(h).records; }

} // namespace

// --- Streams ---------------------------------------------------------------------------------

using NetSocketStreams = NetSocketFixture;

TEST_P(NetSocketStreams, ReadTakesQueuedBytesInOrderAcrossChunks) {
    StreamPair pair = OpenPair();
    ASSERT_NE(pair.server, nullptr);
    char buffer[16];
    EXPECT_EQ(netRead(pair.server, buffer, sizeof buffer), 0);

    // More than one chunk, so the bytes span two and the first empties.
    const std::vector<uint8_t> sent = Pattern(kNetChunkBytes + 100, 1);
    ASSERT_TRUE(netWrite(pair.client, sent.data(), static_cast<uint32_t>(sent.size()), true)) << netGetLastError();
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(pair.server) == static_cast<int32_t>(sent.size()); }));

    std::vector<uint8_t> got(sent.size() + 50);
    EXPECT_EQ(netRead(pair.server, got.data(), 5000), 5000);
    EXPECT_EQ(QueuedBytes(pair.server), static_cast<int32_t>(sent.size()) - 5000);
    // A request larger than what is queued gets what is queued.
    EXPECT_EQ(netRead(pair.server, got.data() + 5000, 10000), static_cast<int32_t>(sent.size()) - 5000);
    got.resize(sent.size());
    EXPECT_EQ(got, sent);
    EXPECT_EQ(QueuedBytes(pair.server), 0);
    EXPECT_EQ(netRead(pair.server, buffer, sizeof buffer), 0);

    // And the other way, after the queue emptied once.
    ASSERT_TRUE(netWrite(pair.server, "pong", 4, false));
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(pair.client) == 4; }));
    EXPECT_EQ(netRead(pair.client, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    EXPECT_TRUE(netWrite(pair.client, "", 0, false));
}

TEST_P(NetSocketStreams, FloodStaysWithinTheCapAndEveryByteArrives) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    RawSocket raw(RawConnect(netGetLocalAddress(listener)->ip.port));
    ASSERT_GE(raw.s, 0);
    ASSERT_TRUE(WaitForAccepted());
    StreamPair pair;
    pair.server = AcceptedHandles()[0];
    const std::vector<uint8_t> sent = Pattern(1 << 20, 7);
    std::atomic<bool> sent_all{false};
    std::thread peer([&] { sent_all = RawSendAll(raw.s, sent.data(), sent.size(), 30000); });
    // Unread, the queue fills to the cap and the thread stops reading there.
    EXPECT_TRUE(WaitUntil([&] { return QueuedBytes(pair.server) == kNetStreamQueueCap; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(QueuedBytes(pair.server), kNetStreamQueueCap);

    std::vector<uint8_t> got;
    std::vector<uint8_t> buffer(3000);
    int32_t most = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got.size() < sent.size() && MsSince(start) < 20000) {
        const int32_t queued = QueuedBytes(pair.server);
        if (queued > most) most = queued;
        const int32_t n = netRead(pair.server, buffer.data(), static_cast<int32_t>(buffer.size()));
        ASSERT_GE(n, 0);
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    peer.join();
    EXPECT_TRUE(sent_all.load());
    EXPECT_LE(most, kNetStreamQueueCap);
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A peer that never reads cannot make a write wait: once the system's buffer
// is full, writes without wait fail at once and writes with wait fill the
// send queue, until the write that would pass its limit ends the stream.
TEST_P(NetSocketStreams, PeerThatNeverReadsFillsTheSendQueueToItsLimit) {
    StreamPair pair = OpenPair();
    ASSERT_NE(pair.server, nullptr);
    NET_HANDLE* server = pair.server;

    const std::vector<uint8_t> block(64 * 1024, 0x5A);
    int writes = 0;
    while (netWrite(server, block.data(), static_cast<uint32_t>(block.size()), false) && writes < 4000) ++writes;
    // The peer's socket thread still takes bytes into its read queue until
    // that is full, freeing room the queue below would drain into; a busy
    // machine may run it only now. Wait for it, then fill the room it left.
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(pair.client) == kNetStreamQueueCap; }));
    while (netWrite(server, block.data(), static_cast<uint32_t>(block.size()), false) && writes < 4000) ++writes;
    ASSERT_LT(writes, 4000);
    EXPECT_EQ(netGetLastError(), nullptr);
    EXPECT_FALSE(netIsClosed(server));
    const uint32_t first_waiting = netGetSendInfo(server).queued;
    // The system may take part of a block without wait; the rest waits whole.
    EXPECT_LT(first_waiting, block.size());

    // 3,000 bytes at a time: the write that would pass 20,000 more waiting bytes ends the stream.
    net_send_queue_limit = first_waiting + 20000;
    const std::vector<uint8_t> piece(3000, 0x33);
    int taken = 0;
    while (netWrite(server, piece.data(), static_cast<uint32_t>(piece.size()), true)) ++taken;
    EXPECT_EQ(taken, 6);
    EXPECT_STREQ(netGetLastError(), "No more buffer space");
    EXPECT_TRUE(netIsClosed(server));
    const NetSendInfo info = netGetSendInfo(server);
    EXPECT_TRUE(info.overflowed);
    EXPECT_EQ(info.queued, 0u);

    // Nothing more is written to the ended stream, and its failure is logged once.
    NetLogLines().clear();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(netWrite(server, "x", 1, true));
        EXPECT_STREQ(netGetLastError(), "NET_HANDLE has closed");
    }
    EXPECT_EQ(NetLogLines(), std::vector<std::string>{"NET: netWrite failed: NET_HANDLE has closed"});
}

// What waits in the send queue reaches the peer whole and in order once it reads.
TEST_P(NetSocketStreams, QueuedBytesArriveInOrderOnceThePeerReads) {
    const uint16_t port = [] {
        const NetAddress local = NetIpAddress(kNetTestHost, 0);
        NET_HANDLE* listener = netListen(&local, RecordAccept);
        return listener ? netGetLocalAddress(listener)->ip.port : uint16_t{0};
    }();
    ASSERT_NE(port, 0);
    RawSocket peer(RawConnect(port));
    ASSERT_GE(peer.s, 0);
    ASSERT_TRUE(WaitForAccepted());
    NET_HANDLE* server = AcceptedHandles()[0];
    // Pieces of odd sizes, until some of them wait in the queue across its chunks.
    const std::vector<uint8_t> sent = Pattern(32 * 1024 * 1024, 5);
    size_t at = 0;
    while (at < sent.size() && netGetSendInfo(server).queued < 3 * kNetChunkBytes) {
        const size_t n = std::min<size_t>(1000 + at % 7000, sent.size() - at);
        ASSERT_TRUE(netWrite(server, sent.data() + at, static_cast<uint32_t>(n), true));
        at += n;
    }
    ASSERT_GE(netGetSendInfo(server).queued, 3u * kNetChunkBytes);
    std::string got;
    ASSERT_TRUE(WaitUntil([&] {
        got += RawReceive(peer.s, 65536);
        return got.size() == at;
    }, 10000));
    EXPECT_EQ(std::memcmp(got.data(), sent.data(), at), 0);
    EXPECT_EQ(netGetSendInfo(server).queued, 0u);
    EXPECT_FALSE(netIsClosed(server));
}

TEST_P(NetSocketStreams, PeerCloseIsSeenOnEveryStreamKind) {
    // The connecting side: its peer closes through the layer.
    StreamPair pair = OpenPair();
    ASSERT_NE(pair.server, nullptr);
    ASSERT_TRUE(netWrite(pair.server, "bye", 3, true));
    ASSERT_TRUE(netClose(pair.server));
    EXPECT_TRUE(WaitUntil([&] { return netIsClosed(pair.client); }));
    // What came before the end stays readable.
    char buffer[8];
    EXPECT_EQ(netRead(pair.client, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "bye");

    // The accepting side, announced to the game before the close.
    const uint16_t port = netGetLocalAddress(pair.listener)->ip.port;
    AcceptedHandles().clear();
    RawSocket first(RawConnect(port));
    ASSERT_GE(first.s, 0);
    ASSERT_TRUE(WaitForAccepted());
    EXPECT_FALSE(netIsClosed(AcceptedHandles()[0]));
    first.Close();
    EXPECT_TRUE(WaitUntil([] { return netIsClosed(AcceptedHandles()[0]); }));

    // The accepting side, closed while it still waits for its callback.
    AcceptedHandles().clear();
    RawSocket second(RawConnect(port));
    ASSERT_GE(second.s, 0);
    ASSERT_TRUE(WaitUntil([] { return netCountHandles(kNetKindAccepted) == 1; }));
    second.Close();
    ASSERT_TRUE(WaitForAccepted());
    EXPECT_TRUE(WaitUntil([] { return netIsClosed(AcceptedHandles()[0]); }));

    EXPECT_FALSE(netWrite(AcceptedHandles()[0], "x", 1, false));
    EXPECT_STREQ(netGetLastError(), "NET_HANDLE has closed");
}

TEST_P(NetSocketStreams, WritingToAGonePeerFailsWithoutASignal) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    RawSocket peer(RawConnect(netGetLocalAddress(listener)->ip.port));
    ASSERT_GE(peer.s, 0);
    ASSERT_TRUE(WaitForAccepted());
    NET_HANDLE* server = AcceptedHandles()[0];
    // A full queue keeps the socket thread from reading on, so it never sees
    // the end: only the failing sends can tell.
    const std::vector<uint8_t> flood = Pattern(kNetStreamQueueCap + 1000, 9);
    ASSERT_TRUE(RawSendAll(peer.s, flood.data(), flood.size()));
    ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(server) == kNetStreamQueueCap; }));
    peer.Close();
    bool failed = false;
    WaitUntil([&] {
        failed = !netWrite(server, "x", 1, false);
        return failed;
    });
    ASSERT_TRUE(failed);
    EXPECT_STREQ(netGetLastError(), "Connection reset by remote host");
    EXPECT_TRUE(netIsClosed(server));
    EXPECT_EQ(QueuedBytes(server), kNetStreamQueueCap);
}

// A peer that goes with bytes it never read resets the stream. netIsClosed
// finds it whether the socket thread reads the stream (its wake-up ends it)
// or has left it unread with a full queue (only the system can tell then),
// and without any write to it.
TEST_P(NetSocketStreams, APeerThatResetsIsSeenWhetherTheStreamIsReadOrNot) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    const uint16_t port = netGetLocalAddress(listener)->ip.port;
    for (const bool queue_full : {false, true}) {
        SCOPED_TRACE(queue_full ? "queue full" : "read");
        // The loopback network has no resets: its peer's end reaches a full queue only once it is read.
        if (queue_full && std::strcmp(GetParam(), "Loopback") == 0) continue;
        AcceptedHandles().clear();
        RawSocket peer(RawConnect(port));
        ASSERT_GE(peer.s, 0);
        ASSERT_TRUE(WaitForAccepted());
        NET_HANDLE* server = AcceptedHandles()[0];
        if (queue_full) {
            const std::vector<uint8_t> flood = Pattern(kNetStreamQueueCap + 1000, 3);
            ASSERT_TRUE(RawSendAll(peer.s, flood.data(), flood.size()));
            ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(server) == kNetStreamQueueCap; }));
        }
        ASSERT_TRUE(netWrite(server, "unread", 6, true));
        HostNetPollEntry arrived = {peer.s, kHostNetReadable, 0};
        ASSERT_TRUE(WaitUntil([&] { return HostNet().poll(&arrived, 1, 10, false) > 0; }));
        EXPECT_FALSE(netIsClosed(server));
        peer.Close();
        EXPECT_TRUE(WaitUntil([&] { return netIsClosed(server); }));
        EXPECT_EQ(QueuedBytes(server), queue_full ? kNetStreamQueueCap : 0);
        EXPECT_TRUE(netClose(server));
    }
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketStreams, ::testing::Values("Posix", "Loopback"), BackendName);

// --- Accepting ---------------------------------------------------------------------------------

using NetSocketAccept = NetSocketFixture;

TEST_P(NetSocketAccept, TwoAcceptsBeforeOnePumpCallBackInSocketOrder) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(uint32_t{netGetLocalAddress(listener)->ip.address}, kNetTestHost);
    const uint16_t port = netGetLocalAddress(listener)->ip.port;
    EXPECT_NE(port, 0);
    RawSocket a(RawConnect(port)), b(RawConnect(port));
    ASSERT_GE(a.s, 0);
    ASSERT_GE(b.s, 0);
    ASSERT_TRUE(WaitUntil([] { return netCountHandles(kNetKindAccepted) == 2; }));
    EXPECT_TRUE(AcceptedHandles().empty());

    f_msg_cb_handler1();
    ASSERT_EQ(AcceptedHandles().size(), 2u);
    EXPECT_LT(AcceptedHandles()[0]->socket, AcceptedHandles()[1]->socket);
    EXPECT_EQ(netCountHandles(kNetKindAccepted), 0);
    EXPECT_EQ(netCountHandles(kNetKindStream), 2);
    for (NET_HANDLE* h : AcceptedHandles()) {
        EXPECT_EQ(h->accept_callback, RecordAccept);
        EXPECT_EQ(h->queue_limit, kNetQueueLimit);
        EXPECT_EQ(uint32_t{netGetPeerAddress(h)->ip.address}, kNetTestHost);
        EXPECT_EQ(netGetLocalAddress(h)->ip.port, port);
    }
    // Each accepted stream is its own connection.
    ASSERT_TRUE(RawSendAll(a.s, "A", 1));
    ASSERT_TRUE(RawSendAll(b.s, "BB", 2));
    EXPECT_TRUE(WaitUntil([] { return QueuedBytes(AcceptedHandles()[0]) + QueuedBytes(AcceptedHandles()[1]) == 3; }));
}

TEST_P(NetSocketAccept, CallbackMayUseEveryOperation) {
    static NET_HANDLE* announced = nullptr;
    announced = nullptr;
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, [](NET_HANDLE* h) {
        netWrite(h, "hi", 2, true);
        announced = h;
        netClose(h);
    });
    ASSERT_NE(listener, nullptr);
    RawSocket peer(RawConnect(netGetLocalAddress(listener)->ip.port));
    ASSERT_GE(peer.s, 0);
    ASSERT_TRUE(WaitUntil([] {
        f_msg_cb_handler1();
        return announced != nullptr;
    }));
    EXPECT_EQ(netCountHandles(kNetKindStream), 0);
    std::string got;
    EXPECT_TRUE(WaitUntil([&] {
        got += RawReceive(peer.s);
        return got == "hi";
    }));
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketAccept, ::testing::Values("Posix", "Loopback"), BackendName);

// --- Datagrams ---------------------------------------------------------------------------------

using NetSocketDatagrams = NetSocketFixture;

TEST_P(NetSocketDatagrams, QueueKeepsTheNewest550) {
    NET_HANDLE* receiver = netGetProviderHandle(kNetFamilyIp);
    ASSERT_NE(receiver, nullptr);
    NetAddress to = *netGetLocalAddress(receiver);
    ASSERT_NE(to.ip.port, 0);
    to.ip.address = kNetTestHost;
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* sender = netOpenDatagram(&local);
    ASSERT_NE(sender, nullptr);

    // In batches, so the system's own receive buffer never overflows.
    int32_t expected_bytes = 0;
    for (uint32_t i = 0; i <= kNetQueueLimit; ++i) {
        uint8_t datagram[8] = {};
        std::memcpy(datagram, &i, 4);
        const uint32_t length = i == kNetQueueLimit ? 8 : 4;
        ASSERT_TRUE(netSendTo(&to, datagram, length, sender)) << netGetLastError();
        expected_bytes = static_cast<int32_t>(i == kNetQueueLimit ? 549 * 4 + 8 : (i + 1) * 4);
        if (i % 50 == 49 || i == kNetQueueLimit) {
            ASSERT_TRUE(WaitUntil([&] { return QueuedBytes(receiver) == expected_bytes; })) << i;
        }
    }
    EXPECT_EQ(QueuedRecords(receiver), kNetQueueLimit);
    NetDatagram* d = netRecv(receiver);
    ASSERT_NE(d, nullptr);
    uint32_t first = 0;
    std::memcpy(&first, d->data, 4);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(QueuedRecords(receiver), kNetQueueLimit - 1);
}

// The game thread sleeps between ticks; a datagram the socket thread queues
// ends its sleep, so the game reads it at once. Each wait is long enough that
// only the wake-up can end it.
TEST_P(NetSocketDatagrams, ArrivingDatagramEndsTheGameThreadsWait) {
    NET_HANDLE* receiver = netGetProviderHandle(kNetFamilyIp);
    ASSERT_NE(receiver, nullptr);
    NetAddress to = *netGetLocalAddress(receiver);
    to.ip.address = kNetTestHost;
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* sender = netOpenDatagram(&local);
    ASSERT_NE(sender, nullptr);
    std::thread peer([&] { netSendTo(&to, "ping", 4, sender); });
    while (QueuedRecords(receiver) == 0) ASSERT_TRUE(HostWaitForEvents(60000)) << "the datagram did not end the wait";
    peer.join();
    NetDatagram* d = netRecv(receiver);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->data), 4), "ping");
}

TEST_P(NetSocketDatagrams, EmptyAndOversizeDatagramsQueueNothing) {
    NET_HANDLE* receiver = netGetProviderHandle(kNetFamilyIp);
    ASSERT_NE(receiver, nullptr);
    const uint16_t port = netGetLocalAddress(receiver)->ip.port;
    uint16_t raw_port = 0;
    RawSocket raw(RawDatagram(&raw_port));
    ASSERT_GE(raw.s, 0);
    const std::vector<uint8_t> big = Pattern(600, 3), fits = Pattern(kNetDatagramBytes, 4);
    int error = 0;
    const HostNetEndpoint to = {kNetTestHost, port};
    ASSERT_EQ(HostNet().send_to(raw.s, big.data(), 0, to, &error), 0);
    ASSERT_EQ(HostNet().send_to(raw.s, big.data(), 600, to, &error), 600);
    ASSERT_EQ(HostNet().send_to(raw.s, big.data(), kNetDatagramBytes + 1, to, &error), kNetDatagramBytes + 1);
    ASSERT_EQ(HostNet().send_to(raw.s, fits.data(), kNetDatagramBytes, to, &error), kNetDatagramBytes);
    ASSERT_EQ(HostNet().send_to(raw.s, "end", 3, to, &error), 3);
    ASSERT_TRUE(WaitUntil([&] { return QueuedRecords(receiver) == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(QueuedRecords(receiver), 2);
    EXPECT_EQ(QueuedBytes(receiver), kNetDatagramBytes + 3);

    NetDatagram* d = netRecv(receiver);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->length, kNetDatagramBytes);
    EXPECT_EQ(0, std::memcmp(d->data, fits.data(), fits.size()));
    EXPECT_EQ(d->sender.family, kNetFamilyIp);
    EXPECT_EQ(d->sender.ip.port, raw_port);
    EXPECT_EQ(uint32_t{d->sender.ip.address}, kNetTestHost);
    const uint8_t zero[6] = {};
    EXPECT_EQ(0, std::memcmp(d->sender.ip.unused, zero, 6));
    const uint32_t now = f_ms_since_start();
    EXPECT_LE(now - d->time, 10000u);
    // The next call frees the record it handed out and hands out the next.
    d = netRecv(receiver);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d->data), 3), "end");
    EXPECT_EQ(netRecv(receiver), nullptr);
    EXPECT_EQ(netGetQueueInfo(receiver).records, 0);
    EXPECT_EQ(netGetQueueInfo(receiver).bytes, 0);
}

TEST_P(NetSocketDatagrams, SendToWithoutHandleTakesTheProviderOfTheFamily) {
    uint16_t raw_port = 0;
    RawSocket raw(RawDatagram(&raw_port));
    ASSERT_GE(raw.s, 0);
    const NetAddress to = NetIpAddress(kNetTestHost, raw_port);
    EXPECT_TRUE(netSendTo(&to, "", 0, nullptr));
    ASSERT_TRUE(netSendTo(&to, "ping", 4, nullptr)) << netGetLastError();
    HostNetPollEntry entry = {raw.s, kHostNetReadable, 0};
    ASSERT_EQ(HostNet().poll(&entry, 1, 5000, false), 1);
    char buffer[16];
    HostNetEndpoint from = {0, 0};
    int error = 0;
    ASSERT_EQ(HostNet().receive_from(raw.s, buffer, sizeof buffer, &from, nullptr, &error), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(from.port, netGetLocalAddress(netGetProviderHandle(kNetFamilyIp))->ip.port);

    // The IPX provider's slot is empty.
    NetAddress ipx = {};
    ipx.family = kNetFamilyIpx;
    EXPECT_FALSE(netSendTo(&ipx, "ping", 4, nullptr));
}

TEST_P(NetSocketDatagrams, OpenedEndpointKeepsTheGivenAddress) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* h = netOpenDatagram(&local);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(NetAddressEqual(*netGetLocalAddress(h), local));
    EXPECT_EQ(h->kind, kNetKindDatagram);
    EXPECT_EQ(h->queue_limit, kNetQueueLimit);
    // A port in use is refused.
    const NetAddress taken = *netGetLocalAddress(netGetProviderHandle(kNetFamilyIp));
    const NetAddress again = NetIpAddress(0, taken.ip.port);
    EXPECT_EQ(netOpenDatagram(&again), nullptr);
    EXPECT_STREQ(netGetLastError(), "Address in use");
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketDatagrams, ::testing::Values("Posix", "Loopback"), BackendName);

// --- Handles and failures ------------------------------------------------------------------------

using NetSocketHandles = NetSocketFixture;

TEST_P(NetSocketHandles, StaleAndNullHandlesAreRefusedWithTheLogLine) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* h = netOpenDatagram(&local);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(netClose(h));
    char buffer[4];
    struct Case {
        const char* operation;
        bool (*call)(NET_HANDLE* h, char* buffer);
    };
    const Case cases[] = {
        {"netClose", [](NET_HANDLE* x, char*) { return !netClose(x); }},
        {"netWrite", [](NET_HANDLE* x, char* b) { return !netWrite(x, b, 4, true); }},
        {"netRead", [](NET_HANDLE* x, char* b) { return netRead(x, b, 4) == -1; }},
        {"netRecv", [](NET_HANDLE* x, char*) { return netRecv(x) == nullptr; }},
    };
    for (NET_HANDLE* bad : {h, static_cast<NET_HANDLE*>(nullptr)}) {
        SCOPED_TRACE(bad ? "stale" : "null");
        for (const Case& c : cases) {
            NetLogLines().clear();
            EXPECT_TRUE(c.call(bad, buffer)) << c.operation;
            EXPECT_EQ(netGetLastErrorCode(), kNetErrorIllegalHandle) << c.operation;
            EXPECT_STREQ(netGetLastError(), "Illegal NET_HANDLE") << c.operation;
            EXPECT_TRUE(NetLogHas(std::string("NET: ") + c.operation + " failed: Illegal NET_HANDLE")) << c.operation;
        }
        // Refused without a log line (a null handle is the provider's for netSendTo).
        NetLogLines().clear();
        if (bad) {
            EXPECT_FALSE(netSendTo(&local, "x", 1, bad));
        }
        EXPECT_TRUE(netIsClosed(bad));
        EXPECT_EQ(netGetLocalAddress(bad), nullptr);
        EXPECT_EQ(netGetQueueInfo(bad).bytes, 0);
        EXPECT_TRUE(NetLogLines().empty());
    }
}

TEST_P(NetSocketHandles, IpxIsNotAvailable) {
    EXPECT_FALSE(netProviderAvailable(kNetFamilyIpx));
    EXPECT_EQ(netGetProviderHandle(kNetFamilyIpx), nullptr);
    EXPECT_FALSE(netProviderAvailable(2));
    EXPECT_FALSE(netProviderAvailable(-1));
    NetAddress ipx = {};
    ipx.family = kNetFamilyIpx;
    EXPECT_EQ(netListen(&ipx, RecordAccept), nullptr);
    EXPECT_EQ(netGetLastErrorCode(), kNetErrorFamily);
    EXPECT_STREQ(netGetLastError(), "Address family not supported");
    EXPECT_EQ(netConnect(&ipx), nullptr);
    EXPECT_STREQ(netGetLastError(), "Address family not supported");
    EXPECT_EQ(netOpenDatagram(&ipx), nullptr);
    EXPECT_STREQ(netGetLastError(), "Address family not supported");
    // Start-up said nothing of it.
    ASSERT_EQ(NetLogLines().size(), 1u);
    EXPECT_EQ(NetLogLines()[0].rfind("NET: WinSock v1.1 \"", 0), 0u);
}

TEST_P(NetSocketHandles, HandleListStaysSortedBySocket) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    std::vector<NET_HANDLE*> opened;
    for (int i = 0; i < 6; ++i) opened.push_back(netOpenDatagram(&local));
    // Close some in the middle so that new sockets take old numbers.
    netClose(opened[1]);
    netClose(opened[3]);
    opened.push_back(netOpenDatagram(&local));
    opened.push_back(netOpenDatagram(&local));
    EXPECT_EQ(netCountHandles(0), 1 + 6 - 2 + 2);
    int last = -1;
    for (const NET_HANDLE* h = netGetProviderHandle(kNetFamilyIp); h; h = h->next) {
        if (h != netGetProviderHandle(kNetFamilyIp)) {
            EXPECT_GT(h->socket, last);
        }
        last = h->socket;
    }
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketHandles, ::testing::Values("Posix", "Loopback"), BackendName);

// --- Connecting and looking up ---------------------------------------------------------------------

using NetSocketConnect = NetSocketFixture;

TEST_P(NetSocketConnect, RefusedWhenNoOneListens) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    const NetAddress gone = *netGetLocalAddress(listener);
    netClose(listener);
    EXPECT_EQ(netConnect(&gone), nullptr);
    EXPECT_STREQ(netGetLastError(), "Connection refused");
    EXPECT_EQ(netCountHandles(kNetKindStream), 0);
}

TEST_P(NetSocketConnect, TimesOutWhenTheHostNeverAnswers) {
    net_provider_times[kNetFamilyIp].connect_ms = 300;
    // A listener that never accepts: once its queue is full, further
    // connections are never answered.
    uint16_t port = 0;
    RawSocket listener(RawListen(0, &port));
    ASSERT_GE(listener.s, 0);
    std::vector<int> waiting;
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
        const HostNetOps& net = HostNet();
        int error = 0;
        const int s = net.open(kHostNetIp, kHostNetStream, &error);
        ASSERT_GE(s, 0);
        waiting.push_back(s);
        net.connect(s, {kNetTestHost, port}, &error);
        full = !HostNetWaitWritable(s, 200);
    }
    ASSERT_TRUE(full);
    const auto start = std::chrono::steady_clock::now();
    const NetAddress target = NetIpAddress(kNetTestHost, port);
    EXPECT_EQ(netConnect(&target), nullptr);
    const uint32_t spent = MsSince(start);
    EXPECT_STREQ(netGetLastError(), "Time out");
    // The provider counts whole milliseconds of its own clock, so the
    // wait may end a tick short of this clock's 300.
    EXPECT_GE(spent, 290u);
    EXPECT_LT(spent, 3000u);
    for (int s : waiting) HostNet().close(s);
}

// The connection the game's frames make: begun, then asked about without
// waiting until it is made, refused, or given up by closing it.
TEST_P(NetSocketConnect, WithoutWaiting) {
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    NET_HANDLE* listener = netListen(&local, RecordAccept);
    ASSERT_NE(listener, nullptr);
    const NetAddress listening = *netGetLocalAddress(listener);
    NET_HANDLE* closed = netListen(&local, RecordAccept);
    ASSERT_NE(closed, nullptr);
    const NetAddress gone = *netGetLocalAddress(closed);
    netClose(closed);
    // A listener that never accepts, its queue filled: the next connection is never answered.
    uint16_t port = 0;
    RawSocket silent(RawListen(0, &port));
    ASSERT_GE(silent.s, 0);
    std::vector<int> waiting;
    for (bool full = false; !full && waiting.size() < 16;) {
        int error = 0;
        waiting.push_back(HostNet().open(kHostNetIp, kHostNetStream, &error));
        ASSERT_GE(waiting.back(), 0);
        HostNet().connect(waiting.back(), {kNetTestHost, port}, &error);
        full = !HostNetWaitWritable(waiting.back(), 200);
    }
    struct Case {
        const char* what;
        NetAddress to;
        int32_t outcome; // 1 made, -1 failed, 0 still under way
        const char* error;
    };
    const Case cases[] = {
        {"a listener", listening, 1, nullptr},
        {"no listener", gone, -1, "Connection refused"},
        {"a listener whose queue is full", NetIpAddress(kNetTestHost, port), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NET_HANDLE* h = netConnectStart(&c.to);
        if (!h) {
            // The system may refuse at once.
            EXPECT_EQ(c.outcome, -1) << netGetLastError();
            if (c.error) {
                EXPECT_STREQ(netGetLastError(), c.error);
            }
            continue;
        }
        int32_t progress = 0;
        // The system may answer later than the call: ask again, as frames do.
        WaitUntil([&] { return (progress = netConnectProgress(h)) != 0; }, c.outcome == 0 ? 300 : 5000);
        EXPECT_EQ(progress, c.outcome);
        if (c.outcome == 1) {
            EXPECT_EQ(h->kind, kNetKindStream);
            EXPECT_TRUE(NetAddressEqual(*netGetPeerAddress(h), listening));
            EXPECT_TRUE(netWrite(h, "ping", 4, true));
            ASSERT_TRUE(WaitForAccepted());
            char got[4] = {};
            EXPECT_TRUE(WaitUntil([&] { return netRead(AcceptedHandles()[0], got, 4) == 4; }));
            EXPECT_EQ(std::string(got, 4), "ping");
            EXPECT_EQ(netConnectProgress(h), 1) << "a made connection stays made";
            netClose(h);
        }
        if (c.outcome == -1) {
            EXPECT_STREQ(netGetLastError(), c.error);
            EXPECT_EQ(netCountHandles(kNetKindConnecting), 0) << "a failed connection is closed";
        }
        if (c.outcome == 0) {
            EXPECT_EQ(h->kind, kNetKindConnecting);
            EXPECT_EQ(netCountHandles(kNetKindConnecting), 1);
            EXPECT_TRUE(netClose(h)) << "giving up";
            EXPECT_EQ(netCountHandles(kNetKindConnecting), 0);
        }
    }
    for (int s : waiting) HostNet().close(s);
}

TEST_P(NetSocketConnect, HostLookUp) {
    NetLogLines().clear();
    EXPECT_EQ(netGetHostAddr(nullptr), nullptr);
    EXPECT_STREQ(netGetLastError(), "Illegal host name");
    EXPECT_TRUE(NetLogHas("NET: netGetHostAddr failed: Illegal host name"));

    if (std::strcmp(GetParam(), "Posix") == 0) SKIP_WITHOUT_SYSTEM_LOCALHOST();
    const NetAddress* a = netGetHostAddr("localhost");
    ASSERT_NE(a, nullptr) << netGetLastError();
    EXPECT_TRUE(NetAddressEqual(*a, NetIpAddress(kNetTestHost, 0)));
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketConnect, ::testing::Values("Posix", "Loopback"), BackendName);

// The loopback network's resolver answers what a test tells it, as slowly as it is told.
class NetSocketLoopbackLookup : public NetSocketFixture {};

TEST_P(NetSocketLoopbackLookup, UnknownSlowAndKnownNames) {
    EXPECT_EQ(netGetHostAddr("nowhere.example"), nullptr);
    EXPECT_EQ(netGetLastErrorCode(), 13u);
    EXPECT_STREQ(netGetLastError(), "Host not found");

    HostLoopbackAddHost("server.example", 0x0A000001);
    const NetAddress* a = netGetHostAddr("server.example");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(NetAddressEqual(*a, NetIpAddress(0x0A000001, 0)));

    // A look-up that takes too long is given up; its thread finishes alone.
    net_provider_times[kNetFamilyIp].lookup_ms = 100;
    HostLoopbackSetLookupDelay(400);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(netGetHostAddr("server.example"), nullptr);
    EXPECT_STREQ(netGetLastError(), "Time out");
    EXPECT_LT(MsSince(start), 400u);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
}

INSTANTIATE_TEST_SUITE_P(Net, NetSocketLoopbackLookup, ::testing::Values("Loopback"), BackendName);
