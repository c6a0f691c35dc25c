// Stream packets come from peers. Input: the bytes of a stream, read as one
// packet after another until the bytes end or a packet is malformed. Every
// packet read must write back and read again as the same values; bytes the
// encoder wrote must come back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_wire.h"

namespace {

void RoundTrip(const StreamPacket& first) {
    uint8_t once[STREAM_PACKET_MAX];
    int32_t n = EncodeStreamPacket(first, once);
    if (n == 0) abort();
    StreamPacket second;
    int32_t players = first.type == st_SC_LOGINREPLY ? first.login_reply.player_count : 0;
    if (DecodeStreamPacket(once, n, &second, players) || !SameStreamPacket(first, second)) abort();
    uint8_t twice[STREAM_PACKET_MAX];
    if (EncodeStreamPacket(second, twice) != n || std::memcmp(once, twice, n) != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t length = static_cast<int32_t>(size > 4096 ? 4096 : size);
    for (int32_t at = 0; at < length;) {
        StreamPacket p;
        if (DecodeStreamPacket(data + at, length - at, &p)) break;
        RoundTrip(p);
        at += data[at];
    }
    return 0;
}
