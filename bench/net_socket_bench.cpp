// The game thread's cost per frame of a full server's network traffic through
// the socket thread: 15 client streams and 32 datagram peers on 127.0.0.1,
// each sending one packet a frame and getting one back. Only the game thread's
// work is timed (taking the queues, sending the replies, the accept pump);
// the peers' sending and the socket thread's receiving run untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "host/host_net.h"
#include "net/net.h"
#include "platform/platform.h"

namespace {

// Sets up a listener and a datagram handle on the loopback host, connects raw sockets to them as
// the peers, and plays one network frame per iteration. A frame has three steps: the peers send,
// the loop waits until every packet is in the server's queues, and the game thread's work is then
// run between two clock readings. Draining the replies comes after the second reading. The raw
// sockets go straight through the host's socket operations, so the peers add nothing to the net
// library's own queues but their packets.
constexpr uint32_t kHost = 0x7F000001;
constexpr int kStreams = 15;
constexpr int kDatagramPeers = 32;

// Filled by the accept callback, and cleared at each start because the benchmark library may call
// the function several times to settle on an iteration count; handles left from an earlier call
// would count towards the 15 awaited.
std::vector<NET_HANDLE*> accepted;
void OnAccept(NET_HANDLE* h) { accepted.push_back(h); }

int ConnectRaw(uint16_t port) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int s = net.open(kHostNetIp, kHostNetStream, &error);
    // A connect that doesn't complete at once is finished by waiting for the socket to become
    // writable.
    if (!net.connect(s, {kHost, port}, &error)) HostNetWaitWritable(s, 5000);
    return s;
}

// Throws away whatever has arrived, stopping when a read returns nothing or fails. This relies on
// the sockets not blocking, or the last read would hang.
void Drain(int s, bool datagram) {
    uint8_t buffer[2048];
    HostNetEndpoint from;
    int error = 0;
    for (;;) {
        const int n = datagram ? HostNet().receive_from(s, buffer, sizeof buffer, &from, nullptr, &error)
                               : HostNet().receive(s, buffer, sizeof buffer, &error);
        if (n <= 0) return;
    }
}

void BM_NetServerFrame(benchmark::State& state) {
    BenchGame game;
    StartMillisecondClock();
    network_enabled = 1;
    f_init_winsock();
    const HostNetOps& net = HostNet();
    // Port 0 lets the system pick a free one; the ports actually given are read back below.
    const NetAddress local = NetIpAddress(kHost, 0);
    accepted.clear();
    NET_HANDLE* listener = netListen(&local, OnAccept);
    NET_HANDLE* server = netGetProviderHandle(kNetFamilyIp);
    if (!listener || !server) {
        state.SkipWithError("no network");
        netCloseSystem();
        return;
    }
    const uint16_t stream_port = netGetLocalAddress(listener)->ip.port;
    const uint16_t datagram_port = netGetLocalAddress(server)->ip.port;
    std::vector<int> streams, peers;
    std::vector<NetAddress> peer_addresses;
    for (int i = 0; i < kStreams; ++i) streams.push_back(ConnectRaw(stream_port));
    while (accepted.size() < kStreams) f_msg_cb_handler1();
    for (int i = 0; i < kDatagramPeers; ++i) {
        int error = 0;
        const int s = net.open(kHostNetIp, kHostNetDatagram, &error);
        net.bind(s, {kHost, 0}, false, &error);
        HostNetEndpoint bound = {0, 0};
        // The peer's port was chosen by the system too, and the server needs it to address its
        // replies.
        net.local_endpoint(s, &bound, &error);
        peers.push_back(s);
        peer_addresses.push_back(NetIpAddress(kHost, bound.port));
    }

    uint8_t player_state[64] = {}, game_state[100] = {}, stream_packet[20] = {}, reply[12] = {};
    uint8_t buffer[256];
    for (auto _ : state) {
        // The peers' packets of one frame, queued by the socket thread.
        for (int s : peers) {
            int error = 0;
            net.send_to(s, player_state, sizeof player_state, {kHost, datagram_port}, &error);
        }
        for (int s : streams) {
            int error = 0;
            net.send(s, stream_packet, sizeof stream_packet, &error);
        }
        // Waits untimed for 32 datagrams and 20 bytes on each stream, so that the timed part finds
        // a whole frame queued and never measures the delivery.
        for (;;) {
            bool all = netGetQueueInfo(server).records >= kDatagramPeers;
            for (NET_HANDLE* h : accepted) all = all && netGetQueueInfo(h).bytes >= static_cast<int32_t>(sizeof stream_packet);
            if (all) break;
        }

        const auto start = std::chrono::steady_clock::now();
        while (NetDatagram* d = netRecv(server)) benchmark::DoNotOptimize(d->data[0]);
        for (const NetAddress& to : peer_addresses) netSendTo(&to, game_state, sizeof game_state, server);
        for (NET_HANDLE* h : accepted) {
            // The 256-byte buffer holds a stream's 20-byte packet whole, so one read a stream
            // takes the frame's data.
            benchmark::DoNotOptimize(netRead(h, buffer, sizeof buffer));
            netWrite(h, reply, sizeof reply, false);
        }
        // All 15 streams were accepted before the loop, so this times the pump with no new
        // connection of the benchmark's to hand over.
        netRunAcceptCallbacks();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        // Emptied every frame so that replies don't pile up in the peers' receive buffers; one
        // that arrives late is taken the next time round.
        for (int s : peers) Drain(s, true);
        for (int s : streams) Drain(s, false);
    }
    // These sockets were opened directly through the host operations, so they are closed the same
    // way.
    for (int s : streams) net.close(s);
    for (int s : peers) net.close(s);
    netCloseSystem();
}
BENCHMARK(BM_NetServerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
