/*
 * Answers every one-shot sound request with 0 and plays nothing.
 */
#include "game/play_sound_stand_in.h"

int32_t PlaySoundAt(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
