// Small modules and samples for the music tests, written by our own writers.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/writer.h"

// One looped cycle of a sine wave: at rate 22050 a 50-frame cycle sounds at
// 441 Hz when played at the sample's own rate (note C-4).
inline AsSampleSource SineCycle(uint32_t cycle = 50, int16_t amplitude = 12000) {
    AsSampleSource s;
    for (uint32_t i = 0; i < cycle; ++i)
        s.values.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / cycle))));
    s.looped = true;
    s.loop_start = 0;
    s.loop_end = cycle;
    return s;
}

// A steady level for a number of frames, looped or not.
inline AsSampleSource Level(int16_t value, uint32_t frames, bool looped) {
    AsSampleSource s;
    s.values.assign(frames, value);
    s.looped = looped;
    s.loop_end = looped ? frames : 0;
    return s;
}

// An instrument of one sample for every note.
inline InstrumentSource OneSampleInstrument(const AsSampleSource& sample, uint8_t number = 0) {
    InstrumentSource inst;
    inst.bank = number >> 7;
    inst.program = number & 127;
    inst.samples.push_back(sample);
    return inst;
}

inline NoteEntry Cell(uint8_t channel, uint8_t note, int16_t instrument = -1, int16_t volume = -1,
                      int16_t effect = -1, uint8_t param = 0) {
    NoteEntry e;
    e.channel = channel;
    e.note = note;
    e.instrument = instrument;
    e.volume = volume;
    e.effect = effect;
    e.param = param;
    return e;
}

// A module of one pattern (number 0, one order) with the given rows.
inline ModuleSource OnePatternModule(const std::vector<std::vector<NoteEntry>>& rows, uint16_t row_count,
                                     std::vector<InstrumentSource> instruments, uint8_t channels = 1) {
    ModuleSource m;
    m.name = "test";
    m.channels = channels;
    m.pan.assign(channels, 128);
    m.orders = {0};
    PatternSource p;
    p.rows = row_count;
    p.cells = rows;
    m.patterns.push_back(p);
    m.instruments = std::move(instruments);
    return m;
}

inline Bytes ModuleBytes(const ModuleSource& m) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(BuildAmModule(m, &out, &error)) << error;
    return out;
}

// Little-endian patches of a built file.
inline void PutU16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> 8 * i);
}

// A module's chunks, so that a test can damage or replace one and rebuild.
struct Chunks {
    std::vector<Bytes> list;
    Bytes Build() const {
        Bytes body;
        for (const Bytes& c : list) body.insert(body.end(), c.begin(), c.end());
        Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'M', ' ', ' '};
        PutU32(b, 4, static_cast<uint32_t>(4 + body.size()));
        b.resize(12 + body.size());
        std::copy(body.begin(), body.end(), b.begin() + 12);
        return b;
    }
};

inline Chunks Split(const Bytes& module) {
    Chunks c;
    for (size_t at = 12; at + 8 <= module.size();) {
        uint32_t size = module[at + 4] | module[at + 5] << 8 | module[at + 6] << 16 | module[at + 7] << 24;
        size_t end = std::min(module.size(), at + 8 + size + (size & 1));
        c.list.emplace_back(module.begin() + at, module.begin() + end);
        at = end;
    }
    return c;
}

// A "PATT" chunk of raw pattern data.
inline Bytes PatternChunk(uint8_t number, const Bytes& data) {
    ByteWriter w;
    w.Append("PATT", 4);
    w.U32(static_cast<uint32_t>(5 + data.size()));
    w.U8(number);
    w.U32(static_cast<uint32_t>(data.size()));
    w.Append(data);
    if ((5 + data.size()) & 1) w.U8(0);
    return w.Take();
}
