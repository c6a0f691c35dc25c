// The demo tune: a bright loop in A minor over Am - F - C - G, eight channels
// (bass, a three-voice pad, a lead and drums made from noise), every
// instrument synthesized here. Four patterns of 64 rows in five orders, about
// 38 seconds before it starts over. Every tune loops by a position jump in its
// last pattern, as game modules do: the kit's own repeat is switched off by
// every film, and a tune without the jump would fall silent for good.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/demo/media_parts.h"

namespace demo_media {

namespace {

enum Instrument : int16_t { kBass, kPad, kLead, kKick, kSnare, kHat };
enum Channel : uint8_t { kBassChannel, kPad1, kPad2, kPad3, kLeadChannel, kKickChannel, kSnareChannel, kHatChannel };

constexpr uint32_t kDrumRate = 22050;
constexpr int kCycle = 64;
// A cycle of kCycle frames sounds at middle C when played at this rate.
constexpr uint32_t kToneRate = 16744;

// Note numbers: 1 = C-0, 49 = C-4.
constexpr uint8_t Note(int semitone, int octave) { return static_cast<uint8_t>(octave * 12 + semitone + 1); }
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;
constexpr uint8_t kKeyOff = 97;

// Deterministic noise, the same on every machine.
struct Noise {
    uint32_t state = 0x1234567u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>(state) / 2147483648.0;
    }
};

int16_t ToSample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 30000)); }

// One looped cycle of a sum of harmonics.
AsSampleSource ToneCycle(const std::vector<double>& harmonics, double level) {
    AsSampleSource s;
    for (int i = 0; i < kCycle; ++i) {
        double v = 0;
        for (size_t k = 0; k < harmonics.size(); ++k)
            v += harmonics[k] * std::sin(2 * std::numbers::pi * double(k + 1) * i / kCycle);
        s.values.push_back(ToSample(v * level));
    }
    s.rate = kToneRate;
    s.looped = true;
    s.loop_start = 0;
    s.loop_end = kCycle;
    return s;
}

AsSampleSource Kick() {
    AsSampleSource s;
    s.rate = kDrumRate;
    double phase = 0;
    const uint32_t n = kDrumRate * 3 / 10;
    for (uint32_t i = 0; i < n; ++i) {
        double t = double(i) / kDrumRate;
        double hz = 45 + 110 * std::exp(-t * 28);
        phase += 2 * std::numbers::pi * hz / kDrumRate;
        s.values.push_back(ToSample(0.95 * std::sin(phase) * std::exp(-t * 9)));
    }
    return s;
}

AsSampleSource Snare() {
    AsSampleSource s;
    s.rate = kDrumRate;
    Noise noise;
    const uint32_t n = kDrumRate / 4;
    double low = 0;
    for (uint32_t i = 0; i < n; ++i) {
        double t = double(i) / kDrumRate;
        low += (noise.Next() - low) * 0.5; // takes the hiss off the top
        double body = std::sin(2 * std::numbers::pi * 185 * t) * std::exp(-t * 30);
        s.values.push_back(ToSample(0.7 * low * std::exp(-t * 16) + 0.4 * body));
    }
    return s;
}

AsSampleSource Hat() {
    AsSampleSource s;
    s.rate = kDrumRate;
    Noise noise;
    const uint32_t n = kDrumRate / 16;
    double previous = 0;
    for (uint32_t i = 0; i < n; ++i) {
        double t = double(i) / kDrumRate;
        double v = noise.Next();
        s.values.push_back(ToSample(0.6 * (v - previous) * std::exp(-t * 60))); // a bright, short tick
        previous = v;
    }
    return s;
}

InstrumentSource MakeInstrument(Instrument number, AsSampleSource sample, std::vector<EnvelopePoint> envelope,
                                int sustain, uint16_t fade_out) {
    InstrumentSource inst;
    inst.program = static_cast<uint8_t>(number);
    inst.envelope = std::move(envelope);
    inst.sustain = sustain;
    inst.fade_out = fade_out;
    inst.samples.push_back(std::move(sample));
    return inst;
}

std::vector<InstrumentSource> Instruments() {
    std::vector<InstrumentSource> list;
    // A rounded saw for the bass, a soft organ-like pad, a hollow square lead.
    list.push_back(MakeInstrument(kBass, ToneCycle({1, 0.5, 0.3, 0.18, 0.1, 0.05}, 0.5),
                                  {{0, 64}, {4, 52}, {20, 40}}, 2, 1200));
    list.push_back(MakeInstrument(kPad, ToneCycle({1, 0.3, 0.15, 0.05}, 0.62),
                                  {{0, 0}, {10, 48}, {40, 38}}, 2, 700));
    list.push_back(MakeInstrument(kLead, ToneCycle({1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.1}, 0.58),
                                  {{0, 64}, {8, 50}, {30, 44}}, 2, 1500));
    list.push_back(MakeInstrument(kKick, Kick(), {}, -1, 0));
    list.push_back(MakeInstrument(kSnare, Snare(), {}, -1, 0));
    list.push_back(MakeInstrument(kHat, Hat(), {}, -1, 0));
    return list;
}

struct Melody {
    int step;
    uint8_t note;
    int length;
};

// The chords of each bar, root first (bass) and three pad voices.
struct Chord {
    uint8_t root;
    uint8_t voices[3];
};
const Chord kChords[4] = {
    {Note(A, 2), {Note(A, 3), Note(C, 4), Note(E, 4)}},
    {Note(F, 2), {Note(A, 3), Note(C, 4), Note(F, 4)}},
    {Note(C, 3), {Note(G, 3), Note(C, 4), Note(E, 4)}},
    {Note(G, 2), {Note(G, 3), Note(B, 3), Note(D, 4)}},
};

const std::vector<Melody> kMelodyA = {
    {0, Note(E, 5), 4},  {4, Note(A, 5), 2},  {6, Note(G, 5), 2},  {8, Note(E, 5), 4},  {12, Note(C, 5), 2},
    {14, Note(D, 5), 2}, {16, Note(C, 5), 4}, {20, Note(F, 5), 2}, {22, Note(E, 5), 2}, {24, Note(C, 5), 4},
    {28, Note(A, 4), 4}, {32, Note(G, 4), 2}, {34, Note(C, 5), 2}, {36, Note(E, 5), 4}, {40, Note(G, 5), 4},
    {44, Note(E, 5), 2}, {46, Note(C, 5), 2}, {48, Note(D, 5), 6}, {54, Note(B, 4), 2}, {56, Note(G, 4), 4},
};
const std::vector<Melody> kMelodyB = {
    {0, Note(A, 5), 6},  {6, Note(G, 5), 2},  {8, Note(E, 5), 2},  {10, Note(G, 5), 2}, {12, Note(A, 5), 4},
    {16, Note(C, 6), 4}, {20, Note(A, 5), 4}, {24, Note(F, 5), 4}, {28, Note(A, 5), 4}, {32, Note(G, 5), 6},
    {38, Note(E, 5), 2}, {40, Note(C, 5), 4}, {44, Note(E, 5), 4}, {48, Note(D, 5), 2}, {50, Note(E, 5), 2},
    {52, Note(D, 5), 2}, {54, Note(B, 4), 2}, {56, Note(G, 4), 6},
};

struct PatternPlan {
    const std::vector<Melody>* melody;
    bool snare;
    bool fill;        // a snare roll leads back to the start
    int jump_to = -1; // the order the tune goes on at after this pattern, or none
};

// Effect B: after the row go on at the order in the parameter.
constexpr int16_t kPositionJump = 0x0B;

PatternSource MakePattern(uint8_t number, const PatternPlan& plan) {
    PatternSource p;
    p.number = number;
    p.rows = 64;
    p.cells.resize(64);
    auto put = [&](int row, uint8_t channel, uint8_t note, int16_t instrument, int16_t volume) {
        NoteEntry e;
        e.channel = channel;
        e.note = note;
        e.instrument = instrument;
        e.volume = volume;
        p.cells[size_t(row)].push_back(e);
    };
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kChords[bar];
        const int at = bar * 16;
        for (int v = 0; v < 3; ++v) put(at, static_cast<uint8_t>(kPad1 + v), chord.voices[v], kPad, 20);
        const int bass_steps[] = {0, 3, 6, 8, 11, 14};
        const int bass_octave[] = {0, 0, 12, 0, 7, 12};
        for (int k = 0; k < 6; ++k)
            put(at + bass_steps[k], kBassChannel, static_cast<uint8_t>(chord.root + bass_octave[k]), kBass,
                k == 0 ? 50 : 40);
        put(at, kKickChannel, Note(C, 4), kKick, 56);
        put(at + 8, kKickChannel, Note(C, 4), kKick, 52);
        if (bar == 3) put(at + 10, kKickChannel, Note(C, 4), kKick, 44);
        for (int step = 0; step < 16; step += 2)
            put(at + step, kHatChannel, Note(C, 4), kHat, step % 4 == 0 ? 26 : 16);
        if (plan.snare) {
            put(at + 4, kSnareChannel, Note(C, 4), kSnare, 44);
            put(at + 12, kSnareChannel, Note(C, 4), kSnare, 44);
        }
    }
    if (plan.fill)
        for (int step = 57; step < 64; ++step)
            if (step != 60) put(step, kSnareChannel, Note(C, 4), kSnare, static_cast<int16_t>(20 + 3 * (step - 56)));
    // On a channel the last row leaves free.
    if (plan.jump_to >= 0) {
        NoteEntry e;
        e.channel = kPad1;
        e.effect = kPositionJump;
        e.param = static_cast<uint8_t>(plan.jump_to);
        p.cells[63].push_back(e);
    }
    if (plan.melody) {
        for (const Melody& m : *plan.melody) {
            put(m.step, kLeadChannel, m.note, kLead, 40);
            // A gentle vibrato on the longer notes, and a key off before the next.
            for (int r = m.step + 2; r < m.step + m.length; ++r) {
                NoteEntry e;
                e.channel = kLeadChannel;
                e.effect = 4;
                e.param = 0x52;
                p.cells[size_t(r)].push_back(e);
            }
            const int end = m.step + m.length;
            bool next_starts = false;
            for (const Melody& n : *plan.melody) next_starts = next_starts || n.step == end;
            if (!next_starts && end < 64) put(end, kLeadChannel, kKeyOff, -1, -1);
        }
    }
    return p;
}

// One module from the demo tune's instruments and patterns, arranged anew.
bool BuildArrangement(const char* name, uint8_t speed, uint8_t tempo, const std::vector<PatternPlan>& plans,
                      std::vector<uint8_t> orders, Bytes* out, std::string* error) {
    ModuleSource m;
    m.name = name;
    m.channels = 8;
    m.speed = speed;
    m.tempo = tempo;
    m.volume = 100;
    m.pan = {128, 70, 128, 186, 150, 128, 110, 160};
    for (size_t i = 0; i < plans.size(); ++i) m.patterns.push_back(MakePattern(static_cast<uint8_t>(i), plans[i]));
    m.orders = std::move(orders);
    m.instruments = Instruments();
    Bytes module;
    if (!BuildAmModule(m, &module, error)) return false;
    *out = BuildMusicFile(module);
    return true;
}

} // namespace

bool BuildDemoTune(Bytes* out, std::string* error) {
    ModuleSource m;
    m.name = "Demo";
    m.channels = 8;
    m.speed = 6;
    m.tempo = 125;
    m.volume = 110;
    // Bass and kick in the middle, the pad spread, the lead a little right.
    m.pan = {128, 70, 128, 186, 150, 128, 110, 160};
    // The intro plays once; the fill leads back to the first melody.
    const PatternPlan plans[] = {
        {nullptr, false, false}, {&kMelodyA, true, false}, {&kMelodyB, true, false}, {&kMelodyA, true, true, 1},
    };
    for (uint8_t i = 0; i < 4; ++i) m.patterns.push_back(MakePattern(i, plans[i]));
    m.orders = {0, 1, 2, 1, 3};
    m.instruments = Instruments();
    Bytes module;
    if (!BuildAmModule(m, &module, error)) return false;
    *out = BuildMusicFile(module);
    return true;
}

// The menus' tune: the second melody first, slower, without the drum fill;
// its last pattern (the second melody again) goes back to the first melody.
bool BuildMenuTune(Bytes* out, std::string* error) {
    return BuildArrangement("MENU", 7, 112,
                            {{nullptr, false, false},
                             {&kMelodyB, true, false},
                             {&kMelodyA, false, false},
                             {&kMelodyB, true, false, 1}},
                            {0, 1, 2, 3}, out, error);
}

// The credits' tune: short and brisk, the fill leading back to its start.
bool BuildOrderTune(Bytes* out, std::string* error) {
    return BuildArrangement("Order", 5, 140, {{&kMelodyA, true, false}, {&kMelodyB, true, true, 0}}, {0, 1}, out,
                            error);
}

} // namespace demo_media
