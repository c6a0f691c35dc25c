// The game's sound layer over the sound kit: output, volumes, the one music
// module, samples and voices. Every call does nothing (and returns false or
// 0) while sound_enabled is 0; the voice calls also while the output is closed.
#pragma once
#include <cstdint>

struct FileObject;
struct SndKitSample;
struct SndKitVoice;

extern uint8_t sound_output_active;    // the output device is open
extern int32_t sound_latency;          // ms, handed to the kit when the output opens
extern int32_t sample_channel_count;   // sample voices asked of the kit
extern uint8_t show_device_busy_dialog; // cleared for the run by the dialog's check box

// --- Output and volumes ------------------------------------------------------------
void f_init_sound();
bool ShutdownSound();
// Closes and reopens the output with the current mixing settings; true when it is open.
bool f_sound_restart();
// One attempt to open the output with the settings f_sound_restart uses: the
// kit's result, and sound_output_active set on success (the busy dialog's Retry).
int32_t RetrySoundOutput();
void CloseSoundOutput();
// The effective volumes 0..127: music_active x music_volume and
// sfx_active x sfx_volume, a negative product counting as 0.
int32_t EffectiveMusicVolume();
int32_t EffectiveSfxVolume();
void ApplySoundVolumes();
void MuteSound();
// Bit 0: fade to the effective volumes, else to 0. Bit 2: wait, pumping
// messages, until both volumes have reached their targets.
void FadeSoundVolumes(uint32_t flags);
void SetSampleChannelCount(int32_t n);

// --- Music ---------------------------------------------------------------------------
bool LoadMusicFile(const char* name);
bool LoadMusicFromMemory(const void* data, uint32_t size);
bool StartMusic();
void StopMusic();
void UnloadMusic();
void RewindMusic();
void SetMusicRepeat(uint32_t flag);

// --- Samples and voices --------------------------------------------------------------
// Game volume 0..64 (more is full), pan 0..64 with 32 the centre, 128
// surround, 255 the sample's own; frequency in Hz, -1 the sample's own.
int32_t KitVolumeOfGameVolume(int32_t volume);
int32_t KitPanOfGamePan(int32_t pan);
SndKitSample* LoadSampleFile(FileObject* file);
SndKitSample* LoadSampleFromMemory(const void* data, uint32_t size);
int32_t FreeSample(SndKitSample* sample);
SndKitVoice* PlaySample(SndKitSample* sample, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags);
int32_t UpdateVoice(SndKitVoice* voice, int32_t frequency, int32_t volume, int32_t pan);
int32_t StopVoice(SndKitVoice* voice);
bool IsVoicePlaying(SndKitVoice* voice);
