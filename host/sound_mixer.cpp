// The kit's mixer: voices of signed 8- or 16-bit samples resampled by a
// 32.32 fixed-point step and summed into a 32-bit buffer, then bent under a
// soft limit into the output format. Plain code on buffers; the device part
// only calls it.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "host/sound_kit_internal.h"

namespace {

constexpr int kFracBits = 32;

int64_t Fixed(uint32_t frame) { return static_cast<int64_t>(frame) << kFracBits; }

int32_t At(const SndKitVoice& v, uint32_t i) {
    if (v.bits16) return static_cast<const int16_t*>(v.data)[i];
    return static_cast<const int8_t*>(v.data)[i] * 256;
}

// The frame that playback reaches after frame i going forward, as the
// right-hand point of the interpolation.
int32_t After(const SndKitVoice& v, uint32_t i) {
    uint32_t next = i + 1;
    if (v.loop_mode == kLoopNone) return next < v.frames ? At(v, next) : 0;
    if (next < v.loop_end) return At(v, next);
    return v.loop_mode == kLoopForward ? At(v, v.loop_start) : At(v, i);
}

// 15-bit fraction of the position, for interpolation without overflow.
int32_t Fraction15(int64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position) >> 17); }

// Brings the position back into the played range after a run; false once an
// unlooped sample has ended. A ping-pong loop reflects at its last frame and
// at its first, so neither end is played twice.
bool Normalise(SndKitVoice& v) {
    int64_t pos = v.position;
    switch (v.loop_mode) {
    case kLoopNone:
        if (pos >= Fixed(v.frames) || pos < 0) return false;
        break;
    case kLoopForward: {
        int64_t start = Fixed(v.loop_start), end = Fixed(v.loop_end);
        if (pos >= end) pos = start + (pos - start) % (end - start);
        break;
    }
    default: {
        int64_t bottom = Fixed(v.loop_start), top = Fixed(v.loop_end - 1), span = top - bottom;
        if (!v.backward && pos > top) {
            int64_t over = (pos - top) % (2 * span);
            if (over <= span) {
                pos = top - over;
                v.backward = 1;
            } else {
                pos = bottom + (over - span);
            }
        } else if (v.backward && pos < bottom) {
            int64_t under = (bottom - pos) % (2 * span);
            if (under <= span) {
                pos = bottom + under;
                v.backward = 0;
            } else {
                pos = top - (under - span);
            }
        }
        break;
    }
    }
    v.position = pos;
    return true;
}

// n output frames with no boundary inside: every index and its right-hand
// neighbour are readable.
template <bool kBits16, int kChannels, bool kInterpolate, bool kBackward>
void Run(const void* data, int32_t* acc, uint32_t n, int64_t& position, int64_t step, int32_t left, int32_t right) {
    using Sample = std::conditional_t<kBits16, int16_t, int8_t>;
    const Sample* d = static_cast<const Sample*>(data);
    constexpr int32_t kScale = kBits16 ? 1 : 256;
    int64_t pos = position;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t i = static_cast<uint32_t>(pos >> kFracBits);
        int32_t s = d[i] * kScale;
        if constexpr (kInterpolate) {
            int32_t s1 = d[i + 1] * kScale;
            s += ((s1 - s) * Fraction15(pos)) >> 15;
        }
        if constexpr (kChannels == 2) {
            acc[0] += (s * left) >> 15;
            acc[1] += (s * right) >> 15;
            acc += 2;
        } else {
            acc[0] += (s * left) >> 15;
            acc += 1;
        }
        if constexpr (kBackward) pos -= step;
        else pos += step;
    }
    position = pos;
}

template <bool kBits16, int kChannels, bool kInterpolate>
void RunDirection(bool backward, const void* data, int32_t* acc, uint32_t n, int64_t& pos, int64_t step,
                  int32_t left, int32_t right) {
    if (backward) Run<kBits16, kChannels, kInterpolate, true>(data, acc, n, pos, step, left, right);
    else Run<kBits16, kChannels, kInterpolate, false>(data, acc, n, pos, step, left, right);
}

template <bool kBits16>
void RunFormat(const SndKitVoice& v, const MixFormat& f, int32_t* acc, uint32_t n, int64_t& pos, int32_t left,
               int32_t right) {
    int64_t step = static_cast<int64_t>(v.step);
    bool back = v.backward != 0;
    if (f.channels == 2) {
        if (f.interpolate) RunDirection<kBits16, 2, true>(back, v.data, acc, n, pos, step, left, right);
        else RunDirection<kBits16, 2, false>(back, v.data, acc, n, pos, step, left, right);
    } else {
        if (f.interpolate) RunDirection<kBits16, 1, true>(back, v.data, acc, n, pos, step, left, right);
        else RunDirection<kBits16, 1, false>(back, v.data, acc, n, pos, step, left, right);
    }
}

// Output frames that can be mixed from the current position before a
// boundary needs the careful path: forward, positions stay below the limit;
// backward, at or above the loop start (and, interpolating, below the top,
// whose neighbour may lie past the data).
uint32_t FastFrames(const SndKitVoice& v, bool interpolate, uint32_t frames) {
    int64_t pos = v.position;
    int64_t step = static_cast<int64_t>(v.step);
    if (!v.backward) {
        int64_t limit;
        if (v.loop_mode == kLoopNone) limit = Fixed(v.frames) - (interpolate ? Fixed(1) : 0);
        else if (v.loop_mode == kLoopForward) limit = Fixed(v.loop_end) - (interpolate ? Fixed(1) : 0);
        else limit = Fixed(v.loop_end - 1) + (interpolate ? 0 : 1);
        if (pos >= limit) return 0;
        if (step == 0) return frames;
        int64_t n = (limit - pos + step - 1) / step;
        return n < frames ? static_cast<uint32_t>(n) : frames;
    }
    int64_t bottom = Fixed(v.loop_start);
    if (pos < bottom || (interpolate && pos >= Fixed(v.loop_end - 1))) return 0;
    if (step == 0) return frames;
    int64_t n = (pos - bottom) / step + 1;
    return n < frames ? static_cast<uint32_t>(n) : frames;
}

} // namespace

uint32_t SampleFrames(const SndKitSample& s) { return (s.format & kSampleStereo) ? s.length / 2 : s.length; }

void StartVoice(SndKitVoice& v, SndKitSample* s, uint32_t channel, uint32_t start) {
    uint32_t frames = SampleFrames(*s);
    uint32_t size = (s->format & kSample16Bit) ? 2 : 1;
    v.sample = s;
    v.channel = static_cast<uint8_t>(channel);
    v.bits16 = (s->format & kSample16Bit) ? 1 : 0;
    v.data = static_cast<const uint8_t*>(s->data) + static_cast<size_t>(channel) * frames * size;
    v.frames = frames;
    v.loop_start = s->loop_start;
    v.loop_end = s->loop_end;
    v.loop_mode = kLoopNone;
    if (s->format & kSampleLooped) {
        // A ping-pong loop of one frame has nothing to turn around in.
        bool ping_pong = (s->format & kSamplePingPong) && s->loop_end - s->loop_start >= 2;
        v.loop_mode = ping_pong ? kLoopPingPong : kLoopForward;
    }
    v.backward = 0;
    v.position = Fixed(start);
    v.link = nullptr;
    v.playing = 1;
}

void SetVoiceFrequency(SndKitVoice& v, int32_t frequency, uint32_t output_rate) {
    if (frequency == kSndSampleDefault && v.sample) frequency = static_cast<int32_t>(std::min<uint32_t>(v.sample->rate, kMaxFrequency));
    frequency = std::clamp(frequency, 1, kMaxFrequency);
    v.frequency = frequency;
    v.step = (static_cast<uint64_t>(frequency) << kFracBits) / (output_rate ? output_rate : 1);
}

void SetVoicePosition(SndKitVoice& v, uint32_t frame) {
    v.position = Fixed(frame);
    v.backward = 0;
    if (!Normalise(v)) v.playing = 0;
}

void VoiceGains(int32_t volume, int32_t pan, int32_t master, bool stereo, int32_t* left, int32_t* right) {
    int32_t amp = std::clamp(volume, 0, 32767) * std::clamp(master, 0, 127) / 127;
    if (!stereo) {
        *left = *right = amp;
        return;
    }
    int32_t p = pan == kSndPanSurround ? 16383 : std::clamp(pan, 0, 32767);
    *left = static_cast<int32_t>(static_cast<int64_t>(amp) * (32767 - p) / 32767);
    *right = static_cast<int32_t>(static_cast<int64_t>(amp) * p / 32767);
}

void MixVoice(SndKitVoice& v, int32_t* acc, uint32_t frames, const MixFormat& f, int32_t master) {
    if (!v.playing) return;
    int32_t left, right;
    VoiceGains(v.volume, v.pan, master, f.channels == 2, &left, &right);
    while (frames > 0) {
        uint32_t n = FastFrames(v, f.interpolate, frames);
        if (n > 0) {
            if (v.bits16) RunFormat<true>(v, f, acc, n, v.position, left, right);
            else RunFormat<false>(v, f, acc, n, v.position, left, right);
        } else {
            // One frame at a boundary, its neighbour taken as playback meets it.
            n = 1;
            uint32_t i = static_cast<uint32_t>(v.position >> kFracBits);
            int32_t s = At(v, i);
            if (f.interpolate) s += ((After(v, i) - s) * Fraction15(v.position)) >> 15;
            acc[0] += (s * left) >> 15;
            if (f.channels == 2) acc[1] += (s * right) >> 15;
            int64_t step = static_cast<int64_t>(v.step);
            v.position += v.backward ? -step : step;
        }
        acc += n * f.channels;
        frames -= n;
        if (!Normalise(v)) {
            v.playing = 0;
            return;
        }
    }
}

int32_t SoftLimit(int32_t sum) {
    const int64_t level = sum < 0 ? -static_cast<int64_t>(sum) : sum;
    if (level <= kLimitKnee) return sum;
    // Above the knee the curve leaves the straight line with its slope and
    // draws nearer the ceiling the louder the sum, without ever reaching it.
    constexpr int64_t kRoom = kLimitCeiling - kLimitKnee;
    const int64_t over = level - kLimitKnee;
    const int32_t bent = static_cast<int32_t>(kLimitKnee + kRoom * over / (over + kRoom));
    return sum < 0 ? -bent : bent;
}

void ConvertMix(const int32_t* acc, void* out, uint32_t frames, const MixFormat& f) {
    uint32_t count = frames * f.channels;
    if (f.bits16) {
        auto* o = static_cast<int16_t*>(out);
        for (uint32_t i = 0; i < count; ++i) o[i] = static_cast<int16_t>(SoftLimit(acc[i]));
    } else {
        auto* o = static_cast<uint8_t*>(out);
        for (uint32_t i = 0; i < count; ++i) o[i] = static_cast<uint8_t>((SoftLimit(acc[i]) >> 8) + 128);
    }
}

namespace {

void StepVolume(int32_t& volume, int32_t target, int32_t step) {
    if (volume < target) volume = std::min(volume + step, target);
    else if (volume > target) volume = std::max(volume - step, target);
}

void FadeTick(KitState& k) {
    StepVolume(k.music_volume, k.music_target, k.music_step);
    StepVolume(k.sample_volume, k.sample_target, k.sample_step);
}

constexpr uint32_t kChunkFrames = 512;

} // namespace

void RenderLocked(KitState& k, void* out, uint32_t frames) {
    const MixFormat& f = k.format;
    uint32_t frame_bytes = f.channels * (f.bits16 ? 2 : 1);
    auto* o = static_cast<uint8_t*>(out);
    int32_t acc[kChunkFrames * 2];
    while (frames > 0) {
        // A player tick runs before its frames, so a row's notes start on its first frame.
        if (k.music_playing && k.module_loaded && k.music_tick_left == 0) {
            PlayerTick(k);
            k.music_tick_left = PlayerTickFrames(k);
        }
        bool ticking = k.music_playing && k.module_loaded;
        uint32_t n = std::min({frames, kChunkFrames, k.fade_left});
        if (ticking) n = std::min(n, k.music_tick_left);
        std::memset(acc, 0, sizeof(int32_t) * n * f.channels);
        for (SndKitVoice& v : k.voices)
            if (v.playing) MixVoice(v, acc, n, f, v.music ? k.music_volume : k.sample_volume);
        ConvertMix(acc, o, n, f);
        o += n * frame_bytes;
        frames -= n;
        k.fade_left -= n;
        if (k.fade_left == 0) {
            FadeTick(k);
            k.fade_left = k.fade_tick_frames;
        }
        if (ticking) k.music_tick_left -= n;
    }
}
