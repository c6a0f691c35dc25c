// Sound effect channels: game code asks for sounds by id and world position;
// once per tick the channels become calls of the sound layer, with a volume
// that falls off with the distance to the nearest local listener, a pan from
// the listeners' offsets, a muffled pitch under water and up to three echoes.
// Also the level-wide resets: stop everything, free the samples, restart the music.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

SoundChannel sound_channels[kSoundChannelCount];
uint8_t music_started = 0;

namespace {

constexpr int32_t kUnderWaterFrequency = 5000;
constexpr int32_t kUnderWaterEchoDelay = 20;
constexpr int32_t kFullVolume = 63;
constexpr int32_t kCentre = 32;
// A start request this quiet or quieter is dropped without playing.
constexpr int32_t kQuietest = 3;

// --- The real sound layer behind the seam ---------------------------------------------------

// The kit's voices are a fixed table, so their addresses are few and stable:
// each gets the handle of its place in this list, first come first served.
SndKitVoice* voice_handles[64];

int32_t HandleOfVoice(SndKitVoice* voice) {
    if (!voice) return 0;
    for (int32_t i = 0; i < 64; ++i) {
        if (voice_handles[i] == voice) return i + 1;
        if (!voice_handles[i]) {
            voice_handles[i] = voice;
            return i + 1;
        }
    }
    return 0;
}

SndKitVoice* VoiceOfHandle(int32_t handle) { return handle >= 1 && handle <= 64 ? voice_handles[handle - 1] : nullptr; }

SndKitSample* SampleOf(int32_t sound) {
    return sound >= 0 && sound < static_cast<int32_t>(kSoundIdCount) ? sound_samples[sound] : nullptr;
}

int32_t RealPlaySample(int32_t sound, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags) {
    return HandleOfVoice(PlaySample(SampleOf(sound), frequency, volume, pan, flags));
}
void RealUpdateVoice(int32_t voice, int32_t frequency, int32_t volume, int32_t pan) {
    if (SndKitVoice* v = VoiceOfHandle(voice)) UpdateVoice(v, frequency, volume, pan);
}
void RealStopVoice(int32_t voice) {
    if (SndKitVoice* v = VoiceOfHandle(voice)) StopVoice(v);
}
bool RealIsVoicePlaying(int32_t voice) { return IsVoicePlaying(VoiceOfHandle(voice)); }
void RealFreeSample(int32_t sound) {
    if (SndKitSample* sample = SampleOf(sound)) FreeSample(sample);
}
void RealSetSampleChannelCount(int32_t n) { SetSampleChannelCount(n); }

// --- Channels ----------------------------------------------------------------------------

// A channel taken for a new sound starts without a voice: a handle left from
// its last sound would let the drawn-tick sweep free the new request before it
// plays, or a stop reach a voice that now plays another sound.
void TakeChannel(SoundChannel& c, int32_t x, int32_t y, int32_t sound, int32_t volume) {
    c.x = x;
    c.y = y;
    c.sound = sound;
    c.volume = volume == 0 ? kFullVolume : volume;
    c.voice = 0;
}

int FirstFreeChannel(int except = -1) {
    for (int i = 0; i < kSoundChannelCount; ++i)
        if (i != except && sound_channels[i].channel_state == kChannelFree) return i;
    return -1;
}

bool BelowWater(int32_t y) { return y > level_state.water_level; }

// Loudness (0..63 after clamping) and pan (0..64) of a channel for the local listeners.
void Hear(const SoundChannel& c, int32_t* loudness, int32_t* pan) {
    if (c.x == 0) {
        *loudness = c.volume;
        *pan = kCentre;
        return;
    }
    int32_t loud = 0, sum = 0;
    for (const Player& p : players) {
        if (!p.local || !p.active) continue;
        // 8-pixel and 4-pixel units, truncated toward zero.
        const int32_t dx = WrapSub(c.x, p.x) / (1 << 19);
        const int32_t dy = WrapSub(c.y, p.y) / (1 << 18);
        const int32_t d = dx * dx + dy * dy;
        const int32_t own = d < 49 ? c.volume : c.volume - d / 48;
        loud = std::max(loud, own);
        // Taken wide: a caller's volume far above 63 must not wrap the product.
        if (own > 0) sum += static_cast<int32_t>(std::clamp<int64_t>(int64_t{dx} * loud / 128, -31, 31));
    }
    *loudness = loud;
    *pan = sum < -kCentre ? 0 : sum <= kCentre ? sum + kCentre : 64;
}

// A start request: plays when loud enough and goes to next, else frees the channel.
void Start(SoundChannel& c, int32_t frequency, int32_t loudness, int32_t pan, int32_t next) {
    if (loudness <= kQuietest) {
        c.channel_state = kChannelFree;
        return;
    }
    c.voice = sound_layer_calls.play_sample(c.sound, frequency, loudness, pan, 0);
    c.channel_state = next;
}

// An echo: a copy of the channel at a fraction of its volume in the first
// other free channel, when there is one.
void Echo(int index, int32_t divisor, int32_t cap, int32_t state) {
    const int to = FirstFreeChannel(index);
    if (to < 0) return;
    SoundChannel& copy = sound_channels[to];
    copy = sound_channels[index];
    copy.volume = copy.volume >= 64 ? cap : copy.volume / divisor;
    copy.voice = 0;
    copy.channel_state = state;
}

} // namespace

SoundLayerCalls RealSoundLayerCalls() {
    return {RealPlaySample, RealUpdateVoice, RealStopVoice,  RealIsVoicePlaying,     RealFreeSample,
            StopMusic,      UnloadMusic,     CloseSoundOutput, RealSetSampleChannelCount, f_sound_restart,
            MuteSound,      StartMusic,      FadeSoundVolumes, LoadMusic,
            RewindMusic,    ApplySoundVolumes};
}

SoundLayerCalls sound_layer_calls = RealSoundLayerCalls();

int32_t PlaySoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency) {
    if (!sound_enabled) return 0;
    int index = FirstFreeChannel();
    // Echo levels take a channel that only waits for its echo rather than lose the sound.
    if (index < 0 && level_state.level_echo != 0) {
        for (int i = 0; i < kSoundChannelCount && index < 0; ++i) {
            const int32_t s = sound_channels[i].channel_state;
            if (s == kChannelEcho1 || s == kChannelEcho2 || s == kChannelEcho3) index = i;
        }
    }
    if (index < 0) return 0;
    SoundChannel& c = sound_channels[index];
    TakeChannel(c, x, y, sound, volume);
    if (x == 0) {
        c.frequency = frequency;
        c.channel_state = kChannelStart;
    } else if (BelowWater(y)) {
        c.frequency = kUnderWaterFrequency;
        c.channel_state = kChannelStartEcho;
    } else {
        c.frequency = frequency;
        c.channel_state = level_state.level_echo != 0 ? kChannelStartEcho : kChannelStart;
    }
    return index * static_cast<int32_t>(sizeof(SoundChannel));
}

int32_t PlayLoopingSoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency, int32_t channel) {
    if (!sound_enabled) return -1;
    SoundChannel* c = nullptr;
    if (channel >= 0 && channel < kSoundChannelCount) {
        SoundChannel& kept = sound_channels[channel];
        if ((kept.channel_state == kChannelLooping || kept.channel_state == kChannelLoopStale) && kept.sound == sound) {
            kept.channel_state = kChannelLooping;
            c = &kept;
        }
    }
    if (!c) {
        channel = FirstFreeChannel();
        if (channel < 0) return -1;
        c = &sound_channels[channel];
        c->voice = 0;
        c->channel_state = kChannelStartLoop;
    }
    c->x = x;
    c->y = y;
    c->sound = sound;
    c->volume = volume == 0 ? kFullVolume : volume;
    c->frequency = BelowWater(y) ? kUnderWaterFrequency : frequency;
    return channel;
}

void PlaySoundGlobal(int32_t sound) {
    if (!sound_enabled) return;
    int index = FirstFreeChannel();
    if (index < 0) {
        index = 0;
        if (sound_channels[0].voice) sound_layer_calls.stop_voice(sound_channels[0].voice);
    }
    SoundChannel& c = sound_channels[index];
    TakeChannel(c, 0, 0, sound, kFullVolume);
    c.frequency = 0;
    c.channel_state = kChannelStartGlobal;
}

void UpdateSoundChannels() {
    const int32_t now = game_ticks & 0xFF;
    for (int i = 0; i < kSoundChannelCount; ++i) {
        SoundChannel& c = sound_channels[i];
        if (c.channel_state == kChannelFree) continue;

        int32_t loudness, pan;
        Hear(c, &loudness, &pan);
        loudness = std::clamp(loudness, 0, kFullVolume);
        const int32_t frequency = c.frequency == 0 ? -1 : c.frequency;
        const int32_t delay = BelowWater(c.y) ? kUnderWaterEchoDelay : level_state.level_echo;

        switch (c.channel_state) {
        case kChannelStart: Start(c, frequency, loudness, pan, kChannelPlaying); break;
        case kChannelStop:
            sound_layer_calls.stop_voice(c.voice);
            c.channel_state = kChannelFree;
            break;
        case kChannelStartEcho:
            Start(c, frequency, loudness, pan, kChannelEcho1);
            c.stamp = now;
            break;
        case kChannelStartMirrored: Start(c, frequency, loudness, 63 - pan, kChannelPlaying); break;
        case kChannelStartLoop: Start(c, frequency, loudness, pan, kChannelLooping); break;
        case kChannelLooping:
            sound_layer_calls.update_voice(c.voice, frequency, loudness, pan);
            c.channel_state = kChannelLoopStale;
            break;
        case kChannelLoopStale:
            sound_layer_calls.stop_voice(c.voice);
            c.channel_state = kChannelFree;
            break;
        case kChannelStartGlobal:
            c.voice = sound_layer_calls.play_sample(c.sound, -1, 255, kCentre, 1);
            c.channel_state = kChannelPlayingGlobal;
            break;
        default: break;
        }

        // The echo wait counts in ticks modulo 256 from the stamp.
        const int32_t elapsed = (now - c.stamp) & 0xFF;
        if (c.channel_state == kChannelEcho1 && elapsed > delay) {
            Echo(i, 2, 31, kChannelStartMirrored);
            if (delay < 2) c.channel_state = kChannelPlaying;
            else {
                c.stamp = now;
                c.channel_state = kChannelEcho2;
            }
        } else if (c.channel_state == kChannelEcho2 && elapsed > delay / 2) {
            Echo(i, 4, 15, kChannelStartMirrored);
            if (delay < 4) c.channel_state = kChannelPlaying;
            else {
                c.stamp = now;
                c.channel_state = kChannelEcho3;
            }
        } else if (c.channel_state == kChannelEcho3 && elapsed > delay / 4) {
            Echo(i, 8, 7, kChannelStart);
            c.channel_state = kChannelPlaying;
        }
    }
}

void FreeFinishedSoundChannels() {
    for (SoundChannel& c : sound_channels)
        if (c.channel_state != kChannelFree && c.voice != 0 && !sound_layer_calls.is_voice_playing(c.voice))
            c.channel_state = kChannelFree;
}

void FreeSoundSamples() {
    for (int32_t sound = 0; sound < static_cast<int32_t>(kSoundIdCount); ++sound) {
        if (sound_samples[sound]) sound_layer_calls.free_sample(sound);
        sound_samples[sound] = nullptr;
    }
}

void StopAllSounds() {
    FreeFinishedSoundChannels();
    if (music_started == 1) {
        sound_layer_calls.fade_sound_volumes(6);
        sound_layer_calls.stop_music();
        music_started = 0;
    }
    for (SoundChannel& c : sound_channels)
        if (c.channel_state != kChannelFree && c.voice != 0) sound_layer_calls.stop_voice(c.voice);
    std::memset(sound_channels, 0, sizeof sound_channels);
    FreeSoundSamples();
    sound_layer_calls.unload_music();
    sound_layer_calls.close_sound_output();
}

void ResetSoundsForLevel() {
    if (!sound_enabled) return;
    StopAllSounds();
    char music[sizeof level_info.music + 1];
    std::snprintf(music, sizeof music, "%.*s", static_cast<int>(sizeof level_info.music), level_info.music);
    sound_layer_calls.load_music(music);
}

void RestartMusic() {
    if (!sound_enabled) return;
    sound_layer_calls.set_sample_channel_count(8);
    music_volume = saved_music_volume;
    sound_layer_calls.sound_restart();
    sound_layer_calls.mute_sound();
    sound_layer_calls.start_music();
    sound_layer_calls.fade_sound_volumes(1);
    music_started = 1;
}
