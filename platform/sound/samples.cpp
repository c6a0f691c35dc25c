// The sound layer's samples and voices: loads and frees samples through the
// kit and converts the game's volume and pan scales into the kit's.
#include <algorithm>

#include "host/sound_kit.h"
#include "platform/file_objects.h"
#include "platform/log.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"
#include "platform/startup.h"

// Maps 0..64 onto 0..32767, rounding down: 32 gives 16383. A negative volume is silent.
int32_t KitVolumeOfGameVolume(int32_t volume) {
    // Clamped first: a large game volume times 32767 would wrap in 32 bits.
    volume = std::clamp(volume, 0, 64);
    return volume * 32767 / 64;
}

// The two special values are tested before the clamp, which would turn both into 64, the end of
// the scale. The centre, 32, gives 16383.
int32_t KitPanOfGamePan(int32_t pan) {
    if (pan == 128) return kSndPanSurround;
    if (pan == 255) return kSndSampleDefault;
    pan = std::clamp(pan, 0, 64);
    return pan * 32767 / 64;
}

// The file object itself is passed as the stream, so the callbacks are installed before the load.
SndKitSample* LoadSampleFile(FileObject* file) {
    if (!sound_enabled || !file) return nullptr;
    InstallFileStreams();
    return SndKitLoadSample(file, kSndStreamCallbacks);
}

// The stream is a local that ends with this call, so it serves this one load.
SndKitSample* LoadSampleFromMemory(const void* data, uint32_t size) {
    if (!sound_enabled) return nullptr;
    MemoryStream stream;
    SndKitInitMemoryStream(&stream, data, size);
    return SndKitLoadSample(&stream, kSndStreamMemory);
}

// Does not ask for an open output, unlike the voice calls, so samples can be freed after it
// closes.
int32_t FreeSample(SndKitSample* sample) {
    if (!sound_enabled) return 0;
    return SndKitFreeSample(sample);
}

SndKitVoice* PlaySample(SndKitSample* sample, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags) {
    if (!sound_enabled || !sound_output_active) return nullptr;
    return SndKitPlaySample(0, sample, 0, frequency, KitVolumeOfGameVolume(volume), KitPanOfGamePan(pan), flags);
}

int32_t UpdateVoice(SndKitVoice* voice, int32_t frequency, int32_t volume, int32_t pan) {
    if (!sound_enabled || !sound_output_active) return 0;
    return SndKitUpdateVoice(voice, 0, frequency, KitVolumeOfGameVolume(volume), KitPanOfGamePan(pan));
}

int32_t StopVoice(SndKitVoice* voice) {
    if (!sound_enabled || !sound_output_active) return 0;
    return SndKitStopVoice(voice);
}

// Accepts null, so what PlaySample returned can be passed on unchecked.
bool IsVoicePlaying(SndKitVoice* voice) {
    if (!sound_enabled || !sound_output_active || !voice) return false;
    return SndKitVoicePlaying(voice);
}
