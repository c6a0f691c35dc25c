// What the stream-protocol fuzz targets share: the loopback network started
// once, a server on it, and a raw peer outside the socket layer.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host_net.h"
#include "net/net.h"
#include "net/net_game.h"
#include "platform/platform.h"

namespace stream_fuzz {

inline void StartLoopback() {
    HostLoopbackReset();
    HostNetSelect(&HostNetLoopback());
    network_enabled = 1;
    f_init_winsock();
}

// A dedicated server on the loopback network with room for 32 players,
// serving NETTEST.W7L in battle; its log goes nowhere.
inline void StartLoopbackServer() {
    StartLoopback();
    SetSpyLineSink([](const char*) {});
    MultiplayerConnection = 2;
    is_server = 1;
    max_players = 32;
    game_mode = kBattleMode;
    std::strcpy(level_state.current_level_file, "NETTEST.W7L");
    if (NetStart() != 1) abort();
}

// from: the loopback address to connect from (0: any).
inline int Connect(uint16_t port, uint32_t from = 0) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    if (s < 0) return -1;
    if (from != 0 && !net.bind(s, {from, 0}, false, &error)) {
        net.close(s);
        return -1;
    }
    if (!net.connect(s, {0x7F000001, port}, &error) &&
        (error != kHostNetWouldBlock || !HostNetWaitWritable(s, 2000) || net.pending_error(s) != 0)) {
        net.close(s);
        return -1;
    }
    return s;
}

inline int Listen(uint16_t* port) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    HostNetEndpoint bound = {0, 0};
    if (s < 0 || !net.bind(s, {0x7F000001, 0}, false, &error) || !net.listen(s, 4, &error) ||
        !net.local_endpoint(s, &bound, &error))
        return -1;
    *port = bound.port;
    return s;
}

inline int Accept(int listener) {
    HostNetEndpoint peer{};
    int error = 0;
    for (int tries = 0; tries < 2000; ++tries) {
        const int s = HostNet().accept(listener, &peer, &error);
        if (s >= 0) return s;
        f_msg_cb_handler1();
    }
    return -1;
}

inline bool Send(int s, const uint8_t* data, size_t length) {
    for (int tries = 0; length > 0 && tries < 2000; ++tries) {
        int error = 0;
        const int n = HostNet().send(s, data, static_cast<uint32_t>(length), &error);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
        } else if (error != kHostNetWouldBlock) {
            return false;
        } else {
            HostNetWaitWritable(s, 1);
        }
    }
    return length == 0;
}

// Takes what arrived; false once the stream ended.
inline bool Drain(int s, std::string* into = nullptr) {
    char buffer[4096];
    int error = 0;
    const int n = HostNet().receive(s, buffer, sizeof buffer, &error);
    if (n > 0 && into) into->append(buffer, static_cast<size_t>(n));
    return n > 0 || (n < 0 && error == kHostNetWouldBlock);
}

} // namespace stream_fuzz
