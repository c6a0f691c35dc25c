// The sound effects of the demo animation library: short synthesized blips,
// sweeps, noise bursts, voices and jingles, one for every sound id, each
// stored in the kit's "AS  " form at 11025 Hz in 8 bits.
#include <algorithm>
#include <cmath>

#include "resources/resources.h"
#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

constexpr uint32_t kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// The set numbers whose sounds get a voice of their own.
enum : int {
    kAmmo = 0, kCommon = 22, kEndTunePell = 34, kEndTuneRusk = 35, kIntro = 53, kPellSounds = 56, kMenuSounds = 62,
    kZarvo = 65, kK5 = 66, kRobot = 74, kRuskSounds = 88, kSpring = 92, kUna = 37, kFrog = 46, kDog = 29,
    kVornLogo = 36, kEnding = 33, kDevilMorov = 27, kWitch = 108, kQueen = 71,
};

// Sounds the game keeps going by refreshing a looping voice: buzzing
// insects, the airboard, burning and flames, helicopter blades, shields,
// swinging weapons. They loop over their whole length.
bool IsLoop(uint32_t id) {
    static const uint32_t kLoops[] = {42, 61, 63, 76, 78, 98, 110, 153, 154, 199, 298, 340, 438};
    return std::find(std::begin(kLoops), std::end(kLoops), id) != std::end(kLoops);
}

class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed | 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double Unit() { return (Next() >> 8) / double(1 << 24); }      // 0..1
    double Signed() { return 2 * Unit() - 1; }                       // -1..1
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }

private:
    uint32_t s_;
};

enum Wave { kSine, kSquare, kSaw, kTriangle };

double Osc(Wave w, double phase) {
    double p = phase - std::floor(phase);
    switch (w) {
    case kSine: return std::sin(2 * kPi * p);
    case kSquare: return p < 0.5 ? 0.8 : -0.8;
    case kSaw: return 2 * p - 1;
    case kTriangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    }
    return 0;
}

// A mix buffer of floating samples, -1..1.
struct Buffer {
    std::vector<double> v;
    explicit Buffer(double seconds) : v(size_t(std::max(1.0, seconds * kRate)), 0.0) {}
    size_t Size() const { return v.size(); }
};

// Attack and decay shape of a sound of n samples.
double Envelope(size_t i, size_t n, double attack, double curve) {
    double t = double(i) / n;
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    return a * std::pow(1.0 - t, curve);
}

// A tone gliding from f0 to f1 (Hz) with vibrato.
void Tone(Buffer& b, double f0, double f1, Wave w, double gain, double curve, double vibrato = 0, double vib_hz = 0,
          double attack = 0.01) {
    double phase = 0;
    size_t n = b.Size();
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / n;
        double f = f0 * std::pow(f1 / f0, t);
        f *= 1 + vibrato * std::sin(2 * kPi * vib_hz * i / kRate);
        phase += f / kRate;
        b.v[i] += gain * Envelope(i, n, attack, curve) * Osc(w, phase);
    }
}

// Noise through a one-pole low pass whose cut moves from c0 to c1 (0..1).
void Noise(Buffer& b, Rng& rng, double c0, double c1, double gain, double curve, double attack = 0.002) {
    double y = 0;
    size_t n = b.Size();
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / n;
        double cut = c0 + (c1 - c0) * t;
        y += cut * (rng.Signed() - y);
        b.v[i] += gain * Envelope(i, n, attack, curve) * y * (1.5 - cut);
    }
}

// A row of notes (semitones above base), each note_s long.
void Jingle(Buffer& b, double base, const std::vector<int>& notes, Wave w, double gain) {
    size_t each = b.Size() / std::max<size_t>(1, notes.size());
    for (size_t k = 0; k < notes.size(); ++k) {
        double f = base * std::pow(2.0, notes[k] / 12.0);
        double phase = 0;
        for (size_t i = 0; i < each; ++i) {
            size_t at = k * each + i;
            phase += f / kRate;
            double env = Envelope(i, each, 0.02, 1.2) * (k + 1 == notes.size() ? 1.0 : 0.9);
            b.v[at] += gain * env * (Osc(w, phase) + 0.3 * Osc(kSine, 2 * phase));
        }
    }
}

// Vowel-like buzz: a saw through a crude formant, in syllables.
void Voice(Buffer& b, Rng& rng, double pitch, int syllables, double gain) {
    size_t n = b.Size();
    double phase = 0, y1 = 0, y2 = 0;
    double formant = 500 + 700 * rng.Unit();
    double r = 0.96, th = 2 * kPi * formant / kRate;
    double rise = rng.Signed() * 0.5;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / n;
        double f = pitch * (1 + rise * t) * (1 + 0.05 * std::sin(2 * kPi * 6 * i / kRate));
        phase += f / kRate;
        double x = Osc(kSaw, phase);
        double y = x + 2 * r * std::cos(th) * y1 - r * r * y2; // resonator
        y2 = y1;
        y1 = y;
        double syl = std::pow(std::abs(std::sin(kPi * syllables * t)), 0.5);
        b.v[i] += gain * 0.06 * y * syl * Envelope(i, n, 0.02, 0.6);
    }
}

std::vector<int16_t> Quantise(const Buffer& b) {
    double peak = 0;
    for (double x : b.v) peak = std::max(peak, std::abs(x));
    double scale = peak > 0 ? 110.0 / std::max(peak, 0.35) : 0;
    std::vector<int16_t> out(b.Size());
    for (size_t i = 0; i < b.Size(); ++i) out[i] = int16_t(std::clamp(std::lround(b.v[i] * scale), -127L, 127L));
    return out;
}

// A looping sound: a steady texture whose ends meet.
Buffer LoopSound(uint32_t id, Rng& rng) {
    Buffer b(0.25 + (id % 3) * 0.05);
    size_t n = b.Size();
    // Whole cycles of the hum over the loop, so the seam is quiet.
    double cycles = std::round((90 + rng.Range(0, 120)) * double(n) / kRate);
    double tremolo = std::round(4 + rng.Range(0, 8) * double(n) / kRate);
    double y = 0;
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) / n;
        double hum = Osc(id % 2 ? kSaw : kTriangle, cycles * p);
        y += 0.2 * (rng.Signed() - y);
        double am = 0.75 + 0.25 * std::sin(2 * kPi * tremolo * p);
        b.v[i] = am * (0.6 * hum + (id == 76 || id == 98 ? 0.9 : 0.2) * y);
    }
    return b;
}

Buffer EffectSound(int set, uint32_t index, uint32_t id, Rng& rng) {
    uint32_t pick = Mix32(id, uint32_t(set)) % 8;
    switch (set) {
    case kMenuSounds: {
        Buffer b(0.05 + 0.02 * (index % 3));
        Tone(b, 600 + 120 * index, 900 + 150 * index, kSquare, 0.6, 1.5);
        return b;
    }
    case kEndTunePell: case kEndTuneRusk: {
        Buffer b(1.6);
        Jingle(b, set == kEndTunePell ? 392 : 330, {0, 4, 7, 12, 7, 12, 16, 19}, kTriangle, 0.5);
        return b;
    }
    case kPellSounds: case kRuskSounds: case kUna: case kDevilMorov: case kWitch: case kQueen: {
        if (set == kDevilMorov && pick < 4) break; // his other sounds are effects
        Buffer b(0.25 + 0.1 * (index % 4));
        double pitch = set == kPellSounds ? 260 : set == kRuskSounds ? 180 : set == kUna ? 340 : 140;
        Voice(b, rng, pitch * (1 + 0.1 * (index % 5)), 1 + int(index % 3), 1.0);
        return b;
    }
    case kSpring: {
        Buffer b(0.35);
        Tone(b, 180 + 60 * index, 520 + 80 * index, kSine, 0.8, 1.2, 0.15, 14);
        return b;
    }
    case kFrog: case kDog: {
        Buffer b(0.2 + 0.05 * (index % 3));
        Tone(b, set == kFrog ? 120 : 260, set == kFrog ? 90 : 140, kSaw, 0.7, 0.8, 0.3, set == kFrog ? 30 : 8);
        return b;
    }
    case kRobot: {
        Buffer b(0.15 + 0.05 * (index % 4));
        Noise(b, rng, 0.7, 0.2, 0.6, 3);
        Tone(b, 900 + 70 * (index % 9), 700, kSquare, 0.25, 4);
        return b;
    }
    case kIntro: case kZarvo: case kK5: case kVornLogo: case kEnding: {
        // Film cues: whooshes, chimes and rumbles, a little longer.
        Buffer b(0.4 + 0.1 * (index % 4));
        if (pick < 3) Noise(b, rng, 0.05, 0.6, 0.8, 1.0, 0.3);
        else if (pick < 6) Jingle(b, 523.25 * (1 + pick % 3) / 2, {0, 7, 12}, kSine, 0.5);
        else Tone(b, 80, 40, kSaw, 0.7, 1.0, 0.05, 5);
        return b;
    }
    default:
        break;
    }
    // Everything else: shots, hits, pickups, creature noises.
    switch (set == kAmmo ? pick % 6 : pick) {
    case 0: { // zap
        Buffer b(0.12 + 0.04 * rng.Unit());
        Tone(b, 1400 + 600 * rng.Unit(), 150 + 100 * rng.Unit(), kSquare, 0.6, 1.5);
        return b;
    }
    case 1: { // pew with noise
        Buffer b(0.14);
        Tone(b, 900 + 300 * rng.Unit(), 300, kSaw, 0.4, 2);
        Noise(b, rng, 0.9, 0.3, 0.4, 4);
        return b;
    }
    case 2: { // bang
        Buffer b(0.3 + 0.2 * rng.Unit());
        Noise(b, rng, 0.6, 0.03, 1.0, 2.5);
        return b;
    }
    case 3: { // bubble or blip up
        Buffer b(0.1 + 0.05 * rng.Unit());
        Tone(b, 300 + 200 * rng.Unit(), 900 + 500 * rng.Unit(), kSine, 0.7, 1.2, 0.1, 40);
        return b;
    }
    case 4: { // laser
        Buffer b(0.18);
        Tone(b, 2200, 600 + 300 * rng.Unit(), kSquare, 0.5, 1.0, 0.2, 60);
        return b;
    }
    case 5: { // thud
        Buffer b(0.16);
        Tone(b, 160, 50, kSine, 0.9, 2);
        Noise(b, rng, 0.3, 0.05, 0.4, 3);
        return b;
    }
    case 6: { // pickup chime
        Buffer b(0.22);
        Jingle(b, 660 + 110 * (index % 4), {0, 4, 7}, kSquare, 0.4);
        return b;
    }
    default: { // creature grunt
        Buffer b(0.2 + 0.1 * rng.Unit());
        Tone(b, 220 + 120 * rng.Unit(), 110 + 60 * rng.Unit(), kSaw, 0.6, 1.0, 0.2, 9);
        return b;
    }
    }
}

} // namespace

std::vector<Bytes> BuildSetSamples(int set) {
    std::vector<Bytes> samples;
    uint32_t index = 0;
    for (uint32_t id = 0; id < kSoundIdCount; ++id) {
        if (sound_id_set[id] != uint32_t(set)) continue;
        Rng rng(Mix32(id, 0x51));
        Buffer b = IsLoop(id) ? LoopSound(id, rng) : EffectSound(set, index, id, rng);
        AsSampleSource s;
        s.values = Quantise(b);
        s.bits16 = false;
        s.rate = kRate;
        // Differences pack far better than the raw wave.
        s.delta = true;
        if (IsLoop(id)) {
            s.looped = true;
            s.loop_start = 0;
            s.loop_end = uint32_t(s.values.size());
        }
        samples.push_back(BuildAsSample(s));
        ++index;
    }
    return samples;
}

} // namespace demo_anims
