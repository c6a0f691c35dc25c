// The socket layer started on the system's sockets or on the loopback
// network, with its log lines captured, and raw peers that talk to it from
// outside the layer through the same socket table.
#pragma once
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <netdb.h>

#include "host/host_net.h"
#include "net/net.h"
#include "platform/platform.h"

constexpr uint32_t kNetTestHost = 0x7F000001;

// Polls the condition every millisecond until it holds or ms have passed.
template <class Condition>
bool WaitUntil(Condition condition, uint32_t ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A minimal root (no /etc/hosts) has no name for the loopback address, so
// tests of the system resolver ask it first and skip where it cannot answer.
inline bool SystemResolvesLocalhost() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}
#define SKIP_WITHOUT_SYSTEM_LOCALHOST() \
    if (!SystemResolvesLocalhost())     \
    GTEST_SKIP() << "this machine's resolver does not know \"localhost\" (no /etc/hosts?)"

inline std::vector<std::string>& NetLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline bool NetLogHas(const std::string& line) {
    for (const std::string& l : NetLogLines())
        if (l == line) return true;
    return false;
}

// Accepted connections, in the order their callbacks ran.
inline std::vector<NET_HANDLE*>& AcceptedHandles() {
    static std::vector<NET_HANDLE*> handles;
    return handles;
}
inline void RecordAccept(NET_HANDLE* handle) { AcceptedHandles().push_back(handle); }
// Runs the game's message handler until it has been told of an accepted stream.
inline bool WaitForAccepted() {
    return WaitUntil([] {
        f_msg_cb_handler1();
        return !AcceptedHandles().empty();
    });
}

// Backends: "Posix" runs on the system's sockets, "Loopback" on the fake.
class NetSocketFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::strcmp(GetParam(), "Loopback") == 0) {
            HostLoopbackReset();
            HostNetSelect(&HostNetLoopback());
        }
        NetLogLines().clear();
        AcceptedHandles().clear();
        SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
        network_enabled = 1;
        f_init_winsock();
        ASSERT_TRUE(netProviderAvailable(kNetFamilyIp));
        // Start-up leaves the IPX provider's failure as the last error.
        netGetLastError();
    }
    void TearDown() override {
        netCloseSystem();
        HostNetSelect(nullptr);
        SetSpyLineSink(nullptr);
        net_provider_times[0] = {0, 500};
        net_provider_times[1] = {10000, 10000};
        net_send_queue_limit = kNetSendQueueLimit;
    }

    // A listener on 127.0.0.1, a client connected to it and the server's end of
    // the connection, announced through one pump.
    struct StreamPair {
        NET_HANDLE* listener = nullptr;
        NET_HANDLE* client = nullptr;
        NET_HANDLE* server = nullptr;
    };
    StreamPair OpenPair() {
        StreamPair pair;
        const NetAddress local = NetIpAddress(kNetTestHost, 0);
        pair.listener = netListen(&local, RecordAccept);
        EXPECT_NE(pair.listener, nullptr) << netGetLastError();
        if (!pair.listener) return pair;
        const size_t before = AcceptedHandles().size();
        pair.client = netConnect(netGetLocalAddress(pair.listener));
        EXPECT_NE(pair.client, nullptr) << netGetLastError();
        EXPECT_TRUE(WaitUntil([&] {
            f_msg_cb_handler1();
            return AcceptedHandles().size() > before;
        }));
        if (AcceptedHandles().size() > before) pair.server = AcceptedHandles()[before];
        return pair;
    }
};

inline std::string BackendName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

// --- Raw peers ---------------------------------------------------------------------------

// A socket number with the table it was taken from. A fixture's sockets are
// closed after its TearDown has put back the system's table: closed on that
// one, a loopback socket's number closed whatever system file had the same
// number (SDL's device monitor, which then spun in every later pump).
struct RawSocketId {
    int value = -1;
    const HostNetOps* net = nullptr;
    RawSocketId() = default;
    RawSocketId(int socket) : value(socket), net(&HostNet()) {}
    operator int() const { return value; }
};

// A socket of the table in use, closed at the end of its scope on the table
// it came from.
struct RawSocket {
    RawSocketId s;
    RawSocket() = default;
    explicit RawSocket(int socket) : s(socket) {}
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() { Close(); }
    void Close() {
        if (s >= 0) s.net->close(s);
        s = -1;
    }
};

// A stream connected to 127.0.0.1:port, from the loopback address from when
// one is given (127.0.0.5 stands for another machine); -1 when it did not
// connect within ms.
inline int RawConnect(uint16_t port, uint32_t ms = 5000, uint32_t from = 0) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    if (s < 0) return -1;
    if (from != 0 && !net.bind(s, {from, 0}, false, &error)) {
        net.close(s);
        return -1;
    }
    if (!net.connect(s, {kNetTestHost, port}, &error) &&
        (error != kHostNetWouldBlock || !HostNetWaitWritable(s, ms) || net.pending_error(s) != 0)) {
        net.close(s);
        return -1;
    }
    return s;
}

// A listener on 127.0.0.1 that the socket layer does not know; port gets its port.
inline int RawListen(int backlog, uint16_t* port) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    HostNetEndpoint bound = {0, 0};
    if (s < 0 || !net.bind(s, {kNetTestHost, 0}, false, &error) || !net.listen(s, backlog, &error) ||
        !net.local_endpoint(s, &bound, &error))
        return -1;
    *port = bound.port;
    return s;
}

// A datagram socket on 127.0.0.1 (or another loopback address); port gets its port.
inline int RawDatagram(uint16_t* port, uint32_t address = kNetTestHost) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetDatagram, &error);
    HostNetEndpoint bound = {0, 0};
    if (s < 0 || !net.bind(s, {address, 0}, false, &error) || !net.local_endpoint(s, &bound, &error))
        return -1;
    *port = bound.port;
    return s;
}

// Sends every byte, waiting for room; false on an error or after ms.
inline bool RawSendAll(int s, const void* data, size_t length, uint32_t ms = 10000) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (length > 0) {
        int error = 0;
        const int n = HostNet().send(s, bytes, static_cast<uint32_t>(length), &error);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (error != kHostNetWouldBlock || std::chrono::steady_clock::now() > end) return false;
        HostNetWaitWritable(s, 10);
    }
    return true;
}

// Reads what a stream holds now, up to size bytes.
inline std::string RawReceive(int s, size_t size = 4096) {
    std::string bytes(size, '\0');
    int error = 0;
    const int n = HostNet().receive(s, bytes.data(), static_cast<uint32_t>(size), &error);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}
