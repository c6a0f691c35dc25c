// The server browser's reading of a list server's stream, which is outside
// input. Input: the first byte seeds the read sizes; the rest is the stream,
// fed in reads of 1 to 128 bytes that never overfill the 256-byte buffer, as
// the browser reads it. The reader must never stall (a full buffer always
// holds a whole record), never read past the buffered bytes, keep the list
// within its 255 entries with terminated names, take no more servers from the
// stream than a list server may give, and stop at a malformed record or the
// end of the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/datagram_protocol.h"
#include "net/list_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t sizes = data[0] * 2654435761u + 1;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    static std::vector<ServerListEntry> list(kServerListEntries);
    std::memset(list.data(), 0, list.size() * sizeof(ServerListEntry));
    int32_t count = 0;
    ListServerProgress progress = {};
    uint8_t buffer[kListServerBuffer];
    int32_t fill = 0;
    for (size_t at = 0; at < length;) {
        sizes = sizes * 1103515245u + 12345u;
        int32_t room = kListServerBuffer - fill;
        if (room > kListServerReadChunk) room = kListServerReadChunk;
        if (room <= 0) abort(); // stalled: a full buffer without a whole record
        int32_t n = static_cast<int32_t>((sizes >> 16) % static_cast<uint32_t>(room)) + 1;
        if (static_cast<size_t>(n) > length - at) n = static_cast<int32_t>(length - at);
        std::memcpy(buffer + fill, stream + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        fill += n;
        // A block of exactly the buffered bytes, so a read past them is caught.
        uint8_t* exact = new uint8_t[static_cast<size_t>(fill)];
        std::memcpy(exact, buffer, static_cast<size_t>(fill));
        const int32_t before = fill;
        const ListServerRead read = ReadListServerRecords(exact, &fill, list.data(), &count, &progress);
        const bool good = read == ListServerRead::kGoOn;
        if (fill < 0 || fill > before) abort();
        if (!good && fill != 0) abort();
        if (good && fill > 0 && (exact[0] < 7 || exact[0] <= fill)) abort(); // a whole record left unread
        std::memcpy(buffer, exact, static_cast<size_t>(fill));
        delete[] exact;
        if (count < 0 || count > kServerListEntries) abort();
        if (progress.entries > kListServerMostEntries || count > kListServerMostEntries) abort();
        if (!good) break; // the browser closes that stream
    }
    for (int32_t i = 0; i < count; ++i) {
        if (std::memchr(list[static_cast<size_t>(i)].name, 0, sizeof list[0].name) == nullptr) abort();
        if (list[static_cast<size_t>(i)].state != 1) abort();
    }
    return 0;
}
