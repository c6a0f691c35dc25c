// Network addresses: the IP form, dotted text and the address text of the log lines.
#include <cstdio>
#include <cstring>

#include "net/net_socket.h"

// Builds, compares, parses and prints addresses that hold either an IP or an IPX form, told apart
// by the family field. Comparison runs over the raw bytes, so an address has to start from zeroed
// memory, or unused bytes would make equal addresses differ. The same-host test reuses that
// comparison on copies whose port or socket is cleared. Parsing and printing both take the first
// dotted number as the highest byte.
NetAddress NetIpAddress(uint32_t address, uint16_t port) {
    NetAddress a;
    std::memset(&a, 0, sizeof a);
    a.family = kNetFamilyIp;
    a.ip.port = port;
    a.ip.address = address;
    return a;
}

bool NetAddressEqual(const NetAddress& a, const NetAddress& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

NetAddress NetHostOf(const NetAddress& address) {
    NetAddress host = address;
    if (host.family == kNetFamilyIp) host.ip.port = 0;
    else host.ipx.socket = 0;
    return host;
}

bool NetSameHost(const NetAddress& a, const NetAddress& b) { return NetAddressEqual(NetHostOf(a), NetHostOf(b)); }

// Writes the result only once the whole text has passed, so a failed parse leaves the caller's
// value as it was.
bool NetParseDottedAddress(const char* text, uint32_t* address) {
    if (!text) return false;
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *text++ != '.') return false;
        if (*text < '0' || *text > '9') return false;
        uint32_t number = 0;
        for (int digits = 0; *text >= '0' && *text <= '9'; ++digits) {
            // Leading zeros count towards the three digits, so 0001 fails; number stays at most
            // 999.
            if (digits == 3) return false;
            number = number * 10 + static_cast<uint32_t>(*text++ - '0');
        }
        if (number > 255) return false;
        value = value << 8 | number;
    }
    if (*text) return false;
    *address = value;
    return true;
}

const char* netAddressToText(const NetAddress* address, bool with_port) {
    // Shared by all calls: a returned text lasts until the next call.
    static char text[64];
    if (address && address->family == kNetFamilyIp) {
        const uint32_t a = address->ip.address;
        int n = snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
        if (with_port) snprintf(text + n, sizeof text - static_cast<size_t>(n), " port %u", address->ip.port);
    } else if (address && address->family == kNetFamilyIpx) {
        const uint8_t* net = address->ipx.network;
        const uint8_t* node = address->ipx.node;
        int n = snprintf(text, sizeof text, "%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X", net[0], net[1], net[2],
                         net[3], node[0], node[1], node[2], node[3], node[4], node[5]);
        if (with_port) snprintf(text + n, sizeof text - static_cast<size_t>(n), " socket %04Xh", address->ipx.socket);
    } else {
        snprintf(text, sizeof text, "Unknown network address");
    }
    return text;
}
