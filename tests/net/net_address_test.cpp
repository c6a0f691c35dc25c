// Network addresses, their text, and the socket layer's error table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_internal.h"
#include "net/net_socket.h"

// The byte image fixes the layout: family 1 first, then port 10052 (0x2744) as 44 27, then the
// address with its lowest byte first, then six unused bytes.
TEST(NetAddress, IpFormLeavesItsUnusedBytesZero) {
    const NetAddress a = NetIpAddress(0xC0A80102, 10052);
    const uint8_t expected[14] = {1, 0, 0x44, 0x27, 0x02, 0x01, 0xA8, 0xC0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&a, expected, sizeof expected));
    EXPECT_TRUE(NetAddressEqual(a, NetIpAddress(0xC0A80102, 10052)));
    NetAddress b = a;
    // Equality takes in the unused bytes as well, so an address built without clearing them could
    // differ from one with the same host and port.
    b.ip.unused[5] = 1;
    EXPECT_FALSE(NetAddressEqual(a, b));
}

// The dotted form prints the address from its highest byte down. The IPX form prints network and
// node bytes in stored order, and its socket as a hex number. The flag adds the port or socket
// part.
TEST(NetAddress, Text) {
    NetAddress ipx = {};
    ipx.family = kNetFamilyIpx;
    const uint8_t network[4] = {0x00, 0x00, 0x12, 0xAB};
    const uint8_t node[6] = {0x00, 0x60, 0x8C, 0x01, 0x02, 0xFF};
    std::memcpy(ipx.ipx.network, network, 4);
    std::memcpy(ipx.ipx.node, node, 6);
    ipx.ipx.socket = 0x8666;
    // A family that is neither IP nor IPX gets the fallback text, and so does a null pointer
    // below.
    NetAddress other = {};
    other.family = 7;
    struct Case {
        NetAddress address;
        bool with_port;
        const char* text;
    };
    const Case cases[] = {
        {NetIpAddress(0xC0A80102, 10052), true, "192.168.1.2 port 10052"},
        {NetIpAddress(0xC0A80102, 10052), false, "192.168.1.2"},
        {NetIpAddress(0xFFFFFFFF, 65535), true, "255.255.255.255 port 65535"},
        {NetIpAddress(0, 0), true, "0.0.0.0 port 0"},
        {ipx, true, "000012AB:00608C0102FF socket 8666h"},
        {ipx, false, "000012AB:00608C0102FF"},
        {other, true, "Unknown network address"},
    };
    for (const Case& c : cases) EXPECT_STREQ(netAddressToText(&c.address, c.with_port), c.text);
    EXPECT_STREQ(netAddressToText(nullptr, true), "Unknown network address");
}

// Exactly four decimal parts from 0 to 255 are accepted, with nothing after them. A leading zero
// does not mean octal, so 010 is 10, but a part of four digits is refused even when its value is
// small, as in 0004.
TEST(NetAddress, DottedText) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    };
    const Case cases[] = {
        {"10.0.0.1", true, 0x0A000001},     {"192.168.1.2", true, 0xC0A80102}, {"255.255.255.255", true, 0xFFFFFFFF},
        {"0.0.0.0", true, 0},               {"010.0.0.1", true, 0x0A000001},   {"256.0.0.1", false, 0},
        {"1.2.3", false, 0},                {"1.2.3.4.5", false, 0},           {"1.2.3.4 ", false, 0},
        {"1..2.3", false, 0},               {"localhost", false, 0},           {"", false, 0},
        {"1.2.3.0004", false, 0},           {"-1.2.3.4", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(NetParseDottedAddress(c.text, &a), c.ok) << c.text;
        // The output is compared only after a success; what a refused text leaves there is not
        // pinned down.
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
    }
}

// A dotted address needs neither a started layer nor a look-up.
TEST(NetAddress, HostAddressOfDottedTextAtOnce) {
    // Dotted text carries no port, so the result has port 0 and the caller has to supply one.
    const NetAddress* a = netGetHostAddr("10.0.0.1");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(NetAddressEqual(*a, NetIpAddress(0x0A000001, 0)));
    EXPECT_EQ(a->family, kNetFamilyIp);
    EXPECT_EQ(a->ip.port, 0);
    // The result is one record that the next call overwrites.
    EXPECT_EQ(netGetHostAddr("192.168.1.2"), a);
    // The pointer from the first call now reads the second address, so a caller that needs both
    // must copy the first before asking again.
    EXPECT_EQ(uint32_t{a->ip.address}, 0xC0A80102u);
}

// The input numbers are Winsock's, and the table turns them into the layer's own codes. A number
// without an entry gives code 1 and a text containing that number.
TEST(NetErrors, SystemErrorsMapToTheTable) {
    struct Case {
        int system_error;
        uint32_t code;
        const char* text;
        bool closes;
    };
    const Case cases[] = {
        {10061, 20, "Connection refused", false},
        {10060, 2, "Time out", false},
        {10054, 32, "Connection reset by remote host", true},
        {10053, 31, "Connection was aborted due to timeout or failure.", true},
        {10057, 28, "Socket not connected", true},
        {11001, 13, "Host not found", false},
        {10047, 5, "Address family not supported", false},
        {10035, 7, "Call would block socket", false},
        {10093, 3, "WSAStartup() not called", false},
        {0, 0, "No error", false},
        {10022, 1, "Unknown Error 10022", false},
        {5, 1, "Unknown Error 5", false},
    };
    for (const Case& c : cases) {
        // A fresh handle for each case keeps a closed mark from carrying over. Just the three
        // errors that mean the connection is gone set it; a refusal, a time out or a would-block
        // leaves the handle open.
        NET_HANDLE handle = {};
        NetRecordSystemError(&handle, c.system_error);
        EXPECT_EQ(netGetLastErrorCode(), c.code) << c.system_error;
        EXPECT_STREQ(netGetLastError(), c.text) << c.system_error;
        EXPECT_EQ(handle.closed, c.closes ? 1 : 0) << c.system_error;
        // Taking the text clears it; the code stays.
        EXPECT_EQ(netGetLastError(), nullptr);
        // The code outlives the text, so it can still be read after the message has been taken,
        // until another error is recorded.
        EXPECT_EQ(netGetLastErrorCode(), c.code);
    }
    // The own errors are never found by a system error number.
    NetRecordSystemError(nullptr, -1);
    // A null handle is accepted when there is no connection to mark. The number is printed
    // unsigned, which turns -1 into 4294967295.
    EXPECT_STREQ(netGetLastError(), "Unknown Error 4294967295");
}

// These errors are raised by the layer itself, so they are recorded by table code with no system
// number or handle involved.
TEST(NetErrors, OwnErrors) {
    const std::pair<uint32_t, const char*> cases[] = {
        {22, "Illegal NET_HANDLE"}, {23, "NET_HANDLE has closed"}, {24, "Illegal host name"}};
    for (const auto& [code, text] : cases) {
        NetRecordOwnError(code);
        EXPECT_EQ(netGetLastErrorCode(), code);
        EXPECT_STREQ(netGetLastError(), text);
    }
    // Every code of the table is there once.
    for (size_t i = 0; i < net_error_table_size; ++i)
        for (size_t j = i + 1; j < net_error_table_size; ++j) EXPECT_NE(net_error_table[i].code, net_error_table[j].code);
    // The size is pinned, so adding or removing a table entry means changing this number too.
    EXPECT_EQ(net_error_table_size, 34u);
}
