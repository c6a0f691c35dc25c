// The kit's module player: orders, patterns and rows at speed and tempo,
// notes on the module's channels (the first voices of the table) with
// instrument samples, volume envelopes, per-channel volume and pan and a
// small effect set. It runs under the kit's lock on the mixing thread, one
// tick before each tick's frames are mixed; the mixer applies the music volume.
//
// The layout below is the kit's own; our content tools write it
// (tools/music_writer.cpp) and host/sound_kit_formats.md shows it whole.
//
// Timing. A tick lasts 2.5 / tempo seconds (rate x 5 / (2 x tempo) output
// frames, tempo 125 = 50 ticks a second; a tempo below 32 counts as 125). A
// row lasts speed ticks (0 counts as 1). Notes and tick-0 effects act on a
// row's first tick, slides and vibrato on its other ticks.
//
// Pattern data ("PATT" and "STRM" chunks):
//   u16 row count (1..256; 0 counts as 1, more as 256)
//   per row, entries ended by a 0 byte:
//     u8 what: bit 0 note, bit 1 instrument, bit 2 volume, bit 3 effect (bits 4-7 unused)
//     u8 channel (0 .. channels - 1; entries of other channels are skipped)
//     then, in this order, the fields the bits name:
//       u8 note: 1..96 = C-0 .. B-7, 97 = key off
//       u8 instrument: table index (bank x 128 + program)
//       u8 volume 0..64
//       u8 effect, u8 parameter
//   A pattern that ends early has empty rows after its end; an order whose
//   pattern was never stored plays 64 empty rows.
//
// Effects (parameters in hexadecimal nibbles xy):
//   1 xx  slide the pitch up by 4 x xx period units a tick
//   2 xx  slide the pitch down by 4 x xx period units a tick
//   3 xx  slide towards the row's note (not restarted) at 4 x xx a tick; 0 keeps the last speed
//   4 xy  vibrato, speed x (of 64 steps a cycle a tick), depth y; 0 keeps the last value
//   8 xx  channel pan: 0 left, 128 centre, 255 right
//   A xy  volume slide: up x or down y a tick
//   B xx  after this row go on at order xx
//   D xx  after this row go on at row xx of the next order
//   F xx  1..31 set the speed, 32..255 the tempo
//
// Pitch. A note n plays the sample at period P = 6848 x 2^((49 - n - r) / 12
// - f / 1536) (rounded), r and f being the sample's relative note and fine
// tune, and the sample sounds at its rate x 6848 / P Hz: note 49 (C-4) plays
// it at its own rate. Mode flag bit 0 keeps slides and vibrato inside the
// module's lowest and highest note periods; bit 1 makes volume slides act on
// a row's first tick too.
//
// Instrument parameters (320 bytes after bank and program):
//   0..95    sample slot for each note 1..96 (a slot without a sample is silent)
//   96       envelope flags: bit 0 on, bit 1 sustain, bit 2 loop
//   97       envelope point count (at most 12)
//   98       sustain point; 99 loop start point; 100 loop end point
//   102..149 12 x (u16 tick, u16 level 0..64)
//   150      u16 fade-out after the key is off, of 65536 a tick
//   318      u16 sample count (where the instrument record keeps it)
// Without an envelope a key off cuts the note; with one the note goes on past
// the sustain point and fades out (a fade-out of 0 holds it).
//
// Sample parameters (34 bytes of the sample record):
//   0..1  s16 pan offset from the centre, for the sample's own pan (not used by the player)
//   2     s8 relative note, semitones added to the played note
//   3     s8 fine tune, 1/128 semitone
// A note's volume starts at the sample's default volume (0..0x7FFF as 0..64).
// A two-channel sample plays its first channel on a module channel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/sound_kit_internal.h"

namespace {

constexpr int32_t kMiddlePeriod = 6848; // note 49, the sample's own rate
constexpr uint8_t kKeyOff = 97;
constexpr uint32_t kEmptyPatternRows = 64;
constexpr int32_t kMinPeriod = 1;
constexpr int32_t kMaxPeriod = 1 << 24;
constexpr int32_t kFullFade = 65536;

enum : uint8_t {
    kFxSlideUp = 0x1,
    kFxSlideDown = 0x2,
    kFxTonePorta = 0x3,
    kFxVibrato = 0x4,
    kFxPan = 0x8,
    kFxVolumeSlide = 0xA,
    kFxJump = 0xB,
    kFxBreak = 0xD,
    kFxSpeed = 0xF,
};
constexpr uint8_t kModeLimits = 1;
constexpr uint8_t kModeFastSlides = 2;

// Instrument parameter offsets.
constexpr int kEnvFlags = 96, kEnvCount = 97, kEnvSustain = 98, kEnvLoopStart = 99, kEnvLoopEnd = 100;
constexpr int kEnvPoints = 102, kFadeOut = 150;
constexpr int kMaxEnvPoints = 12;

// A quarter-wave sine of amplitude 255, mirrored into the whole vibrato cycle.
constexpr uint8_t kVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

SndKitInstrument* InstrumentAt(KitState& k, int32_t index) {
    return index >= 0 && index < 256 ? k.module.instruments[index] : nullptr;
}

// The sample of the sounding note.
SndKitSample* SampleOf(KitState& k, const PlayerChannel& ch) {
    SndKitInstrument* inst = InstrumentAt(k, ch.sounding);
    if (!inst || !inst->samples || ch.slot < 0 || ch.slot >= inst->sample_count) return nullptr;
    return &inst->samples[ch.slot];
}

int32_t NotePeriod(int32_t note, const SndKitSample& s) {
    double semitones = 49 - note - static_cast<int8_t>(s.params[2]) - static_cast<int8_t>(s.params[3]) / 128.0;
    double period = std::round(kMiddlePeriod * std::exp2(semitones / 12));
    return static_cast<int32_t>(std::clamp<double>(period, kMinPeriod, kMaxPeriod));
}

int32_t ClampPeriod(const SndKitModule& m, int32_t period) {
    if ((m.mode_flags & kModeLimits) && m.period_low < m.period_high)
        period = std::clamp<int32_t>(period, m.period_low, m.period_high);
    return std::clamp(period, kMinPeriod, kMaxPeriod);
}

int32_t KitPan(uint8_t pan) { return pan < 128 ? pan * 128 : 16384 + (pan - 128) * 16383 / 127; }

// --- Pattern data -----------------------------------------------------------------------

bool CurrentPattern(const SndKitModule& m, uint32_t* pattern) {
    if (m.order_index > m.last_order) return false;
    *pattern = m.orders[m.order_index];
    return true;
}

uint32_t PatternRows(const SndKitModule& m, uint32_t pattern) {
    const SndKitPattern& p = m.patterns[pattern];
    if (!p.data || p.size < 2) return kEmptyPatternRows;
    return std::clamp<uint32_t>(Le16(p.data), 1, 256);
}

struct Entry {
    uint8_t what = 0;
    uint8_t channel = 0;
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

// Reads the entry at offset; false at the end of the row or of the data.
bool ReadEntry(const SndKitPattern& p, uint32_t* offset, Entry* e) {
    if (*offset >= p.size || p.data[*offset] == 0) return false;
    e->what = p.data[*offset];
    uint32_t need = 2 + (e->what & 1) + (e->what >> 1 & 1) + (e->what >> 2 & 1) + 2 * (e->what >> 3 & 1);
    if (p.size - *offset < need) {
        *offset = p.size;
        return false;
    }
    const uint8_t* d = p.data + *offset + 1;
    e->channel = *d++;
    if (e->what & 1) e->note = *d++;
    if (e->what & 2) e->instrument = *d++;
    if (e->what & 4) e->volume = *d++;
    if (e->what & 8) {
        e->effect = *d++;
        e->param = *d++;
    }
    *offset += need;
    return true;
}

// Offset of the first entry of the row after the one starting at offset.
uint32_t SkipRow(const SndKitPattern& p, uint32_t offset) {
    Entry e;
    while (ReadEntry(p, &offset, &e)) {
    }
    return offset < p.size ? offset + 1 : p.size;
}

uint32_t RowOffset(PlayerState& ps, const SndKitPattern& p, uint32_t pattern, uint32_t row) {
    uint32_t offset = 2, from = 0;
    if (ps.cache_valid && ps.cached_pattern == pattern && ps.cached_row <= row) {
        offset = ps.cached_offset;
        from = ps.cached_row;
    }
    for (uint32_t r = from; r < row; ++r) offset = SkipRow(p, offset);
    return offset;
}

// --- Channels -------------------------------------------------------------------------------

void Silence(KitState& k, uint32_t channel) {
    k.voices[channel].playing = 0;
    k.player.channels[channel].active = false;
}

void Trigger(KitState& k, uint32_t channel, uint8_t note) {
    PlayerChannel& ch = k.player.channels[channel];
    SndKitInstrument* inst = InstrumentAt(k, ch.instrument);
    if (!inst) return Silence(k, channel);
    ch.sounding = ch.instrument;
    ch.slot = inst->params[note - 1];
    SndKitSample* s = SampleOf(k, ch);
    if (!s || !SndKitSampleIsPlayable(s)) return Silence(k, channel);
    SndKitVoice& v = k.voices[channel];
    StartVoice(v, s, 0, 0);
    v.music = 1;
    ch.active = true;
    ch.released = false;
    ch.period = ch.target_period = NotePeriod(note, *s);
    ch.envelope_tick = 0;
    ch.fade = kFullFade;
    ch.vibrato_pos = 0;
}

void KeyOff(KitState& k, uint32_t channel) {
    PlayerChannel& ch = k.player.channels[channel];
    ch.released = true;
    SndKitInstrument* inst = InstrumentAt(k, ch.sounding);
    if (!inst || !(inst->params[kEnvFlags] & 1)) Silence(k, channel);
}

void VolumeSlide(PlayerChannel& ch) {
    int32_t up = ch.param >> 4, down = ch.param & 15;
    ch.volume = std::clamp(ch.volume + (up ? up : -down), 0, 64);
}

void ApplyEntry(KitState& k, const Entry& e) {
    SndKitModule& m = k.module;
    PlayerState& ps = k.player;
    PlayerChannel& ch = ps.channels[e.channel];
    ch.effect = (e.what & 8) ? e.effect : 0;
    ch.param = (e.what & 8) ? e.param : 0;
    if (e.what & 2) ch.instrument = e.instrument;
    bool porta = ch.effect == kFxTonePorta && ch.active;
    if ((e.what & 1) && e.note == kKeyOff) {
        KeyOff(k, e.channel);
    } else if ((e.what & 1) && e.note >= 1 && e.note < kKeyOff) {
        if (porta) {
            if (SndKitSample* s = SampleOf(k, ch)) ch.target_period = NotePeriod(e.note, *s);
        } else {
            Trigger(k, e.channel, e.note);
        }
    }
    // An instrument restores the volume of the note it sounds.
    if ((e.what & 2) && ch.sounding == ch.instrument) {
        if (SndKitSample* s = SampleOf(k, ch)) ch.volume = (s->default_volume * 64 + 16383) / 32767;
    }
    if (e.what & 4) ch.volume = std::min<int32_t>(e.volume, 64);
    switch (ch.effect) {
    case kFxTonePorta:
        if (ch.param) ch.porta_speed = ch.param;
        break;
    case kFxVibrato:
        if (ch.param >> 4) ch.vibrato_speed = ch.param >> 4;
        if (ch.param & 15) ch.vibrato_depth = ch.param & 15;
        break;
    case kFxPan:
        ch.pan = ch.param;
        break;
    case kFxVolumeSlide:
        if (m.mode_flags & kModeFastSlides) VolumeSlide(ch);
        break;
    case kFxJump:
        ps.jump_order = ch.param;
        break;
    case kFxBreak:
        ps.break_row = ch.param;
        break;
    case kFxSpeed:
        if (ch.param >= 32) m.tempo = ch.param;
        else if (ch.param > 0) m.speed = ch.param;
        break;
    default:
        break;
    }
}

void StartRow(KitState& k) {
    SndKitModule& m = k.module;
    PlayerState& ps = k.player;
    for (uint32_t c = 0; c < m.channels; ++c) {
        ps.channels[c].effect = 0;
        ps.channels[c].vibrato_offset = 0;
    }
    uint32_t pattern;
    if (!CurrentPattern(m, &pattern)) return;
    const SndKitPattern& p = m.patterns[pattern];
    if (!p.data || p.size < 2) return;
    uint32_t offset = RowOffset(ps, p, pattern, m.row);
    Entry e;
    while (ReadEntry(p, &offset, &e))
        if (e.channel < m.channels) ApplyEntry(k, e);
    ps.cache_valid = true;
    ps.cached_pattern = pattern;
    ps.cached_row = m.row + 1;
    ps.cached_offset = offset < p.size ? offset + 1 : p.size;
}

void EffectTick(KitState& k) {
    SndKitModule& m = k.module;
    for (uint32_t c = 0; c < m.channels; ++c) {
        PlayerChannel& ch = k.player.channels[c];
        switch (ch.effect) {
        case kFxSlideUp:
            ch.period = ClampPeriod(m, ch.period - 4 * ch.param);
            break;
        case kFxSlideDown:
            ch.period = ClampPeriod(m, ch.period + 4 * ch.param);
            break;
        case kFxTonePorta: {
            int32_t step = 4 * ch.porta_speed;
            if (ch.period < ch.target_period) ch.period = std::min(ch.period + step, ch.target_period);
            else ch.period = std::max(ch.period - step, ch.target_period);
            break;
        }
        case kFxVibrato:
            ch.vibrato_pos = static_cast<uint8_t>((ch.vibrato_pos + ch.vibrato_speed) & 63);
            break;
        case kFxVolumeSlide:
            VolumeSlide(ch);
            break;
        default:
            break;
        }
        if (ch.effect == kFxVibrato) {
            int32_t sine = kVibratoSine[ch.vibrato_pos & 31];
            if (ch.vibrato_pos & 32) sine = -sine;
            ch.vibrato_offset = (sine * ch.vibrato_depth) >> 3;
        }
    }
}

// The envelope's level (0..64) at the channel's envelope tick, which then moves on.
int32_t EnvelopeLevel(PlayerChannel& ch, const SndKitInstrument* inst) {
    if (!inst || !(inst->params[kEnvFlags] & 1)) return 64;
    const uint8_t* params = inst->params;
    int32_t count = std::min<int32_t>(params[kEnvCount], kMaxEnvPoints);
    if (count == 0) return 64;
    auto tick = [&](int32_t i) { return static_cast<uint32_t>(Le16(params + kEnvPoints + 4 * i)); };
    auto level = [&](int32_t i) { return std::min<int32_t>(Le16(params + kEnvPoints + 4 * i + 2), 64); };
    uint32_t t = ch.envelope_tick;
    int32_t i = 0;
    while (i + 1 < count && tick(i + 1) <= t) ++i;
    int32_t value = level(i);
    if (i + 1 < count && t >= tick(i) && tick(i + 1) > tick(i)) {
        int32_t span = static_cast<int32_t>(tick(i + 1) - tick(i));
        value += (level(i + 1) - value) * static_cast<int32_t>(t - tick(i)) / span;
    }

    uint8_t flags = params[kEnvFlags];
    int32_t sustain = params[kEnvSustain], loop_start = params[kEnvLoopStart], loop_end = params[kEnvLoopEnd];
    bool holding = (flags & 2) && !ch.released && sustain < count && t >= tick(sustain);
    if (!holding && t < 0xFFFF) {
        ++t;
        if ((flags & 4) && loop_start <= loop_end && loop_end < count && t >= tick(loop_end)) t = tick(loop_start);
    }
    ch.envelope_tick = t;
    return std::clamp(value, 0, 64);
}

void UpdateVoices(KitState& k) {
    SndKitModule& m = k.module;
    for (uint32_t c = 0; c < m.channels; ++c) {
        PlayerChannel& ch = k.player.channels[c];
        SndKitVoice& v = k.voices[c];
        SndKitSample* s = SampleOf(k, ch);
        if (!ch.active || !v.playing || !s) {
            ch.active = false;
            continue;
        }
        SndKitInstrument* inst = InstrumentAt(k, ch.sounding);
        int32_t envelope = EnvelopeLevel(ch, inst);
        if (ch.released) {
            ch.fade = std::max(ch.fade - Le16(inst->params + kFadeOut), 0);
            if (ch.fade == 0) {
                Silence(k, c);
                continue;
            }
        }
        int64_t volume = int64_t{ch.volume} * envelope * ch.fade * 32767 / (int64_t{64} * 64 * kFullFade);
        v.volume = static_cast<int32_t>(volume);
        v.pan = KitPan(ch.pan);
        int32_t period = ClampPeriod(m, ch.period + ch.vibrato_offset);
        int64_t frequency = int64_t{s->rate} * kMiddlePeriod / period;
        SetVoiceFrequency(v, static_cast<int32_t>(std::clamp<int64_t>(frequency, 1, kMaxFrequency)), k.format.rate);
    }
}

// After its last order the module stops, back at its start, or plays again.
bool EndOfOrders(KitState& k) {
    SndKitModule& m = k.module;
    m.order_index = 0;
    m.row = 0;
    m.tick = 0;
    if (k.music_repeat) return true;
    k.music_playing = false;
    PlayerReset(k);
    return false;
}

// Moves to the next row; false when the module has ended.
bool AdvanceRow(KitState& k) {
    SndKitModule& m = k.module;
    PlayerState& ps = k.player;
    if (m.pending_jump) {
        m.order_index += 1;
        m.row = 0;
    } else if (ps.jump_order >= 0 || ps.break_row >= 0) {
        m.order_index = ps.jump_order >= 0 ? static_cast<uint32_t>(ps.jump_order) : m.order_index + 1;
        m.row = ps.break_row >= 0 ? static_cast<uint32_t>(ps.break_row) : 0;
    } else {
        uint32_t pattern;
        m.row += 1;
        if (!CurrentPattern(m, &pattern) || m.row >= PatternRows(m, pattern)) {
            m.order_index += 1;
            m.row = 0;
        }
    }
    m.pending_jump = 0;
    ps.jump_order = ps.break_row = -1;
    if (m.order_index > m.last_order && !EndOfOrders(k)) return false;
    uint32_t pattern;
    if (CurrentPattern(m, &pattern) && m.row >= PatternRows(m, pattern)) m.row = 0;
    return true;
}

} // namespace

void PlayerReset(KitState& k) {
    PlayerState& ps = k.player;
    ps = PlayerState{};
    for (uint32_t c = 0; c < kSndVoices; ++c) {
        PlayerChannel& ch = ps.channels[c];
        ch.instrument = ch.sounding = ch.slot = -1;
        ch.volume = 64;
        ch.pan = k.module.pan[c];
        ch.fade = kFullFade;
        if (c < k.module.channels) k.voices[c].playing = 0;
    }
    ps.jump_order = ps.break_row = -1;
}

void PlayerTick(KitState& k) {
    if (!k.module_loaded || !k.music_playing) return;
    SndKitModule& m = k.module;
    if (m.order_index > m.last_order && !EndOfOrders(k)) return;
    // A rewind before the first row has started skips that row as well.
    if (m.tick >= std::max<uint32_t>(m.speed, 1) || (m.tick == 0 && m.pending_jump)) {
        m.tick = 0;
        if (!AdvanceRow(k)) return;
    }
    if (m.tick == 0) StartRow(k);
    else EffectTick(k);
    UpdateVoices(k);
    m.tick += 1;
}

uint32_t PlayerTickFrames(const KitState& k) {
    uint32_t tempo = k.module.tempo >= 32 ? k.module.tempo : 125;
    uint32_t frames = k.format.rate * 5 / (2 * tempo);
    return frames ? frames : 1;
}
