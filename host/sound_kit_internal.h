// What the sound kit's files tell each other: the voice record, the mixer,
// the kit's state and the SDL device part.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "host/sound_kit.h"

enum SndLoopMode : uint8_t { kLoopNone = 0, kLoopForward = 1, kLoopPingPong = 2 };

// One entry of the fixed voice table; a voice handle points at one.
struct SndKitVoice {
    uint8_t playing;   // cleared when the sample ends or the voice is stopped
    uint8_t music;     // a module channel: mixed at the music volume
    uint8_t bits16;
    uint8_t loop_mode; // SndLoopMode
    uint8_t backward;  // ping-pong loop on its way back
    uint8_t channel;   // 0 left or mono, 1 the right half of a two-channel sample
    const void* data;  // this voice's channel of the sample data
    uint32_t frames;
    uint32_t loop_start;
    uint32_t loop_end;
    int64_t position; // frames, 32.32 fixed point
    uint64_t step;    // frames per output frame, 32.32
    int32_t frequency;
    int32_t volume; // 0..32767
    int32_t pan;    // 0..32767, or kSndPanSurround
    SndKitSample* sample;
    SndKitVoice* link; // the other half of a two-channel sample
};

struct MixFormat {
    uint32_t rate;
    uint32_t channels; // 1 or 2
    bool bits16;
    bool interpolate;
};

constexpr uint32_t kMaxSampleItems = 1u << 28;
constexpr int32_t kMaxFrequency = 1 << 20;

// --- The mixer: plain code on buffers ------------------------------------------------
// Frames of one channel of a playable sample.
uint32_t SampleFrames(const SndKitSample& sample);
// Points the voice at channel 0 or 1 of the sample, at frame start, playing.
void StartVoice(SndKitVoice& voice, SndKitSample* sample, uint32_t channel, uint32_t start);
// frequency -1: the sample's own rate; others are clamped to 1 .. kMaxFrequency.
void SetVoiceFrequency(SndKitVoice& voice, int32_t frequency, uint32_t output_rate);
// Moves the voice to a frame (inside its played range).
void SetVoicePosition(SndKitVoice& voice, uint32_t frame);
// Gains in 1/32768 for the volume (0..32767), pan and master volume (0..127):
// amp = volume x master / 127; stereo left = amp x (32767 - pan) / 32767,
// right = amp x pan / 32767; mono: both amp. Surround plays as the centre.
void VoiceGains(int32_t volume, int32_t pan, int32_t master, bool stereo, int32_t* left, int32_t* right);
// Adds frames of the voice into acc (interleaved output channels), each
// sample (scaled to 16 bits) as (s x gain) >> 15. Clears the playing flag at
// the end of an unlooped sample.
void MixVoice(SndKitVoice& voice, int32_t* acc, uint32_t frames, const MixFormat& format, int32_t master);
// Where voices add up past the knee (three quarters of full scale) the sum
// is bent towards the ceiling instead of being cut off at full scale, which
// is heard as crackle: the output never reaches full scale, in 16 bits nor
// in 8 (the ceiling is 127 x 256). Below the knee a sum passes unchanged.
constexpr int32_t kLimitKnee = 24576;
constexpr int32_t kLimitCeiling = 32512;
int32_t SoftLimit(int32_t sum);
// Writes acc under the soft limit in the output format (8-bit output is unsigned).
void ConvertMix(const int32_t* acc, void* out, uint32_t frames, const MixFormat& format);

// --- The module player's state ------------------------------------------------------------
// One module channel as the player drives it (host/sound_player.cpp).
struct PlayerChannel {
    int32_t instrument; // table index of the last instrument given, -1 none
    int32_t sounding;   // the instrument of the sounding note, -1 none
    int32_t slot;       // its sample slot, -1 none
    bool active;        // a note sounds
    bool released;      // its key is off
    int32_t period;     // kit period units (see the player)
    int32_t target_period;
    int32_t volume; // 0..64
    uint8_t pan;    // 0 left, 128 centre, 255 right
    uint8_t effect;
    uint8_t param;
    uint8_t porta_speed;
    uint8_t vibrato_speed;
    uint8_t vibrato_depth;
    uint8_t vibrato_pos;
    int32_t vibrato_offset;
    uint32_t envelope_tick;
    int32_t fade; // 0..65536 after the key is off
};
struct PlayerState {
    PlayerChannel channels[kSndVoices];
    int32_t jump_order; // from a pattern jump in the current row, -1 none
    int32_t break_row;  // from a pattern break in the current row, -1 none
    // Where the entries of row cached_row of pattern cached_pattern start.
    bool cache_valid;
    uint32_t cached_pattern;
    uint32_t cached_row;
    uint32_t cached_offset;
};

// --- Kit state -------------------------------------------------------------------------
struct KitState {
    // Recursive: a reader called under the lock loads its samples through the kit.
    std::recursive_mutex lock;
    // Set while the device closes, so a mix waiting for the lock gives up.
    std::atomic<bool> closing{false};

    bool initialised = false;
    int32_t driver = kSndDriverNone;
    int32_t sample_channels_requested = 8;
    int32_t sample_channels = 8;

    bool output_active = false;
    bool null_device = false;
    int32_t forced_open_failure = 0;
    MixFormat format{22050, 2, true, false};
    uint32_t fade_tick_frames = 441;
    uint32_t fade_left = 441;
    uint32_t music_tick_left = 0;

    int32_t music_volume = 127, music_target = 127, music_step = 0;
    int32_t sample_volume = 127, sample_target = 127, sample_step = 0;

    SndKitVoice voices[kSndVoices];

    bool module_loaded = false;
    bool music_playing = false;
    bool music_repeat = false;
    SndKitModule module;
    PlayerState player;

    SndKitAllocFn alloc = nullptr;
    SndKitReAllocFn realloc = nullptr;
    SndKitFreeFn free = nullptr;
    SndKitReadFn stream_read = nullptr;
    SndKitSeekFn stream_seek = nullptr;
    SndKitTellFn stream_tell = nullptr;
    SndKitWriteFn stream_write = nullptr;
    SndKitModuleReader module_reader = nullptr;
    SndKitSampleReader sample_reader = nullptr;
};
KitState& Kit();
using KitGuard = std::lock_guard<std::recursive_mutex>;

// Mixes frames into out in the output format; the caller holds the lock.
void RenderLocked(KitState& kit, void* out, uint32_t frames);

// A kit stream with its position and end, so that every size can be checked
// against what is really there. Only memory streams and streams with the
// tell and seek callbacks installed can say where they are.
class KitStream {
public:
    KitStream(void* stream, int32_t kind) : stream_(stream), kind_(kind) {}

    bool Known() {
        uint32_t pos, end;
        return Bounds(&pos, &end);
    }
    uint32_t Pos() {
        uint32_t pos = 0, end = 0;
        Bounds(&pos, &end);
        return pos;
    }
    uint32_t Left() {
        uint32_t pos = 0, end = 0;
        if (!Bounds(&pos, &end)) return 0;
        return end > pos ? end - pos : 0;
    }
    bool Read(void* buffer, uint32_t bytes) {
        return bytes == 0 || SndKitRead(stream_, kind_, buffer, 1, bytes) == bytes;
    }
    bool U8(uint8_t* v) { return Read(v, 1); }
    bool U16(uint16_t* v) {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        *v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool U32(uint32_t* v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    // Moves to an absolute position at or before the stream's end.
    bool SeekTo(uint32_t target) {
        uint32_t pos, end;
        if (!Bounds(&pos, &end) || target > end) return false;
        int64_t distance = static_cast<int64_t>(target) - pos;
        while (distance != 0) {
            int32_t part = static_cast<int32_t>(std::clamp<int64_t>(distance, -0x40000000, 0x40000000));
            if (SndKitSeek(stream_, kind_, part) != 0) return false;
            distance -= part;
        }
        return true;
    }
    void* stream() const { return stream_; }
    int32_t kind() const { return kind_; }

private:
    bool Bounds(uint32_t* pos, uint32_t* end) {
        KitState& k = Kit();
        KitGuard guard(k.lock);
        if (!stream_) return false;
        if (kind_ == kSndStreamMemory) {
            auto* m = static_cast<MemoryStream*>(stream_);
            if (memcmp(m->tag, "MEMO", 4) != 0) return false;
            *pos = m->position;
            *end = m->data_size;
            return m->position <= m->data_size;
        }
        if (kind_ != kSndStreamCallbacks || !k.stream_tell || !k.stream_seek) return false;
        *pos = k.stream_tell(stream_);
        if (k.stream_seek(stream_, 0, 2) != 0) return false;
        *end = k.stream_tell(stream_);
        return k.stream_seek(stream_, static_cast<int32_t>(*pos), 0) == 0 && *end >= *pos;
    }

    void* stream_;
    int32_t kind_;
};

// The kit's own "WAVE" reader (plain PCM, 8 or 16 bits, one or two channels).
SndKitSample* ReadWaveSample(SndKitSample* record, void* stream, int32_t kind);

// --- The SDL device part ----------------------------------------------------------------
// Starts SDL audio; false when no audio driver can be used.
bool DeviceAudioAvailable();
// Whether the started driver has any output at all: a device it lists, or a
// default output that opens (and is closed again at once).
bool DeviceOutputExists();
void DeviceQuit();
// Opens and starts the device; 0 or kSndDeviceBusy.
int32_t DeviceOpen(KitState& kit, uint32_t buffer_frames);
void DeviceClose(KitState& kit);

// --- The module player ------------------------------------------------------------------
// One player tick of the playing module (under the lock, on the mixing thread),
// run at the start of the tick's frames.
void PlayerTick(KitState& kit);
// The channels as a freshly loaded module starts them.
void PlayerReset(KitState& kit);
// Output frames from one player tick to the next.
uint32_t PlayerTickFrames(const KitState& kit);
