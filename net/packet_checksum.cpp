#include "net/net_wire.h"

namespace {

constexpr uint32_t kModulus = 251;
// The longest run of bytes after which s2 still fits in 32 bits: from s1 and
// s2 at most 255, n bytes of 255 leave s2 at most 255 + 255n + 255n(n+1)/2.
constexpr int32_t kRunBeforeReduce = 5802;

} // namespace

uint16_t PacketChecksum(uint16_t seed, const uint8_t* data, int32_t length) {
    if (!data) return 1;
    uint32_t s1 = seed & 0xFF;
    uint32_t s2 = (seed >> 8) & 0xFF;
    while (length > 0) {
        int32_t run = length < kRunBeforeReduce ? length : kRunBeforeReduce;
        length -= run;
        while (run-- > 0) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= kModulus;
        s2 %= kModulus;
    }
    return static_cast<uint16_t>(s2 << 8 | s1);
}

void StampDatagramChecksum(uint8_t* datagram, int32_t length) {
    PutU16(datagram, PacketChecksum(PACKET_CHECKSUM_SEED, datagram + 2, length - 2));
}

void StampDatagram(uint8_t* datagram, int32_t length, uint8_t* next_sequence) {
    datagram[3] = (*next_sequence)++;
    StampDatagramChecksum(datagram, length);
}

bool VerifyDatagramChecksum(const uint8_t* datagram, int32_t length) {
    if (!datagram || length < DATAGRAM_HEADER_SIZE) return false;
    return GetU16(datagram) == PacketChecksum(PACKET_CHECKSUM_SEED, datagram + 2, length - 2);
}

SequenceCount CountSequence(uint8_t last, uint8_t received) {
    // Compared as plain integers, so a gap across the wrap from 255 to 0 counts
    // as out of order, and nothing after 255 ever does.
    if (received > last + 1) return {received - last - 1, 0};
    if (last != 255 && received < last) return {0, 1};
    return {0, 0};
}
