// The kit's readers of the game's own RIFF forms: "AM  " modules, "AI  "
// instrument banks and "AS  " samples, with the sample data conversion they
// share. The layout of pattern data and of the instrument and sample
// parameters is the player's (host/sound_player.cpp, host/sound_kit_formats.md).
//
// Every chunk is read inside its stated size: the reader goes on at the
// chunk's end (and pad byte) whatever its fields used, a chunk that does not
// fit its form is damaged (16), and one that runs past the end of the stream
// is a read error (15). Sizes taken from a file are held against the bytes
// the stream still has before anything is allocated for them.
#include <algorithm>
#include <cstring>

#include "host/sound_kit_internal.h"

namespace {

constexpr uint32_t kSpareItems = 31;
constexpr uint32_t kExtensionSize = 158;
constexpr uint32_t kStoredSampleSize = 64; // the sample record after its 8-byte head
constexpr uint32_t kInstrumentParams = 320;
constexpr uint32_t kSampleCountAt = 318; // in the instrument parameters (record offset 328)
// The smallest sample an instrument can carry: a RIFF head and a chunk head.
constexpr uint32_t kSmallestSampleForm = 20;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool IdIs(const uint8_t* id, const char* tag) { return memcmp(id, tag, 4) == 0; }

using In = KitStream;

// A RIFF form whose head has been read; its type is the caller's concern.
struct Form {
    uint64_t end; // absolute; may lie past the stream's end in a truncated file
};

int32_t ReadFormHead(In& in, Form* form) {
    uint32_t start = in.Pos();
    uint8_t head[12];
    if (!in.Read(head, 12)) return kSndUnsupportedFormat;
    uint32_t size = Le32(head + 4);
    if (size < 4) return kSndFileDamaged;
    form->end = uint64_t{start} + 8 + size;
    return kSndOk;
}

struct Chunk {
    uint8_t id[4];
    uint32_t size;
    uint32_t data; // absolute position of the data
    uint32_t next; // where the next chunk starts: after the data and its pad byte
};

// The next chunk of a form. 15 when its head or its data is cut off by the
// end of the stream, 16 when it does not fit inside its form.
int32_t NextChunk(In& in, const Form& form, Chunk* chunk) {
    uint32_t pos = in.Pos();
    uint8_t head[8];
    if (in.Left() < 8 || !in.Read(head, 8)) return kSndUnsupportedFormat;
    if (form.end < uint64_t{pos} + 8) return kSndFileDamaged;
    memcpy(chunk->id, head, 4);
    chunk->size = Le32(head + 4);
    chunk->data = pos + 8;
    uint64_t room = form.end - chunk->data;
    if (chunk->size > room) return kSndFileDamaged;
    if (chunk->size > in.Left()) return kSndUnsupportedFormat;
    // The pad byte of an odd chunk may be left out at the very end of a form.
    uint64_t padded = chunk->size + (chunk->size & 1u);
    chunk->next = static_cast<uint32_t>(chunk->data + (padded <= room ? padded : chunk->size));
    return kSndOk;
}

// Goes on after the chunk; 16 when its fields ran past its data.
int32_t EndChunk(In& in, const Chunk& chunk) {
    uint32_t pos = in.Pos();
    if (pos > chunk.data + chunk.size) return kSndFileDamaged;
    uint32_t target = chunk.next;
    // A pad byte missing at the very end of the stream is no damage either.
    if (target == chunk.data + chunk.size + 1 && target - pos > in.Left()) --target;
    return in.SeekTo(target) ? kSndOk : kSndUnsupportedFormat;
}

bool ChunkHas(In& in, const Chunk& chunk, uint64_t bytes) {
    return uint64_t{in.Pos()} + bytes <= uint64_t{chunk.data} + chunk.size;
}

// --- Samples --------------------------------------------------------------------------

uint32_t ItemSize(const SndKitSample& s) { return (s.format & kSample16Bit) ? 2 : 1; }

void Deinterleave(uint8_t* data, uint32_t length, uint32_t g, uint8_t* copy) {
    memcpy(copy, data, static_cast<size_t>(length) * g);
    uint32_t half = length / 2;
    for (uint32_t k = 0; k < half; ++k) {
        memcpy(data + static_cast<size_t>(k) * g, copy + static_cast<size_t>(2 * k) * g, g);
        memcpy(data + static_cast<size_t>(k + half) * g, copy + static_cast<size_t>(2 * k + 1) * g, g);
    }
}

// Delta decoding and sign conversion in place, one running value over the
// whole (de-interleaved) data, as the data was written.
void Decode(SndKitSample& s, uint8_t* data) {
    uint16_t f = s.format;
    if (!(f & kSample16Bit)) {
        uint8_t t = 0;
        for (uint32_t i = 0; i < s.length; ++i) {
            if (f & kSampleDelta) data[i] = t = static_cast<uint8_t>(t + data[i]);
            if (f & kSampleUnsigned) data[i] = static_cast<uint8_t>(data[i] - 0x80);
        }
        return;
    }
    uint16_t t = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
        uint8_t* p = data + 2 * static_cast<size_t>(i);
        if (f & kSampleDelta) {
            if (f & kSampleWordDelta) {
                t = static_cast<uint16_t>(t + Le16(p));
                p[0] = static_cast<uint8_t>(t);
                p[1] = static_cast<uint8_t>(t >> 8);
            } else {
                // Without whole-word coding both bytes run through one 8-bit sum.
                uint8_t b = static_cast<uint8_t>(t);
                p[0] = b = static_cast<uint8_t>(b + p[0]);
                p[1] = b = static_cast<uint8_t>(b + p[1]);
                t = b;
            }
        }
        if (f & kSampleUnsigned) {
            uint16_t v = static_cast<uint16_t>(Le16(p) - 0x8000);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

} // namespace

int32_t ReadSampleData(SndKitSample* s, void* stream, int32_t kind) {
    if (!s || !stream) return kSndBadParameter;
    In in(stream, kind);
    uint32_t spare = kSpareItems;
    if (s->flags2 & kSampleBuffer) {
        s->format |= kSampleLooped;
        s->loop_start = 0;
        s->length = s->rate;
        s->loop_end = (s->format & kSampleStereo) ? s->rate / 2 : s->rate;
        if (s->format & kSampleStereo) spare = s->rate + kSpareItems;
    }
    uint32_t g = ItemSize(*s);
    if (!(s->format & kSampleLooped)) s->format &= static_cast<uint16_t>(~(kSampleLooped | kSamplePingPong));
    if (s->default_volume >= 0x8000) s->default_volume = 0x7FFF;
    // Loop points count frames of one channel in this kit.
    uint32_t frames = (s->format & kSampleStereo) ? s->length / 2 : s->length;
    if (s->loop_end > frames) s->loop_end = frames;
    if (s->loop_start == s->loop_end) s->format &= static_cast<uint16_t>(~(kSampleLooped | kSamplePingPong));
    if (s->length == 0) return kSndOk;

    // Held against the stream before the block is taken: a length from a
    // damaged file must not ask for more memory than the file could fill.
    if (s->length > kMaxSampleItems) return kSndFileDamaged;
    if (in.Known() && uint64_t{s->length} * g > in.Left()) return kSndFileDamaged;
    uint32_t block = g * (s->length + spare);
    auto* data = static_cast<uint8_t*>(SndKitAlloc(block));
    if (!data) return kSndOutOfSampleMemory;
    if (s->data) SndKitFree(s->data);
    s->data = data;
    if (SndKitRead(stream, kind, data, g, s->length) != s->length) return kSndFileDamaged;
    memcpy(s->tag, "SAMP", 4);
    s->record_size = kStoredSampleSize;

    if (s->format & (kSampleDelta | kSampleUnsigned | kSampleStereo)) {
        if ((s->format & kSampleStereo) && !(s->flags2 & kSampleConverted)) {
            auto* copy = static_cast<uint8_t*>(SndKitAlloc(g * s->length));
            if (!copy) return kSndOutOfSampleMemory;
            Deinterleave(data, s->length, g, copy);
            SndKitFree(copy);
        }
        Decode(*s, data);
        if (!(s->flags2 & kSampleBuffer)) {
            s->format &= static_cast<uint16_t>(~(kSampleDelta | kSampleUnsigned));
            s->flags2 |= kSampleConverted;
        }
    }
    memset(data + static_cast<size_t>(s->length) * g, 0, static_cast<size_t>(spare) * g);
    return kSndOk;
}

SndKitSample* ReadAsSample(SndKitSample* s, void* stream, int32_t kind) {
    if (!s || !stream) return nullptr;
    In in(stream, kind);
    if (!in.Known()) return nullptr;
    Form form;
    if (ReadFormHead(in, &form) != kSndOk) return nullptr;
    SndKitSample* result = nullptr;
    while (!result && in.Pos() < form.end) {
        Chunk chunk;
        if (NextChunk(in, form, &chunk) != kSndOk) return nullptr;
        if (IdIs(chunk.id, "SAMP")) {
            uint32_t r = 0;
            uint8_t stored[kStoredSampleSize] = {};
            if (!ChunkHas(in, chunk, 4) || !in.U32(&r)) return nullptr;
            // Record sizes other than 64 keep the offsets they reach; the rest stays zero.
            uint32_t taken = std::min(r, kStoredSampleSize);
            if (!ChunkHas(in, chunk, r) || !in.Read(stored, taken)) return nullptr;
            if (!in.SeekTo(in.Pos() + (r - taken))) return nullptr;
            // The chunk's head is the record's, so an empty sample is a sample too.
            memcpy(s->tag, "SAMP", 4);
            s->record_size = r;
            // Offsets 8-63 of the record; offset 64 says whether an extension follows.
            memcpy(reinterpret_cast<uint8_t*>(s) + 8, stored, 56);
            if (Le32(stored + 56) != 0) {
                if (s->extension) SndKitFree(s->extension);
                s->extension = SndKitAlloc(kExtensionSize);
                if (!s->extension || !ChunkHas(in, chunk, kExtensionSize) || !in.Read(s->extension, kExtensionSize))
                    return nullptr;
            }
            uint32_t g = ItemSize(*s);
            // The data belongs to the chunk as well.
            bool fits = (s->flags2 & kSampleBuffer) ? ChunkHas(in, chunk, uint64_t{s->rate} * g)
                                                     : ChunkHas(in, chunk, uint64_t{s->length} * g);
            if (fits && ReadSampleData(s, stream, kind) == kSndOk) result = s;
        }
        if (!result && EndChunk(in, chunk) != kSndOk) return nullptr;
    }
    return result;
}

SndKitSample* StoreInstrumentSample(SndKitModule* module, uint32_t instrument, uint32_t slot, void* stream,
                                    int32_t kind) {
    if (!module || instrument >= 256 || slot >= 0xFFFF) return nullptr;
    SndKitInstrument* inst = module->instruments[instrument];
    if (!inst) return nullptr;
    SndKitSample* loaded = SndKitLoadSample(stream, kind);
    if (!loaded) return nullptr;
    if (slot >= inst->sample_count) {
        uint32_t count = slot + 1;
        size_t bytes = sizeof(SndKitSample) * count;
        void* grown = inst->samples ? SndKitReAlloc(inst->samples, static_cast<uint32_t>(bytes))
                                    : SndKitAlloc(static_cast<uint32_t>(bytes));
        if (!grown) {
            SndKitFreeSample(loaded);
            return nullptr;
        }
        inst->samples = static_cast<SndKitSample*>(grown);
        memset(&inst->samples[inst->sample_count], 0, sizeof(SndKitSample) * (count - inst->sample_count));
        inst->sample_count = static_cast<uint16_t>(count);
        inst->params[kSampleCountAt] = static_cast<uint8_t>(count);
        inst->params[kSampleCountAt + 1] = static_cast<uint8_t>(count >> 8);
    }
    SndKitSample& target = inst->samples[slot];
    if (target.data) SndKitFree(target.data);
    if (target.extension) SndKitFree(target.extension);
    target = *loaded;
    // The blocks now belong to the slot; only the loaded record goes.
    SndKitFree(loaded);
    return &target;
}

namespace {

void FreeInstrument(SndKitInstrument* inst) {
    if (!inst) return;
    for (uint32_t i = 0; inst->samples && i < inst->sample_count; ++i) {
        if (inst->samples[i].data) SndKitFree(inst->samples[i].data);
        if (inst->samples[i].extension) SndKitFree(inst->samples[i].extension);
    }
    if (inst->samples) SndKitFree(inst->samples);
    SndKitFree(inst);
}

// Loads the samples of one instrument, each a whole sample form inside the chunk.
int32_t ReadInstrumentSamples(SndKitModule* module, uint32_t index, In& in, const Chunk& chunk) {
    for (uint32_t slot = 0; slot < module->instruments[index]->sample_count; ++slot) {
        uint32_t start = in.Pos();
        uint8_t head[12];
        if (!ChunkHas(in, chunk, 12) || !in.Read(head, 12)) return kSndFileDamaged;
        uint64_t form_end = uint64_t{start} + 8 + Le32(head + 4);
        if (form_end > uint64_t{chunk.data} + chunk.size) return kSndFileDamaged;
        if (!in.SeekTo(start)) return kSndUnsupportedFormat;
        // A sample that cannot be loaded leaves its slot empty; the next one follows its form.
        StoreInstrumentSample(module, index, slot, in.stream(), in.kind());
        if (!in.SeekTo(static_cast<uint32_t>(form_end))) return kSndUnsupportedFormat;
    }
    return kSndOk;
}

int32_t ReadInstrumentChunk(SndKitModule* module, int32_t instrument, In& in, const Chunk& chunk) {
    uint32_t s = 0;
    uint8_t bank = 0, program = 0;
    if (!ChunkHas(in, chunk, 6) || !in.U32(&s) || !in.U8(&bank) || !in.U8(&program)) return kSndFileDamaged;
    if (instrument != -1) {
        bank = static_cast<uint8_t>((instrument >> 7) & 1);
        program = static_cast<uint8_t>(instrument & 0x7F);
    }
    // The table has two banks of 128 programs.
    if (s < 2 || bank > 1 || program > 127) return kSndFileDamaged;
    if (!ChunkHas(in, chunk, s - 2)) return kSndFileDamaged;
    uint32_t index = bank * 128u + program;

    auto* inst = static_cast<SndKitInstrument*>(SndKitAlloc(sizeof(SndKitInstrument)));
    if (!inst) return kSndOutOfMemory;
    memcpy(inst->tag, "INST", 4);
    inst->record_size = s;
    inst->bank = bank;
    inst->program = program;
    uint32_t taken = std::min(s - 2, kInstrumentParams);
    if (!in.Read(inst->params, taken) || !in.SeekTo(in.Pos() + (s - 2 - taken))) {
        FreeInstrument(inst);
        return kSndUnsupportedFormat;
    }
    uint32_t count = Le16(inst->params + kSampleCountAt);
    // Every sample takes some bytes of the chunk, so the count cannot be larger.
    if (count > (chunk.data + chunk.size - in.Pos()) / kSmallestSampleForm) {
        FreeInstrument(inst);
        return kSndFileDamaged;
    }
    if (count > 0) {
        inst->samples = static_cast<SndKitSample*>(SndKitAlloc(static_cast<uint32_t>(sizeof(SndKitSample) * count)));
        if (!inst->samples) {
            FreeInstrument(inst);
            return kSndOutOfMemory;
        }
    }
    inst->sample_count = static_cast<uint16_t>(count);
    // A later instrument of the same number replaces the earlier one.
    FreeInstrument(module->instruments[index]);
    module->instruments[index] = inst;
    return ReadInstrumentSamples(module, index, in, chunk);
}

} // namespace

int32_t ReadAiBank(SndKitModule* module, int32_t instrument, void* stream, int32_t kind) {
    if (!module || !stream) return kSndBadParameter;
    In in(stream, kind);
    if (!in.Known()) return kSndUnsupportedFormat;
    Form form;
    int32_t r = ReadFormHead(in, &form);
    while (r == kSndOk && in.Pos() < form.end) {
        Chunk chunk;
        if ((r = NextChunk(in, form, &chunk)) != kSndOk) break;
        if (IdIs(chunk.id, "INST") && (r = ReadInstrumentChunk(module, instrument, in, chunk)) != kSndOk) break;
        r = EndChunk(in, chunk);
    }
    return r;
}

int32_t ReadInstrumentBank(SndKitModule* module, int32_t instrument, void* stream, int32_t kind) {
    if (!module || !stream) return kSndBadParameter;
    uint8_t head[12];
    if (SndKitRead(stream, kind, head, 1, 12) != 12) return kSndUnsupportedFormat;
    if (SndKitSeek(stream, kind, -12) != 0) return kSndUnsupportedFormat;
    if (IdIs(head + 8, "AI  ")) return ReadAiBank(module, instrument, stream, kind);
    // The kit reads no other bank forms.
    return kSndUnsupportedFormat;
}

namespace {

int32_t ReadInit(SndKitModule* m, In& in, const Chunk& chunk) {
    uint8_t fields[73];
    if (!ChunkHas(in, chunk, sizeof fields) || !in.Read(fields, sizeof fields)) return kSndFileDamaged;
    uint8_t channels = fields[65];
    if (channels > kSndVoices) return kSndOutOfChannels;
    if (!ChunkHas(in, chunk, channels)) return kSndFileDamaged;
    memcpy(m->name, fields, 32);
    m->name[32] = 0;
    m->mode_flags = fields[64];
    m->channels = channels;
    m->speed = fields[66];
    m->tempo = fields[67];
    m->period_low = Le16(fields + 68);
    m->period_high = Le16(fields + 70);
    m->volume = fields[72];
    memset(m->pan, 0, sizeof m->pan);
    return in.Read(m->pan, channels) ? kSndOk : kSndUnsupportedFormat;
}

int32_t ReadOrders(SndKitModule* m, In& in, const Chunk& chunk) {
    uint8_t last = 0;
    if (!ChunkHas(in, chunk, 1) || !in.U8(&last)) return kSndFileDamaged;
    if (!ChunkHas(in, chunk, last + 1u)) return kSndFileDamaged;
    memset(m->orders, 0, sizeof m->orders);
    m->last_order = last;
    return in.Read(m->orders, last + 1u) ? kSndOk : kSndUnsupportedFormat;
}

int32_t ReadPattern(SndKitModule* m, In& in, const Chunk& chunk) {
    uint8_t number = 0;
    uint32_t size = 0;
    if (!ChunkHas(in, chunk, 5) || !in.U8(&number) || !in.U32(&size)) return kSndFileDamaged;
    if (!ChunkHas(in, chunk, size)) return kSndFileDamaged;
    auto* data = static_cast<uint8_t*>(SndKitAlloc(size));
    if (!data) return kSndOutOfPatternMemory;
    if (!in.Read(data, size)) {
        SndKitFree(data);
        return kSndUnsupportedFormat;
    }
    SndKitPattern& p = m->patterns[number];
    if (p.data) SndKitFree(p.data);
    p.data = data;
    p.size = size;
    return kSndOk;
}

} // namespace

int32_t ReadAmModule(SndKitModule* m, void* stream, int32_t kind) {
    if (!m || !stream) return kSndBadParameter;
    In in(stream, kind);
    if (!in.Known()) return kSndUnsupportedFormat;
    Form form;
    int32_t r = ReadFormHead(in, &form);
    while (r == kSndOk && in.Pos() < form.end) {
        Chunk chunk;
        if ((r = NextChunk(in, form, &chunk)) != kSndOk) break;
        if (IdIs(chunk.id, "INIT")) r = ReadInit(m, in, chunk);
        else if (IdIs(chunk.id, "ORDR")) r = ReadOrders(m, in, chunk);
        else if (IdIs(chunk.id, "PATT") || IdIs(chunk.id, "STRM")) r = ReadPattern(m, in, chunk);
        else if (IdIs(chunk.id, "LIST") || IdIs(chunk.id, "RIFF")) {
            // The nested bank is read from its own head, which is this
            // chunk's; a damaged bank keeps what it read and the module goes on.
            if (!in.SeekTo(chunk.data - 8)) r = kSndUnsupportedFormat;
            else ReadInstrumentBank(m, -1, stream, kind);
            if (r == kSndOk && !in.SeekTo(chunk.data)) r = kSndUnsupportedFormat;
        }
        if (r == kSndOk) r = EndChunk(in, chunk);
    }
    return r;
}

SndKitSample* SndKitLoadAsSample(const void* data, uint32_t size) {
    KitState& k = Kit();
    KitGuard guard(k.lock);
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, size);
    uint8_t head[12];
    if (size < 12 || !data) return nullptr;
    memcpy(head, data, 12);
    if (!IdIs(head, "RIFF") || !IdIs(head + 8, "AS  ")) return nullptr;
    auto* record = static_cast<SndKitSample*>(SndKitAlloc(sizeof(SndKitSample)));
    if (!record) return nullptr;
    if (ReadAsSample(record, &stream, kSndStreamMemory) == record &&
        (record->length == 0 || SndKitSampleIsPlayable(record)))
        return record;
    if (record->data) SndKitFree(record->data);
    if (record->extension) SndKitFree(record->extension);
    SndKitFree(record);
    return nullptr;
}
