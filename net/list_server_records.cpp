// The records a server sends to its list server and those a list server
// sends to the browser.
#include <cstring>

#include "net/net_wire.h"
#include "net/wire_cursor.h"

const char* DecodeListServerRecord(const uint8_t* bytes, int32_t available, ListServerRecord* out, NetBytes* name) {
    if (available < static_cast<int32_t>(sizeof(ListServerRecord))) return kCutShort;
    std::memcpy(out, bytes, sizeof *out);
    const void* end = std::memchr(out->name, 0, sizeof out->name);
    // A name that fills its field has no NUL, so its length is then the field's size. The name
    // points into bytes, not into out, and is valid only as long as they are.
    uint32_t n = end ? static_cast<uint32_t>(static_cast<const char*>(end) - out->name) : sizeof out->name;
    *name = {bytes + offsetof(ListServerRecord, name), n};
    return nullptr;
}

void EncodePlayerCountUpdate(uint8_t players, uint8_t out[2]) {
    out[0] = 0;
    out[1] = players;
}

const char* DecodePlayerCountUpdate(const uint8_t* bytes, int32_t available, uint8_t* players) {
    if (available < 2) return kCutShort;
    if (bytes[0] != 0) return "player-count update without its leading 0";
    *players = bytes[1];
    return nullptr;
}

// Null means decoded. A record still incomplete gives kCutShort, a length byte below the minimum
// its own text, so a caller can tell waiting from a malformed stream.
const char* DecodeListServerReply(const uint8_t* bytes, int32_t available, ListServerReply* out) {
    if (available < 1) return kCutShort;
    std::memset(out, 0, sizeof *out);
    out->length = bytes[0];
    // A shorter record cannot hold its address and port, and one of length 0
    // could never be consumed.
    if (out->length < LIST_REPLY_MIN) return "list-server record shorter than 7 bytes";
    if (available < out->length) return kCutShort;
    // Reading starts at 1, past the length byte, and ends at this record's length, so the name
    // cannot run into the next record.
    WireReader r{bytes, out->length, 1};
    std::memcpy(out->address_bytes, bytes + 1, 4);
    out->address = r.U32();
    out->port = r.U16();
    // A longer record is still accepted, with its name left empty by the memset.
    if (out->length <= LIST_REPLY_NAME_MAX) out->name = r.Rest();
    return nullptr;
}

// Returns the bytes written, or 0 when the name is too long. A 5-byte name makes 7 + 5 = 12; out
// must have room for that.
int32_t EncodeListServerReply(uint32_t address, uint16_t port, NetBytes name, uint8_t* out) {
    if (name.length > LIST_REPLY_NAME_MAX - LIST_REPLY_MIN) return 0;
    int32_t length = LIST_REPLY_MIN + static_cast<int32_t>(name.length);
    WireWriter w{out, length, 0};
    w.U8(length);
    w.U32(address);
    w.U16(port);
    w.Bytes(name);
    return w.ok ? length : 0;
}
