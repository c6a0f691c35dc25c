// The 32 sound effect channels that game code asks sounds of, and the sound
// layer as they call it.
#pragma once
#include <cstddef>
#include <cstdint>

// One of the 32 channels game code asks sounds of; the loop's update turns
// requests into calls of the sound layer.
struct SoundChannel {
    int32_t x;              // world x (16.16); 0 = not positional
    int32_t y;
    int32_t voice;          // the sound layer's voice handle, 0 = none
    int32_t sound;          // sound id
    int32_t frequency;      // 0 = the sample's own
    int32_t volume;         // as requested, 63 for a request of 0
    int32_t stamp;          // game_ticks & 0xFF when the current echo wait began
    int32_t channel_state;  // SoundChannelState
};
static_assert(sizeof(SoundChannel) == 32);
static_assert(offsetof(SoundChannel, x) == 0);
static_assert(offsetof(SoundChannel, y) == 4);
static_assert(offsetof(SoundChannel, voice) == 8);
static_assert(offsetof(SoundChannel, sound) == 12);
static_assert(offsetof(SoundChannel, frequency) == 16);
static_assert(offsetof(SoundChannel, volume) == 20);
static_assert(offsetof(SoundChannel, stamp) == 24);
static_assert(offsetof(SoundChannel, channel_state) == 28);

enum SoundChannelState : int32_t {
    kChannelFree = 0,
    kChannelStart = 1,         // start a one-shot sound
    kChannelPlaying = 2,       // freed when its voice ends
    kChannelStop = 3,
    kChannelStartEcho = 4,     // start a one-shot sound that will echo
    kChannelStartMirrored = 5, // an echo copy, pan mirrored
    kChannelStartLoop = 6,
    kChannelLooping = 7,       // refreshed this tick
    kChannelLoopStale = 8,     // not refreshed: stopped next
    kChannelStartGlobal = 9,   // non-positional at full volume
    kChannelPlayingGlobal = 10,
    kChannelEcho1 = 11,        // waiting for the first, second and third echo
    kChannelEcho2 = 12,
    kChannelEcho3 = 13,
};

constexpr int kSoundChannelCount = 32;
extern SoundChannel sound_channels[kSoundChannelCount];
// 1 after RestartMusic, until the music is stopped again.
extern uint8_t music_started;

// A one-shot sound at (x, y); x = 0 is heard centred at its volume. volume 0
// means 63, frequency 0 the sample's own. Returns the channel's byte offset
// in sound_channels, 0 when nothing was taken.
int32_t PlaySoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency);
// Starts or keeps a looping sound; the caller passes back the channel it was
// given every tick (anything outside 0..31 counts as none). -1 when no channel.
int32_t PlayLoopingSoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency, int32_t channel);
// Non-positional at full volume; takes channel 0 when all are busy.
void PlaySoundGlobal(int32_t sound);
// The per-tick step: loudness, pan, starts, stops and echoes.
void UpdateSoundChannels();
// On drawn ticks: frees the channels whose voice has ended.
void FreeFinishedSoundChannels();
void FreeSoundSamples();
// Stops music and effects, clears the channels, frees the samples, unloads
// the music and closes the output.
void StopAllSounds();
// At level start: StopAllSounds, then the level's music is loaded.
void ResetSoundsForLevel();
// Starts the loaded music from its beginning with a fade-in.
void RestartMusic();

// The sound layer as the channels and the loop call it, by sound id and with
// 32-bit voice handles (0 = none). The real entries go to the platform's
// sound layer; tests and the simulator record through their own.
struct SoundLayerCalls {
    int32_t (*play_sample)(int32_t sound, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags);
    void (*update_voice)(int32_t voice, int32_t frequency, int32_t volume, int32_t pan);
    void (*stop_voice)(int32_t voice);
    bool (*is_voice_playing)(int32_t voice);
    void (*free_sample)(int32_t sound);
    void (*stop_music)();
    void (*unload_music)();
    void (*close_sound_output)();
    void (*set_sample_channel_count)(int32_t n);
    bool (*sound_restart)();
    void (*mute_sound)();
    bool (*start_music)();
    void (*fade_sound_volumes)(uint32_t flags);
    bool (*load_music)(const char* name);
    void (*rewind_music)();
    void (*apply_sound_volumes)();
};
extern SoundLayerCalls sound_layer_calls;
SoundLayerCalls RealSoundLayerCalls();
