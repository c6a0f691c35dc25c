// Datagrams come from anyone who can reach the game's port. Input: one
// datagram. It is read as it came and, so that the checks behind the checksum
// are reached, once more with its checksum made right. Every datagram read
// must write back and read again as the same values; bytes the encoder wrote
// must come back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_wire.h"

namespace {

void Check(const uint8_t* bytes, int32_t length) {
    Datagram first;
    if (DecodeDatagram(bytes, length, &first)) return;
    uint8_t once[DATAGRAM_MAX_SIZE];
    int32_t n = EncodeDatagram(first, once);
    if (n == 0) abort();
    Datagram second;
    if (DecodeDatagram(once, n, &second) || !SameDatagram(first, second)) abort();
    uint8_t twice[DATAGRAM_MAX_SIZE];
    if (EncodeDatagram(second, twice) != n || std::memcmp(once, twice, n) != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > DATAGRAM_MAX_SIZE + 1) return 0;
    const int32_t length = static_cast<int32_t>(size);
    Check(data, length);
    if (length < DATAGRAM_HEADER_SIZE) return 0;
    uint8_t copy[DATAGRAM_MAX_SIZE + 1];
    std::memcpy(copy, data, size);
    StampDatagramChecksum(copy, length);
    Check(copy, length);
    return 0;
}
