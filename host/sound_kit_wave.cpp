// The kit's own reader of plain PCM "WAVE" samples: 8-bit unsigned or 16-bit
// signed data, one or two interleaved channels. The data is stored the way
// the mixer reads it: signed, channels one after the other, with spare zero
// frames after the end.
//
// Every chunk's stated size is held against the bytes the stream still has
// before it is used: a chunk that runs past the end of the file is refused,
// so a damaged size never asks for more memory than the file could fill.
#include <cstring>

#include "host/sound_kit_internal.h"

namespace {

constexpr uint32_t kSpareFrames = 31;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Skip(void* stream, int32_t kind, uint32_t bytes) {
    while (bytes > 0) {
        int32_t part = bytes > 0x40000000u ? 0x40000000 : static_cast<int32_t>(bytes);
        if (SndKitSeek(stream, kind, part) != 0) return false;
        bytes -= static_cast<uint32_t>(part);
    }
    return true;
}

struct WaveFormat {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
};

// Reads the data chunk's frames into a new block, converted; null on failure.
void* ReadData(void* stream, int32_t kind, const WaveFormat& f, uint32_t items) {
    uint32_t g = f.bits / 8;
    uint32_t spare = kSpareFrames * f.channels;
    auto* data = static_cast<uint8_t*>(SndKitAlloc((items + spare) * g));
    if (!data) return nullptr;
    if (SndKitRead(stream, kind, data, g, items) != items) {
        SndKitFree(data);
        return nullptr;
    }
    if (g == 1) {
        for (uint32_t i = 0; i < items; ++i) data[i] ^= 0x80;
    } else {
        auto* words = reinterpret_cast<int16_t*>(data);
        for (uint32_t i = 0; i < items; ++i) words[i] = static_cast<int16_t>(Le16(data + 2 * i));
    }
    if (f.channels == 2) {
        auto* copy = static_cast<uint8_t*>(SndKitAlloc(items * g));
        if (!copy) {
            SndKitFree(data);
            return nullptr;
        }
        memcpy(copy, data, static_cast<size_t>(items) * g);
        uint32_t frames = items / 2;
        for (uint32_t k = 0; k < frames; ++k) {
            memcpy(data + static_cast<size_t>(k) * g, copy + static_cast<size_t>(2 * k) * g, g);
            memcpy(data + static_cast<size_t>(k + frames) * g, copy + static_cast<size_t>(2 * k + 1) * g, g);
        }
        SndKitFree(copy);
    }
    return data;
}

} // namespace

SndKitSample* ReadWaveSample(SndKitSample* r, void* stream, int32_t kind) {
    KitStream in(stream, kind);
    uint8_t head[12];
    if (!in.Read(head, 12)) return nullptr;
    if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return nullptr;
    uint32_t remaining = Le32(head + 4);
    if (remaining < 4) return nullptr;
    remaining -= 4;
    WaveFormat f;
    while (remaining >= 8) {
        uint8_t chunk[8];
        if (!in.Read(chunk, 8)) return nullptr;
        remaining -= 8;
        uint32_t size = Le32(chunk + 4);
        if (size > remaining) return nullptr;
        // Memory streams and the game's file streams know their end; the
        // module reader makes the same check.
        if (in.Known() && size > in.Left()) return nullptr;
        // The pad byte of an odd chunk may be missing at the very end.
        uint32_t padded = size + (size & 1) <= remaining ? size + (size & 1) : size;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || !in.Read(fmt, 16)) return nullptr;
            if (Le16(fmt) != 1) return nullptr; // PCM only
            f.channels = Le16(fmt + 2);
            f.rate = Le32(fmt + 4);
            f.bits = Le16(fmt + 14);
            if ((f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16)) return nullptr;
            if (f.rate == 0 || f.rate > static_cast<uint32_t>(kMaxFrequency)) return nullptr;
            if (!Skip(stream, kind, padded - 16)) return nullptr;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (f.channels == 0) return nullptr;
            uint32_t frames = size / (f.channels * (f.bits / 8u));
            uint32_t items = frames * f.channels;
            if (items > kMaxSampleItems) return nullptr;
            void* data = nullptr;
            if (items > 0 && !(data = ReadData(stream, kind, f, items))) return nullptr;
            memcpy(r->tag, "SAMP", 4);
            r->record_size = 64;
            r->default_volume = 0x7FFF;
            r->format = static_cast<uint16_t>((f.bits == 16 ? kSample16Bit : 0) | (f.channels == 2 ? kSampleStereo : 0));
            r->flags2 = kSampleConverted;
            r->length = items;
            r->loop_start = r->loop_end = 0;
            r->rate = f.rate;
            r->data = data;
            return r;
        } else if (!Skip(stream, kind, padded)) {
            return nullptr;
        }
        remaining -= padded;
    }
    return nullptr;
}
