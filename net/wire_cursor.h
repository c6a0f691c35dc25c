// Bounds-checked cursors over packet bytes for the codecs in net/. A read or
// write past the end clears ok and touches nothing, so a codec checks ok once
// after its fields instead of before each one.
#pragma once
#include <cstdint>
#include <cstring>

#include "net/net_wire.h"

struct WireReader {
    const uint8_t* p;
    int32_t end;
    int32_t at;
    bool ok = true;

    bool Has(int32_t n) {
        if (n < 0 || end - at < n) ok = false;
        return ok;
    }
    uint8_t U8() { return Has(1) ? p[at++] : 0; }
    uint16_t U16() {
        if (!Has(2)) return 0;
        at += 2;
        return GetU16(p + at - 2);
    }
    uint32_t U32() {
        if (!Has(4)) return 0;
        at += 4;
        return GetU32(p + at - 4);
    }
    NetBytes Bytes(int32_t n) {
        if (!Has(n)) return {p, 0};
        at += n;
        return {p + at - n, static_cast<uint32_t>(n)};
    }
    void Copy(uint8_t* out, int32_t n) {
        if (!Has(n)) return;
        std::memcpy(out, p + at, n);
        at += n;
    }
    NetBytes Rest() { return Bytes(end - at); }
};

struct WireWriter {
    uint8_t* p;
    int32_t end;
    int32_t at;
    bool ok = true;

    bool Has(int64_t n) {
        if (n < 0 || end - at < n) ok = false;
        return ok;
    }
    void U8(uint32_t v) {
        if (Has(1)) p[at++] = static_cast<uint8_t>(v);
    }
    void U16(uint32_t v) {
        if (!Has(2)) return;
        PutU16(p + at, v);
        at += 2;
    }
    void U32(uint32_t v) {
        if (!Has(4)) return;
        PutU32(p + at, v);
        at += 4;
    }
    void Bytes(const void* data, int64_t n) {
        if (!Has(n)) return;
        if (n) std::memcpy(p + at, data, n);
        at += static_cast<int32_t>(n);
    }
    void Bytes(NetBytes b) { Bytes(b.data, b.length); }
    // A length byte and the text after it.
    void Text8(NetBytes b) {
        if (b.length > 255) ok = false;
        U8(b.length);
        Bytes(b);
    }
};
