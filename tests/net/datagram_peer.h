// Raw datagram peers of the hostile-client tests: a client's datagram port
// speaking the action channel as a client does, and a clock held still.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_net.h"
#include "net/action_channel.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "tests/support/net_fixture.h"

namespace net_game_test {

// A client's datagram port: a raw datagram socket on 127.0.0.1 that sends
// to the server's game port and collects what the server sends it. Its
// action records go through an action channel of its own, as a client's
// do, and the records the server sends it are kept once each.
struct DatagramPeer {
    RawSocket socket;
    uint16_t port = 0;
    uint8_t sequence = 0;
    std::unique_ptr<ActionChannel> channel = std::make_unique<ActionChannel>();

    DatagramPeer() { ResetActionChannel(*channel); }
    // Opens the socket: on the loopback network once the fixture selected it.
    bool Open(uint32_t address = kNetTestHost) {
        socket.s = RawDatagram(&port, address);
        return socket.s >= 0;
    }
    // Header (type, the next sequence number) and checksum around the payload.
    void SendRaw(const std::vector<uint8_t>& payload_with_type) {
        std::vector<uint8_t> d = payload_with_type;
        d[3] = sequence++;
        StampDatagramChecksum(d.data(), static_cast<int32_t>(d.size()));
        int error = 0;
        HostNet().send_to(socket.s, d.data(), static_cast<uint32_t>(d.size()), {kNetTestHost, kGameDatagramPort},
                          &error);
    }
    // Action records go as a client's channel sends them (no records: the
    // acknowledgement alone); any other type with the payload after its header.
    void Send(uint8_t type, const std::vector<uint8_t>& payload = {}) {
        if (type == dg_CS_ACTIONS) {
            for (size_t at = 0; at < payload.size();) {
                const uint32_t size = net_action_size[payload[at] & NET_ACTION_ID_MASK];
                if (size == 0 || at + size > payload.size()) break;
                QueueActionRecord(*channel, payload.data() + at, size);
                at += size;
            }
            channel->ack_due = true;
            uint8_t d[ACTION_DATAGRAM_MAX];
            for (int32_t n; (n = WriteActionDatagram(*channel, dg_CS_ACTIONS, 0, d)) > 0;)
                SendRaw(std::vector<uint8_t>(d, d + n));
            return;
        }
        std::vector<uint8_t> d = {0, 0, type, 0};
        d.insert(d.end(), payload.begin(), payload.end());
        SendRaw(d);
    }
    // Takes what arrived: action records kept, game states and other datagrams counted.
    void Take() {
        for (;;) {
            uint8_t buffer[600];
            HostNetEndpoint from{};
            int error = 0;
            const int n = HostNet().receive_from(socket.s, buffer, sizeof buffer, &from, nullptr, &error);
            if (n < 0) break;
            ++received;
            if (n >= DATAGRAM_HEADER_SIZE && buffer[2] == dg_SC_GAMESTATE) ++game_states;
            if (n < DATAGRAM_HEADER_SIZE || buffer[2] != dg_SC_ACTIONS) continue;
            ReceiveActionDatagram(*channel, buffer, n, ActionReader::client, 0, [this](const uint8_t* r) {
                actions.emplace_back(reinterpret_cast<const char*>(r), net_action_size[r[0] & NET_ACTION_ID_MASK]);
            });
        }
    }
    // The action records received so far, one string each.
    std::vector<std::string> Actions() {
        Take();
        return actions;
    }
    std::vector<std::string> actions;
    int game_states = 0, received = 0;
};

// The game's clock held still, moved only by the test.
struct HeldClock {
    // Held at the host's own reading, so that the game's clock goes on from
    // where it was whatever base an earlier test started it from.
    HeldClock() {
        now = HostGetTickCount();
        HostSetTimeSource([] { return now; });
    }
    ~HeldClock() { HostSetTimeSource(nullptr); }
    static inline uint32_t now = 0;
};

constexpr uint32_t Loopback(uint32_t last) { return 0x7F000000u | last; }
// 203.0.113.0: addresses outside the server's local network.
constexpr uint32_t kOutside = 0xCB007100u;

} // namespace net_game_test
