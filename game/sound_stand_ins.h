// Stand-ins for the gameplay core's sound calls that the film player needs;
// the gameplay core's own versions replace this file and sound_stand_ins.cpp.
#pragma once
#include <cstdint>

// Set while the loaded music plays through RestartMusic.
extern uint8_t music_playing;

void StopAllSounds();
void FreeSoundSamples();
void RestartMusic();
