// Action datagrams come from peers. Input: a selector byte (bit 0: the
// server's type 7, else a client's type 8), then the actions; the header and
// checksum are made around them. Each record a reader takes must write back
// and read again as the same action, and the datagram as the same datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > DATAGRAM_MAX_SIZE - DATAGRAM_HEADER_SIZE + 1) return 0;
    uint8_t datagram[DATAGRAM_MAX_SIZE];
    const int32_t length = static_cast<int32_t>(DATAGRAM_HEADER_SIZE + size - 1);
    datagram[2] = (data[0] & 1) ? dg_SC_ACTIONS : dg_CS_ACTIONS;
    datagram[3] = data[0] >> 1;
    std::memcpy(datagram + DATAGRAM_HEADER_SIZE, data + 1, size - 1);
    StampDatagramChecksum(datagram, length);

    Datagram d;
    if (DecodeDatagram(datagram, length, &d)) abort();
    for (int32_t i = 0; i < d.actions.count; ++i) {
        const uint8_t* record = datagram + d.actions.offsets[i];
        int32_t size_of = net_action_size[record[0] & NET_ACTION_ID_MASK];
        if (d.actions.offsets[i] + size_of > length) abort();
        NetActionValues first, second;
        if (DecodeNetAction(record, size_of, &first)) abort();
        uint8_t out[16];
        if (EncodeNetAction(first, out) != size_of) abort();
        if (DecodeNetAction(out, size_of, &second) || !SameNetAction(first, second)) abort();
    }

    uint8_t once[DATAGRAM_MAX_SIZE];
    int32_t n = EncodeDatagram(d, once);
    Datagram again;
    if (n == 0 || DecodeDatagram(once, n, &again) || !SameDatagram(d, again)) abort();
    return 0;
}
