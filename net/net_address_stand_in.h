// What the wire records need of the socket layer's address and handle until
// the socket layer brings its own: a 14-byte address compared byte for byte,
// and a handle that the records only point at.
#pragma once
#include <cstdint>

struct NET_HANDLE;

struct NetAddress {
    uint16_t family;   // 1 IP, 0 IPX
    uint16_t rest[6];  // IP: port, address (low half first), 6 unused bytes; IPX: network, node, socket
};
static_assert(sizeof(NetAddress) == 14);
