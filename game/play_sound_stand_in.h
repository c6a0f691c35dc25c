// Stand-in for the sound channels' one-shot call until they are built.
#pragma once
#include <cstdint>

int32_t PlaySoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency);
