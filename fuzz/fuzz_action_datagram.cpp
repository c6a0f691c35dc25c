// Action datagrams come from peers. Input: a selector byte (bit 0: the
// server's type 7, else a client's type 8), then the actions; the header and
// checksum are made around them. Each record a reader takes must write back
// and read again as the same action, and the datagram as the same datagram.
// Then the readers apply it: every handler must get a whole record inside the
// datagram, and the server's relays must keep each buffer within 250 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "net/net_actions.h"
#include "net/net_wire.h"

namespace {

const uint8_t* datagram_start;
int32_t datagram_length;

void CheckInside(const uint8_t* record) {
    int32_t at = static_cast<int32_t>(record - datagram_start);
    if (at < DATAGRAM_HEADER_SIZE || at + net_action_size[record[0] & NET_ACTION_ID_MASK] > datagram_length) abort();
}

// Applies every other action and rewrites a byte of what it applies, as a
// server handler may before the relay.
bool ServerApplies(uint8_t* record, int32_t) {
    CheckInside(record);
    record[net_action_size[record[0] & NET_ACTION_ID_MASK] - 1] ^= 0x5A;
    return record[0] & 1;
}

void ClientApplies(const uint8_t* record) { CheckInside(record); }

bool Setup() {
    for (int id = 0; id < actLAST; ++id) {
        server_action_handlers[id] = ServerApplies;
        client_action_handlers[id] = ClientApplies;
    }
    for (int c : {1, 2, 7, 15}) net_clients[c].state = 5;
    net_action_sends = {[](int32_t, uint8_t*, int32_t n) { return n <= ACTION_DATAGRAM_MAX || (abort(), false); },
                        [](uint8_t*, int32_t n) { return n <= ACTION_DATAGRAM_MAX || (abort(), false); }};
    InitNetActions();
    return true;
}

} // namespace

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

    static bool ready = Setup();
    (void)ready;
    datagram_start = datagram;
    datagram_length = length;
    if (datagram[2] == dg_CS_ACTIONS)
        ApplyClientActions(datagram, length, 2);
    else
        ApplyServerActions(datagram, length);
    for (const NetActionBuffer& b : server_action_buffers)
        if (b.fill < DATAGRAM_HEADER_SIZE || b.fill > ACTION_DATAGRAM_MAX) abort();
    return 0;
}
