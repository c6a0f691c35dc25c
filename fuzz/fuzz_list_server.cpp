// The list server's reading of what peers send: registrations and browsers,
// many at once and across many packets, as hostile peers would send them.
// Input: a script of steps on the loopback network, with the list server's
// clock in the script's hand:
//   0 a: open a registration stream from machine a    1 a: open a browse stream from machine a
//   2 c n bytes: send n (up to 63) bytes on stream c  3 c: close stream c
//   4 t: let t * 250 ms pass                           5 c: read stream c to its end
// After every step the list server serves what is ready; then what it holds
// must be what the browser can use: whole records within their limits, names
// without control bytes, no address over its share, and every answer a list
// of at most 128 well-formed records. The game server's reading of a reason
// line is run on every registration stream's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host_net.h"
#include "net/list_server.h"
#include "net/net_wire.h"
#include "tools/list_server_tool.h"

namespace {

uint32_t fuzz_now = 0;

struct Peer {
    int socket;
    bool browse;
    std::string got;
};

void CheckAnswer(const std::string& bytes) {
    int32_t servers = 0;
    for (size_t at = 0; at < bytes.size();) {
        ListServerReply r;
        if (DecodeListServerReply(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                  static_cast<int32_t>(bytes.size() - at), &r))
            abort(); // cut short or malformed: the list server sends whole records only
        if (!IsListMarker(r)) ++servers;
        at += r.length;
    }
    if (servers > 128) abort();
}

void CheckReason(const std::string& bytes) {
    char text[kListServerReasonSize];
    ListServerReasonText(bytes.data(), static_cast<int32_t>(bytes.size()), text, sizeof text);
    for (const char* c = text; *c; ++c)
        if (*c < 32 || *c > 126) abort();
}

void Drain(Peer& p) {
    char buffer[4096];
    int error = 0;
    for (int k = 0; k < 64; ++k) {
        const int n = HostNet().receive(p.socket, buffer, sizeof buffer, &error);
        if (n <= 0) break;
        p.got.append(buffer, static_cast<size_t>(n));
    }
}

void Check() {
    const ListServerStats stats = ListServerToolStats();
    const std::vector<ListServerEntry> entries = ListServerToolEntries();
    if (stats.registrations != static_cast<int32_t>(entries.size()) || stats.connections < stats.registrations) abort();
    std::map<uint32_t, int32_t> per_address;
    for (const ListServerEntry& e : entries) {
        const ListServerRecord& r = e.record;
        if (r.max_players == 0 || r.max_players > 32 || r.players > r.max_players || r.game_port == 0) abort();
        if (!std::memchr(r.name, 0, sizeof r.name)) abort();
        for (const char* c = r.name; *c; ++c)
            if (static_cast<uint8_t>(*c) < 32) abort();
        if (++per_address[e.peer.ip.address] > ListServerLimits{}.registrations_per_address) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HostLoopbackReset();
    HostNetSelect(&HostNetLoopback());
    fuzz_now = 1000;
    ListServerToolSetClock([] { return fuzz_now; });
    if (!ListServerToolStart(nullptr, {})) abort();
    std::vector<Peer> peers;
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size && peers.size() < 64) {
        const uint8_t op = next() % 6;
        if (op <= 1) {
            int error = 0;
            const int s = HostNet().open(kHostNetIp, kHostNetStream, &error);
            if (s < 0) break;
            HostNet().bind(s, {0x7F010000u + next() % 8, 0}, false, &error);
            HostNet().connect(s, {0x7F000001, op == 0 ? kListServerRegisterPort : kListServerBrowsePort}, &error);
            peers.push_back({s, op == 1, {}});
        } else if (op == 2 && !peers.empty()) {
            Peer& p = peers[next() % peers.size()];
            const size_t n = next() % 64;
            const size_t take = n < size - at ? n : size - at;
            int error = 0;
            if (p.socket >= 0 && take) HostNet().send(p.socket, data + at, static_cast<uint32_t>(take), &error);
            at += take;
        } else if (op == 3 && !peers.empty()) {
            Peer& p = peers[next() % peers.size()];
            if (p.socket >= 0) HostNet().close(p.socket);
            p.socket = -1;
        } else if (op == 4) {
            fuzz_now += next() * 250u;
        } else if (op == 5 && !peers.empty()) {
            Peer& p = peers[next() % peers.size()];
            if (p.socket >= 0) Drain(p);
        }
        ListServerToolPoll(0);
        ListServerToolPoll(0);
        Check();
    }
    for (Peer& p : peers) {
        if (p.socket < 0) continue;
        Drain(p);
        if (p.browse) CheckAnswer(p.got);
        else CheckReason(p.got);
        HostNet().close(p.socket);
    }
    ListServerToolStop();
    ListServerToolSetClock(nullptr);
    HostNetSelect(nullptr);
    return 0;
}
