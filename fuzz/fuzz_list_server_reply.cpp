// A list server's reply stream is outside input. Input: the stream's bytes,
// read as records one after another until the bytes end (a record cut short
// waits for the rest) or a record is malformed. Every record read must write
// back and read again as the same server.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t length = static_cast<int32_t>(size > 4096 ? 4096 : size);
    for (int32_t at = 0; at < length;) {
        ListServerReply first;
        const char* reason = DecodeListServerReply(data + at, length - at, &first);
        if (reason) {
            // Only a whole record with a length of 7 or more is ever taken.
            if (reason != kCutShort && data[at] >= LIST_REPLY_MIN) abort();
            break;
        }
        if (first.length < LIST_REPLY_MIN || first.length > length - at) abort();
        uint8_t once[LIST_REPLY_NAME_MAX];
        int32_t n = EncodeListServerReply(first.address, first.port, first.name, once);
        if (n == 0) abort();
        ListServerReply second;
        if (DecodeListServerReply(once, n, &second) || second.address != first.address ||
            second.port != first.port || !SameBytes(second.name, first.name) ||
            IsListMarker(second) != IsListMarker(first))
            abort();
        at += first.length;
    }
    return 0;
}
