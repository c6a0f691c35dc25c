// Stand-ins for the gameplay core's sound calls (the core has no effect
// channels yet, so there are none to free or stop here).
#include "game/sound_stand_ins.h"

#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "resources/resources.h"

uint8_t music_playing = 0;

void StopAllSounds() {
    if (!sound_enabled) return;
    if (music_playing) {
        FadeSoundVolumes(4);
        StopMusic();
        music_playing = 0;
    }
    FreeSoundSamples();
    UnloadMusic();
    CloseSoundOutput();
}

void FreeSoundSamples() {
    for (SndKitSample*& sample : sound_samples) {
        if (sample) FreeSample(sample);
        sample = nullptr;
    }
}

void RestartMusic() {
    if (!sound_enabled) return;
    SetSampleChannelCount(8);
    f_sound_restart();
    MuteSound();
    StartMusic();
    FadeSoundVolumes(1);
    music_playing = 1;
}
